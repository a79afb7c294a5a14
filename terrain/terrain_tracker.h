#pragma once
// The terrain tracker: the render world's keeper of one terrain's scene
// objects. It cuts the terrain into patches of 8 x 8 tiles and keeps, per
// patch, everything the patch's last build made. A patch is rebuilt as a
// whole, and only when it is dirty: when the world reports that the terrain
// region of the patch changed, or when a terrain-bound model standing on it
// came or went.
//
// The scene objects themselves are made by a maker the drawing side hands
// in (the game view's seam), so the tracker builds the same geometry for a
// scene, a test or a benchmark.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "misc/matrix.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "scene/render_lists.h"
#include "terrain/terrain_material_creator.h"
#include "world/rules/terrain_info.h"

namespace NRender
{
class CTerrainTracker;

// What every scene object of a patch is created with: flags, a value (the
// high half of the options word), the owner and an extra value.
struct STerrainObjectOptions
{
	int16_t flags = 0;
	int16_t value = 0;
	CObjectBase *owner = nullptr;
	int32_t extra = 0;
	// False: drawn, but neither a shadow caster nor hit by solid traces (another
	// object of the patch has the same triangles).
	bool solid = true;
};
// The options of the textured ground of a layer.
constexpr int16_t TERRAIN_GROUND_FLAGS = 16;

class ITerrainObjectMaker;
class CTerrainPatchInfo;
class CTerraObjMesh;

// What a patch build hands the terrain's features (decorations, cliffs,
// roads, water): the patch, its snapshot and tile classes (18 x 18), and
// the list that keeps what the build makes.
struct STerrainPatchBuild
{
	const NVisit::STerrainInfo *info = nullptr;
	CTerrainPatchInfo *snapshot = nullptr;
	int x0 = 0;
	int y0 = 0;
	// The drawing side sets a decorated tile to 255: the layers leave it to the decoration.
	CArray2D<uint8_t> *classes = nullptr;
	// The terrain-bound models of the patch: those registered on it, and the
	// decorations the drawing side adds (their ground parts join the layers).
	nstl::vector<CPtr<CTerraObjMesh>> *objects = nullptr;
	// The tiles of models standing in water (the secondary occupancy grid): no water there.
	const CArray2D<uint8_t> *waterOccupancy = nullptr;
	nstl::vector<CObj<CObjectBase>> *built = nullptr;
	ITerrainObjectMaker *maker = nullptr;
};
// One layer of the build: ground layers (class 0) come with the tiles the
// layer draws and the accumulated weights before and after it; road layers
// (class 1) with their layer alone.
struct STerrainLayerBuild
{
	const NVisit::STerrainLayer *layer = nullptr;
	int32_t layerClass = 0;
	CTerrainMaterialCreator *material = nullptr;
	const CArray2D<uint8_t> *drawn = nullptr;
	const CArray2D<uint8_t> *weights = nullptr;
	const CArray2D<uint8_t> *previous = nullptr;
};

// The drawing side: makes the scene object of one geometry node with a
// layer's material (null material creator for none); the answer may be null.
// The features of the terrain are added by the drawing side too, which
// knows the models and materials they are made of; without them a patch
// has its ground alone.
class ITerrainObjectMaker
{
public:
	virtual ~ITerrainObjectMaker() = default;
	virtual CObjectBase *CreatePatchObject(CTerrainMaterialCreator *material, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
		const STerrainObjectOptions &options) = 0;
	// A part lying on the ground with a texture of its own and marked to
	// sway: its geometry (already in world space) swaying in the wind as the
	// model at the world placement would, bent by the model's wind
	// parameter. Null when the drawing side has no wind; the part is then
	// drawn still.
	virtual CObjectBase *CreateSwayingGroundObject(CPtrFuncBase<NGScene::CObjectInfo> *geometry, NGScene::IMaterial *material,
		const SFBTransform &worldPlacement, float windParameter, const STerrainObjectOptions &options)
	{
		(void)geometry;
		(void)material;
		(void)worldPlacement;
		(void)windParameter;
		(void)options;
		return nullptr;
	}
	// Before the layers: the tile decorations and the features with materials of their own.
	virtual void AddPatchFeatures(const STerrainPatchBuild &build) { (void)build; }
	// After each ground layer's ground, and for each road layer.
	virtual void AddLayerFeatures(const STerrainPatchBuild &build, const STerrainLayerBuild &layer)
	{
		(void)build;
		(void)layer;
	}
	// After the layers: the water, its surf, the shore's waves and the foam.
	virtual void AddWaterFeatures(const STerrainPatchBuild &build) { (void)build; }
};

// One part of a terrain-bound model that the terrain draws itself, merged
// into the ground (parts textured like the terrain, or lying on it with a
// texture of their own): its geometry node and material.
struct STerraObjPart
{
	CObj<CPtrFuncBase<NGScene::CObjectInfo>> geometry;
	CObj<NGScene::IMaterial> material;
	int32_t index = -1;
	uint8_t firstFlag = 1;
	uint8_t secondFlag = 0;
	// 2 geometry, 3 material, 4 index, 5 and 6 the flags.
	int Serialize(IBinSaver &saver);
};

// A terrain-bound model registered with a tracker: its tiles (a footprint of
// offsets from the model's tile) carry no terrain geometry while it stands,
// and the parts it hands over are built into the ground of its patch.
class CTerraObjMesh : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTerraObjMesh);

public:
	static constexpr uint32_t CLASS_ID = 0x1314B503;

	CTerraObjMesh() = default;
	// Offsets are rounded to whole tiles; registers with the tracker when one
	// is given. The owner and extra value go with the scene objects made for
	// the parts, which sway by the wind parameter.
	CTerraObjMesh(const SFBTransform &transform, CTerrainTracker *tracker, const nstl::vector<CVec2> &offsets,
		uint8_t gridSelector, int32_t objectValue, const nstl::vector<STerraObjPart> &parts = nstl::vector<STerraObjPart>(),
		CObjectBase *owner = nullptr, int32_t extraValue = 0, float windParameter = 1.0f);
	~CTerraObjMesh() override;

	const SFBTransform &GetTransform() const { return transform; }
	const nstl::vector<STerraObjPart> &GetParts() const { return parts; }
	int32_t GetObjectValue() const { return objectValue; }
	CObjectBase *GetOwner() const { return pOwner.GetPtr(); }
	int32_t GetExtraValue() const { return extraValue; }
	float GetWindParameter() const { return windParameter; }
	const nstl::vector<CTPoint<int>> &GetFootprint() const { return footprint; }
	uint8_t GetGridSelector() const { return gridSelector; }
	int32_t GetPositionKey() const { return positionKey; }
	int Serialize(IBinSaver &saver) override;

private:
	void Unregister();

	nstl::vector<STerraObjPart> parts;
	SFBTransform transform;
	nstl::vector<CTPoint<int>> footprint;
	int32_t objectValue = 0;
	CPtr<CTerrainTracker> pTracker;
	int32_t positionKey = -1;
	uint8_t gridSelector = 0;
	CPtr<CObjectBase> pOwner;
	int32_t extraValue = 0;
	float windParameter = 1.0f;
};

class CTerrainTracker : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTerrainTracker);

public:
	static constexpr uint32_t CLASS_ID = 0x1314B501;

	CTerrainTracker() = default;
	// Sizes the patch grid (whole patches of the height grid) and both
	// occupancy grids from the information; no patch is dirty.
	CTerrainTracker(NVisit::CCTerrainInfo *info, ITerrainObjectMaker *maker);

	// Ignored outside the patch grid.
	void MarkPatchDirty(int32_t column, int32_t row);
	bool IsPatchDirty(int32_t column, int32_t row) const;
	// Marks every patch that holds a build: they are built again on the next Update.
	void MarkBuiltPatchesDirty();
	// Rebuilds every dirty patch; answers how many it rebuilt.
	int Update();

	int32_t GetPatchColumns() const { return patches.GetSizeX(); }
	int32_t GetPatchRows() const { return patches.GetSizeY(); }
	// What the last build of a patch made, in the order it made them.
	const nstl::vector<CObj<CObjectBase>> &GetBuiltObjects(int32_t column, int32_t row) const;
	NVisit::CCTerrainInfo *GetInfo() const { return pInfo.GetPtr(); }
	// The drawing side is not saved: a loaded tracker is given it again.
	void SetObjectMaker(ITerrainObjectMaker *_maker) { maker = _maker; }
	const CArray2D<uint8_t> &GetOccupancy(uint8_t selector) const { return selector == 0 ? primary : secondary; }

	// Called by a terrain-bound model when it is made and destroyed.
	int32_t AddObject(CTerraObjMesh *mesh);
	void RemoveObject(int32_t positionKey, CTerraObjMesh *mesh);

	// 2 information, 6 patch grid (dirty flags, registered models, built
	// objects), 7 and 8 the occupancy grids.
	int Serialize(IBinSaver &saver) override;

private:
	struct SPatch
	{
		uint8_t dirty = 0;
		nstl::vector<CPtr<CTerraObjMesh>> objects;
		nstl::vector<CObj<CObjectBase>> built;
		int Serialize(IBinSaver &saver);
	};
	void BuildPatch(int32_t column, int32_t row, SPatch *patch);
	// Sets the footprint to value in its grid; answers the tile box it touched.
	bool MarkFootprint(const CTerraObjMesh &mesh, int32_t column, int32_t row, uint8_t value, CTRect<int> *box);
	void DirtyPatchesOf(const CTRect<int> &box);

	CObj<NVisit::CCTerrainInfo> pInfo;
	ITerrainObjectMaker *maker = nullptr;
	CArray2D<SPatch> patches;
	CArray2D<uint8_t> primary;
	CArray2D<uint8_t> secondary;
};
} // namespace NRender
