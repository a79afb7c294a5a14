// The render world's operations on still and animated models over the demo
// data: a still model joins the terrain when its footprint is not empty or a
// part is textured like the ground (and is a plain mesh otherwise); the
// ignored operation builds nothing; an animated object plays every key on
// both of its skeleton animators, a walk along a path carries their poses;
// the apply-lightmaps command gives the owner's still parts their stored
// lightmaps and reads only files of the lightmap folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "lightmaps/lightmap_files.h"
#include "lightmaps/lightmap_geometry.h"
#include "misc/class_registry.h"
#include "render/render_world.h"
#include "render/tests/figure_test_support.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/records/model_records.h"
#include "scene/records/surface_records.h"
#include "scene/view/game_view.h"
#include "scene/view/shape_material.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/view/animation_kinds.h"

namespace NRenderOperationsTest
{
// A visual object whose render description is a function of the test.
class CItem : public NVisit::IVisObj
{
	OBJECT_NOCOPY_METHODS(CItem);

public:
	std::function<void(NVisit::IRenderVisitor *)> describe;

	void Visit(NVisit::IAIVisitor *) override {}
	void Visit(NVisit::IRenderVisitor *visitor) override
	{
		// An item without a function describes nothing, as calling an empty std::function would
		// throw.
		if (describe)
			describe(visitor);
	}
	// Writes and reads nothing: the description is a std::function, which has no stored form.
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace NRenderOperationsTest
REGISTER_CLASS(0x7E57C311, NRenderOperationsTest::CItem)

namespace
{
using namespace NRender;
using NRenderOperationsTest::CItem;

constexpr int32_t ROCK_MODEL = 4401; // one sphere drawn with a ground material
constexpr int32_t ROCK_GEOMETRY = 17005;
constexpr int32_t FIGURE = NRenderTest::HERO_FIGURE;

// Empties the general channel as it reads, so a second call returns just the lines written since.
// Fixtures call it in SetUp to throw away earlier messages.
std::vector<std::string> TakeConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}


// A model of the geometry whose every part is drawn with the terrain material.
NDb::SModel *TerrainTexturedModel(int32_t record, int32_t geometry, int32_t skeleton)
{
	// The record is fetched or made and then filled in place, so a repeated number changes the
	// same model. The tests use a number each.
	NDb::SModel *model = NDb::GetOrCreate<NDb::SModel>(record);
	model->Geometry = NDb::Get<NDb::SGeometry>(geometry);
	model->Skeleton = skeleton > 0 ? NDb::Get<NDb::SSkeleton>(skeleton) : nullptr;
	// Cleared first, so that filling a record again does not add a second material.
	model->Materials.clear();
	model->Materials.push_back(NDb::Get<NDb::SMaterial>(CTerrainMaterialChecker::TERRAIN_MATERIAL_RECORD));
	return model;
}

// Items put into the source are visited when the world updates, and the entries and commands built
// then are what the tests examine. The terrain is a 16 x 16 default that a test passes on where it
// needs one.
class RenderOperationsTest : public NDemoWorldTest::CDemoMapTest
{
protected:
	CObj<NWorld::CWorldSyncSrc> source;
	CObj<NGScene::CGameView> view;
	CObj<CSetRender> world;
	CObj<NVisit::CCTerrainInfo> terrain;
	std::vector<CObj<CItem>> items;

	void SetUp() override
	{
		NDemoWorldTest::CDemoMapTest::SetUp();
		// A skip in the base's SetUp returns from that function alone, so this one has to stop by
		// itself.
		if (IsSkipped())
			return;
		source = new NWorld::CWorldSyncSrc;
		view = new NGScene::CGameView;
		world = new CSetRender(source, view);
		NVisit::STerrainInfo info;
		info.SetDefault(16, 16);
		terrain = new NVisit::CCTerrainInfo(info);
		TakeConsoleLines();
	}
	void TearDown() override
	{
		// TearDown runs after a skipped SetUp too, when these are still null. The world goes
		// before the view and the source it was built on, and the base closes down last.
		items.clear();
		world = nullptr;
		view = nullptr;
		source = nullptr;
		NDemoWorldTest::CDemoMapTest::TearDown();
	}
	// The function runs during the next Frame, not here, so whatever a lambda captures by
	// reference must still be alive then.
	CItem *Add(std::function<void(NVisit::IRenderVisitor *)> describe)
	{
		CItem *item = new CItem;
		item->describe = std::move(describe);
		items.push_back(item);
		source->Add(item);
		return item;
	}
	// Counted from 1 for items: the first one added to a fresh source has entry 1.
	const CSetRender::TEntry &Entry(size_t index) const { return world->GetDestination().GetEntries()[index]; }
	// Updates without drawing, since the tests look at built objects and not at pixels.
	void Frame(uint32_t time)
	{
		world->Update(nullptr, time);
		AdvanceFrameRing();
	}
};

TEST_F(RenderOperationsTest, AStillModelJoinsTheTerrainWhenItsFootprintOrAPartMaterialAsks)
{
	NDb::SModel *textured = TerrainTexturedModel(990201, ROCK_GEOMETRY, 0);
	ASSERT_NE(NDb::Get<NDb::SModel>(ROCK_MODEL), nullptr);
	// Without this material the terrain-textured case would have nothing to match.
	ASSERT_NE(world->GetMaterialChecker()->GetTerrainMaterial(), nullptr) << "the view's material of record 3759";
	struct SCase
	{
		const char *name;
		NDb::SModel *model;
		std::vector<CVec2> footprint;
		// Whether the answer must be a CTerraObjMesh; the field after it is how many placeholders
		// the case adds.
		bool registered;
		int placeholders;
	};
	// Either reason is enough alone: the second case has just the footprint, the third just the
	// material. A null model still gets an answer, which counts as a placeholder.
	const SCase cases[] = {
		{"plain, no footprint", NDb::Get<NDb::SModel>(ROCK_MODEL), {}, false, 0},
		{"plain with a footprint", NDb::Get<NDb::SModel>(ROCK_MODEL), {CVec2(0, 0), CVec2(1, 0)}, true, 0},
		{"terrain-textured, no footprint", textured, {}, true, 0},
		{"no model", nullptr, {}, false, 1},
	};
	for (const SCase &test : cases)
	{
		CObjectBase *answer = nullptr;
		// Taken before Add lengthens the list: 0 items give entry 1, then 1 item gives entry 2.
		const size_t index = items.size() + 1;
		Add([&](NVisit::IRenderVisitor *visitor) {
			SFBTransform placement;
			MakeFBTransformPos(&placement, CVec3(6.5f, 6.5f, 0));
			const nstl::vector<CVec2> footprint(test.footprint.begin(), test.footprint.end());
			answer = visitor->AddTerrainObject(test.model, placement, footprint, 0, terrain, 3, nullptr, nullptr, 0, 0);
		});
		// The count runs on over all cases, so each one compares the difference.
		const int placeholdersBefore = world->GetPlaceholderCount();
		Frame(0);
		ASSERT_NE(answer, nullptr) << test.name;
		bool held = false;
		for (const CObj<CObjectBase> &object : Entry(index))
			held = held || object.GetPtr() == answer;
		EXPECT_TRUE(held) << test.name << ": the entry keeps what it answered";
		auto *mesh = dynamic_cast<CTerraObjMesh *>(answer);
		EXPECT_EQ(mesh != nullptr, test.registered) << test.name;
		EXPECT_EQ(world->GetPlaceholderCount() - placeholdersBefore, test.placeholders) << test.name;
		// A plain mesh or a placeholder has no tile key and occupies nothing, so the checks below
		// do not apply.
		if (mesh == nullptr)
			continue;
		// A tile is 2 units wide: 6.5 / 2 = 3.25, so tile 3 on both axes. The key holds y in the
		// upper 16 bits and x in the lower.
		EXPECT_EQ(mesh->GetPositionKey(), (3 << 16) | 3) << test.name;
		// Footprint cells are offsets from the object's tile and the grid is read as [y][x], so
		// cell (1, 0) is [3][4]. The cells here all have y 0, which is why the row stays 3.
		CTerrainTracker *tracker = world->GetTerrainTracker(terrain);
		for (const CVec2 &cell : test.footprint)
			EXPECT_EQ(tracker->GetOccupancy(0)[3][3 + int(cell.x)], 1) << test.name;
	}
	EXPECT_EQ(world->GetTrackerCount(), 1) << "one tracker for the terrain, made on first use";
	// Released with its entry, a registration frees its tiles.
	source->Remove(2);
	// Entry 2 belongs to the case with a footprint; the world lets go of it during this update.
	Frame(10);
	// The second cell of that footprint, which no other case covers, so a 0 can come from the
	// release alone.
	EXPECT_EQ(world->GetTerrainTracker(terrain)->GetOccupancy(0)[3][4], 0);
}

TEST_F(RenderOperationsTest, TheIgnoredOperationBuildsNothing)
{
	// Owned by the test, so it can still be examined after the frame.
	const CObj<CCTime> looked = new CCTime;
	Add([&](NVisit::IRenderVisitor *visitor) { visitor->AddIgnored(1, 2, looked, 4); });
	Frame(0);
	EXPECT_TRUE(Entry(1).empty());
	EXPECT_TRUE(IsValidObject(looked.GetPtr())) << "looked at, not released";
}

TEST_F(RenderOperationsTest, BothSkeletonAnimatorsPlayEveryKeyAndAWalkCarriesTheirPoses)
{
	// 8 units at 0.004 a millisecond take 2000 ms, so the walk begun by the key at 500 ends at
	// 2500, where the attack key stands at (8, 0, 0).
	const CObj<NVisit::CAnimationPath> path = new NVisit::CAnimationPath({CVec3(0, 0, 0), CVec3(8, 0, 0)}, 0.004f);
	struct SCase
	{
		const char *name;
		NVisit::CAnimationPath *path;
		// Index of the key that walks along a path: 1 is the second key, -1 means there is none.
		int moveAnimation;
	};
	for (const SCase &test : {SCase{"a walk along a path", path, 1}, SCase{"a move without a path", nullptr, -1}})
	{
		// A CPtr does not own its object. The lambda's CObj is gone when it returns, so the
		// command can be read after the frame only because the world keeps it.
		CPtr<NVisit::CRenderCmd> command;
		Add([&](NVisit::IRenderVisitor *visitor) {
			const CObj<NVisit::CRenderCmd> made = new NVisit::CRenderCmdAnimMesh(0, 0, NDb::Get<NDb::SModel>(FIGURE),
				NDb::Get<NDb::SAnimSet>(FIGURE),
				{NRenderTest::FigureKey(0, NVisit::ANIMATION_IDLE, CVec3(0, 0, 0)),
					NRenderTest::FigureKey(500, NVisit::ANIMATION_MOVE, CVec3(0, 0, 0), test.path),
					NRenderTest::FigureKey(2500, NVisit::ANIMATION_ATTACK, CVec3(8, 0, 0))},
				{}, 0, nullptr, 0, 0, 0, {});
			command = made;
			visitor->AddRenderCmd(made);
		});
		Frame(0);
		ASSERT_TRUE(command && command->IsExecuted()) << test.name;
		std::vector<NAnimation::CSkeletonAnimator *> animators;
		for (const CObj<CObjectBase> &made : command->GetSceneObjects())
			if (auto *animator = dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()))
				animators.push_back(animator);
		// Fatal, because the loop below compares with animators[0].
		ASSERT_EQ(animators.size(), 2u) << test.name << ": one for still parts, one for swaying ones";
		for (NAnimation::CSkeletonAnimator *animator : animators)
		{
			ASSERT_EQ(animator->GetAnimationCount(), 3) << test.name;
			for (int i = 0; i < 3; ++i)
			{
				// Both animators must agree with the first on start times and animation files, or
				// still and swaying parts would drift apart.
				EXPECT_EQ(animator->GetAnimation(i).start, animators[0]->GetAnimation(i).start) << test.name;
				EXPECT_EQ(animator->GetAnimation(i).key.fileRecord, animators[0]->GetAnimation(i).key.fileRecord) << test.name;
			}
			EXPECT_EQ(animator->GetMoveAnimation(), test.moveAnimation) << test.name;
			// At the path's own speed (0.004 units a millisecond).
			if (test.path != nullptr)
			{
				// The animator's figure is per second: 0.004 x 1000 = 4.
				EXPECT_FLOAT_EQ(animator->GetMoveSpeed(), 4.0f) << test.name;
			}
		}
		EXPECT_EQ(world->GetPlaceholderCount(), 0);
	}
}

TEST_F(RenderOperationsTest, AnAnimatedModelTexturedLikeTheGroundStandsStillOnTheTerrain)
{
	// The hero's geometry and skeleton with the terrain material in place of its own, so the
	// material alone decides where the skinned part goes.
	NDb::SModel *textured = TerrainTexturedModel(990202, FIGURE, FIGURE);
	CPtr<NVisit::CRenderCmd> command;
	Add([&](NVisit::IRenderVisitor *visitor) {
		const CObj<NVisit::CRenderCmd> made = new NVisit::CRenderCmdAnimMesh(0, 0, textured, NDb::Get<NDb::SAnimSet>(FIGURE),
			{NRenderTest::FigureKey(0, NVisit::ANIMATION_IDLE, CVec3(4.5f, 2.5f, 0))}, {}, 0, terrain, 0, 0, 0, {});
		command = made;
		visitor->AddRenderCmd(made);
	});
	Frame(0);
	ASSERT_TRUE(command && command->IsExecuted());
	int registrations = 0, animators = 0;
	for (const CObj<CObjectBase> &made : command->GetSceneObjects())
	{
		if (auto *mesh = dynamic_cast<CTerraObjMesh *>(made.GetPtr()))
		{
			++registrations;
			// Position (4.5, 2.5) halves to (2.25, 1.25), so x tile 2 and y tile 1: the key is
			// 65536 + 2.
			EXPECT_EQ(mesh->GetPositionKey(), (1 << 16) | 2) << "registered at the first key's tile";
		}
		animators += dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()) != nullptr ? 1 : 0;
	}
	EXPECT_EQ(registrations, 1) << "the skinned part went to the still list";
	EXPECT_EQ(animators, 2) << "the animations still play";
}

// Lightmaps read from a data folder of the test's own.
class RenderLightmapCommandTest : public testing::Test
{
protected:
	std::filesystem::path dataFolder;
	// Declaration order matters: the world is built from the source and the view, so both must
	// come before it. Destruction runs in reverse and releases the world ahead of them.
	CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	CObj<CSetRender> world = new CSetRender(source, view);
	std::vector<CObj<CItem>> items;

	void SetUp() override
	{
		// The process id keeps test runs at the same time out of each other's folder.
		dataFolder = std::filesystem::temp_directory_path() / ("render_lm_" + std::to_string(::getpid()));
		std::filesystem::create_directories(dataFolder);
		// A data folder mounts when it holds a file.
		std::FILE *marker = std::fopen((dataFolder / "marker.txt").string().c_str(), "wb");
		ASSERT_TRUE(marker);
		std::fputs("lightmaps\n", marker);
		std::fclose(marker);
		ASSERT_TRUE(NDataStorage::Mount((dataFolder.string() + "/").c_str()));
		TakeConsoleLines();
	}
	void TearDown() override
	{
		// The storage is shut down before the folder is deleted, so no mounted folder loses its
		// files.
		items.clear();
		NDataStorage::Shutdown();
		std::filesystem::remove_all(dataFolder);
	}
};

TEST_F(RenderLightmapCommandTest, TheOwnersStillPartsTakeTheirStoredLightmapsFromTheLightmapFolderOnly)
{
	// One atlas; the part of id 5 lies at (8, 16) of it.
	const CObj<NGScene::CLightmapsHolder> holder = new NGScene::CLightmapsHolder;
	CArray2D<uint32_t> atlas(32, 32);
	// A flat grey will do, as the test checks where the part lies in the atlas and not its texels.
	atlas.FillEvery(0xFF808080u);
	holder->images.push_back(atlas);
	NGScene::SLightmapInfo entry;
	entry.atlas = 0;
	entry.x = 8;
	entry.y = 16;
	// The key must equal the id given to the parts below, which is how a part finds its place in
	// the atlas.
	holder->map[5] = entry;
	ASSERT_TRUE(NGScene::SaveLightmapsFile(NGScene::MakeLightmapFileName(77), holder));

	struct SCase
	{
		const char *name;
		const char *file;
		bool applied;
		bool refused;
	};
	// A missing file applies nothing but is not refused; refusal is about the name. The climbing
	// name leads to marker.txt, which SetUp did write, so it is not turned down for being absent.
	const SCase cases[] = {
		{"the stored file", "bin\\lightmaps\\77", true, false},
		{"a file that is not there", "bin\\lightmaps\\78", false, false},
		{"a name that climbs out", "bin\\lightmaps\\..\\..\\marker.txt", false, true},
		{"a name in another folder", "bin\\other\\77", false, true},
		{"a name with a slash", "bin\\lightmaps\\x/77", false, true},
	};
	const CObj<NGScene::CShapeMaterial> material = new NGScene::CShapeMaterial;
	for (const SCase &test : cases)
	{
		CItem *item = new CItem;
		items.push_back(item);
		NGScene::SPartInfo info;
		info.flags = uint32_t(NGScene::CStaticPart::SHAPE_PASS_BITS) << 16;
		// The owner ties the part to the item whose command is run. Each case makes a new item and
		// part, so a lightmap applied in one case cannot show in the next.
		info.owner = item;
		info.id = 5;
		const CObj<NGScene::CStaticPart> part = view->GetScene()->CreateSimplePart(
			new NGScene::CShapeGeometry(NGScene::CShapeGeometry::BOX, CVec3(1, 1, 1)), material, SFBTransform(), info);
		CPtr<NVisit::CRenderCmd> command;
		// Set before the item joins the source, so that the first visit already finds the command.
		item->describe = [&](NVisit::IRenderVisitor *visitor) {
			const CObj<NVisit::CRenderCmd> made = new NVisit::CRenderCmdApplyLightmaps(0, 0, test.file);
			command = made;
			visitor->AddRenderCmd(made);
		};
		source->Add(item);
		world->Update(nullptr, 0);
		AdvanceFrameRing();
		ASSERT_TRUE(command && command->IsExecuted()) << test.name;
		EXPECT_TRUE(command->GetSceneObjects().empty()) << test.name << ": builds nothing of its own";
		EXPECT_EQ(part->GetLightmapTexture() != nullptr, test.applied) << test.name;
		if (test.applied)
		{
			// With a lightmap applied, the geometry node is a CLMGeometryGen carrying the offsets
			// of the atlas entry.
			auto *node = dynamic_cast<NGScene::CLMGeometryGen *>(part->GetGeometryNode());
			ASSERT_NE(node, nullptr) << test.name;
			EXPECT_EQ(node->GetOffsetX(), 8);
			EXPECT_EQ(node->GetOffsetY(), 16);
		}
		// Read in each case, so that a refusal is not counted again in the next one.
		const std::vector<std::string> lines = TakeConsoleLines();
		bool said = false;
		for (const std::string &line : lines)
			said = said || line.find("not a file of the lightmap folder") != std::string::npos;
		EXPECT_EQ(said, test.refused) << test.name;
	}
}
} // namespace
