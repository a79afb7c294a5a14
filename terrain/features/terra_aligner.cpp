/*
 * Turns a model's parts into scene objects whose terrain-aligned parts hug the ground.
 * CreateTerraAlignedObject measures all parts together, wraps the aligned ones in a CTerraAligner
 * and hands both groups to the view. A recalculated aligner finds the tile under the model's lower
 * corner, has PlaceVertices rebuild the cached world-space mesh if that tile is new, and shifts
 * the texture coordinates of a copy. With a transform node, NeedUpdate compares versions, and a
 * CDynamicAlignedBoundary moves the bound from the same node.
 */
#include "terrain/features/terra_aligner.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/features/draped_geometry.h"
#include "terrain/features/terrain_object_patch.h"

REGISTER_CLASS(NRender::CTerraAligner::CLASS_ID, NRender::CTerraAligner)
REGISTER_CLASS(NRender::CDynamicAlignedBoundary::CLASS_ID, NRender::CDynamicAlignedBoundary)

namespace NRender
{
namespace
{
// Compared with a squared length, so it stands for a move of about 0.00035 units.
constexpr float MOVE_THRESHOLD = 1.1920929e-07f;
constexpr float GROUND_LIFT = 0.1f;
constexpr float WATER_LIFT = 0.15f;
constexpr float MOST = 3.4028235e38f;
} // namespace

float TerrainCellHeight(const CArray2D<float> &heights, int i, int j, float gx, float gy) { return CellHeight(heights, i, j, gx, gy); }

CTerraAligner::CTerraAligner(CFuncBase<NVisit::STerrainInfo> *_info, CPtrFuncBase<NGScene::CObjectInfo> *_source, const CVec3 &_position,
	int32_t _rotation, const CVec3 &_minimum, const CVec3 &_centre)
	: info(_info), source(_source), position(_position), rotation(_rotation), minimum(_minimum), centre(_centre)
{
}

// position stays zero here and is not read while the transform is valid: Recalc takes the point
// from the transform's translation.
CTerraAligner::CTerraAligner(CFuncBase<NVisit::STerrainInfo> *_info, CPtrFuncBase<NGScene::CObjectInfo> *_source,
	CFuncBase<SFBTransform> *transform, int32_t _rotation, const CVec3 &_minimum, const CVec3 &_centre)
	: info(_info), source(_source), position(0, 0, 0), pTransform(transform), rotation(_rotation), minimum(_minimum), centre(_centre)
{
}

// Asking uses up the change: the version seen is stored at once, so a second call answers false
// until the node's version moves again.
bool CTerraAligner::NeedUpdate()
{
	if (!IsValid(pTransform))
		return false;
	pTransform->Refresh();
	const int32_t version = pTransform->GetVersion();
	const bool changed = version != lastTransformVersion;
	lastTransformVersion = version;
	return changed;
}

void CTerraAligner::PlaceVertices(const NVisit::STerrainInfo &terrain, const CVec3 &p, float fx, float fy)
{
	// The source may not have arrived yet: the cached mesh then stays as it was.
	source.Refresh();
	WaitForGeometry(source.GetNode(), &cached);
	const CArray2D<float> &heights = terrain.heights;
	const CArray2D<uint8_t> &levels = terrain.levels;
	// The model's lower corner lands exactly on the grid vertex of its tile.
	const float dx = p.x - 2.0f * fx;
	// Example for x: with p.x 7 and minimum.x -2 the corner is at 5, which is tile 2 with fx 0.5.
	// dx is then 6, and the corner lands at 4, the start of tile 2.
	const float dy = p.y - 2.0f * fy;
	const float cx = centre.x;
	const float cy = centre.y;
	for (SMeshVertex &vertex : cached.vertices)
	{
		float x = vertex.position.x;
		float y = vertex.position.y;
		// Quarter turns about the model's centre, counterclockwise seen from above: 1 takes an
		// offset (1, 0) to (0, 1), 3 takes it to (0, -1). The formulas read vertex.position, not x
		// and y, because x is already overwritten when y is computed.
		switch (rotation)
		{
		case 1:
			x = cx - (vertex.position.y - cy), y = cy + (vertex.position.x - cx);
			break;
		case 2:
			x = 2 * cx - vertex.position.x, y = 2 * cy - vertex.position.y;
			break;
		case 3:
			x = cx + (vertex.position.y - cy), y = cy - (vertex.position.x - cx);
			break;
		default:
			break;
		}
		x += dx;
		y += dy;
		// Tiles are 2 units wide. The inner max keeps the clamp range valid when the level grid is
		// empty.
		const int tc = std::clamp(int(std::trunc(x * 0.5f)), 0, std::max(levels.GetSizeX() - 1, 0));
		const int tr = std::clamp(int(std::trunc(y * 0.5f)), 0, std::max(levels.GetSizeY() - 1, 0));
		// A height cell needs a corner on both sides, so the last usable cell is two below the
		// grid size, while a level index may reach the last corner.
		const int cellX = std::max(std::min(tc, heights.GetSizeX() - 2), 0);
		const int cellY = std::max(std::min(tr, heights.GetSizeY() - 2), 0);
		// Measured from the clamped cell, not from tc, so the far edge is still reached: with 9
		// height corners, x = 16 gives cell 7 and gx = 1. Vertices outside the terrain take the
		// height of its edge.
		const float gx = std::clamp((x - 2.0f * float(cellX)) * 0.5f, 0.0f, 1.0f);
		const float gy = std::clamp((y - 2.0f * float(cellY)) * 0.5f, 0.0f, 1.0f);
		float z = vertex.position.z;
		// The level at the tile's lower corner decides for the whole tile. The size test must come
		// first, since an empty level grid counts as ground and cannot be indexed.
		const bool ground = levels.GetSizeX() == 0 || levels[tr][tc] >= 16;
		if (ground && heights.GetSizeX() >= 2 && heights.GetSizeY() >= 2)
			z += TerrainCellHeight(heights, cellX, cellY, gx, gy) + GROUND_LIFT;
		else if (ground)
			z += GROUND_LIFT;
		else
			z += WATER_LEVEL + WATER_LIFT;
		vertex.position = CVec3(x, y, z);
	}
}

void CTerraAligner::Recalc()
{
	// Made before the early returns below, so that readers find an empty object rather than none.
	if (!IsValid(pValue))
		pValue = new NGScene::CObjectInfo;
	if (info.GetNode() == nullptr || source.GetNode() == nullptr)
		return;
	info.Refresh();
	CVec3 p = position;
	if (IsValid(pTransform))
	{
		pTransform->Refresh();
		p = pTransform->GetValue().forward.GetTranslation();
	}
	// The distance is taken from the last build, not the last call, so slow drift adds up until it
	// is drawn. Before the first build lastPosition is so far away that the squared length
	// overflows to infinity and this test cannot stop it.
	if (Length2(p - lastPosition) < MOVE_THRESHOLD)
		return;
	const NVisit::STerrainInfo &terrain = info.GetNode()->GetValue();
	const float X = p.x + minimum.x;
	const float Y = p.y + minimum.y;
	const int c = std::clamp(int(std::trunc(X * 0.5f)), 0, std::max(terrain.levels.GetSizeX() - 1, 0));
	const int r = std::clamp(int(std::trunc(Y * 0.5f)), 0, std::max(terrain.levels.GetSizeY() - 1, 0));
	const float fx = std::clamp((X - 2.0f * float(c)) * 0.5f, 0.0f, 1.0f);
	const float fy = std::clamp((Y - 2.0f * float(r)) * 0.5f, 0.0f, 1.0f);
	if (c != lastColumn || r != lastRow)
		PlaceVertices(terrain, p, fx, fy);
	// The mesh stays on the grid; the image moves to the true position.
	CMeshData shifted = cached;
	// The shift goes into the copy: cached keeps the source's coordinates, otherwise the offsets
	// of successive moves would add up. fx and fy are fractions of a tile, and the opposite signs
	// suit an image whose v runs against y.
	for (SMeshVertex &vertex : shifted.vertices)
	{
		vertex.u -= fx;
		vertex.v += fy;
	}
	CObj<NGScene::CObjectInfo> built = new NGScene::CObjectInfo;
	shifted.Build(built, true);
	pValue = built;
	lastColumn = c;
	lastRow = r;
	lastPosition = p;
	// A fixed object never moves again.
	if (!IsValid(pTransform))
		cached = CMeshData();
}

int CTerraAligner::Serialize(IBinSaver &saver)
{
	// The watched nodes pass through local pointers: these hold the nodes to store when writing,
	// and receive the loaded ones when reading, which are then set back into the watches.
	CObj<CFuncBase<NVisit::STerrainInfo>> infoNode = info.GetNode();
	CObj<CPtrFuncBase<NGScene::CObjectInfo>> sourceNode = source.GetNode();
	saver.AddObj(2, &infoNode);
	saver.AddObj(3, &sourceNode);
	saver.Add(4, &position);
	saver.AddObj(5, &pTransform);
	saver.Add(6, &rotation);
	saver.Add(7, &minimum);
	saver.Add(8, &centre);
	if (saver.IsReading())
	{
		info.SetNode(infoNode);
		source.SetNode(sourceNode);
		// A loaded aligner builds again on first use.
		lastColumn = lastRow = -1000;
		lastPosition = CVec3(-MOST, -MOST, -MOST);
		lastTransformVersion = 0;
		cached = CMeshData();
	}
	return 0;
}

CDynamicAlignedBoundary::CDynamicAlignedBoundary(const CVec3 &_halfExtents, CFuncBase<SFBTransform> *transform)
	: pTransform(transform), halfExtents(_halfExtents)
{
}

// Polls like the aligner but keeps a version of its own, so both can watch one transform and each
// notices the change.
bool CDynamicAlignedBoundary::NeedUpdate()
{
	if (!IsValid(pTransform))
		return false;
	pTransform->Refresh();
	const int32_t version = pTransform->GetVersion();
	const bool changed = version != lastVersion;
	lastVersion = version;
	return changed;
}

void CDynamicAlignedBoundary::Recalc()
{
	if (!IsValid(pTransform))
		return;
	value.centre = pTransform->GetValue().forward.GetTranslation();
	value.halfSize = halfExtents;
	// The half diagonal, so the sphere encloses the box: half extents (3, 4, 0) give 5.
	value.radius = Length(halfExtents);
}

int CDynamicAlignedBoundary::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pTransform);
	saver.Add(3, &halfExtents);
	return 0;
}

CObjectBase *CreateTerraAlignedObject(NGScene::CGameView *view, nstl::vector<NGScene::SGeometryPart> *parts,
	CFuncBase<NVisit::STerrainInfo> *info, const CVec3 &position, CFuncBase<SFBTransform> *transform, int32_t rotation)
{
	// Keeps the transform alive for the whole call, even if an object that takes it here is
	// dropped before the end.
	const CObj<CFuncBase<SFBTransform>> heldTransform(transform);
	if (view == nullptr || info == nullptr)
		return nullptr;
	CVec3 low(MOST, MOST, MOST);
	CVec3 high(-MOST, -MOST, -MOST);
	// The box spans all parts, aligned or not. Aligners of one model thus share the same lower
	// corner and centre, change tile together and turn about the same point.
	for (const NGScene::SGeometryPart &part : *parts)
	{
		CMeshData mesh;
		if (!WaitForGeometry(part.mesh, &mesh))
			continue;
		for (const SMeshVertex &vertex : mesh.vertices)
		{
			low = CVec3(std::min(low.x, vertex.position.x), std::min(low.y, vertex.position.y), std::min(low.z, vertex.position.z));
			high = CVec3(std::max(high.x, vertex.position.x), std::max(high.y, vertex.position.y), std::max(high.z, vertex.position.z));
		}
	}
	// Still inverted means that no vertex was read; a zero box keeps the centre and the extents
	// finite.
	if (low.x > high.x)
		low = high = CVec3(0, 0, 0);
	const CVec3 centre = (low + high) * 0.5f;
	nstl::vector<NGScene::SGeometryPart> aligned;
	nstl::vector<NGScene::SGeometryPart> others;
	for (NGScene::SGeometryPart &part : *parts)
	{
		if (!IsTerrainAlignedMaterial(part.material))
		{
			others.push_back(part);
			continue;
		}
		if (transform != nullptr)
			part.mesh = new CTerraAligner(info, part.mesh, transform, rotation, low, centre);
		else
			part.mesh = new CTerraAligner(info, part.mesh, position, rotation, low, centre);
		aligned.push_back(part);
	}
	NGScene::SCreateInfo options;
	options.detail = -100;
	// New with no reference taken, as the view answers: the caller holds it.
	NGScene::CRenderNode *node = new NGScene::CRenderNode;
	if (transform != nullptr)
	{
		// One bound serves both objects, since it was measured over all the parts.
		CObj<CDynamicAlignedBoundary> bound = new CDynamicAlignedBoundary((high - low) * 0.5f, transform);
		// The aligned parts are placed in the world already; the others follow the node.
		if (!aligned.empty())
			node->Add(view->CreateDynamicObject(aligned, nullptr, bound, options));
		if (!others.empty())
			node->Add(view->CreateDynamicObject(others, transform, bound, options));
	}
	else
	{
		// The aligners already produce world coordinates, so a placement other than identity would
		// move those parts twice.
		NGScene::SFixedPlacement identity;
		if (!aligned.empty())
			node->Add(view->CreateAnimatedObject(aligned, identity, NGScene::SObjectBound(), nullptr, options, nullptr));
		if (!others.empty())
		{
			// Turned by the same quarter turns as the draped parts.
			NGScene::SFixedPlacement placed;
			MakeFBTransformDegrees(&placed.value, position, (rotation & 3) * 90);
			node->Add(view->CreateAnimatedObject(others, placed, NGScene::SObjectBound(), nullptr, options, nullptr));
		}
	}
	return node;
}
} // namespace NRender
