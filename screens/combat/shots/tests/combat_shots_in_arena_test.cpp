// The cinematic shots in the human player's battle on demo map 149: with
// "camera_cinematic" on, the events of the battle (auto combat plays both
// sides) take the arena's camera over one after the other, each handing it
// back to the player's placement and starting the screen's fade; with it off
// the camera stays the player's and nothing fades.
#include "screens/combat/tests/arena_on_map_test_support.h"

#include "console/console_registry.h"
#include "screens/combat/shots/simple_combat_controller.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(CombatShots)

namespace
{
class CombatShotsInArenaTest : public NArenaOnMapTest::CArenaOnMapTest
{
protected:
	void TearDown() override
	{
		NGlobal::SetVar("camera_cinematic", NGlobal::CValue(0), NGlobal::STORE_USER);
		NUI::SetCombatCameraControllerMaker(nullptr);
		CArenaOnMapTest::TearDown();
	}
	struct SSeen
	{
		int shots = 0;
		int fades = 0;
		bool backToPlayer = true;
	};
	// Auto combat frames until the battle is over: the shots begun, the fades
	// begun, and whether every shot gave the camera back at the placement
	// the player had.
	SSeen PlayWithAutoCombat(NUI::CCombatArenaScreen *arena)
	{
		SSeen seen;
		ICamera *camera = arena->GetCamera();
		arena->ProcessMessage(NInput::MakeMessage("Combat_AutoCombat", 0, 0, GMK_MOUSE_WINDOW_EVENT));
		SCameraPlacement player = *camera->GetPlacement();
		bool locked = false;
		int32_t fade = 0;
		for (int i = 0; i < 3000 && IsValid(arena->GetCombat()) && !arena->GetCombat()->IsFinished(); ++i)
		{
			ArenaFrames(arena, 1);
			if (camera->IsLocked() && !locked)
				++seen.shots;
			else if (!camera->IsLocked() && locked)
			{
				const SCameraPlacement &back = *camera->GetPlacement();
				seen.backToPlayer = seen.backToPlayer && back.target.x == player.target.x && back.target.y == player.target.y &&
					back.yaw == player.yaw && back.fov == player.fov;
			}
			else if (!camera->IsLocked())
				player = *camera->GetPlacement();
			locked = camera->IsLocked();
			if (arena->GetFadeFramesLeft() > fade)
				++seen.fades;
			fade = arena->GetFadeFramesLeft();
		}
		return seen;
	}
};

TEST_F(CombatShotsInArenaTest, WithCinematicsOnEachEventIsAShotThatEndsInTheFade)
{
	NGlobal::SetVar("camera_cinematic", NGlobal::CValue(1), NGlobal::STORE_USER);
	NUI::InstallCombatCameraShots();
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	ASSERT_NE(arena->GetCombat()->GetArenaDesc(), nullptr);
	const SSeen seen = PlayWithAutoCombat(arena);
	EXPECT_GT(seen.shots, 0) << "the battle's events were shown from shots";
	EXPECT_GE(seen.fades, seen.shots - 1) << "every shot that ended started the fade";
	EXPECT_GT(seen.fades, 0);
	EXPECT_TRUE(seen.backToPlayer) << "the camera comes back where the player had it";
}

TEST_F(CombatShotsInArenaTest, WithCinematicsOffTheCameraStaysThePlayers)
{
	NUI::InstallCombatCameraShots();
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	const SSeen seen = PlayWithAutoCombat(arena);
	EXPECT_EQ(seen.shots, 0);
	EXPECT_EQ(seen.fades, 0);
}
} // namespace
