// The adventure screen's developer game messages and the commands that work
// on the tile under the cursor, over demo map 149: a hero placed and an
// object removed through world commands, the campfire box that does not
// consume its message, the blocked-cell markers' cycle and the test
// conversation shown and hidden.
#include "screens/adventure/tests/adventure_test_game.h"

#include "console/console_registry.h"
#include "screens/base/cursor_interface.h"
#include "screens/cameras/camera.h"
#include "world/kingdom/hero.h"
#include "world/records/db_spell.h"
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

// A cursor that stays where the test puts it.
class CFixedCursor : public NUI::ICursor
{
public:
	bool ProcessMessage(const SGameMessage &) override { return false; }
	void Draw(NUI::IUIVisitor *) override {}
	CVec2 GetPosition() const override { return position; }
	void SetKind(int newKind) override { kind = newKind; }
	int GetKind() const override { return kind; }
	void Step(bool) override {}
	// No edge scroll at any position, so this cursor does not ask for the view to move.
	CVec2 GetEdgeScroll() const override { return CVec2(0, 0); }

	// Written by LookAt and passed to PickAt by the tests, so the test picks at the spot where the
	// cursor stands.
	CVec2 position;
	int kind = 1;
};

// A button message with both of its numbers zero, for calling a screen's handler directly without
// going through the input queue.
SGameMessage Named(const char *name) { return NInput::MakeMessage(name, 0, 0, GMK_BUTTON); }

// Puts a cursor of its own in place for the length of a test, so the test chooses which tile the
// commands and messages act on.
class AdventureDevMessagesTest : public CAdventureGameTest
{
protected:
	void SetUp() override
	{
		CAdventureGameTest::SetUp();
		previousCursor = NUI::SetCursor(&cursor);
	}
	void TearDown() override
	{
		// The cursor is a member of this fixture and dies with it, so the previous one goes back
		// before that; otherwise the global cursor would point at a destroyed object.
		NUI::SetCursor(previousCursor);
		CAdventureGameTest::TearDown();
	}
	// The camera looks at the point and the cursor stands at the screen's
	// centre; a frame draws it there.
	uint32_t LookAt(NUI::CAdventureScreen *screen, const CVec3 &point, uint32_t now)
	{
		ICamera *camera = screen->GetCamera();
		// Following ends first, so that a followed hero does not pull the camera away from the
		// point.
		camera->SetFollowSource(nullptr, false);
		// A copy of the whole placement: the target alone changes and the rest of the view stays
		// as it was.
		SCameraPlacement placement = *camera->GetPlacement();
		placement.target = point;
		camera->SetPlacement(placement, true);
		const CVec2 size = screen->GetView2D()->GetScreenSize();
		cursor.position = CVec2(size.x / 2, size.y / 2);
		// Drawn at the time passed in. The time returned is 50 later, so a caller has to keep it
		// for its next frame: 1000 in gives 1050 out.
		Frame(screen, now);
		return now + 50;
	}

	CFixedCursor cursor;
	NUI::ICursor *previousCursor = nullptr;
};

TEST_F(AdventureDevMessagesTest, AddHeroPlacesAHeroOnTheTileUnderTheCursor)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	auto *hero = dynamic_cast<NWorld::IAdvMapObject *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	const CVec3 start = hero->GetPosition();
	const size_t heroes = Human()->GetHeroes().size();
	// Declared outside the loop because the accepted tile is compared with the new hero's tile at
	// the end.
	NUI::SMapPick pick;
	bool found = false;
	// Offsets are in world units, tried in turn until one gives a usable tile; the camera then
	// stays over that spot.
	for (const CVec2 &offset : {CVec2(6, 0), CVec2(-6, 0), CVec2(0, 6), CVec2(0, -6), CVec2(4, 4), CVec2(-4, -4)})
	{
		now = LookAt(screen, CVec3(start.x + offset.x, start.y + offset.y, start.z), now);
		// The ground must be bare and the selected hero must have a way there. The null says that
		// the path leads to no object.
		if (screen->PickAt(cursor.position, &pick) && pick.object == nullptr && !screen->FindPathTo(pick.tile, nullptr).empty())
		{
			found = true;
			break;
		}
	}
	ASSERT_TRUE(found) << "a free tile near the hero";
	NGlobal::ProcessCommandLine(nstl::wstring(u"add_hero"));
	// The command is posted while the line is processed, but the world runs it in the frames that
	// follow, so the heroes are counted after those.
	EXPECT_EQ(spy->Count("CDeployHeroCmd"), 1);
	now = Frames(screen, now, 4);
	ASSERT_EQ(Human()->GetHeroes().size(), heroes + 1);
	// Relies on the new hero being last in the player's list. FindHero leads from that entry to
	// the hero on the map.
	NWorld::IAdvMapHero *placed = World()->FindHero(Human()->GetHeroes().back());
	auto *placedObject = dynamic_cast<NWorld::IAdvMapObject *>(placed);
	ASSERT_NE(placedObject, nullptr);
	const CVec3 at = placedObject->GetPosition();
	// Compared as tiles, since the hero need not stand at the exact point the ray hit.
	EXPECT_EQ(NWorld::WorldToTile(at.x, at.y), pick.tile);
	EXPECT_EQ(placedObject->GetFloor(), 0);
}

TEST_F(AdventureDevMessagesTest, TeleportMovesTheSelectedHeroToTheTileUnderTheCursor)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	auto *hero = dynamic_cast<NWorld::IAdvMapObject *>(screen->GetSelected());
	ASSERT_NE(hero, nullptr);
	const CVec3 start = hero->GetPosition();
	now = LookAt(screen, CVec3(start.x + 6, start.y, start.z), now);
	// The demo has no relocation spell (record 30): without it nothing is cast.
	ASSERT_EQ(NDb::Get<NDb::SSpell>(30), nullptr);
	// This half has to come before the record is made below. The handler returns false and posts
	// no cast.
	EXPECT_FALSE(screen->OnAdventureTeleport(Named("adventure_teleport")));
	EXPECT_EQ(spy->Count("CCastAdvSpellCmd"), 0);

	// An empty record under the number is enough for the handler to go on.
	NDb::GetOrCreate<NDb::SSpell>(30);
	NUI::SMapPick pick;
	bool found = false;
	for (const CVec2 &offset : {CVec2(6, 0), CVec2(-6, 0), CVec2(0, 6), CVec2(0, -6), CVec2(4, 4), CVec2(-4, -4)})
	{
		now = LookAt(screen, CVec3(start.x + offset.x, start.y + offset.y, start.z), now);
		// PickAt runs first and fills the tile for the final check. The handler's own answer then
		// decides whether the tile will do, and the loop stops at the first true, so one cast is
		// expected in all.
		if (screen->PickAt(cursor.position, &pick) && screen->OnAdventureTeleport(Named("adventure_teleport")))
		{
			found = true;
			break;
		}
	}
	ASSERT_TRUE(found) << "some free tile near the hero";
	EXPECT_EQ(spy->Count("CCastAdvSpellCmd"), 1);
	now = Frames(screen, now, 4);
	const CVec3 at = hero->GetPosition();
	EXPECT_EQ(NWorld::WorldToTile(at.x, at.y), pick.tile);
}

TEST_F(AdventureDevMessagesTest, RemoveObjectTakesTheObjectUnderTheCursorOffTheMap)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	ASSERT_FALSE(Human()->GetTowns().empty());
	auto *town = dynamic_cast<NWorld::IAdvMapObject *>(Human()->GetTowns()[0].GetPtr());
	ASSERT_NE(town, nullptr);
	now = LookAt(screen, town->GetPosition(), now);
	NUI::SMapPick pick;
	ASSERT_TRUE(screen->PickAt(cursor.position, &pick));
	// The pick holds a CObjectBase pointer, so the town is cast to that type before the two are
	// compared.
	ASSERT_EQ(pick.object, dynamic_cast<CObjectBase *>(town)) << "the town stands under the cursor";
	EXPECT_TRUE(screen->OnAdventureRemoveObject(Named("adventure_remove_object")));
	EXPECT_EQ(spy->Count("CRemoveObjectCmd"), 1);
	now = Frames(screen, now, 4);
	NWorld::IAdvMapFloor *floor = World()->GetFloor(0);
	bool onFloor = false;
	// The town's pointer is compared but not followed here, as the object may be gone once it is
	// removed.
	for (const CPtr<NWorld::IAdvMapObject> &object : floor->GetInteractiveObjects())
		onFloor = onFloor || object.GetPtr() == town;
	EXPECT_FALSE(onFloor) << "the town is off the map";
}

TEST_F(AdventureDevMessagesTest, TheCampfireBoxOpensWithoutConsumingItsMessage)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	Settle(screen, 1000);
	// Keeps the fixture from closing the box, which has to be found open below.
	closeBoxes = false;
	// Forgets what was posted while the screen settled, so the empty list below speaks for the box
	// alone.
	spy->posted.clear();
	EXPECT_FALSE(screen->OnAnything(Named("anything")));
	EXPECT_NE(screen->GetScreenWindow()->GetChild("MessageBox", true), nullptr);
	EXPECT_TRUE(spy->posted.empty()) << "the box changes nothing in the world";
}

// With n markers in mode 0, the four presses give n, more than n, 0 and n again. The mode is read
// from the class, not from a screen, so it can outlast the screen that set it.
TEST_F(AdventureDevMessagesTest, BlockedCellMarkersCycleThroughTheModesAndOff)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	Settle(screen, 1000);
	const SGameMessage press = Named("show_blocked_slayers");
	// Off first, whatever an earlier screen left.
	while (screen->GetBlockedMarkerCount() != 0)
		screen->OnShowBlockedSlayers(press);

	EXPECT_TRUE(screen->OnShowBlockedSlayers(press));
	const int modeZero = screen->GetBlockedMarkerCount();
	EXPECT_GT(modeZero, 0) << "the map's frame is blocked at least";
	EXPECT_EQ(NUI::CAdventureScreen::GetBlockedCellMode(), 0);

	EXPECT_TRUE(screen->OnShowBlockedSlayers(press));
	EXPECT_EQ(NUI::CAdventureScreen::GetBlockedCellMode(), 1);
	EXPECT_GT(screen->GetBlockedMarkerCount(), modeZero) << "mode 1 markers join those of mode 0";

	EXPECT_TRUE(screen->OnShowBlockedSlayers(press));
	EXPECT_EQ(screen->GetBlockedMarkerCount(), 0);
	// Off is not a mode of its own: the mode stays 1 while no marker is left, so the count tells
	// whether markers are shown. The next press goes back to mode 0.
	EXPECT_EQ(NUI::CAdventureScreen::GetBlockedCellMode(), 1);

	EXPECT_TRUE(screen->OnShowBlockedSlayers(press));
	EXPECT_EQ(screen->GetBlockedMarkerCount(), modeZero);
	EXPECT_EQ(NUI::CAdventureScreen::GetBlockedCellMode(), 0);
}

TEST_F(AdventureDevMessagesTest, TheTestConversationHidesThePanelAndHidingBringsItBack)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Settle(screen, 1000);
	NUI::IWindow *root = screen->GetScreenWindow();
	const int32_t children = root->GetChildCount();
	// The last loop leaves out two windows; with two or fewer it would check nothing and still
	// pass.
	ASSERT_GT(children, 2);
	EXPECT_TRUE(screen->OnShowDialog(Named("show_dialog")));
	NUI::IWindow *panel = screen->GetDialogPanel();
	ASSERT_NE(panel, nullptr);
	// The flag false looks among the root's direct children, where the count below expects the top
	// to be.
	NUI::IWindow *top = root->GetChild("DialogTop", false);
	ASSERT_NE(top, nullptr);
	EXPECT_EQ(root->GetChildCount(), children + 2) << "the panel and its click-catching top";
	for (int32_t i = 0; i < root->GetChildCount(); ++i)
	{
		// The panel and its top are passed over by pointer, not by index, so their place among the
		// children does not matter.
		NUI::IWindow *child = root->GetChildByIndex(i);
		if (child != panel && child != top)
		{
			EXPECT_FALSE(child->IsVisible()) << i;
		}
	}
	now = Frames(screen, now, 3);

	// A second "show_dialog" hides it, as "hide_dialog" does: the windows
	// come back but for the last two (the console and the tooltip windows,
	// which show themselves).
	EXPECT_TRUE(screen->OnShowDialog(Named("show_dialog")));
	EXPECT_EQ(screen->GetDialogPanel(), nullptr);
	// Both added windows are gone, so the pointers to them must not be used from here on.
	EXPECT_EQ(root->GetChildCount(), children);
	EXPECT_EQ(root->GetChild("DialogTop", false), nullptr);
	// The indices are those from before the panel opened: with 10 windows, 0 to 7 are checked.
	for (int32_t i = 0; i < children - 2; ++i)
		EXPECT_TRUE(root->GetChildByIndex(i)->IsVisible()) << i;

	// Opens the panel again from the hidden state, so that hiding by the other message is tested
	// on its own.
	EXPECT_TRUE(screen->OnShowDialog(Named("show_dialog")));
	EXPECT_TRUE(screen->OnHideDialog(Named("hide_dialog")));
	EXPECT_EQ(screen->GetDialogPanel(), nullptr);
	EXPECT_EQ(root->GetChildCount(), children);
}
} // namespace
