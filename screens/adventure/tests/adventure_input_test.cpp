// Map input of the adventure screen over demo map 149 on the recording
// device: a click on the map sets the selected hero's walk path (its
// markers shown), a second click on the path's end moves the hero through a
// world command, and the camera follows him while he walks; a chest reached
// so opens its box, whose answer the world pays.
#include "screens/adventure/tests/adventure_test_game.h"

#include <algorithm>
#include <vector>

#include "scene/records/model_records.h"
#include "screens/boxes/chest_box.h"
#include "screens/cursor/cursor.h"
#include "world/advmap/adv_map_simple_objects.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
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
	bool FindStepToward(NUI::CAdventureScreen *screen, const NWorld::TCell &target, uint32_t *now, NWorld::TCell *step);
	void ExploreToward(NUI::CAdventureScreen *screen, const NWorld::TCell &target, uint32_t *now);
	static void PressInBox(NUI::CAdventureScreen *screen, NUI::IWindow *pressed);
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

// Looks at the explored tiles nearest the target first: the bare tile a
// click at the screen's centre picks there, explored, nearer the target than
// the selected hero and with a way to it; false when there is none.
bool AdventureInputTest::FindStepToward(NUI::CAdventureScreen *screen, const NWorld::TCell &target, uint32_t *now,
	NWorld::TCell *step)
{
	auto *heroObject = dynamic_cast<NWorld::IAdvMapObject *>(screen->GetSelected());
	const CRMBoolArray2D *explored = Human()->GetExploredMap(0);
	if (heroObject == nullptr || explored == nullptr)
		return false;
	const NWorld::TCell from = NWorld::WorldToTile(heroObject->GetPosition().x, heroObject->GetPosition().y);
	std::vector<NWorld::TCell> tiles;
	for (int32_t y = 1; y + 1 < explored->GetHeight(); ++y)
		for (int32_t x = 1; x + 1 < explored->GetWidth(); ++x)
			if (explored->IsExplored(x, y) && NWorld::TCell(x, y) != from)
				tiles.emplace_back(x, y);
	const auto distance = [&](const NWorld::TCell &cell) {
		return (cell.x - target.x) * (cell.x - target.x) + (cell.y - target.y) * (cell.y - target.y);
	};
	std::stable_sort(tiles.begin(), tiles.end(),
		[&](const NWorld::TCell &a, const NWorld::TCell &b) { return distance(a) < distance(b); });
	const CVec2 size = screen->GetView2D()->GetScreenSize();
	for (const NWorld::TCell &tile : tiles)
	{
		if (distance(tile) >= distance(from))
			return false;
		// The ray meets the ground near, not always on, the tile looked at.
		LookAt(screen, CVec3(tile.x * 2.0f + 1, tile.y * 2.0f + 1, heroObject->GetPosition().z), *now += 50);
		NUI::SMapPick pick;
		if (screen->PickAt(CVec2(size.x / 2, size.y / 2), &pick) && pick.object == nullptr && pick.tile != from &&
			explored->IsExplored(pick.tile.x, pick.tile.y) && distance(pick.tile) < distance(from) &&
			!screen->FindPathTo(pick.tile, nullptr).empty())
		{
			*step = pick.tile;
			return true;
		}
	}
	return false;
}

// Walks the selected hero by clicks toward the target until the player has
// explored it: a human's paths keep to explored cells.
void AdventureInputTest::ExploreToward(NUI::CAdventureScreen *screen, const NWorld::TCell &target, uint32_t *now)
{
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	const CRMBoolArray2D *explored = Human()->GetExploredMap(0);
	ASSERT_NE(explored, nullptr);
	for (int walk = 0; walk < 8 && !explored->IsExplored(target.x, target.y); ++walk)
	{
		NWorld::TCell step;
		ASSERT_TRUE(FindStepToward(screen, target, now, &step)) << "walk " << walk;
		const int paths = spy->Count("CSetWalkPathCmd");
		const int moves = spy->Count("CStartMoveHeroCmd");
		ASSERT_TRUE(ClickCentre(screen));
		ASSERT_EQ(spy->Count("CSetWalkPathCmd"), paths + 1);
		*now = Frames(screen, *now + 50, 6);
		ASSERT_EQ(hero->GetDestination(), step);
		ASSERT_TRUE(ClickCentre(screen));
		ASSERT_EQ(spy->Count("CStartMoveHeroCmd"), moves + 1);
		for (int i = 0; i < 400 && (i < 10 || hero->IsMoving()); ++i)
			*now = Frames(screen, *now, 1);
		ASSERT_FALSE(hero->IsMoving());
	}
	ASSERT_TRUE(explored->IsExplored(target.x, target.y)) << "the walks explored the target";
}

// The box's picture pressed, then its OK: the window tree first, then the
// screen's observers, as the frame's message loop hands them on.
void AdventureInputTest::PressInBox(NUI::CAdventureScreen *screen, NUI::IWindow *pressed)
{
	NUI::IWindow *root = screen->GetScreenWindow();
	const CTRect<float> rect = pressed->GetAbsoluteRect();
	const int32_t point = NInput::PackMousePosition(
		static_cast<int32_t>((rect.left + rect.right) / 2), static_cast<int32_t>((rect.top + rect.bottom) / 2));
	for (const char *message : {"win_mouse_move", "win_left_button_down", "win_left_button_up"})
		root->ProcessMessage(NInput::MakeMessage(message, point, 0, GMK_MOUSE_WINDOW_EVENT));
	SGameMessage queued;
	for (int guard = 0; guard < 100 && NInput::GetMessage(&queued); ++guard)
		if (!root->ProcessMessage(queued))
			screen->ProcessEvent(queued, screen);
}

// The chest of map 149 lies beyond what the player has explored at the
// start: the hero first walks toward it, then a click on the chest sets the
// path to it, a second click on the chest sends him, its box opens at the
// chest, and the gold chosen there is paid by the world.
TEST_F(AdventureInputTest, ASecondClickOnAChestSendsTheHeroThereAndItsBoxOpens)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	NWorld::IAdvMapObject *chest = FindChest(World());
	ASSERT_NE(chest, nullptr) << "map 149 has a chest";
	// The whole way there in one day.
	hero->GetHero()->SetMovementPoints(100000);
	const CVec3 at = chest->GetPosition();
	const NWorld::TCell chestTile = NWorld::WorldToTile(at.x, at.y);
	ASSERT_FALSE(Human()->GetExploredMap(0)->IsExplored(chestTile.x, chestTile.y)) << "the chest starts unexplored";
	ASSERT_TRUE(screen->FindPathTo(chestTile, dynamic_cast<CObjectBase *>(chest)).empty())
		<< "no way leads into unexplored cells";
	ASSERT_NO_FATAL_FAILURE(ExploreToward(screen, chestTile, &now));
	// The box is left open to be seen.
	answerLog = false;
	closeBoxes = false;

	LookAt(screen, at, now += 50);
	NUI::SMapPick pick;
	const CVec2 size = screen->GetView2D()->GetScreenSize();
	ASSERT_TRUE(screen->PickAt(CVec2(size.x / 2, size.y / 2), &pick));
	ASSERT_EQ(pick.object, dynamic_cast<CObjectBase *>(chest)) << "the click is on the chest";
	const int paths = spy->Count("CSetWalkPathCmd");
	const int moves = spy->Count("CStartMoveHeroCmd");
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), paths + 1);
	now = Frames(screen, now + 50, 6);
	ASSERT_GE(hero->GetWalkPath().size(), 2u);
	EXPECT_EQ(hero->GetDestination(), chestTile) << "the path ends on the chest, the hero stops in front of it";

	// The second click on the chest itself, wherever on it the ray hits.
	LookAt(screen, at, now += 50);
	ASSERT_TRUE(ClickCentre(screen));
	EXPECT_EQ(spy->Count("CStartMoveHeroCmd"), moves + 1);
	EXPECT_EQ(spy->Count("CSetWalkPathCmd"), paths + 1) << "the second click does not set the path again";
	NUI::IWindow *found = nullptr;
	for (int i = 0; i < 600 && found == nullptr; ++i)
	{
		now = Frames(screen, now, 1);
		found = screen->GetScreenWindow()->GetChild("ChestBox", true);
	}
	auto *box = dynamic_cast<NUI::CChestBox *>(found);
	ASSERT_NE(box, nullptr) << "the chest's box opened at the chest";
	const CVec3 end = dynamic_cast<NWorld::IAdvMapObject *>(hero)->GetPosition();
	const NWorld::TCell endTile = NWorld::WorldToTile(end.x, end.y);
	EXPECT_LE(std::abs(endTile.x - chestTile.x), 1);
	EXPECT_LE(std::abs(endTile.y - chestTile.y), 1);
	EXPECT_EQ(box->GetHero(), dynamic_cast<CObjectBase *>(hero));
	EXPECT_GE(box->GetGold(), 1000);
	EXPECT_LE(box->GetGold(), 1500);

	// The gold chosen goes out as a world command and the world pays it.
	const int32_t gold = Human()->GetResources().nGold;
	const int32_t offered = box->GetGold();
	PressInBox(screen, box->GetGoldPicture());
	PressInBox(screen, box->GetOkButton());
	EXPECT_EQ(spy->Count("CTakeChestCmd"), 1);
	EXPECT_EQ(screen->GetScreenWindow()->GetChild("ChestBox", true), nullptr) << "the box closed with its answer";
	for (int i = 0; i < 100 && Human()->GetResources().nGold == gold; ++i)
		now = Frames(screen, now, 1);
	EXPECT_EQ(Human()->GetResources().nGold, gold + offered);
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

// The game window the cursor reads its position from.
class CPointerWindow : public NPlatform::IGameWindow
{
public:
	void *GetHandle() const override { return nullptr; }
	void Show() override {}
	void Minimise() override {}
	bool GetWindowRect(NPlatform::SWindowRect *out) const override
	{
		*out = NPlatform::SWindowRect{0, 0, 1024, 768};
		return true;
	}
	bool IsCaptionActive() const override { return true; }
	void ClipCursor(const NPlatform::SWindowRect *) override {}
	bool GetCursorPosition(int32_t *x, int32_t *y) const override
	{
		*x = pointerX;
		*y = pointerY;
		return true;
	}
	void SetCursorPosition(int32_t x, int32_t y) override
	{
		pointerX = x;
		pointerY = y;
	}
	void HideSystemCursor() override {}
	void SetMinimumTrackingSize(int32_t, int32_t) override {}

	int32_t pointerX = 0;
	int32_t pointerY = 0;
};
CPointerWindow pointerWindow;
NPlatform::IGameWindow *PointerWindow() { return &pointerWindow; }

// The pointer to the left edge scrolls with the edge arrow; back on the map
// the cursor shows the picture of the kind under it again, every frame the
// kind's own record.
TEST_F(AdventureInputTest, TheCursorShowsItsKindAgainAfterAnEdgeScroll)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	Settle(screen, 1000);
	NUI::CCursor cursor;
	cursor.SetWindowSource(&PointerWindow);
	NUI::ICursor *previous = NUI::SetCursor(&cursor);
	auto frame = [&](int32_t x, int32_t y) {
		pointerWindow.SetCursorPosition(x, y);
		cursor.Step(true);
		screen->UpdateInterface();
		screen->UpdateCursorMode();
	};
	auto shownRecord = [&]() -> const NDb::SUICursor * { return NDb::Get<NDb::SUICursor>(cursor.GetKind()); };
	frame(512, 400);
	const int32_t centreKind = screen->GetCursorKind();
	EXPECT_EQ(cursor.GetKind(), centreKind);
	ASSERT_NE(shownRecord(), nullptr) << centreKind;
	frame(0, 400);
	EXPECT_EQ(cursor.GetKind(), NUI::CCursor::EDGE_LEFT) << "the edge arrow";
	ASSERT_NE(shownRecord(), nullptr);
	EXPECT_EQ(cursor.GetImage(), shownRecord()->image.GetPtr());
	frame(512, 400);
	EXPECT_EQ(cursor.GetKind(), screen->GetCursorKind());
	ASSERT_NE(shownRecord(), nullptr);
	EXPECT_EQ(cursor.GetImage(), shownRecord()->image.GetPtr()) << "the edge arrow is gone";
	EXPECT_EQ(screen->GetCursorShape(), screen->GetCursorKind() == NUI::ADV_CURSOR_NONE ? 73 : screen->GetCursorKind() == NUI::ADV_CURSOR_MAP ? 71 : 72);
	// Every kind the map shows has a picture of its own.
	for (int32_t kind : {NUI::ADV_CURSOR_MAP, NUI::ADV_CURSOR_ATTACK, NUI::ADV_CURSOR_CAST, NUI::ADV_CURSOR_ACTION, NUI::ADV_CURSOR_NONE})
	{
		cursor.SetKind(kind);
		ASSERT_NE(NDb::Get<NDb::SUICursor>(kind), nullptr) << kind;
		EXPECT_EQ(cursor.GetImage(), NDb::Get<NDb::SUICursor>(kind)->image.GetPtr()) << kind;
	}
	NUI::SetCursor(previous);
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
