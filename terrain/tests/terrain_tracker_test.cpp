// The terrain tracker: patches built only when dirty, ground layers
// accumulated from the last, tiles left out under objects, cliffs, layer
// materials shared per tile record, and a patch changed by a world command
// rebuilt alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <utility>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "misc/matrix.h"
#include "scene/records/surface_records.h"
#include "terrain/patch_layers.h"
#include "terrain/terrain_geometry_patch.h"
#include "terrain/terrain_trackers.h"
#include "terrain/tests/terrain_test_support.h"
#include "world/game/adv_map_floor.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"
#include "world/view/render_visitor.h"
#include "world/view/terrain.h"
#include "world/view/tests/view_recorders.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

using namespace NRender;
using NTerrainTest::CCountingMaker;
using NTerrainTest::MakeTile;

namespace
{
// A 16 x 16 map: grass (type 0) everywhere, sand (type 1) on the left half,
// a road (type 6) along row 4; sloped corners and a cliff in the lower right.
NVisit::STerrainInfo MakeMap()
{
	NVisit::STerrainInfo info;
	info.SetDefault(16, 16);
	// Adding a layer may move the others: masks are filled once all are in.
	info.FindOrAddLayer(MakeTile(9001, 0, 1, 9101));
	info.FindOrAddLayer(MakeTile(9002, 1, 2, 9102));
	info.FindOrAddLayer(MakeTile(9003, 6, 0, 9103));
	for (NVisit::STerrainLayer &layer : info.layers)
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 16; ++x)
			{
				const int record = layer.pTile->GetRecordNumber();
				const bool covered = record == 9001 || (record == 9002 && x < 8) || (record == 9003 && y == 4);
				layer.mask[y][x] = covered ? 255 : 0;
			}
	// A ramp of less than one step along y on tile (2, 10); a full step on tile (12, 12).
	info.levels[11][2] = info.levels[11][3] = 31;
	for (int y = 13; y <= 16; ++y)
		for (int x = 13; x <= 16; ++x)
			info.levels[y][x] = 32;
	return info;
}

std::set<CObjectBase *> Objects(const CTerrainTracker &tracker, int column, int row)
{
	std::set<CObjectBase *> objects;
	for (const CObj<CObjectBase> &object : tracker.GetBuiltObjects(column, row))
		objects.insert(object.GetPtr());
	return objects;
}
} // namespace

TEST(TerrainMap, QueriesAnswerTypesRoadsAndSteepness)
{
	const NVisit::STerrainInfo info = MakeMap();
	struct SCase
	{
		int x, y, ground, road, top;
		bool steep;
	};
	const SCase cases[] = {
		{1, 1, 0, 9, 0, false},   // grass (order 1) comes before sand (order 2) among the ground
		{12, 1, 0, 9, 0, false},  // grass alone
		{3, 4, 0, 6, 6, false},   // a road never hides the ground; it is the first layer
		{12, 4, 0, 6, 6, false},
		{2, 10, 0, 9, 0, false},  // levels 16, 16, 31, 31: a passable ramp
		{12, 12, 0, 9, 0, true},  // one corner raised a full step
		{13, 13, 0, 9, 0, false}, // the raised plateau is flat
		{-1, 0, 9, 9, 9, false},  // outside: nothing; steepness reads the clamped edge
		{16, 3, 9, 9, 9, false},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		EXPECT_EQ(NVisit::GetTerrainTypeAt(info, c.x, c.y), c.ground);
		EXPECT_EQ(NVisit::GetRoadTypeAt(info, c.x, c.y), c.road);
		EXPECT_EQ(NVisit::GetTopLayerTypeAt(info, c.x, c.y), c.top);
		EXPECT_EQ(NVisit::IsCellSteep(info, c.x, c.y), c.steep);
	}
	EXPECT_EQ(NVisit::GetTerrainLayerClass(7), 1);
	EXPECT_EQ(NVisit::GetTerrainLayerClass(11), 4);
	EXPECT_EQ(NVisit::GetTerrainLayerClass(12), 3);
}

TEST(PatchLayers, TileClassesMarkCliffsRampsAndOccupiedTiles)
{
	NVisit::STerrainInfo info = MakeMap();
	CArray2D<uint8_t> occupancy(16, 16);
	occupancy.FillEvery(0);
	occupancy[4][4] = 1;
	CArray2D<uint8_t> classes;
	auto at = [&](int x, int y) { return classes[y + PATCH_TILE_MARGIN][x + PATCH_TILE_MARGIN]; };
	ClassifyPatchTiles(&classes, 0, 8, info, occupancy);
	// Tiles are read relative to (x0 - 5, y0 - 5): here (x, y - 8).
	EXPECT_EQ(at(4, 4 - 8), TILE_LEFT_OUT);
	EXPECT_EQ(at(3, 4 - 8), TILE_PLAIN);
	EXPECT_EQ(at(12, 12 - 8), TILE_CLIFF); // corner (13, 13) raised a step
	EXPECT_EQ(at(14, 14 - 8), TILE_PLAIN); // on the plateau
	EXPECT_EQ(at(2, 10 - 8), TILE_CLIFF);  // a passable ramp is still a cliff edge without ramp marks
	// Ramp marks on both ends of every uneven edge make the tile plain.
	info.ramps[12][13] = info.ramps[13][13] = info.ramps[13][12] = 1;
	info.ramps[10][2] = info.ramps[11][2] = info.ramps[10][3] = info.ramps[11][3] = 1;
	ClassifyPatchTiles(&classes, 0, 8, info, occupancy);
	EXPECT_EQ(at(12, 12 - 8), TILE_PLAIN);
	EXPECT_EQ(at(2, 10 - 8), TILE_PLAIN);
	EXPECT_EQ(at(12, 13 - 8), TILE_CLIFF); // its bottom edge has one unmarked end
}

TEST(PatchLayers, CoverageIsSampledBilinearlyAndLaterLayersAccumulateFirst)
{
	CArray2D<uint8_t> mask(4, 1);
	mask[0][0] = 0;
	mask[0][1] = 100;
	mask[0][2] = 255;
	mask[0][3] = 255;
	EXPECT_EQ(SampleCoverage(mask, 0.5f, 0), 50);
	EXPECT_EQ(SampleCoverage(mask, 1.5f, 0), 177);
	EXPECT_EQ(SampleCoverage(mask, -3, 0), 0);
	EXPECT_EQ(SampleCoverage(mask, 9, 5), 255);

	CArray2D<uint8_t> half(16, 16), full(16, 16);
	full.FillEvery(255);
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
			half[y][x] = x < 8 ? 255 : 0;
	CArray2D<uint8_t> classes(PATCH_TILE_SIDE, PATCH_TILE_SIDE);
	classes.FillEvery(TILE_PLAIN);
	CArray2D<uint8_t> weights(PATCH_CORNER_SIDE, PATCH_CORNER_SIDE), previous, drawn;
	weights.FillEvery(0);
	AccumulateLayer(&weights, &previous, &drawn, classes, half, 0, 0);
	EXPECT_EQ(weights[8][5 + 2], 255);  // corner (2, 3): inside the half
	EXPECT_EQ(weights[8][5 + 8], 127);  // corner (8, 3): between the two halves
	EXPECT_EQ(weights[8][5 + 12], 0);
	EXPECT_EQ(drawn[5][5 + 12], TILE_LEFT_OUT); // adds nothing there
	EXPECT_EQ(drawn[5][5 + 2], TILE_PLAIN);
	// The earlier layer's weights include the later layer's, clamped.
	AccumulateLayer(&weights, &previous, &drawn, classes, full, 0, 0);
	EXPECT_EQ(weights[8][5 + 2], 255);
	EXPECT_EQ(weights[8][5 + 8], 255);
	EXPECT_EQ(previous[8][5 + 8], 127);
	EXPECT_EQ(drawn[5][5 + 2], TILE_LEFT_OUT); // already full before
	EXPECT_EQ(drawn[5][5 + 12], TILE_PLAIN);
}

TEST(PatchLayers, WaterDepthBelowTheGroundLevel)
{
	CArray2D<uint8_t> levels(17, 17);
	levels.FillEvery(16);
	levels[0][0] = 0;
	levels[1][2] = 8;
	levels[0][1] = 15;
	CArray2D<uint8_t> depth;
	ComputeWaterDepth(&depth, 0, 0, levels);
	EXPECT_EQ(depth[0][0], 255);
	EXPECT_EQ(depth[1][2], 128);
	EXPECT_EQ(depth[0][1], 16);
	EXPECT_EQ(depth[4][4], 0);
}

TEST(TerrainTracker, BuildsNothingUntilDirtyAndThenOnlyTheDirtyPatches)
{
	CObj<NVisit::CCTerrainInfo> info = new NVisit::CCTerrainInfo(MakeMap());
	CCountingMaker maker;
	CObj<CTerrainTracker> tracker = new CTerrainTracker(info, &maker);
	ASSERT_EQ(tracker->GetPatchColumns(), 2);
	ASSERT_EQ(tracker->GetPatchRows(), 2);
	EXPECT_EQ(tracker->Update(), 0);
	EXPECT_TRUE(maker.made.empty());

	tracker->MarkPatchDirty(1, 0);
	tracker->MarkPatchDirty(5, 0); // outside: ignored
	EXPECT_EQ(tracker->Update(), 1);
	// Two ground layers (the road is not ground): sand first, as the later layer, then grass.
	ASSERT_EQ(maker.made.size(), 2u);
	EXPECT_EQ(maker.made[0].material->GetParams().tileRecord, 9002);
	EXPECT_EQ(maker.made[1].material->GetParams().tileRecord, 9001);
	EXPECT_EQ(maker.made[0].flags, TERRAIN_GROUND_FLAGS);
	EXPECT_TRUE(tracker->GetBuiltObjects(0, 0).empty());
	// Sand covers tiles 0 to 7: in patch (1, 0) only its blend into column 8
	// shows, the three triangles of each tile that touch its weight (the
	// fourth, between the two bare corners, is too light to show a pixel);
	// grass, carrying the sand's weight too, draws every tile.
	EXPECT_EQ(maker.made[0].geometry->GetValue()->triangles.size(), 8u * 3);
	EXPECT_EQ(maker.made[1].geometry->GetValue()->triangles.size(), 64u * 4);
	// Grass has every triangle of the sand: only grass casts the shadow.
	EXPECT_FALSE(maker.made[0].solid);
	EXPECT_TRUE(maker.made[1].solid);

	// Rebuilt patches drop what they made before.
	CPtr<CPtrFuncBase<NGScene::CObjectInfo>> old = maker.made[0].geometry;
	tracker->MarkPatchDirty(1, 0);
	EXPECT_EQ(tracker->Update(), 1);
	EXPECT_FALSE(IsValid(old));
	EXPECT_FALSE(tracker->IsPatchDirty(1, 0));
}

TEST(TerrainTracker, ObjectsLeaveTheirTilesOutAndOverlappingFootprintsSurviveARemoval)
{
	CObj<NVisit::CCTerrainInfo> info = new NVisit::CCTerrainInfo(MakeMap());
	CObj<CTerrainTracker> tracker = new CTerrainTracker(info, nullptr);
	SFBTransform at7;
	MakeFBTransformPos(&at7, CVec3(15, 5, 0)); // tile (7, 2)
	nstl::vector<CVec2> across{CVec2(0, 0), CVec2(1, 0), CVec2(1.2f, 0.4f)};
	CObj<CTerraObjMesh> first = new CTerraObjMesh(at7, tracker, across, 0, 0);
	EXPECT_EQ(first->GetPositionKey(), (2 << 16) | 7);
	// The footprint crosses into patch (1, 0): both patches are dirty.
	EXPECT_TRUE(tracker->IsPatchDirty(0, 0));
	EXPECT_TRUE(tracker->IsPatchDirty(1, 0));
	EXPECT_FALSE(tracker->IsPatchDirty(0, 1));
	const CArray2D<uint8_t> &occupancy = tracker->GetOccupancy(0);
	EXPECT_EQ(occupancy[2][7], 1);
	EXPECT_EQ(occupancy[2][8], 1);

	SFBTransform at8;
	MakeFBTransformPos(&at8, CVec3(17, 5, 0)); // tile (8, 2)
	CObj<CTerraObjMesh> second = new CTerraObjMesh(at8, tracker, nstl::vector<CVec2>{CVec2(0, 0)}, 0, 0);
	tracker->Update();
	first = nullptr;
	EXPECT_EQ(occupancy[2][7], 0);
	EXPECT_EQ(occupancy[2][8], 1); // the second still stands there
	EXPECT_TRUE(tracker->IsPatchDirty(0, 0));
	EXPECT_TRUE(tracker->IsPatchDirty(1, 0));

	// The ground of patch (1, 0) leaves tile (8, 2) out: 63 tiles of four triangles.
	CCountingMaker maker;
	tracker->SetObjectMaker(&maker);
	tracker->Update();
	bool found = false;
	for (const CCountingMaker::SMade &made : maker.made)
		if (made.material->GetParams().tileRecord == 9001 && made.geometry->GetValue()->triangles.size() == 63u * 4)
			found = true;
	EXPECT_TRUE(found);
}

TEST(TerrainMaterials, OneMaterialPerTileRecordWithTheKindAndOrderOfItsType)
{
	MakeTile(9011, 2, 7, 9111);
	MakeTile(9012, 7, 5, 9112);
	MakeTile(9013, 10, 3, 9113);
	MakeTile(9014, 9, 3, 9114);
	MakeTile(9015, 0, 3, 0);
	CObj<CTerrainMaterialCreator> ground = GetTerrainMaterialCreator(9011);
	EXPECT_EQ(GetTerrainMaterialCreator(9011), ground.GetPtr());
	EXPECT_TRUE(ground->HasMaterial());
	EXPECT_EQ(ground->GetParams().kind, MATERIAL_KIND_TERRAIN);
	EXPECT_EQ(ground->GetParams().layer, 7);
	EXPECT_EQ(ground->GetParams().diffuseTexture, 9111);
	const STerrainMaterialParams &road = GetTerrainMaterialCreator(9012)->GetParams();
	EXPECT_EQ(road.kind, MATERIAL_KIND_GENERIC);
	EXPECT_EQ(road.layer, 0);
	const STerrainMaterialParams &water = GetTerrainMaterialCreator(9013)->GetParams();
	EXPECT_EQ(water.kind, MATERIAL_KIND_ANIMATED_WATER);
	EXPECT_EQ(water.diffuseTexture, FIXED_WATER_TEXTURE);
	EXPECT_EQ(water.extraTexture, 9113);
	EXPECT_FALSE(GetTerrainMaterialCreator(9014)->HasMaterial());
	EXPECT_FALSE(GetTerrainMaterialCreator(9015)->HasMaterial());
	EXPECT_FALSE(GetTerrainMaterialCreator(424242)->HasMaterial());
}

namespace
{
// Raises one corner of a floor's terrain and reports the change, as a world command does.
class CRaiseCornerCmd : public NWorld::CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CRaiseCornerCmd);

public:
	CRaiseCornerCmd() = default;
	CRaiseCornerCmd(NWorld::CTerrain *terrain, int x, int y) : pTerrain(terrain), x(x), y(y) {}
	bool Execute() override
	{
		pTerrain->GetInfoNode()->GetMutableValue().heights[y][x] += 3;
		pTerrain->MarkRegionsChanged(x, y, x, y);
		return true;
	}

private:
	CPtr<NWorld::CTerrain> pTerrain;
	int x = 0;
	int y = 0;
};

// The render world's visitor as far as the terrain goes.
class CTerrainOnlyVisitor : public NVisit::IRenderVisitor, public CTerrainTrackers
{
public:
	explicit CTerrainOnlyVisitor(ITerrainObjectMaker *maker) : CTerrainTrackers(maker) {}
	CObjectBase *CreateRenderNode(NDb::SModel *) override { return nullptr; }
	void AddRenderCmd(NVisit::CRenderCmd *) override {}
	void AddSound3D(uint32_t, NDb::SSound *, CFuncBase<CVec3> *) override {}
	void AddWindModel(uint32_t, NDb::SEffect *, int32_t, const SFBTransform &) override {}
	void UpdateTerrain(int32_t column, int32_t row, NVisit::CCTerrainInfo *info) override { CTerrainTrackers::UpdateTerrain(column, row, info); }
};
} // namespace

TEST(TerrainTrackers, APatchChangedByAWorldCommandIsRebuiltAndOnlyThatPatch)
{
	CObj<NWorld::CRMVersionTracker> versions = NWorld::CreateVersionTracker();
	CObj<NWorld::CWorld> world = NWorld::CreateWorld(versions, 1, 0);
	NVisit::STerrainInfo map;
	map.SetDefault(40, 40);
	NWorld::IAdvMapFloor *floor = world->AddFloor(map);
	NWorld::CTerrain *terrain = dynamic_cast<NWorld::CTerrain *>(floor->GetTerrain());
	ASSERT_NE(terrain, nullptr);
	versions->CommitVersion();

	CCountingMaker maker;
	CTerrainOnlyVisitor visitor(&maker);
	NViewTest::CFollowingView view;
	auto synchronise = [&]() {
		for (NVisit::IVisObj *object : view.ReadChanges(floor->GetSyncSource()))
			object->Visit(static_cast<NVisit::IRenderVisitor *>(&visitor));
		return visitor.Update();
	};
	EXPECT_EQ(synchronise(), 25);
	CTerrainTracker *tracker = visitor.Find(terrain->GetInfoNode());
	ASSERT_NE(tracker, nullptr);
	std::set<CObjectBase *> before[5][5];
	for (int row = 0; row < 5; ++row)
		for (int column = 0; column < 5; ++column)
			before[row][column] = Objects(*tracker, column, row);
	EXPECT_EQ(synchronise(), 0);

	// The last corner row and column touch only the last region.
	CObj<CRaiseCornerCmd> command = new CRaiseCornerCmd(terrain, 39, 39);
	ASSERT_TRUE(NWorld::ExecuteCommand(versions, command));
	versions->CommitVersion();
	EXPECT_EQ(synchronise(), 1);
	for (int row = 0; row < 5; ++row)
		for (int column = 0; column < 5; ++column)
		{
			const bool rebuilt = Objects(*tracker, column, row) != before[row][column];
			EXPECT_EQ(rebuilt, row == 4 && column == 4) << column << "," << row;
		}
	const CTerrainPatchInfo *snapshot = dynamic_cast<CTerrainPatchInfo *>(tracker->GetBuiltObjects(4, 4)[0].GetPtr());
	ASSERT_NE(snapshot, nullptr);
	EXPECT_EQ(snapshot->GetHeight(39, 39), 5.0f);
	EXPECT_EQ(snapshot->heights.GetSizeX(), 14); // corners 27 to 40: the window cut at the edge
}

TEST(TerrainTracker, SavedAndLoadedItKeepsItsPatchesOccupancyAndWhatTheyBuilt)
{
	CObj<NVisit::CCTerrainInfo> info = new NVisit::CCTerrainInfo(MakeMap());
	CObj<CTerrainTracker> tracker = new CTerrainTracker(info, nullptr);
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(3, 3, 0));
	CObj<CTerraObjMesh> mesh = new CTerraObjMesh(at, tracker, nstl::vector<CVec2>{CVec2(0, 0)}, 1, 7);
	tracker->MarkPatchDirty(1, 1);
	tracker->Update();
	tracker->MarkPatchDirty(1, 0);

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &mesh);
	}
	stream.Seek(0);
	CObj<CTerrainTracker> loaded;
	CObj<CTerraObjMesh> loadedMesh;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
		saver->AddObj(2, &loadedMesh);
	}
	ASSERT_TRUE(loaded);
	ASSERT_TRUE(loadedMesh);
	EXPECT_EQ(loaded->GetPatchColumns(), 2);
	EXPECT_TRUE(loaded->IsPatchDirty(1, 0));
	EXPECT_FALSE(loaded->IsPatchDirty(0, 0));
	EXPECT_EQ(loaded->GetBuiltObjects(1, 1).size(), tracker->GetBuiltObjects(1, 1).size());
	EXPECT_EQ(loaded->GetOccupancy(1)[1][1], 1);
	EXPECT_EQ(loadedMesh->GetPositionKey(), (1 << 16) | 1);
	EXPECT_EQ(loaded->GetInfo()->GetValue().layers.size(), 3u);
	// The loaded model still frees its tile when it goes.
	loadedMesh = nullptr;
	EXPECT_EQ(loaded->GetOccupancy(1)[1][1], 0);
}

namespace
{
// A 16 x 16 DXT1 file of one level, every block four-colour (opaque), but the
// first block three-colour with every texel at index 3 (transparent) when asked.
void WriteDXT1(const std::filesystem::path &path, bool transparentBlock)
{
	std::vector<uint8_t> bytes(128 + 16 * 8, 0);
	const uint32_t header[] = {0x20534444u, 124, 0, 16, 16, 0, 0, 1};
	memcpy(bytes.data(), header, sizeof(header));
	bytes[4 + 76] = 0x4;
	memcpy(bytes.data() + 4 + 80, "DXT1", 4);
	for (int b = 0; b < 16; ++b)
	{
		uint8_t *block = bytes.data() + 128 + 8 * b;
		const bool three = transparentBlock && b == 0;
		block[1] = three ? 0x10 : 0xF8; // c0
		block[3] = three ? 0xF8 : 0x10; // c1
		memset(block + 4, 0xFF, 4);
	}
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}
} // namespace

TEST(TerrainTracker, AnEarlierLayerLeavesOutWhatAnOpaqueLaterLayerCoversFully)
{
	namespace fs = std::filesystem;
	const fs::path folder = fs::temp_directory_path() / ("terrain_cover_" + std::to_string(getpid()));
	fs::create_directories(folder / "Textures");
	WriteDXT1(folder / "Textures" / "opaque.dds", false);
	WriteDXT1(folder / "Textures" / "holes.dds", true);
	ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str()));
	NDb::GetOrCreate<NDb::STexture>(9701)->FileName = "Textures/opaque.dds";
	NDb::GetOrCreate<NDb::STexture>(9702)->FileName = "Textures/holes.dds";
	// Grass everywhere (order 1); over it on the left half (order 2) sand of an
	// opaque texture, or of one with a transparent texel.
	MakeTile(9601, 0, 1, 9701);
	MakeTile(9602, 1, 2, 9701);
	MakeTile(9603, 1, 2, 9702);
	const struct
	{
		int32_t upper;
		size_t grassTriangles;
	} cases[] = {
		// Sand's corners weigh 255 up to x 3 and 127 at x 4 (half-way between
		// cells 3 and 4). Grass adds nothing to tiles 0 to 2 and draws none of
		// them either way; opaque sand also covers, of tile 3, the triangle on
		// its left edge (centre 191), one a row.
		{9602, 64 * 4 - 8 * 3 * 4 - 8},
		{9603, 64 * 4 - 8 * 3 * 4},
	};
	for (const auto &c : cases)
	{
		NVisit::STerrainInfo map;
		map.SetDefault(8, 8);
		map.FindOrAddLayer(NDb::Get<NDb::SAdvMapTile>(9601));
		map.FindOrAddLayer(NDb::Get<NDb::SAdvMapTile>(c.upper));
		for (NVisit::STerrainLayer &layer : map.layers)
			for (int y = 0; y < 8; ++y)
				for (int x = 0; x < 8; ++x)
					layer.mask[y][x] = layer.pTile->GetRecordNumber() == 9601 || x < 4 ? 255 : 0;
		CObj<NVisit::CCTerrainInfo> info = new NVisit::CCTerrainInfo(map);
		CCountingMaker maker;
		CObj<CTerrainTracker> tracker = new CTerrainTracker(info, &maker);
		tracker->MarkPatchDirty(0, 0);
		ASSERT_EQ(tracker->Update(), 1);
		ASSERT_EQ(maker.made.size(), 2u);
		ASSERT_EQ(maker.made[1].material->GetParams().tileRecord, 9601);
		const size_t sand = maker.made[0].geometry->GetValue()->triangles.size();
		const size_t grass = maker.made[1].geometry->GetValue()->triangles.size();
		EXPECT_EQ(grass, c.grassTriangles) << c.upper;
		EXPECT_GT(sand, 0u);
		// Both cast shadows: sand has tiles grass lacks, and grass the rest.
		EXPECT_TRUE(maker.made[0].solid);
		EXPECT_TRUE(maker.made[1].solid);
	}
	NDataStorage::Shutdown();
	fs::remove_all(folder);
}
