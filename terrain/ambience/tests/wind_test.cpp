// The wind on swaying objects: the shear a map value gives (calm, full,
// none), the sample point travelling through the map with the effect clock
// and wrapping around it, the object's own offset, the shear applied in the
// object's frame for parts placed in world space, the split of a model's
// parts into swaying and still groups, and the tile decoration picker.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/tile_decorations.h"
#include "terrain/ambience/wind.h"
#include "terrain/ambience/wind_affected_mesh.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

using namespace NRender;

namespace NWindTest
{
namespace
{
NDb::SWind *Wind(int32_t number, int32_t direction, float speed, float strength, float scale)
{
	NDb::SWind *wind = NDb::GetOrCreate<NDb::SWind>(number);
	wind->direction = direction;
	wind->speed = speed;
	wind->strength = strength;
	wind->mapScale = scale;
	return wind;
}

CArray2D<uint8_t> Map(int width, int height, uint8_t fill)
{
	CArray2D<uint8_t> map(width, height);
	map.FillEvery(fill);
	return map;
}

void SetClock(CCTime *clock, uint32_t value)
{
	clock->SetValue(value);
	clock->IncrementVersion();
	AdvanceFrameRing();
}

// Where the transformer's forward matrix takes a point one unit above the object's origin.
CVec3 TopOf(CWindTransformer *transformer)
{
	transformer->Refresh();
	const CVec4 p = transformer->GetValue().forward.TransformPoint(CVec3(0, 0, 1));
	return CVec3(p.x, p.y, p.z);
}
} // namespace

TEST(Wind, TheMapValueSetsTheBendAlongTheWindDirection)
{
	struct SCase
	{
		uint8_t value;
		int32_t direction;
		float windParameter;
		float expectedX;
		float expectedY;
	};
	const float k = 4.0f * 0.2f; // strength x 0.2
	const SCase cases[] = {
		{64, 0, 1.0f, 0, 0},
		{255, 0, 1.0f, 191.0f / 255.0f * k, 0},
		{255, 90, 0.5f, 0, 191.0f / 255.0f * k * 0.5f},
		{0, 0, 1.0f, -64.0f / 255.0f * k, 0},
		{255, 180, 2.0f, -191.0f / 255.0f * k * 2.0f, 0},
	};
	int number = 9100;
	for (const SCase &c : cases)
	{
		CObj<CWindHolder> holder = new CWindHolder(Wind(number++, c.direction, 0.025f, 4.0f, 2.0f), Map(4, 4, c.value));
		ASSERT_TRUE(holder->IsMapValid());
		CObj<CCTime> clock = new CCTime(10000);
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(6, 8, 0));
		CObj<CWindTransformer> transformer = CreateWindTransformer(holder, clock, placement, c.windParameter);
		const CVec3 top = TopOf(transformer);
		EXPECT_NEAR(top.x - 6.0f, c.expectedX, 1e-5f) << int(c.value) << " " << c.direction;
		EXPECT_NEAR(top.y - 8.0f, c.expectedY, 1e-5f) << int(c.value) << " " << c.direction;
		EXPECT_NEAR(top.z, 1.0f, 1e-6f);
		// The base of the object does not move.
		const CVec4 base = transformer->GetValue().forward.TransformPoint(CVec3(0, 0, 0));
		EXPECT_NEAR(base.x, 6.0f, 1e-6f);
		EXPECT_NEAR(base.y, 8.0f, 1e-6f);
	}
}

TEST(Wind, GustsTravelThroughTheMapWithTheClockAndWrapAroundIt)
{
	// An 8 x 4 map whose columns rise in steps of 16 from 64: the bend grows with x.
	CArray2D<uint8_t> map(8, 4);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 8; ++x)
			map[y][x] = uint8_t(64 + 16 * x);
	// Direction 0: the sample point moves along +x by 0.002 texels per ms.
	CObj<CWindHolder> holder = new CWindHolder(Wind(9200, 0, 0.002f, 4.0f, 2.0f), map);
	CObj<CCTime> clock = new CCTime(0);
	SFBTransform placement; // at the origin: no offset
	CObj<CWindTransformer> transformer = CreateWindTransformer(holder, clock, placement, 1.0f);
	const float k = 4.0f * 0.2f / 255.0f;
	struct SStep
	{
		uint32_t time;
		float sample; // the map between columns, minus calm
	};
	const SStep steps[] = {
		{0, 0},
		{500, 16},      // column 1
		{1250, 40},     // halfway between columns 2 and 3
		{3750, 56},     // between column 7 (176) and, wrapped, column 0 (64)
		{4000, 0},      // a whole map width later the pattern repeats
		{4500, 16},
	};
	for (const SStep &step : steps)
	{
		SetClock(clock, step.time);
		EXPECT_NEAR(TopOf(transformer).x, step.sample * k, 1e-5f) << step.time;
	}
}

TEST(Wind, NeighboursSampleTheMapAtTheirOwnPlace)
{
	CArray2D<uint8_t> map(4, 4);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			map[y][x] = uint8_t(64 + 40 * x + 10 * y);
	// Scale 0.5 texels per world unit: an object at (4, 2) samples texel (2, 1).
	CObj<CWindHolder> holder = new CWindHolder(Wind(9300, 0, 0.0f, 4.0f, 0.5f), map);
	CObj<CCTime> clock = new CCTime(12345);
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(4, 2, 0));
	CObj<CWindTransformer> transformer = CreateWindTransformer(holder, clock, placement, 1.0f);
	EXPECT_FLOAT_EQ(transformer->GetMapOffset().x, 2.0f);
	EXPECT_FLOAT_EQ(transformer->GetMapOffset().y, 1.0f);
	EXPECT_NEAR(TopOf(transformer).x - 4.0f, (40.0f * 2 + 10.0f) * 0.8f / 255.0f, 1e-5f);
	// A following transformer takes the node's place once, when it is made.
	CObj<CFuncBase<SFBTransform>> node = new CFuncBase<SFBTransform>;
	node->SetValue(placement);
	CObj<CWindTransformer> following = CreateFollowingWindTransformer(holder, clock, node, 1.0f);
	EXPECT_FLOAT_EQ(following->GetMapOffset().x, 2.0f);
	EXPECT_NEAR(TopOf(following).x - 4.0f, (40.0f * 2 + 10.0f) * 0.8f / 255.0f, 1e-5f);
}

TEST(Wind, PartsPlacedInWorldSpaceBendInTheirObjectsFrame)
{
	CObj<CWindHolder> holder = new CWindHolder(Wind(9400, 0, 0.0f, 4.0f, 2.0f), Map(2, 2, 255));
	CObj<CCTime> clock = new CCTime(0);
	SFBTransform world;
	MakeFBTransformPos(&world, CVec3(10, 20, 3));
	CObj<CWindTransformer> placed = new CWindTransformer(holder, clock, nullptr, world, 1.0f, true);
	placed->Refresh();
	// A world-space vertex one unit above the object's origin.
	const CVec4 top = placed->GetValue().forward.TransformPoint(CVec3(10, 20, 4));
	EXPECT_NEAR(top.x, 10.0f + 191.0f / 255.0f * 0.8f, 1e-5f);
	EXPECT_NEAR(top.y, 20.0f, 1e-5f);
	EXPECT_NEAR(top.z, 4.0f, 1e-5f);
	const CVec4 base = placed->GetValue().forward.TransformPoint(CVec3(10, 20, 3));
	EXPECT_NEAR(base.x, 10.0f, 1e-5f);
}

TEST(Wind, AMissingOrTooSmallMapIsCalmAndInvalid)
{
	CObj<CWindHolder> none = CreateWindHolder(nullptr);
	EXPECT_FALSE(none->IsMapValid());
	NDb::SWind *record = Wind(9500, 0, 0.025f, 4.0f, 2.0f);
	record->mapFile = "no such wind map.tga";
	CObj<CWindHolder> missing = CreateWindHolder(record);
	EXPECT_FALSE(missing->IsMapValid());
	CObj<CWindHolder> small = new CWindHolder(record, Map(1, 5, 255));
	EXPECT_FALSE(small->IsMapValid());
	for (CWindHolder *holder : {none.GetPtr(), missing.GetPtr(), small.GetPtr()})
	{
		ASSERT_EQ(holder->GetMap().GetSizeX(), 2);
		ASSERT_EQ(holder->GetMap().GetSizeY(), 2);
		EXPECT_EQ(holder->GetMap()[1][1], WIND_CALM);
	}
}

// A record's wind-map name, which a saved game can carry, passes the data
// folder's rule and names a regular file: a map beside the data folder, or a
// FIFO in it, leaves the wind calm instead of being read or waited on.
TEST(Wind, AMapNameOutsideTheDataFolderOrOfNoRegularFileIsRefused)
{
	char pattern[] = "/tmp/wind_test_XXXXXX";
	const std::filesystem::path root = mkdtemp(pattern);
	std::filesystem::create_directories(root / "data");
	std::vector<uint8_t> tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0x20, 10, 20, 30, 40};
	for (const char *name : {"data/wind.tga", "outside.tga"})
		std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char *>(tga.data()), std::streamsize(tga.size()));
	ASSERT_EQ(mkfifo((root / "data" / "pipe.tga").c_str(), 0600), 0);
	ASSERT_TRUE(NDataStorage::Mount((root / "data").string().c_str()));
	const std::string outside = (root / "outside.tga").string();
	const struct
	{
		const char *name;
		bool valid;
	} cases[] = {{"wind.tga", true}, {"..\\outside.tga", false}, {outside.c_str(), false}, {"pipe.tga", false}};
	for (const auto &c : cases)
	{
		NDb::SWind *record = Wind(9501, 0, 0.025f, 4.0f, 2.0f);
		record->mapFile = c.name;
		CObj<CWindHolder> holder = CreateWindHolder(record);
		EXPECT_EQ(holder->IsMapValid(), c.valid) << c.name;
	}
	NDataStorage::Shutdown();
	std::filesystem::remove_all(root);
}

namespace
{
// One triangle, enough for the view to make a part of.
class CTriangleMesh : public CPtrFuncBase<NGScene::CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CTriangleMesh);

public:
	void Recalc() override
	{
		pValue = new NGScene::CObjectInfo;
		CMeshData mesh;
		for (const CVec3 &p : {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 0, 1)})
		{
			SMeshVertex vertex;
			vertex.position = p;
			vertex.normal = CVec3(0, -1, 0);
			mesh.vertices.push_back(vertex);
		}
		mesh.triangles.push_back(STriangle(0, 1, 2));
		mesh.Build(pValue, false);
	}
};

nstl::vector<NGScene::SGeometryPart> Parts(std::initializer_list<uint8_t> swaying)
{
	nstl::vector<NGScene::SGeometryPart> parts;
	for (uint8_t sways : swaying)
	{
		NGScene::SGeometryPart part;
		part.mesh = new CTriangleMesh;
		part.skinned = 0;
		part.secondFlag = sways;
		parts.push_back(part);
	}
	return parts;
}
} // namespace

TEST(WindAffectedMesh, OnlySwayingPartsUnderAValidMapGetATransformer)
{
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	CObj<CCTime> clock = new CCTime(10000);
	CObj<CWindHolder> windy = new CWindHolder(Wind(9600, 0, 0.025f, 4.0f, 2.0f), Map(4, 4, 200));
	CObj<CWindHolder> calm = CreateWindHolder(nullptr);
	struct SCase
	{
		const char *name;
		CWindHolder *holder;
		std::initializer_list<uint8_t> parts;
		bool still;
		bool swaying;
	};
	const SCase cases[] = {
		{"no swaying parts", windy, {0, 0}, true, false},
		{"swaying and still", windy, {1, 0, 1}, true, true},
		{"only swaying", windy, {1}, false, true},
		{"no valid map", calm, {1, 0}, true, false},
		{"no holder", nullptr, {1}, true, false},
	};
	for (const SCase &c : cases)
	{
		SWindMeshArgs args;
		args.holder = c.holder;
		args.view = view;
		args.windParameter = 1.0f;
		args.clock = clock;
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(3, 3, 0));
		CObj<CWindAffectedMesh> mesh = CreateWindAffectedMesh(args, Parts(c.parts), placement);
		EXPECT_EQ(mesh->GetStillObject() != nullptr, c.still) << c.name;
		EXPECT_EQ(mesh->GetSwayingObject() != nullptr, c.swaying) << c.name;
		EXPECT_EQ(mesh->GetTransformer() != nullptr, c.swaying) << c.name;
	}
}

TEST(TileDecorations, KeysPickTheirListsAndRotations)
{
	SHMatrix rotation;
	// Keys 64 to 67: record 4002 turned 0 to 3 quarter turns.
	for (int key = 64; key <= 67; ++key)
	{
		EXPECT_EQ(PickTileDecoration(uint8_t(key), &rotation), 4002) << key;
		const CVec3 turned = rotation.RotateVector(CVec3(1, 0, 0));
		const float angle = float(key - 64) * 1.5707964f;
		EXPECT_NEAR(turned.x, std::cos(angle), 1e-5f) << key;
		EXPECT_NEAR(turned.y, std::sin(angle), 1e-5f) << key;
		EXPECT_EQ(rotation.GetTranslation().x, 0.0f);
	}
	struct SCase
	{
		uint8_t key;
		int32_t record;
		int turns;
	};
	const SCase cases[] = {{3, 3968, 0}, {7, 3975, 0}, {13, 3975, 2}, {15, 3977, 0}, {63, 3977, 2}, {127, 4018, 3}, {100, 4010, 0}};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(PickTileDecoration(c.key, &rotation), c.record) << int(c.key);
		const CVec3 turned = rotation.RotateVector(CVec3(1, 0, 0));
		EXPECT_NEAR(turned.x, std::cos(float(c.turns) * 1.5707964f), 1e-5f) << int(c.key);
	}
	// List 0 draws among its three records with the geometry sequence.
	SeedRandomLCG(77);
	bool seen[3] = {};
	for (int i = 0; i < 60; ++i)
	{
		const int32_t record = PickTileDecoration(0, &rotation);
		ASSERT_TRUE(record == 3967 || record == 3989 || record == 3990) << record;
		seen[record == 3967 ? 0 : (record == 3989 ? 1 : 2)] = true;
	}
	EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
	// The pick is the generator's: the same seed picks the same records.
	SeedRandomLCG(5);
	const int32_t first = PickTileDecoration(0, &rotation);
	SeedRandomLCG(5);
	EXPECT_EQ(PickTileDecoration(0, &rotation), first);
}
} // namespace NWindTest
