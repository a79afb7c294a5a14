#pragma once
// The terrain aligner: a model part draped over the terrain, for markers
// the adventure map shows on the ground, either following a transform node
// or at a fixed position, optionally turned by quarter turns. Every vertex
// sits on the terrain's surface (or on the water level over water), and the
// mesh is snapped to the tile grid: it is placed again only when the
// model's lower corner enters another tile; within a tile only its texture
// coordinates move, so the image follows the true position.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "scene/view/view_objects.h"
#include "world/rules/terrain_info.h"

namespace NGScene
{
class CGameView;
}

namespace NRender
{
// The water surface over corners whose level lies below the ground.
constexpr float WATER_LEVEL = 1.5f;

class CTerraAligner : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CTerraAligner);

public:
	static constexpr uint32_t CLASS_ID = 0x13161C40;

	CTerraAligner() = default;
	// At a fixed position.
	CTerraAligner(CFuncBase<NVisit::STerrainInfo> *info, CPtrFuncBase<NGScene::CObjectInfo> *source, const CVec3 &position, int32_t rotation,
		const CVec3 &minimum, const CVec3 &centre);
	// Following a transform node (its translation is the position).
	CTerraAligner(CFuncBase<NVisit::STerrainInfo> *info, CPtrFuncBase<NGScene::CObjectInfo> *source, CFuncBase<SFBTransform> *transform,
		int32_t rotation, const CVec3 &minimum, const CVec3 &centre);

	// Without a transform node never; else when the node's version moved.
	bool NeedUpdate() override;
	void Recalc() override;

	// The tile the mesh was last placed for (-1000 before the first build).
	int32_t GetLastColumn() const { return lastColumn; }
	int32_t GetLastRow() const { return lastRow; }
	bool HasCachedMesh() const { return !cached.vertices.empty(); }

	// 2 terrain information, 3 source geometry, 4 position, 5 transform
	// node, 6 rotation, 7 minimum corner, 8 centre.
	int Serialize(IBinSaver &saver) override;

private:
	void PlaceVertices(const NVisit::STerrainInfo &info, const CVec3 &position, float fx, float fy);

	CNodeWatch<CFuncBase<NVisit::STerrainInfo>> info;
	CNodeWatch<CPtrFuncBase<NGScene::CObjectInfo>> source;
	CVec3 position;
	CObj<CFuncBase<SFBTransform>> pTransform;
	int32_t lastTransformVersion = 0;
	int32_t rotation = 0;
	CVec3 minimum;
	CVec3 centre;
	int32_t lastColumn = -1000;
	int32_t lastRow = -1000;
	CVec3 lastPosition{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
	CMeshData cached;
};

// The bound of an aligned object: its half extents around the translation of the transform node.
class CDynamicAlignedBoundary : public CFuncBase<SBound>
{
	OBJECT_NOCOPY_METHODS(CDynamicAlignedBoundary);

public:
	static constexpr uint32_t CLASS_ID = 0x13162340;

	CDynamicAlignedBoundary() = default;
	CDynamicAlignedBoundary(const CVec3 &halfExtents, CFuncBase<SFBTransform> *transform);

	bool NeedUpdate() override;
	void Recalc() override;
	// 2 transform node, 3 half extents.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CFuncBase<SFBTransform>> pTransform;
	int32_t lastVersion = 0;
	CVec3 halfExtents;
};

// The height of the terrain in cell (i, j) at fractions (gx, gy) of the height grid.
float TerrainCellHeight(const CArray2D<float> &heights, int i, int j, float gx, float gy);

// Wraps the parts whose material is terrain-aligned in aligners (the parts
// are changed in place) and has the view make the object: following the
// transform node when there is one, else at the position. Parts that are
// not aligned are placed by the same transform, or at the position turned
// by the quarter turns. Null without a view or terrain.
CObjectBase *CreateTerraAlignedObject(NGScene::CGameView *view, nstl::vector<NGScene::SGeometryPart> *parts,
	CFuncBase<NVisit::STerrainInfo> *info, const CVec3 &position, CFuncBase<SFBTransform> *transform, int32_t rotation);
} // namespace NRender
