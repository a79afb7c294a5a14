#include "scene/decals/decal_geometry.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

// Our own ids: the decal geometry is made by the scene, never by records.
REGISTER_CLASS(0x7E5C0010, NGScene::CPerPolyDecalGeometry)
REGISTER_CLASS(0x7E5C0011, NGScene::CExplosionDecalGeometry)
DEFINE_REGISTRATION_UNIT(SceneDecalGeometry)

namespace NGScene
{
namespace
{
IDecalSurface *AliveSurface(CObjectBase *part) { return IsValid(part) ? dynamic_cast<IDecalSurface *>(part) : nullptr; }
} // namespace

CPerPolyDecal::CPerPolyDecal(CObjectBase *part, const std::vector<CVec3> &vertices) : part(part)
{
	partVertices = nstl::vector<CVec3>(vertices.begin(), vertices.end());
}

bool CPerPolyDecal::NeedUpdate()
{
	IDecalSurface *surface = AliveSurface(part.GetPtr());
	if (!surface)
		return part != nullptr || pValue != nullptr;
	std::vector<CVec3> positions;
	std::vector<uint16_t> triangles;
	return surface->GetSurfaceGeometry(&positions, &triangles) && positions.size() != partVertices.size();
}

void CPerPolyDecal::Recalc()
{
	IDecalSurface *surface = AliveSurface(part.GetPtr());
	if (!surface)
	{
		part = nullptr;
		mesh.Clear();
		partVertices.clear();
		pValue = nullptr;
		return;
	}
	std::vector<CVec3> positions;
	std::vector<uint16_t> triangles;
	if (!surface->GetSurfaceGeometry(&positions, &triangles))
		return;
	if (positions.size() != partVertices.size())
	{
		// Captured again: the part's world positions now.
		const SHMatrix placement = surface->GetSurfacePlacement();
		partVertices.clear();
		for (const CVec3 &p : positions)
			partVertices.push_back(placement.TransformPoint(p).GetXYZ());
	}
	std::vector<SDecalSource> sources;
	ClipPart(std::vector<CVec3>(partVertices.begin(), partVertices.end()), triangles, &sources);
	PlaceOnPositions(sources, positions, triangles, &mesh);
	pValue = MakeDecalObjectInfo(mesh);
}

int CPerPolyDecal::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &part);
	saver.AddStruct(3, &mesh);
	saver.AddRawVector(4, &partVertices);
	return 0;
}

void CPerPolyDecalGeometry::ClipPart(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, std::vector<SDecalSource> *sources)
{
	ClipToDecalBox(positions, triangles, decalPosition, -projection, size, texCentre, &mesh, sources);
}

int CPerPolyDecalGeometry::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		CPerPolyDecal::Serialize(saver);
		saver.FinishChunk();
	}
	saver.DataChunk(2, &decalPosition, 12, 1);
	saver.DataChunk(3, &projection, 12, 1);
	saver.DataChunk(4, &size, 8, 1);
	saver.DataChunk(5, &param, 4, 1);
	saver.DataChunk(6, &texCentre, 8, 1);
	return 0;
}

void CExplosionDecalGeometry::ClipPart(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, std::vector<SDecalSource> *sources)
{
	ClipToDecalSphere(positions, triangles, decalPosition, radius, &mesh, sources);
}

int CExplosionDecalGeometry::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		CPerPolyDecal::Serialize(saver);
		saver.FinishChunk();
	}
	saver.DataChunk(2, &decalPosition, 12, 1);
	saver.DataChunk(3, &radius, 4, 1);
	saver.DataChunk(4, &param, 4, 1);
	return 0;
}
} // namespace NGScene
