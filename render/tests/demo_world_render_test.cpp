// Map 46 of the demo data, started as a local game and played by the
// computer for every player, mirrored into a render world over a game view
// (no drawing): every world object gets its scene objects, a walking hero's
// transform node follows its path while its skeleton plays the animations of
// its timeline, and the world's checksum after a computer-played week is the
// same with and without a render world following it.
#include <gtest/gtest.h>

#include "misc/class_registry.h"
#include "render/render_world.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/game_view.h"
#include "transport/adventure_frame.h"
#include "transport/game_start.h"
#include "transport/single_player_transceiver.h"
#include "transport/tests/replay_test_folder.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/view/terrain_region.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)

namespace
{
using namespace NRender;
using namespace NWorld;

constexpr uint32_t FIRST_FRAME_MS = 1000;
constexpr uint32_t FRAME_MS = 150;
constexpr int32_t WEEK_DAYS = 7;
constexpr int FRAME_LIMIT = 2000000;

// A local game on map 46 and, when asked, a render world on its first floor.
struct SRenderedGame
{
	NTransportTest::CGameFolder folder;
	SLocalGame game;
	CObj<NGScene::CGameView> view;
	CObj<CSetRender> world;
	uint32_t now = FIRST_FRAME_MS;

	bool Start(bool rendered)
	{
		if (!CreateLocalGame(NDemoWorldTest::DEMO_MAP, 2, true, &game))
			return false;
		if (rendered)
		{
			view = new NGScene::CGameView;
			world = new CSetRender(game.setup.pWorld->GetFloor(0)->GetSyncSource(), view);
		}
		return true;
	}
	// One frame as the adventure screen runs it: the segments due, then the drawing's update.
	template <class TCheck> int32_t PlayUntilDay(int32_t day, TCheck &&check)
	{
		CAdventureFrame frame(game.pTransceiver, game.setup.pWorld, CAdventureFrame::PLAYS_EVERY_PLAYER);
		for (int frames = 0; frames < FRAME_LIMIT && game.setup.pWorld->GetDay() < day; ++frames, now += FRAME_MS)
		{
			frame.Frame(now);
			if (world)
			{
				world->Update(nullptr, game.pTransceiver->GetDisplayTime());
				check(game.pTransceiver->GetDisplayTime());
				AdvanceFrameRing();
			}
		}
		return game.pTransceiver->GetLastCRC();
	}
};

class DemoWorldRenderTest : public NDemoWorldTest::CDemoMapTest
{
};

TEST_F(DemoWorldRenderTest, EveryWorldObjectGetsItsSceneObjects)
{
	SRenderedGame played;
	ASSERT_TRUE(played.Start(true));
	played.world->Update(nullptr, played.game.pTransceiver->GetDisplayTime());
	const auto &sourceEntries = played.world->GetDestination().GetSource()->GetEntries();
	const auto &entries = played.world->GetDestination().GetEntries();
	int objects = 0, regions = 0;
	for (size_t index = 1; index < sourceEntries.size(); ++index)
	{
		NVisit::IVisObj *object = sourceEntries[index].pObject.GetPtr();
		if (object == nullptr)
			continue;
		if (dynamic_cast<CTerrainRegion *>(object) != nullptr)
		{
			++regions;
			continue;
		}
		++objects;
		ASSERT_LT(index, entries.size());
		int built = 0;
		for (const CObj<CObjectBase> &held : entries[index])
			if (auto *command = dynamic_cast<NVisit::CRenderCmd *>(held.GetPtr()))
				for (const CObj<CObjectBase> &made : command->GetSceneObjects())
					built += made ? 1 : 0;
		int cmds = 0, execd = 0, objs = 0;
		for (const CObj<CObjectBase> &held : entries[index])
			if (auto *command = dynamic_cast<NVisit::CRenderCmd *>(held.GetPtr()))
			{
				++cmds;
				execd += command->IsExecuted();
				objs += int(command->GetSceneObjects().size());
			}
		EXPECT_GT(built, 0) << entries[index].size() << " " << cmds << " " << execd << " " << objs << " object " << index << " (" << typeid(*object).name() << ") built nothing";
	}
	EXPECT_GT(objects, 10) << played.world->GetCommandCount() << " commands, stamp " << played.world->GetDestination().GetLastStamp();
	EXPECT_GT(regions, 0);
	EXPECT_EQ(played.world->GetTrackerCount(), 1) << "one terrain for the floor";
	EXPECT_GT(played.view->GetScene()->GetDynamicPartCount(), objects);
}

// Checks, every frame, each executed animated command whose move key runs now.
struct SWalkCheck
{
	CSetRender *world = nullptr;
	int walkingFrames = 0;
	int movesPlayed = 0;
	float worstError = 0;

	void operator()(uint32_t now)
	{
		for (const auto &entry : world->GetDestination().GetEntries())
			for (const CObj<CObjectBase> &held : entry)
			{
				auto *command = dynamic_cast<NVisit::CRenderCmdAnimMesh *>(held.GetPtr());
				if (command == nullptr || !command->IsExecuted() || command->GetSceneObjects().empty())
					continue;
				const auto &keys = command->GetParts();
				for (size_t i = 0; i < keys.size(); ++i)
				{
					const uint32_t next = i + 1 < keys.size() ? keys[i + 1].startTime : 0xFFFFFFFFu;
					if (keys[i].kind != NVisit::ANIMATION_MOVE || !keys[i].path || now <= keys[i].startTime || now > next)
						continue;
					CFuncBase<SFBTransform> *node = world->FindObjectValue(command->GetSource());
					ASSERT_NE(node, nullptr);
					node->Refresh();
					const CVec3 drawn = node->GetValue().forward.GetTranslation();
					const CVec3 onPath = keys[i].path->GetTransform(float(now - keys[i].startTime)).forward.GetTranslation();
					worstError = std::max(worstError, Length(drawn - onPath));
					++walkingFrames;
					for (const CObj<CObjectBase> &made : command->GetSceneObjects())
						if (auto *animator = dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()); animator != nullptr)
							for (int a = 0; a < animator->GetAnimationCount(); ++a)
								movesPlayed += animator->GetAnimation(a).start == keys[i].startTime ? 1 : 0;
				}
			}
	}
};

TEST_F(DemoWorldRenderTest, AWeekPlayedByTheComputerKeepsItsChecksumAndHeroesWalkTheirPaths)
{
	SRenderedGame plain;
	ASSERT_TRUE(plain.Start(false));
	const int32_t plainCRC = plain.PlayUntilDay(WEEK_DAYS, [](uint32_t) {});
	ASSERT_GE(plain.game.setup.pWorld->GetDay(), WEEK_DAYS);

	SRenderedGame rendered;
	ASSERT_TRUE(rendered.Start(true));
	SWalkCheck walk;
	walk.world = rendered.world;
	const int32_t renderedCRC = rendered.PlayUntilDay(WEEK_DAYS, walk);
	EXPECT_EQ(renderedCRC, plainCRC);
	EXPECT_EQ(rendered.now, plain.now) << "the same number of frames";
	EXPECT_GT(walk.walkingFrames, 20);
	EXPECT_LT(walk.worstError, 1e-3f);
	EXPECT_GT(walk.movesPlayed, 0) << "the move animation starts with the move key ";
}
} // namespace
