/*
 * Holds the built scene objects of one terrain in a grid of patches and rebuilds those whose dirty
 * flag is set. A terrain-bound model registers itself when constructed with a tracker and
 * withdraws when destroyed; both write its footprint into one of two tile occupancy grids and
 * dirty the patches touched. Update later turns each dirty patch into ground geometry, layer by
 * layer, and lets the maker add scene objects around it. RemoveObject finds the patch and tiles
 * again from the key AddObject answered, so a model must keep that key unchanged.
 */
#include "terrain/terrain_tracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "terrain/patch_layers.h"
#include "terrain/patch_normals.h"
#include "terrain/terrain_geometry_patch.h"
#include "terrain/terrain_patch_info.h"

REGISTER_CLASS(NRender::CTerrainTracker::CLASS_ID, NRender::CTerrainTracker)
REGISTER_CLASS(NRender::CTerraObjMesh::CLASS_ID, NRender::CTerraObjMesh)

namespace NRender
{
namespace
{
const nstl::vector<CObj<CObjectBase>> noObjects;

CObjectBase *MakeObject(ITerrainObjectMaker *maker, CTerrainMaterialCreator *material,
	CPtrFuncBase<NGScene::CObjectInfo> *geometry, const STerrainObjectOptions &options)
{
	return maker != nullptr ? maker->CreatePatchObject(material, geometry, options) : nullptr;
}
} // namespace

//////////////////////////////////////////////////////////////////////////
// CTerraObjMesh

int STerraObjPart::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &geometry);
	saver.AddObj(3, &material);
	saver.Add(4, &index);
	saver.Add(5, &firstFlag);
	saver.Add(6, &secondFlag);
	return 0;
}

CTerraObjMesh::CTerraObjMesh(const SFBTransform &_transform, CTerrainTracker *tracker, const nstl::vector<CVec2> &offsets,
	uint8_t _gridSelector, int32_t _objectValue, const nstl::vector<STerraObjPart> &_parts, CObjectBase *owner, int32_t _extraValue,
	float _windParameter)
	: parts(_parts), transform(_transform), objectValue(_objectValue), pTracker(tracker), gridSelector(_gridSelector), pOwner(owner),
	  extraValue(_extraValue), windParameter(_windParameter)
{
	for (const CVec2 &offset : offsets)
		footprint.push_back(CTPoint<int>(int(std::lround(offset.x)), int(std::lround(offset.y))));
	// Registration comes last because AddObject reads the transform, the grid selector and the
	// finished footprint through this pointer. Without a tracker the key stays -1.
	if (tracker != nullptr)
		positionKey = tracker->AddObject(this);
}

CTerraObjMesh::~CTerraObjMesh() { Unregister(); }

void CTerraObjMesh::Unregister()
{
	if (IsValidObject(pTracker.GetPtr()))
		pTracker->RemoveObject(positionKey, this);
	pTracker = nullptr;
}

int CTerraObjMesh::Serialize(IBinSaver &saver)
{
	saver.Add(2, &parts);
	saver.Add(3, &transform);
	saver.Add(4, &footprint);
	saver.Add(5, &objectValue);
	// Loading does not register again: the link and key come back here, and the tracker restores
	// its own lists and grids, so a later Unregister still finds the model.
	saver.AddPtr(6, &pTracker);
	saver.Add(7, &positionKey);
	saver.Add(8, &gridSelector);
	saver.AddPtr(9, &pOwner);
	saver.Add(10, &extraValue);
	saver.Add(11, &windParameter);
	return 0;
}

//////////////////////////////////////////////////////////////////////////
// CTerrainTracker

CTerrainTracker::CTerrainTracker(NVisit::CCTerrainInfo *info, ITerrainObjectMaker *_maker) : pInfo(info), maker(_maker)
{
	int columns = 0;
	int rows = 0;
	if (IsValid(pInfo))
	{
		pInfo->Refresh();
		// Integer division drops the remainder: with 8 tiles a side, a height grid 33 wide gives 4
		// patch columns and 32 occupancy columns. Without valid information the grid is 0 x 0, and
		// AddObject then answers -1.
		columns = pInfo->GetValue().heights.GetSizeX() / PATCH_SIDE;
		rows = pInfo->GetValue().heights.GetSizeY() / PATCH_SIDE;
	}
	patches.SetSizes(columns, rows);
	primary.SetSizes(columns * PATCH_SIDE, rows * PATCH_SIDE);
	secondary.SetSizes(columns * PATCH_SIDE, rows * PATCH_SIDE);
	primary.FillEvery(0);
	secondary.FillEvery(0);
}

void CTerrainTracker::MarkPatchDirty(int32_t column, int32_t row)
{
	if (patches.IsInside(column, row))
		patches[row][column].dirty = 1;
}

void CTerrainTracker::MarkBuiltPatchesDirty()
{
	for (int row = 0; row < patches.GetSizeY(); ++row)
		for (int column = 0; column < patches.GetSizeX(); ++column)
			if (!patches[row][column].built.empty())
				patches[row][column].dirty = 1;
}

bool CTerrainTracker::IsPatchDirty(int32_t column, int32_t row) const
{
	return patches.IsInside(column, row) && patches[row][column].dirty != 0;
}

const nstl::vector<CObj<CObjectBase>> &CTerrainTracker::GetBuiltObjects(int32_t column, int32_t row) const
{
	return patches.IsInside(column, row) ? patches[row][column].built : noObjects;
}

int CTerrainTracker::Update()
{
	if (!IsValid(pInfo))
		return 0;
	pInfo->Refresh();
	int rebuilt = 0;
	for (int row = 0; row < patches.GetSizeY(); ++row)
		for (int column = 0; column < patches.GetSizeX(); ++column)
		{
			SPatch &patch = patches[row][column];
			if (patch.dirty == 0)
				continue;
			patch.built.clear();
			BuildPatch(column, row, &patch);
			patch.dirty = 0;
			++rebuilt;
		}
	return rebuilt;
}

// Works in passes, since each needs the one before it complete for all layers: accumulate weights,
// find hidden triangles, share out the solid ones, then hand the results to the maker. What is
// made goes into patch->built, which holds a reference to it.
void CTerrainTracker::BuildPatch(int32_t column, int32_t row, SPatch *patch)
{
	const NVisit::STerrainInfo &info = pInfo->GetValue();
	const int x0 = PATCH_SIDE * column;
	const int y0 = PATCH_SIDE * row;
	CArray2D<uint8_t> classes;
	ClassifyPatchTiles(&classes, x0, y0, info, primary);
	CArray2D<CVec3> normals;
	ComputePatchNormals(&normals, x0, y0, info.heights, info.levels);
	CObj<CTerrainPatchInfo> snapshot =
		CTerrainPatchInfo::MakeWindow(info.nColumns, info.nRows, x0, y0, info.heights, info.levels, info.ramps, normals, info.decorations);
	patch->built.push_back(snapshot.GetPtr());
	STerrainPatchBuild build;
	build.info = &info;
	build.snapshot = snapshot;
	build.x0 = x0;
	build.y0 = y0;
	// The build record points at locals of this function, here and for the layers below, so a
	// maker must not keep these pointers beyond the build.
	build.classes = &classes;
	// A copy: the drawing side adds the patch's decorations for this build only.
	nstl::vector<CPtr<CTerraObjMesh>> objects = patch->objects;
	build.objects = &objects;
	build.waterOccupancy = &secondary;
	build.built = &patch->built;
	build.maker = maker;
	// Runs before any layer is accumulated, because the maker may change the tile classes that
	// AccumulateLayer reads.
	if (maker != nullptr)
		maker->AddPatchFeatures(build);

	// Later layers accumulate first: a layer's weight includes the coverage
	// of every later one, so an earlier layer never leaves a gap under the
	// partial coverage of a later one.
	struct SGroundLayer
	{
		CArray2D<uint8_t> weights, previous, drawn;
		CObj<CTerrainMaterialCreator> material;
		TShownTriangles hidden{};
		bool solid = true;
	};
	std::vector<SGroundLayer> grounds(info.layers.size());
	CArray2D<uint8_t> weights(PATCH_CORNER_SIDE, PATCH_CORNER_SIDE);
	weights.FillEvery(0);
	// The test decrements the unsigned index before the body uses it: 3 layers are visited as 2,
	// 1, 0, and an empty list runs nothing.
	for (size_t i = info.layers.size(); i-- > 0;)
	{
		const NVisit::STerrainLayer &layer = info.layers[i];
		// A skipped layer leaves its entry with a null material, which the passes below take to
		// mean no ground here.
		if (!layer.pTile || NVisit::GetTerrainLayerClass(layer.GetType()) != 0)
			continue;
		AccumulateLayer(&weights, &grounds[i].previous, &grounds[i].drawn, classes, layer.mask, x0, y0);
		grounds[i].weights = weights;
		grounds[i].material = GetTerrainMaterialCreator(layer.pTile->GetRecordNumber());
	}
	// A later layer drawn after an earlier one (a higher order) with an opaque
	// texture hides the earlier one's triangles where it covers fully.
	for (size_t j = 0; j < grounds.size(); ++j)
	{
		const CTerrainMaterialCreator *upper = grounds[j].material.GetPtr();
		if (upper == nullptr || !upper->IsOpaqueGround())
			continue;
		TShownTriangles covering;
		GetCoveringTriangles(&covering, grounds[j].drawn, grounds[j].weights);
		// Affects layers earlier in the list whose material also has a lower layer number; bits
		// from several covering layers add up in their hidden masks.
		for (size_t i = 0; i < j; ++i)
			if (grounds[i].material != nullptr && grounds[i].material->GetParams().layer < upper->GetParams().layer)
				for (size_t t = 0; t < covering.size(); ++t)
					grounds[i].hidden[t] |= covering[t];
	}
	// The layers of a patch draw the same triangles where they overlap: the
	// shadow map and the solid traces take each triangle from one of them,
	// the first layer (the highest weights) first. A layer that adds
	// triangles is solid, and those it shares with an earlier solid layer it
	// draws without casting them again.
	std::vector<CObj<CTerrainGeometryPatch>> groundPatches(info.layers.size());
	// Union of the triangle bits of the layers handled so far. If it is 0011 and a layer shows
	// 0110, bit 0100 is new, so the layer is solid; the shared mask is 0010 and the union becomes
	// 0111. A later layer showing 0110 adds nothing and is not solid.
	TShownTriangles solidTriangles{};
	for (size_t i = 0; i < grounds.size(); ++i)
	{
		SGroundLayer &ground = grounds[i];
		if (ground.material == nullptr)
			continue;
		// The hidden masks go in at construction, so the covering pass must be finished for all
		// layers by now.
		groundPatches[i] = new CTerrainGeometryPatch(snapshot, ground.drawn, ground.weights, ground.hidden);
		TShownTriangles shown, shared;
		groundPatches[i]->GetDrawnTriangles(&shown);
		ground.solid = false;
		for (size_t t = 0; t < shown.size(); ++t)
		{
			ground.solid = ground.solid || (shown[t] & ~solidTriangles[t]) != 0;
			shared[t] = shown[t] & solidTriangles[t];
			solidTriangles[t] |= shown[t];
		}
		// A layer that is not solid needs no mask: its options below stop the whole object from
		// casting.
		if (ground.solid)
			groundPatches[i]->SetCastElsewhere(shared);
	}
	for (size_t i = info.layers.size(); i-- > 0;)
	{
		const NVisit::STerrainLayer &layer = info.layers[i];
		if (!layer.pTile)
			continue;
		const int32_t layerClass = NVisit::GetTerrainLayerClass(layer.GetType());
		if (layerClass == 1 && maker != nullptr)
		{
			STerrainLayerBuild roads;
			roads.layer = &layer;
			roads.layerClass = layerClass;
			roads.material = GetTerrainMaterialCreator(layer.pTile->GetRecordNumber());
			patch->built.push_back(roads.material);
			maker->AddLayerFeatures(build, roads);
		}
		if (layerClass != 0)
			continue;
		SGroundLayer &ground = grounds[i];
		CTerrainMaterialCreator *material = ground.material.GetPtr();
		const CObj<CTerrainGeometryPatch> &groundPatch = groundPatches[i];
		STerrainObjectOptions options;
		options.flags = TERRAIN_GROUND_FLAGS;
		options.solid = ground.solid;
		patch->built.push_back(material);
		patch->built.push_back(groundPatch.GetPtr());
		if (CObjectBase *object = MakeObject(maker, material, groundPatch, options))
			patch->built.push_back(object);
		if (maker != nullptr)
		{
			STerrainLayerBuild groundLayer;
			groundLayer.layer = &layer;
			groundLayer.material = material;
			groundLayer.drawn = &ground.drawn;
			groundLayer.weights = &ground.weights;
			groundLayer.previous = &ground.previous;
			maker->AddLayerFeatures(build, groundLayer);
		}
	}
	if (maker != nullptr)
		maker->AddWaterFeatures(build);
}

// Offsets count from the model's tile, and tiles outside the grid are skipped. The box is
// inclusive and is written just when the answer is true. From tile (7, 3), offsets (0, 0) and (1,
// 0) give a box from 7 to 8 across and 3 to 3 down, which DirtyPatchesOf spreads over patch
// columns 0 and 1.
bool CTerrainTracker::MarkFootprint(const CTerraObjMesh &mesh, int32_t column, int32_t row, uint8_t value, CTRect<int> *box)
{
	CArray2D<uint8_t> &grid = mesh.GetGridSelector() == 0 ? primary : secondary;
	bool any = false;
	for (const CTPoint<int> &offset : mesh.GetFootprint())
	{
		const int x = column + offset.x;
		const int y = row + offset.y;
		if (!grid.IsInside(x, y))
			continue;
		grid[y][x] = value;
		if (!any)
			*box = CTRect<int>(x, y, x, y);
		box->left = std::min(box->left, x);
		box->top = std::min(box->top, y);
		box->right = std::max(box->right, x);
		box->bottom = std::max(box->bottom, y);
		any = true;
	}
	return any;
}

void CTerrainTracker::DirtyPatchesOf(const CTRect<int> &box)
{
	for (int row = box.top / PATCH_SIDE; row <= box.bottom / PATCH_SIDE; ++row)
		for (int column = box.left / PATCH_SIDE; column <= box.right / PATCH_SIDE; ++column)
			MarkPatchDirty(column, row);
}

// A tile is 2 world units wide. A model at (37, 9) gets column 18 and row 4, so it joins patch
// column 2, row 0, and the answer is 4 * 65536 + 18 = 262162. The column must stay below 65536 to
// fit the low half.
int32_t CTerrainTracker::AddObject(CTerraObjMesh *mesh)
{
	// With no patches the upper clamp bound below would be -1, under the lower bound, which
	// std::clamp does not allow.
	if (patches.GetSizeX() == 0 || patches.GetSizeY() == 0)
		return -1;
	const CVec3 position = mesh->GetTransform().forward.GetTranslation();
	// Truncation toward zero, then clamped to the tiles of whole patches.
	const int column = std::clamp(int(position.x * 0.5f), 0, patches.GetSizeX() * PATCH_SIDE - 1);
	const int row = std::clamp(int(position.y * 0.5f), 0, patches.GetSizeY() * PATCH_SIDE - 1);
	SPatch &patch = patches[row / PATCH_SIDE][column / PATCH_SIDE];
	patch.objects.push_back(mesh);
	// The home patch is dirtied even when the footprint is empty or wholly off the grid.
	patch.dirty = 1;
	CTRect<int> box;
	if (MarkFootprint(*mesh, column, row, 1, &box))
		DirtyPatchesOf(box);
	return (row << 16) | column;
}

void CTerrainTracker::RemoveObject(int32_t positionKey, CTerraObjMesh *mesh)
{
	if (positionKey < 0)
		return;
	const int column = positionKey & 0xFFFF;
	const int row = positionKey >> 16;
	if (!patches.IsInside(column / PATCH_SIDE, row / PATCH_SIDE))
		return;
	SPatch &patch = patches[row / PATCH_SIDE][column / PATCH_SIDE];
	patch.dirty = 1;
	auto found = std::find_if(patch.objects.begin(), patch.objects.end(), [&](const CPtr<CTerraObjMesh> &p) { return p.GetPtr() == mesh; });
	if (found == patch.objects.end())
		return;
	CTRect<int> box;
	const bool any = MarkFootprint(*mesh, column, row, 0, &box);
	// Erased before the loop below, so that it does not mark the removed footprint again.
	patch.objects.erase(found);
	if (!any)
		return;
	// Footprints that overlapped the removed one are marked again.
	for (int patchRow = box.top / PATCH_SIDE; patchRow <= box.bottom / PATCH_SIDE; ++patchRow)
		for (int patchColumn = box.left / PATCH_SIDE; patchColumn <= box.right / PATCH_SIDE; ++patchColumn)
		{
			if (!patches.IsInside(patchColumn, patchRow))
				continue;
			for (const CPtr<CTerraObjMesh> &other : patches[patchRow][patchColumn].objects)
			{
				if (!IsValidObject(other.GetPtr()))
					continue;
				const int key = other->GetPositionKey();
				// The box is not needed: marking just undoes the clearing, and the patches of the
				// cleared box are dirtied here anyway.
				CTRect<int> ignored;
				MarkFootprint(*other, key & 0xFFFF, key >> 16, 1, &ignored);
			}
			patches[patchRow][patchColumn].dirty = 1;
		}
}

int CTerrainTracker::SPatch::Serialize(IBinSaver &saver)
{
	saver.Add(2, &dirty);
	saver.AddPtrVector(3, &objects);
	saver.AddObjVector(4, &built);
	return 0;
}

int CTerrainTracker::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pInfo);
	if (saver.StartChunk(6, 1))
	{
		int32_t columns = patches.GetSizeX();
		int32_t rows = patches.GetSizeY();
		saver.Add(1, &columns);
		saver.Add(2, &rows);
		if (saver.IsReading())
		{
			// A damaged save gives no patches rather than a huge grid.
			if (columns < 0 || rows < 0 || columns > NVisit::TERRAIN_MAX_SIDE || rows > NVisit::TERRAIN_MAX_SIDE)
				columns = rows = 0;
			patches.SetSizes(columns, rows);
		}
		// Row by row, numbered from 1: with 4 columns, i = 6 is row 1, column 2, stored as number
		// 7. Zero columns make the product 0, so the division never runs.
		for (int i = 0; i < columns * rows; ++i)
			saver.AddStruct(3, &patches[i / columns][i % columns], i + 1);
		saver.FinishChunk();
	}
	saver.Add(7, &primary);
	saver.Add(8, &secondary);
	return 0;
}
} // namespace NRender
