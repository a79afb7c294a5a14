// What a render world's terrain patch builds besides its ground, over the
// demo data: the water covers exactly the flooded cells, surf strips lie on
// the shore cells, decorations stand on their decorated plain tiles (and on
// none of a cliff), all of it goes with the patch; the wind a screen sets
// from the demo wind record bends a decoration's crown and the swaying
// parts of a still model, and nothing bends without a wind; a part lying on
// the ground with a texture of its own sways when it is marked to, and
// what was built before a screen set the wind sways once it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/mesh_data.h"
#include "misc/class_registry.h"
#include "render/materials/generic_material.h"
#include "render/render_world.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/wind_affected_mesh.h"
#include "terrain/water/surf_geometry_patch.h"
#include "terrain/water/water_geometry_patch.h"
#include "world/game/tests/demo_world_test_support.h"

namespace NTerrainPatchBuildTest
{
// A world object that places one still model when it is visited.
class CStillModel : public NVisit::IVisObj
{
	OBJECT_NOCOPY_METHODS(CStillModel);

public:
	NDb::SModel *model = nullptr;
	SFBTransform placement;
	CObjectBase *answer = nullptr;

	void Visit(NVisit::IAIVisitor *) override {}
	void Visit(NVisit::IRenderVisitor *visitor) override
	{
		answer = visitor->AddTerrainObject(model, placement, nstl::vector<CVec2>(), 0, nullptr, 0, nullptr, nullptr, 0, 0);
	}
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace NTerrainPatchBuildTest
REGISTER_CLASS(0x7E57C3A1, NTerrainPatchBuildTest::CStillModel)

namespace
{
using namespace NRender;

constexpr int SIDE = 16;
constexpr int32_t DEMO_WIND = 1;
constexpr int32_t BUSH = 3967; // one part, marked to sway

// Corner levels: a lake (floor 0) in the middle of the map, land (16)
// around it and a one-step plateau (32) in the north-west corner.
uint8_t LevelAt(int x, int y)
{
	if (x >= 5 && x <= 10 && y >= 5 && y <= 11)
		return 0;
	return x <= 2 && y <= 2 ? 32 : 16;
}

// Decoration bytes (twice the key): bushes (key 1) and boulders (key 3) on
// plain land, one on the plateau's cliff edge, which gets none.
struct SDecorated
{
	int x, y;
	uint8_t byte;
	bool plain;
};
const SDecorated DECORATED[] = {
	{12, 2, 2, true}, {13, 2, 6, true}, {1, 13, 2, true}, {14, 14, 6, true}, {12, 12, 2, true}, {2, 1, 2, false},
};

NVisit::STerrainInfo MakeMap()
{
	NVisit::STerrainInfo info;
	info.SetDefault(SIDE, SIDE);
	for (int y = 0; y <= SIDE; ++y)
		for (int x = 0; x <= SIDE; ++x)
		{
			info.levels[y][x] = LevelAt(x, y);
			info.heights[y][x] = 2.0f + 0.1f * float((x * 7 + y * 3) % 5);
		}
	for (const SDecorated &tile : DECORATED)
		info.decorations[tile.y][tile.x] = tile.byte;
	return info;
}

// The corner depths of a patch as the water is defined: below the ground level.
CArray2D<uint8_t> Depths(const NVisit::STerrainInfo &info, int x0, int y0)
{
	CArray2D<uint8_t> depths(9, 9);
	for (int i = 0; i <= 8; ++i)
		for (int j = 0; j <= 8; ++j)
		{
			const int level = info.levels[y0 + i][x0 + j];
			depths[i][j] = level < 16 ? uint8_t(std::lround(float(16 - level) * 15.9375f)) : 0;
		}
	return depths;
}

template <class T> std::vector<T *> Find(const nstl::vector<CObj<CObjectBase>> &built)
{
	std::vector<T *> found;
	for (const CObj<CObjectBase> &object : built)
		if (T *one = dynamic_cast<T *>(object.GetPtr()))
			found.push_back(one);
	return found;
}

// The shear a wind transformer gives its object now.
float Bend(CWindTransformer *transformer)
{
	transformer->Refresh();
	const SHMatrix &m = transformer->GetValue().forward;
	return std::hypot(m.m[0][2], m.m[1][2]);
}

class TerrainPatchBuildTest : public NDemoWorldTest::CDemoMapTest
{
protected:
	CObj<NWorld::CWorldSyncSrc> source;
	CObj<NGScene::CGameView> view;
	CObj<CSetRender> world;
	CObj<NVisit::CCTerrainInfo> terrain;

	void SetUp() override
	{
		NDemoWorldTest::CDemoMapTest::SetUp();
		if (IsSkipped())
			return;
		source = new NWorld::CWorldSyncSrc;
		view = new NGScene::CGameView;
		world = new CSetRender(source, view);
		terrain = new NVisit::CCTerrainInfo(MakeMap());
	}
	void TearDown() override
	{
		world = nullptr;
		view = nullptr;
		source = nullptr;
		NDemoWorldTest::CDemoMapTest::TearDown();
	}
	CTerrainTracker *BuildAll()
	{
		NVisit::IRenderVisitor *visitor = world;
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 2; ++column)
				visitor->UpdateTerrain(column, row, terrain);
		world->Update(nullptr, 0);
		AdvanceFrameRing();
		return world->GetTerrainTracker(terrain);
	}
	// Moves the effect clock on, as the frames do.
	void SetEffectTime(uint32_t time)
	{
		world->GetEffectClock()->SetValue(time);
		world->GetEffectClock()->IncrementVersion();
	}
};

TEST_F(TerrainPatchBuildTest, EachPatchBuildsWaterOverItsFloodedCellsSurfOnItsShoreAndDecorationsOnTheirTiles)
{
	CTerrainTracker *tracker = BuildAll();
	ASSERT_NE(tracker, nullptr);
	const NVisit::STerrainInfo &info = terrain->GetValue();
	int totalDecorations = 0;
	for (int row = 0; row < 2; ++row)
		for (int column = 0; column < 2; ++column)
		{
			const int x0 = 8 * column, y0 = 8 * row;
			SCOPED_TRACE(testing::Message() << "patch " << column << ", " << row);
			const nstl::vector<CObj<CObjectBase>> &built = tracker->GetBuiltObjects(column, row);
			// Counted from the levels: a cell is flooded when a corner lies below the ground.
			const CArray2D<uint8_t> depths = Depths(info, x0, y0);
			int flooded = 0, shore = 0;
			for (int y = 0; y < 8; ++y)
				for (int x = 0; x < 8; ++x)
				{
					const uint8_t a = depths[y][x], b = depths[y][x + 1], c = depths[y + 1][x + 1], d = depths[y + 1][x];
					flooded += (a | b | c | d) != 0;
					SShorePattern pattern;
					shore += FindShorePattern(a, b, c, d, &pattern);
				}
			const auto water = Find<CWaterGeometryPatch>(built);
			const auto surf = Find<CSurfGeometryPatch>(built);
			ASSERT_EQ(water.size(), 1u) << "every patch has its water, also without any";
			ASSERT_EQ(surf.size(), 1u);
			CMeshData mesh;
			water[0]->BuildMesh(&mesh);
			EXPECT_EQ(int(mesh.triangles.size()), 4 * flooded) << "a fan of four triangles per flooded cell";
			surf[0]->BuildMesh(&mesh);
			EXPECT_EQ(int(mesh.triangles.size()), 8 * shore) << "a strip of four quads per shore cell";
			EXPECT_GT(flooded, 0) << "the lake reaches into every patch";
			EXPECT_GT(shore, 0);
			// Both are drawn: parts over their geometry with the shore materials.
			int drawn = 0;
			for (NGScene::CDynamicPart *part : Find<NGScene::CDynamicPart>(built))
				drawn += part->GetGeometryNode() == water[0] || part->GetGeometryNode() == surf[0];
			EXPECT_EQ(drawn, 2);

			// One wind-affected mesh per decorated plain tile, standing on the ground at its centre.
			int expected = 0;
			for (const SDecorated &tile : DECORATED)
				expected += tile.plain && tile.x / 8 == column && tile.y / 8 == row;
			int meshes = 0;
			for (size_t i = 0; i < built.size(); ++i)
			{
				auto *decoration = dynamic_cast<CWindAffectedMesh *>(built[i].GetPtr());
				if (decoration == nullptr)
					continue;
				++meshes;
				EXPECT_NE(decoration->GetStillObject(), nullptr) << "no wind: every part stands still";
				EXPECT_EQ(decoration->GetTransformer(), nullptr);
				auto *node = i > 0 ? dynamic_cast<NGScene::CCFBTransform *>(built[i - 1].GetPtr()) : nullptr;
				ASSERT_NE(node, nullptr);
				const CVec3 at = node->GetValue().forward.GetTranslation();
				bool onTile = false;
				for (const SDecorated &tile : DECORATED)
					onTile = onTile || (tile.plain && at.x == 2.0f * float(tile.x) + 1.0f && at.y == 2.0f * float(tile.y) + 1.0f);
				EXPECT_TRUE(onTile) << at.x << ", " << at.y;
				EXPECT_FLOAT_EQ(at.z, GetTerrainHeight(info, at.x / 2.0f, at.y / 2.0f));
			}
			EXPECT_EQ(meshes, expected);
			totalDecorations += meshes;
		}
	EXPECT_EQ(totalDecorations, 5);

	// A rebuilt patch lets everything of its last build go, and so does the render world.
	const nstl::vector<CObj<CObjectBase>> &first = tracker->GetBuiltObjects(1, 0);
	const CPtr<CObjectBase> oldWater = Find<CWaterGeometryPatch>(first)[0];
	const CPtr<CObjectBase> oldDecoration = Find<CWindAffectedMesh>(first)[0];
	const CPtr<CObjectBase> otherWater = Find<CWaterGeometryPatch>(tracker->GetBuiltObjects(1, 1))[0];
	tracker->MarkPatchDirty(1, 0);
	EXPECT_EQ(tracker->Update(), 1);
	EXPECT_FALSE(IsValid(oldWater));
	EXPECT_FALSE(IsValid(oldDecoration));
	EXPECT_EQ(Find<CWindAffectedMesh>(tracker->GetBuiltObjects(1, 0)).size(), 2u) << "built again";
	EXPECT_TRUE(IsValid(otherWater));
	world = nullptr;
	EXPECT_FALSE(IsValid(otherWater));
}

TEST_F(TerrainPatchBuildTest, TheDemoWindBendsADecorationsCrownAndNothingBendsWithoutWind)
{
	ASSERT_TRUE(SetWindRecord(world, DEMO_WIND));
	ASSERT_NE(world->GetWind(), nullptr);
	EXPECT_TRUE(world->GetWind()->IsMapValid()) << "the demo wind's map is read from the data";
	EXPECT_EQ(world->GetWind()->GetMap().GetSizeX(), 64);
	CTerrainTracker *tracker = BuildAll();
	// The bush at (12, 2): its one part sways.
	auto bushes = Find<CWindAffectedMesh>(tracker->GetBuiltObjects(1, 0));
	ASSERT_EQ(bushes.size(), 2u);
	int bending = 0;
	for (CWindAffectedMesh *decoration : bushes)
	{
		if (decoration->GetTransformer() == nullptr)
			continue;
		EXPECT_NE(decoration->GetSwayingObject(), nullptr);
		// Gusts pass: within a few seconds the crown bends.
		float most = 0;
		for (uint32_t time = 10000; time < 20000; time += 500)
		{
			SetEffectTime(time);
			most = std::max(most, Bend(decoration->GetTransformer()));
		}
		EXPECT_GT(most, 0.01f);
		++bending;
	}
	EXPECT_EQ(bending, 1) << "the bush bends, the boulder beside it does not";

	// No wind from now on: the patches are built again, all still.
	EXPECT_FALSE(SetWindRecord(world, 0));
	EXPECT_EQ(tracker->Update(), 4);
	for (CWindAffectedMesh *decoration : Find<CWindAffectedMesh>(tracker->GetBuiltObjects(1, 0)))
		EXPECT_EQ(decoration->GetTransformer(), nullptr);
}

TEST_F(TerrainPatchBuildTest, AStillModelsSwayingPartsBendOnlyUnderAWind)
{
	NDb::SModel *bush = NDb::Get<NDb::SModel>(BUSH);
	ASSERT_NE(bush, nullptr);
	for (const bool windy : {true, false})
	{
		SCOPED_TRACE(windy ? "wind" : "none");
		SetWindRecord(world, windy ? DEMO_WIND : 0);
		CObj<NTerrainPatchBuildTest::CStillModel> item = new NTerrainPatchBuildTest::CStillModel;
		item->model = bush;
		MakeFBTransformPos(&item->placement, CVec3(7, 9, 2));
		const int32_t index = source->Add(item);
		world->Update(nullptr, 0);
		ASSERT_NE(item->answer, nullptr);
		auto *mesh = dynamic_cast<CWindAffectedMesh *>(item->answer);
		EXPECT_EQ(mesh != nullptr, windy);
		if (mesh != nullptr)
		{
			ASSERT_NE(mesh->GetTransformer(), nullptr);
			EXPECT_EQ(mesh->GetStillObject(), nullptr);
			float most = 0;
			for (uint32_t time = 10000; time < 20000; time += 500)
			{
				SetEffectTime(time);
				most = std::max(most, Bend(mesh->GetTransformer()));
			}
			EXPECT_GT(most, 0.01f);
		}
		source->Remove(index);
		world->Update(nullptr, 0);
	}
}

// A model's swaying parts bend by its record's wind parameter (the scale
// value of the model record), not by one value for every model.
TEST_F(TerrainPatchBuildTest, AModelSwaysByTheWindParameterOfItsRecord)
{
	NDb::SModel *bush = NDb::Get<NDb::SModel>(BUSH);
	ASSERT_NE(bush, nullptr);
	ASSERT_TRUE(SetWindRecord(world, DEMO_WIND));
	const float stored = bush->ModelScale;
	bush->ModelScale = 2.5f;
	CObj<NTerrainPatchBuildTest::CStillModel> item = new NTerrainPatchBuildTest::CStillModel;
	item->model = bush;
	MakeFBTransformPos(&item->placement, CVec3(7, 9, 2));
	source->Add(item);
	world->Update(nullptr, 0);
	bush->ModelScale = stored;
	auto *mesh = dynamic_cast<CWindAffectedMesh *>(item->answer);
	ASSERT_TRUE(mesh != nullptr && mesh->GetTransformer() != nullptr);
	EXPECT_EQ(mesh->GetTransformer()->GetWindParameter(), 2.5f);
}

TEST_F(TerrainPatchBuildTest, AGroundLyingPartMarkedToSwayBendsUnderTheWind)
{
	ASSERT_TRUE(SetWindRecord(world, DEMO_WIND));
	CTerrainTracker *tracker = BuildAll();
	const size_t before = Find<CWindAffectedMesh>(tracker->GetBuiltObjects(0, 0)).size();
	// Two flat parts with a texture of their own lying on the ground: the first marked to sway.
	CObj<NGScene::CGenericMaterial> aligned = new NGScene::CGenericMaterial;
	aligned->SetTerrainAligned(1);
	nstl::vector<STerraObjPart> parts(2);
	for (int i = 0; i < 2; ++i)
	{
		parts[i].geometry = new NGScene::CShapeGeometry(NGScene::CShapeGeometry::BOX, CVec3(0.5f, 0.5f, 0.05f));
		parts[i].material = aligned.GetPtr();
		parts[i].index = i;
		parts[i].secondFlag = i == 0 ? 1 : 0;
	}
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(3, 13, 0));
	// Its owner and extra value name its parts; its wind parameter bends them.
	const CObj<CObjectBase> owner = new NGScene::CCFBTransform(SFBTransform());
	CObj<CTerraObjMesh> model = new CTerraObjMesh(placement, tracker, nstl::vector<CVec2>(), 0, 0, parts, owner, 41, 2.0f);
	tracker->Update();
	int owned = 0;
	for (NGScene::CDynamicPart *part : Find<NGScene::CDynamicPart>(tracker->GetBuiltObjects(0, 0)))
		if (part->GetInfo().owner == owner)
		{
			EXPECT_EQ(part->GetInfo().id & 0xFFFFFF, 41);
			++owned;
		}
	EXPECT_EQ(owned, 1) << "the still lying part is found by its owner";
	std::vector<CWindAffectedMesh *> meshes = Find<CWindAffectedMesh>(tracker->GetBuiltObjects(0, 0));
	ASSERT_EQ(meshes.size(), before + 1) << "one wind-affected mesh for the swaying part alone";
	CWindAffectedMesh *lying = nullptr;
	for (CWindAffectedMesh *mesh : meshes)
		if (mesh->GetTransformer() != nullptr)
			lying = mesh;
	ASSERT_NE(lying, nullptr);
	EXPECT_EQ(lying->GetTransformer()->GetWindParameter(), 2.0f);
	EXPECT_NE(lying->GetSwayingObject(), nullptr);
	EXPECT_EQ(lying->GetStillObject(), nullptr);
	float most = 0;
	for (uint32_t time = 10000; time < 20000; time += 500)
	{
		SetEffectTime(time);
		most = std::max(most, Bend(lying->GetTransformer()));
	}
	EXPECT_GT(most, 0.01f);

	// Without a wind it lies still like its neighbour.
	EXPECT_FALSE(SetWindRecord(world, 0));
	tracker->Update();
	EXPECT_EQ(Find<CWindAffectedMesh>(tracker->GetBuiltObjects(0, 0)).size(), before);
	model = nullptr;
}

TEST_F(TerrainPatchBuildTest, AModelBuiltBeforeTheWindSwaysOnceTheWindIsSet)
{
	NDb::SModel *bush = NDb::Get<NDb::SModel>(BUSH);
	ASSERT_NE(bush, nullptr);
	CObj<NTerrainPatchBuildTest::CStillModel> item = new NTerrainPatchBuildTest::CStillModel;
	item->model = bush;
	MakeFBTransformPos(&item->placement, CVec3(7, 9, 2));
	source->Add(item);
	world->Update(nullptr, 0);
	ASSERT_NE(item->answer, nullptr);
	EXPECT_EQ(dynamic_cast<CWindAffectedMesh *>(item->answer), nullptr) << "no wind yet";

	ASSERT_TRUE(SetWindRecord(world, DEMO_WIND));
	world->Update(nullptr, 0);
	auto *mesh = dynamic_cast<CWindAffectedMesh *>(item->answer);
	ASSERT_NE(mesh, nullptr) << "built again under the wind";
	ASSERT_NE(mesh->GetTransformer(), nullptr);
	float most = 0;
	for (uint32_t time = 10000; time < 20000; time += 500)
	{
		SetEffectTime(time);
		most = std::max(most, Bend(mesh->GetTransformer()));
	}
	EXPECT_GT(most, 0.01f);

	// The same wind again keeps what was built, still swaying.
	const CPtr<CObjectBase> kept = item->answer;
	const CPtr<CWindHolder> holder = world->GetWind();
	ASSERT_TRUE(SetWindRecord(world, DEMO_WIND));
	world->Update(nullptr, 0);
	EXPECT_EQ(item->answer, kept.GetPtr());
	ASSERT_TRUE(IsValid(kept));
	EXPECT_EQ(world->GetWind(), holder.GetPtr());

	// No wind from now on: built again, still.
	EXPECT_FALSE(SetWindRecord(world, 0));
	world->Update(nullptr, 0);
	EXPECT_EQ(dynamic_cast<CWindAffectedMesh *>(item->answer), nullptr);
}
} // namespace
