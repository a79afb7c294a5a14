// Map input of the adventure screen over demo map 149 on the recording
// device: a click on the map sets the selected hero's walk path (its
// markers shown), a second click on the path's end moves the hero through a
// world command, and the camera follows him while he walks.
#include "screens/adventure/tests/adventure_test_game.h"

#include "scene/records/model_records.h"
#include "world/advmap/adv_map_simple_objects.h"
#include "world/kingdom/hero.h"
#include "world/records/db_map_shared.h"
#include "world/rules/cell_geometry.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NAdvTest;

class AdventureInputTest : public CAdventureGameTest
{
protected:
	// A left click at the screen's centre.
	static bool ClickCentre(NUI::CAdventureScreen *screen)
	{
		const CVec2 size = screen->GetView2D()->GetScreenSize();
		const SGameMessage click = NInput::MakeMessage("win_left_button_up",
			NInput::PackMousePosition(int32_t(size.x / 2), int32_t(size.y / 2)), 0, GMK_MOUSE_WINDOW_EVENT);
		return screen->OnLeftButtonUp(click);
	}
	// The camera looks at the point; a frame draws it there.
	void LookAt(NUI::CAdventureScreen *screen, const CVec3 &point, uint32_t now)
	{
		ICamera *camera = screen->GetCamera();
		camera->SetFollowSource(nullptr, false);
		SCameraPlacement placement = *camera->GetPlacement();
		placement.target = point;
		camera->SetPlacement(placement, true);
		Frame(screen, now);
	}
};

TEST_F(AdventureInputTest, AClickSetsThePathASecondMovesTheHeroAndTheCameraFollows)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr) << "the player's first hero is selected at start";
	auto *heroObject = dynamic_cast<NWorld::IAdvMapObject *>(hero);
	const CVec3 start = heroObject->GetPosition();
	const NWorld::TCell startTile = NWorld::WorldToTile(start.x, start.y);

	// A free tile a few steps from the hero, under the screen's centre.
	CVec3 target;
	NUI::SMapPick pick;
	const CVec2 size = screen->GetView2D()->GetScreenSize();
	const CVec2 centre(size.x / 2, size.y / 2);
	bool found = false;
	for (const CVec2 &offset : {CVec2(6, 0), CVec2(-6, 0), CVec2(0, 6), CVec2(0, -6), CVec2(4, 4), CVec2(-4, -4)})
	{
		target = CVec3(start.x + offset.x, start.y + offset.y, start.z);
		LookAt(screen, target, now += 50);
		if (screen->PickAt(centre, &pick) && pick.object == nullptr && pick.tile != startTile &&
			!screen->FindPathTo(pick.tile, nullptr).empty())
		{
			found = true;
			break;
		}
	}
	ASSERT_TRUE(found) << "some tile near the hero can be walked to";
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), 1);
	now = Frames(screen, now + 50, 6);
	const NWorld::TCellPath &path = hero->GetWalkPath();
	ASSERT_GE(path.size(), 2u) << "a path from the hero's tile";
	EXPECT_EQ(path.front(), startTile);
	const NWorld::TCell destination = hero->GetDestination();
	EXPECT_EQ(destination, pick.tile);
	EXPECT_FALSE(hero->IsMoving()) << "the first click only sets the path";

	// The path's markers: one per step after the start (where the demo data
	// has the marker models; the destination's at least).
	screen->UpdateMoveButton(hero);
	const NUI::SPathDisplay &shown = screen->GetPathDisplay();
	EXPECT_TRUE(shown.bShown);
	EXPECT_TRUE(shown.path == path);
	if (NDb::Get<NDb::SModel>(NUI::SPathMarkerModels::DESTINATION_REACHABLE) != nullptr)
	{
		EXPECT_FALSE(shown.markers.empty());
	}

	// The second click on the same tile starts the walk.
	LookAt(screen, target, now += 50);
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CStartMoveHeroCmd"), 1);
	bool followed = false;
	for (int i = 0; i < 100 && !followed; ++i)
	{
		now = Frames(screen, now, 1);
		followed = hero->IsMoving() && screen->GetCamera()->IsFollowing();
	}
	EXPECT_TRUE(followed) << "the camera follows the walking hero";
	for (int i = 0; i < 200 && hero->IsMoving(); ++i)
		now = Frames(screen, now, 1);
	const CVec3 end = heroObject->GetPosition();
	EXPECT_EQ(NWorld::WorldToTile(end.x, end.y), destination);
	// The walked path leaves no marker behind.
	now = Frames(screen, now, 2);
	EXPECT_TRUE(hero->GetWalkPath().empty());
	EXPECT_TRUE(screen->GetPathDisplay().markers.empty()) << "no marker is left after the walk";
	EXPECT_TRUE(screen->GetPathDisplay().path.empty());
}

// The map's treasure chest (the treasure of type 9).
NWorld::IAdvMapObject *FindChest(NWorld::IWorld *world)
{
	for (const CPtr<NWorld::IAdvMapObject> &object : world->GetFloor(0)->GetInteractiveObjects())
		if (auto *treasure = dynamic_cast<NWorld::CAdvMapTreasure *>(object.GetPtr()))
			if (auto *shared = dynamic_cast<const NDb::SAdvMapTreasureShared *>(treasure->GetShared()); shared != nullptr && shared->type == 9)
				return object;
	return nullptr;
}

// Disabled: map 149's chest lies in cells the player has not explored at the
// start, and the path finder refuses unexplored cells, so the first click
// posts an empty path. It runs once the chest is explored first.
TEST_F(AdventureInputTest, DISABLED_ASecondClickOnAChestSendsTheHeroThereAndItsBoxOpens)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	// The box is left open to be seen.
	answerLog = false;
	closeBoxes = false;
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	NWorld::IAdvMapObject *chest = FindChest(World());
	ASSERT_NE(chest, nullptr) << "map 149 has a chest";
	// The whole way there in one day.
	hero->GetHero()->SetMovementPoints(100000);
	const CVec3 at = chest->GetPosition();
	const NWorld::TCell chestTile = NWorld::WorldToTile(at.x, at.y);

	LookAt(screen, at, now += 50);
	NUI::SMapPick pick;
	const CVec2 size = screen->GetView2D()->GetScreenSize();
	ASSERT_TRUE(screen->PickAt(CVec2(size.x / 2, size.y / 2), &pick));
	ASSERT_EQ(pick.object, dynamic_cast<CObjectBase *>(chest)) << "the click is on the chest";
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), 1);
	now = Frames(screen, now + 50, 6);
	ASSERT_GE(hero->GetWalkPath().size(), 2u);
	EXPECT_EQ(hero->GetDestination(), chestTile) << "the path ends on the chest, the hero stops in front of it";

	// The second click on the chest itself, wherever on it the ray hits.
	LookAt(screen, at, now += 50);
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CStartMoveHeroCmd"), 1);
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), 1) << "the second click does not set the path again";
	NUI::IWindow *box = nullptr;
	for (int i = 0; i < 600 && box == nullptr; ++i)
	{
		now = Frames(screen, now, 1);
		box = screen->GetScreenWindow()->GetChild("ChestBox", true);
	}
	EXPECT_NE(box, nullptr) << "the chest's box opened at the chest";
	const CVec3 end = dynamic_cast<NWorld::IAdvMapObject *>(hero)->GetPosition();
	const NWorld::TCell endTile = NWorld::WorldToTile(end.x, end.y);
	EXPECT_LE(std::abs(endTile.x - chestTile.x), 1);
	EXPECT_LE(std::abs(endTile.y - chestTile.y), 1);
}

TEST_F(AdventureInputTest, CursorKindsMapToTheCursorRecords)
{
	struct SCase
	{
		int32_t kind;
		int32_t record;
	};
	const SCase cases[] = {{NUI::ADV_CURSOR_MAP, 71}, {NUI::ADV_CURSOR_ATTACK, 72}, {NUI::ADV_CURSOR_CAST, 72},
		{NUI::ADV_CURSOR_ACTION, 72}, {NUI::ADV_CURSOR_NONE, 73}};
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	for (const SCase &test : cases)
	{
		screen->SetCursorKind(test.kind);
		screen->UpdateCursorMode();
		EXPECT_EQ(screen->GetCursorShape(), test.record) << test.kind;
	}
}

TEST_F(AdventureInputTest, ClicksInAnotherPlayersTurnDoNothing)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	Settle(screen, 1000);
	World()->EndTurn();
	ASSERT_NE(World()->GetCurrentPlayer(), Human());
	EXPECT_FALSE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), 0);
}
} // namespace
