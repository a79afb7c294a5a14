/*
 * Provides the node that turns a part's source geometry into geometry laid out for its lightmap
 * region. NeedUpdate watches the source's version, and Recalc unpacks the source, lays it out with
 * the stored corner and density, and builds the new value.
 */
#include "lightmaps/lightmap_geometry.h"

#include "fileio/bin_saver.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "terrain/lightmap_layout.h"

REGISTER_CLASS(0x20119c00, NGScene::CLMGeometryGen)

namespace NGScene
{
CLMGeometryGen::CLMGeometryGen(CPtrFuncBase<CObjectInfo> *source, bool baking, int32_t offsetX, int32_t offsetY, float density)
	: pSource(source), baking(baking ? 1 : 0), density(density)
{
	offset[0] = offsetX;
	offset[1] = offsetY;
}

bool CLMGeometryGen::NeedUpdate()
{
	if (!IsValid(pSource))
		return false;
	// The source is refreshed first so that its version is current. The version is recorded at
	// once, so a change is reported a single time and the caller must follow a true answer with
	// Recalc.
	pSource->Refresh();
	const int32_t version = pSource->GetVersion();
	if (version == sourceVersion)
		return false;
	sourceVersion = version;
	return true;
}

void CLMGeometryGen::Recalc()
{
	// Cleared up front so that every early return below leaves no geometry instead of a stale
	// layout.
	pValue = nullptr;
	if (!IsValid(pSource))
		return;
	CObjectInfo *source = pSource->GetValue();
	if (!IsValidObject(source))
		return;
	CMeshData mesh;
	NLightmap::UnpackObjectInfo(&mesh, *source);
	CMeshData laid;
	int32_t width = 0;
	int32_t height = 0;
	const bool made = baking != 0
		? NLightmap::BuildLightmapLayoutMeshFull(&laid, &width, &height, mesh, density, TEXEL_LIMIT, offset[0], offset[1], nullptr)
		: NLightmap::BuildLightmapLayoutMesh(&laid, &width, &height, mesh, density, TEXEL_LIMIT, offset[0], offset[1]);
	if (!made)
		return;
	CObj<CObjectInfo> value = new CObjectInfo;
	if (!laid.Build(value.GetPtr(), false))
		return;
	pValue = value;
}

int CLMGeometryGen::Serialize(IBinSaver &saver)
{
	// The source version is not stored, so a newly loaded node compares its source against 0.
	saver.AddObj(2, &pSource);
	saver.Add(3, &baking);
	saver.DataChunk(4, offset, 8, 1);
	saver.Add(5, &density);
	return 0;
}

CPtrFuncBase<CObjectInfo> *UnwrapLightmapGeometry(CPtrFuncBase<CObjectInfo> *node)
{
	if (CLMGeometryGen *wrapper = dynamic_cast<CLMGeometryGen *>(node))
		return wrapper->GetSource();
	return node;
}
} // namespace NGScene
