// Feeds the bytes to the terrain information reader as a floor's terrain file
// ("TerrainInfo/<map>") and, when it accepts them, builds the first and the
// last patch of the terrain with their ground geometry, cliffs and roads, so
// that the values a file may carry (any heights, levels, ramps and masks)
// reach the normals, the cliff keys, the road tiling and the meshes. A refused file must leave the default terrain of the asked size.
// Seeds: the demo map 46's file as terrainc writes it.
#include <cstdint>
#include <cstdlib>

#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "terrain/features/patch_features.h"
#include "terrain/terrain_tracker.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
constexpr size_t MAX_INPUT_BYTES = FUZZ_MAX_LEN;

void Check(bool condition)
{
	if (!condition)
		abort();
}

class CGeometryReader : public NRender::ITerrainObjectMaker
{
public:
	// Cliffs of a loader without piece models still classify every tile.
	CObj<NRender::CCragsLoader> loader = new NRender::CCragsLoader;
	void AddPatchFeatures(const NRender::STerrainPatchBuild &build) override { NRender::BuildPatchFeatures(build, loader, nullptr); }
	void AddLayerFeatures(const NRender::STerrainPatchBuild &build, const NRender::STerrainLayerBuild &layer) override
	{
		NRender::BuildLayerFeatures(build, layer, loader, nullptr);
	}
	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *, CPtrFuncBase<NGScene::CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &) override
	{
		NGScene::CObjectInfo *built = geometry->GetValue();
		Check(built != nullptr);
		for (const STriangle &triangle : built->triangles)
			Check(triangle.i1 < built->packedVertices.size() && triangle.i2 < built->packedVertices.size() &&
				triangle.i3 < built->packedVertices.size());
		return nullptr;
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool silenced = (NPlatform::SetDebugSink([](const char *) {}), true);
	(void)silenced;
	if (size > MAX_INPUT_BYTES)
		return 0;
	NVisit::STerrainInfo info;
	if (!info.LoadFromMemory(reinterpret_cast<const char *>(data), int(size), "fuzz", 3, 2))
	{
		Check(info.nColumns == 3 && info.nRows == 2 && info.layers.empty() && info.heights.GetSizeX() == 4);
		return 0;
	}
	Check(info.IsConsistent());
	CGeometryReader reader;
	CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(info), &reader);
	tracker->MarkPatchDirty(0, 0);
	tracker->MarkPatchDirty(tracker->GetPatchColumns() - 1, tracker->GetPatchRows() - 1);
	tracker->Update();
	return 0;
}
