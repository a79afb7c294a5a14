// The adventure panel on demo map 149 (player 1: two heroes and a town with
// a fort) over the recording device: the lists filled from the player's
// heroes and towns, the selected hero kept in front, the buttons enabled by
// the rules, end of turn posting the world command with the turn-change
// update after it, the next-hero cycle and the floor switch.
#include "gfx/tests/gfx_test_support.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include <vector>

#include "scene2d/rect_list.h"
#include "screens/adventure/adventure_screen.h"
#include "screens/adventure/calendar_draw.h"
#include "screens/adventure/calendar_layout.h"
#include "fileio/text_records.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/enter_town_cmd.h"
#include "screens/adventure/panel_entries.h"
#include "screens/cameras/camera.h"
#include "transport/scenario_setup.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "ui/ui_factory.h"
#include "ui/ui_records.h"
#include "world/advmap/adv_map_commands.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/hero.h"

// Opens an adventure screen for player 1 on a scenario loaded from the demo database, then calls
// its handlers directly and compares the panel's lists and buttons with the state of the world.
// Commands the screen posts stay in a recording transceiver until a test executes them or lets a
// segment run, so posting and taking effect can be checked apart. The world can also be changed
// behind the screen's back; SyncLists, OnTurnChange or OnExitTown must then be called before the
// panel shows it. The calendar and the town pictures are checked without a screen, through the
// free functions that draw or fill them.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(SurfaceRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(ScreenDialogs)
LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
// Keeps what the screen posts, so that a test runs it when it wants; a
// segment (one per clock advance) runs the commands posted before it.
class CRecordingTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CRecordingTransceiver);

public:
	// The list holds a counted reference, so a posted command stays alive for the test to inspect,
	// whether or not it is ever executed.
	void AddCommand(NWorld::CWorldCmd *command) override { commands.push_back(command); }
	// Both arguments are ignored. The flag is a bool, so several advances before the next check
	// still allow only one segment.
	void AdvanceClock(bool, uint32_t) override { segmentDue = true; }
	bool CanRunSegment(uint32_t *end) override
	{
		*end = 200;
		// Reading the flag also clears it: the first call after an advance answers true and the
		// next one false, which ends a loop that asks until it is refused.
		return std::exchange(segmentDue, false);
	}
	void RunSegment() override
	{
		// The commands are moved out before they run. A command that posts another one then adds
		// to the emptied member, not to the vector being walked, and the new command waits for the
		// next segment.
		std::vector<CObj<NWorld::CWorldCmd>> due;
		due.swap(commands);
		for (CObj<NWorld::CWorldCmd> &command : due)
			command->Execute();
		// A segment counts even when no command was waiting for it.
		++segments;
	}
	std::vector<CObj<NWorld::CWorldCmd>> commands;
	bool segmentDue = false;
	int segments = 0;
};

// A window of a name, to stand for an open dialog of the screen.
class CNamedWindow : public NUI::CWindow
{
	OBJECT_NOCOPY_METHODS(CNamedWindow);

public:
	// Each window owns a fresh record and hands it out through GetInstanceDesc, so the name given
	// here is the one found in its description.
	explicit CNamedWindow(const char *name = "") : record(new NDb::SWindowSimple) { record->szName = name; }
	NDb::SWindow *GetInstanceDesc() const override { return record.GetPtr(); }
	CObjectBase *Clone() const override { return nullptr; }

private:
	CObj<NDb::SWindowSimple> record;
};

// Keeps every textured rectangle drawn.
class CRecordingVisitor : public NUI::IUIVisitor
{
public:
	struct SDrawn
	{
		NDb::CResource *texture;
		SRectList::SRect rect;
	};
	// Flattens the lists into one entry per rectangle and keeps the drawing order. The calendar
	// test depends on that order to find the pips first and the indicators after them.
	void DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects) override
	{
		for (const SRectList::SRect &rect : rects.rects)
			drawn.push_back({texture, rect});
	}
	std::vector<SDrawn> drawn;
};

// The order of calls is SetUp, then OpenScreen in the tests that need a screen, then the test's
// own steps. The screen is not made in SetUp because a test may first choose whether the map has
// an underground.
class AdventurePanelTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		CGfxDeviceTest::SetUp();
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		// The skip leaves SetUp at once, but the test framework still calls TearDown, which
		// therefore has to work with an empty setup and no screen.
		if (!NDemoWorldTest::MountDemoDatabase(NWorld::SCENARIO_CAMPAIGN_MAP))
			GTEST_SKIP() << "the demo database is not built";
		ASSERT_TRUE(NWorld::SetupScenario(NWorld::SCENARIO_CAMPAIGN_MAP, 1, &setup, true));
		SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	}
	void TearDown() override
	{
		// The screen goes first because it was built over the map and world held by the setup; the
		// setup goes next, and the database they were loaded from is unmounted after both.
		screen = nullptr;
		setup = NWorld::SScenarioSetup();
		SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
		NDemoWorldTest::UnmountDemoDatabase();
		CGfxDeviceTest::TearDown();
	}
	// The screen of player 1, at a world time after every hero's move, with
	// the camera standing still.
	void OpenScreen(bool underground = false)
	{
		// Set before the screen is built, since the floor button's state is expected to follow it
		// from the start.
		setup.pMap->hasSecondFloor = underground ? 1 : 0;
		transceiver = new CRecordingTransceiver;
		screen = new NUI::CAdventureScreen(setup.pMap);
		ASSERT_TRUE(screen->Init(transceiver, setup.pWorld, Player()));
		setup.pWorld->SetWorldTime(1000);
		if (ICamera *camera = screen->GetCamera())
			camera->SetFollowSource(nullptr, false);
		ASSERT_EQ(setup.pWorld->GetCurrentPlayer(), Player());
	}
	NWorld::IPlayer *Player() const { return setup.players[0].GetPtr(); }
	// The index is the hero's place in the player's own list, which does not change when the panel
	// reorders its entries. HeroEntry below counts in panel order instead: once the second hero is
	// selected and synced, HeroEntry(0) equals HeroObject(1).
	NWorld::IAdvMapHero *MapHero(int index) const { return setup.pWorld->FindHero(Player()->GetHeroes()[index]); }
	// The panel's entries and the screen's selection are CObjectBase pointers, so the hero
	// interface is cast to the same type before they are compared.
	CObjectBase *HeroObject(int index) const { return dynamic_cast<CObjectBase *>(MapHero(index)); }
	NUI::IWindow *Button(const char *name) const { return screen->GetScreenWindow()->GetChild(name, true); }
	NWidgets::CWindowHeroTownList *Heroes() const { return screen->GetHeroList(); }
	CObjectBase *HeroEntry(int index) const { return Heroes()->GetEntry(index).object.GetPtr(); }
	// The map objects of a kind that player 1 has, found on the map's floor.
	template <class T> std::vector<T *> OwnedOnTheMap() const
	{
		std::vector<T *> found;
		for (const CObj<CObjectBase> &object : setup.pWorld->GetFloor(0)->GetObjects())
		{
			T *owned = dynamic_cast<T *>(object.GetPtr());
			// A hero names its player itself, while other kinds are asked for their owner through
			// the flagged interface. In that second branch an object of another kind gives a null
			// pointer, the cast of null is null again, and the one check covers both cases.
			if constexpr (std::is_same_v<T, NWorld::IAdvMapHero>)
			{
				if (owned != nullptr && owned->GetPlayer() == Player())
					found.push_back(owned);
			}
			else if (auto *flagged = dynamic_cast<NWorld::IAdvMapFlagged *>(owned); flagged != nullptr && flagged->GetOwner() == Player())
				found.push_back(owned);
		}
		return found;
	}

	NWorld::SScenarioSetup setup;
	CObj<CRecordingTransceiver> transceiver;
	CObj<NUI::CAdventureScreen> screen;
};

// The expected heroes and towns are gathered by walking the map's objects, independently of the
// panel, so an entry for an object that is not on the map would be noticed.
TEST_F(AdventurePanelTest, TheListsShowThePlayersHeroesAndTowns)
{
	OpenScreen();
	const std::vector<NWorld::IAdvMapHero *> heroes = OwnedOnTheMap<NWorld::IAdvMapHero>();
	ASSERT_EQ(heroes.size(), 2u);
	ASSERT_EQ(Heroes()->GetEntryCount(), 2);
	for (int i = 0; i < 2; ++i)
	{
		SCOPED_TRACE(i);
		const NWidgets::SObjectListEntry &entry = Heroes()->GetEntry(i);
		NWorld::CHero *hero = Player()->GetHeroes()[i];
		EXPECT_EQ(entry.object.GetPtr(), HeroObject(i));
		EXPECT_NE(std::find(heroes.begin(), heroes.end(), MapHero(i)), heroes.end());
		EXPECT_EQ(entry.largePicture.GetPtr(), hero->GetInfo().pFirstPortrait.GetPtr());
		EXPECT_EQ(entry.smallPicture.GetPtr(), hero->GetInfo().pSecondPortrait.GetPtr());
		// The comparison above would also hold if both portraits were null, so the picture is
		// checked to exist as well.
		EXPECT_NE(entry.largePicture.GetPtr(), nullptr);
		EXPECT_EQ(entry.text, hero->GetInfo().wszName);
		EXPECT_EQ(entry.largeRect, CTRect<float>(0, 0, 128, 128));
		EXPECT_EQ(entry.smallRect, CTRect<float>(0, 0, 64, 64));
	}
	EXPECT_EQ(screen->GetSelected(), HeroObject(0));
	EXPECT_EQ(Heroes()->GetSelected(), 0);

	const std::vector<NWorld::IAdvMapTown *> towns = OwnedOnTheMap<NWorld::IAdvMapTown>();
	ASSERT_EQ(towns.size(), 1u);
	NWidgets::CWindowHeroTownList *townList = screen->GetTownList();
	ASSERT_EQ(townList->GetEntryCount(), 1);
	const NWidgets::SObjectListEntry &town = townList->GetEntry(0);
	EXPECT_EQ(town.object.GetPtr(), dynamic_cast<CObjectBase *>(towns[0]));
	// The pictures expected below are those of a town with a fort, so the level is confirmed
	// first. Without a fort the records would be 1259 and 1260, as the last test shows.
	ASSERT_GT(towns[0]->GetBuildingLevel(NUI::TOWN_PICTURE_BUILDING), 0) << "the demo town has a fort";
	EXPECT_EQ(town.largePicture.GetPtr(), NDb::Get<NDb::STexture>(1257));
	EXPECT_EQ(town.smallPicture.GetPtr(), NDb::Get<NDb::STexture>(1258));
	EXPECT_FALSE(town.text.empty());
	EXPECT_EQ(town.text, towns[0]->GetName());
}

TEST_F(AdventurePanelTest, APressedHeroIsSelectedAndComesToTheFront)
{
	OpenScreen();
	// A click answers false, so that the list marks the pressed entry itself.
	EXPECT_FALSE(screen->OnChildClick(Heroes(), 1, 1));
	EXPECT_EQ(screen->GetSelected(), HeroObject(1));
	// The handler is called directly, so the list has had no press of its own to react to; this
	// line marks the entry in its place. SyncLists then moves the chosen hero to the front, and
	// the marked index goes from 1 to 0.
	Heroes()->SetSelected(1);
	screen->SyncLists();
	EXPECT_EQ(Heroes()->GetSelected(), 0);
	ASSERT_EQ(Heroes()->GetEntryCount(), 2);
	EXPECT_EQ(HeroEntry(0), HeroObject(1));
	EXPECT_EQ(HeroEntry(1), HeroObject(0));

	// A dialog open, or the press past the entries: nothing changes.
	CObj<CNamedWindow> box = new CNamedWindow("MessageBox");
	screen->GetScreenWindow()->AddChild(box, false);
	// After the reordering, entry 1 is the first hero, so an accepted press would change the
	// selection and be seen below.
	EXPECT_FALSE(screen->OnChildClick(Heroes(), 1, 1));
	EXPECT_FALSE(screen->OnChildClick(Heroes(), -1, 2));
	EXPECT_EQ(screen->GetSelected(), HeroObject(1));

	// Only the front entry reacts to a double click.
	EXPECT_TRUE(screen->OnChildDoubleClick(Heroes(), 1, 1));
}

TEST_F(AdventurePanelTest, NextHeroIsEnabledByAnotherHeroWithMoreThanAHundredPoints)
{
	OpenScreen();
	// The limit is strict: 101 points enable the button and exactly 100 do not. Points are given
	// only to the second hero, because the first one is selected when the screen opens and the
	// button looks for another hero.
	const struct
	{
		int32_t points;
		bool enabled;
	} cases[] = {{101, true}, {100, false}, {0, false}, {1500, true}};
	for (const auto &c : cases)
	{
		Player()->GetHeroes()[1]->SetMovementPoints(c.points);
		screen->SyncLists();
		EXPECT_EQ(Button("NextHero")->IsEnabled(), c.enabled) << c.points << " points";
	}
}

TEST_F(AdventurePanelTest, NextHeroCyclesThroughTheReadyHeroes)
{
	OpenScreen();
	for (int i = 0; i < 2; ++i)
		Player()->GetHeroes()[i]->SetMovementPoints(500);
	const SGameMessage message = NInput::MakeMessage("MB_Next_Hero", 0, 0, GMK_BUTTON);
	// The first hero is selected at the start, so the first press goes to hero 1, the second wraps
	// round to hero 0 and the third returns to hero 1. The sync in each round reorders the list,
	// and the cycle has to survive that.
	for (int round : {1, 0, 1})
	{
		EXPECT_TRUE(screen->OnMBNextHero(message));
		EXPECT_EQ(screen->GetSelected(), HeroObject(round));
		screen->SyncLists();
		EXPECT_EQ(HeroEntry(0), HeroObject(round)) << "the selected hero is kept in front";
	}
	// The other hero with exactly 100 points is skipped: the selection stays.
	Player()->GetHeroes()[0]->SetMovementPoints(100);
	// The message still counts as handled when no other hero is ready. Outside the player's turn
	// the same handler answers false, as the end-of-turn test checks.
	EXPECT_TRUE(screen->OnMBNextHero(message));
	EXPECT_EQ(screen->GetSelected(), HeroObject(1));
	screen->SyncLists();
	EXPECT_EQ(HeroEntry(0), HeroObject(1));
}

TEST_F(AdventurePanelTest, EndOfTurnPostsTheWorldCommandAndTheTurnChangeDisablesThePanel)
{
	OpenScreen();
	const SGameMessage message = NInput::MakeMessage("EndOfTurn", 0, 0, GMK_BUTTON);
	CObj<CNamedWindow> box = new CNamedWindow("LevelUpBox");
	screen->GetScreenWindow()->AddChild(box, false);
	// The handler answers true even when it refuses, so the empty command list is what proves the
	// refusal.
	EXPECT_TRUE(screen->OnEndOfTurn(message));
	EXPECT_TRUE(transceiver->commands.empty()) << "refused while a dialog is open";
	screen->GetScreenWindow()->RemoveChild(box);

	EXPECT_TRUE(screen->OnEndOfTurn(message));
	ASSERT_EQ(transceiver->commands.size(), 1u);
	ASSERT_NE(dynamic_cast<NWorld::CEndOfTurn *>(transceiver->commands[0].GetPtr()), nullptr);
	// The command is executed by hand, outside the segment loop, so the screen does not notice the
	// change of player until OnTurnChange is called. It also stays in the recorder's list, which
	// is why the later count is still 1.
	EXPECT_TRUE(transceiver->commands[0]->Execute());
	ASSERT_NE(setup.pWorld->GetCurrentPlayer(), Player());
	screen->OnTurnChange();
	for (const char *name : {"IconMoon", "CastSpell", "NextHero", "MoveHero"})
		EXPECT_FALSE(Button(name)->IsEnabled()) << name;
	EXPECT_FALSE(Heroes()->IsEnabled());
	EXPECT_FALSE(screen->GetTownList()->IsEnabled());

	// Not the player's turn: no second command, no list presses.
	EXPECT_TRUE(screen->OnEndOfTurn(message));
	EXPECT_EQ(transceiver->commands.size(), 1u);
	EXPECT_FALSE(screen->OnMBNextHero(NInput::MakeMessage("MB_Next_Hero", 0, 0, GMK_BUTTON)));

	// The other player's turn is ended directly on the world, without a command, and the panel is
	// again told through OnTurnChange.
	setup.pWorld->EndTurn();
	ASSERT_EQ(setup.pWorld->GetCurrentPlayer(), Player());
	screen->OnTurnChange();
	for (const char *name : {"IconMoon", "CastSpell", "NextHero"})
		EXPECT_TRUE(Button(name)->IsEnabled()) << name;
	EXPECT_TRUE(Heroes()->IsEnabled());
	EXPECT_TRUE(screen->GetTownList()->IsEnabled());
}

// The end of turn runs in the next segment, and the segment loop sees the
// world's current player change and updates the panel.
TEST_F(AdventurePanelTest, TheSegmentThatEndsTheTurnUpdatesThePanel)
{
	OpenScreen();
	EXPECT_TRUE(screen->OnEndOfTurn(NInput::MakeMessage("EndOfTurn", 0, 0, GMK_BUTTON)));
	// Posting alone changes nothing on the panel: the button stays enabled until the segment has
	// executed the command.
	ASSERT_TRUE(Button("CastSpell")->IsEnabled());
	screen->RunSegments();
	// The recorder grants a segment only after a clock advance, so a count of 1 shows that
	// RunSegments advanced the clock itself and stopped after the one segment due.
	EXPECT_EQ(transceiver->segments, 1);
	ASSERT_NE(setup.pWorld->GetCurrentPlayer(), Player());
	for (const char *name : {"IconMoon", "CastSpell", "NextHero", "MoveHero"})
		EXPECT_FALSE(Button(name)->IsEnabled()) << name;
	EXPECT_FALSE(Heroes()->IsEnabled());
}

TEST_F(AdventurePanelTest, FloorSwitchNeedsAnUnderground)
{
	const SGameMessage message = NInput::MakeMessage("flip_floor", 0, 0, GMK_BUTTON);
	// Each round opens a new screen in place of the last. Without an underground the two flips
	// leave the view at 0 and 0; with one they give 1 and then 0. The handler answers true in both
	// cases.
	for (bool underground : {false, true})
	{
		SCOPED_TRACE(underground);
		OpenScreen(underground);
		EXPECT_EQ(Button("DungeonView")->IsEnabled(), underground);
		EXPECT_TRUE(screen->OnFlipFloor(message));
		EXPECT_EQ(screen->GetCurrentCameraView(), underground ? 1 : 0);
		EXPECT_TRUE(screen->OnFlipFloor(message));
		EXPECT_EQ(screen->GetCurrentCameraView(), 0) << "floor 1 always returns to 0";
	}
}

// The moon button of the demo record (900, 642)-(1000, 742): pips of 12 x 12
// texels for the days of the week gone by, where the button's state puts
// them, then the three indicators, each from its row of the cycle texture.
TEST_F(AdventurePanelTest, CalendarPipsFollowTheDayOfTheWeekAndTheButtonsState)
{
	NDb::STexture *pip = NDb::Get<NDb::STexture>(1518);
	NDb::STexture *cycle = NDb::Get<NDb::STexture>(1555);
	ASSERT_NE(pip, nullptr);
	ASSERT_NE(cycle, nullptr);
	// The number of pips is the day modulo 7 plus one: day 6 gives 7, day 7 starts again at 1, and
	// day 365 is 52 weeks and one day, which gives 2. Day -1, before the first day, gives none.
	const struct
	{
		int32_t day;
		bool pressed;
		int pips;
	} cases[] = {{-1, false, 0}, {0, false, 1}, {6, false, 7}, {7, true, 1}, {13, true, 7}, {365, false, 2}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.day);
		CRecordingVisitor visitor;
		NUI::SCalendarState state;
		state.day = c.day;
		// Only the third indicator is moved. Position 35 must select the column starting at texel
		// 36, the fourth of width 12, while the other two stay at column 0.
		state.cyclePositions[2] = 35;
		NUI::DrawCalendarOn(&visitor, CTRect<float>(900, 642, 1000, 742), c.pressed, pip, cycle, state);
		// The three indicators are drawn whatever the day is, so day -1 still yields three
		// rectangles.
		ASSERT_EQ(visitor.drawn.size(), size_t(c.pips + 3));
		for (int i = 0; i < c.pips; ++i)
		{
			const SRectList::SRect &r = visitor.drawn[i].rect;
			EXPECT_EQ(visitor.drawn[i].texture, pip);
			EXPECT_EQ(CVec2(r.x, r.y), NUI::GetDayPipPosition(i, c.pressed)) << "pip " << i;
			EXPECT_EQ(CVec2(r.w, r.h), CVec2(12, 12));
			EXPECT_EQ(CTRect<float>(r.srcLeft, r.srcTop, r.srcRight, r.srcBottom), CTRect<float>(0, 0, 12, 12));
		}
		for (int j = 0; j < 3; ++j)
		{
			const SRectList::SRect &r = visitor.drawn[c.pips + j].rect;
			EXPECT_EQ(visitor.drawn[c.pips + j].texture, cycle);
			// The rows are 12 texels high, so the indicators start at 0, 12 and 24.
			EXPECT_EQ(r.srcTop, 12.0f * j);
			EXPECT_EQ(r.srcLeft, j == 2 ? 36.0f : 0.0f);
		}
	}
}

TEST_F(AdventurePanelTest, TheCalendarTooltipTextTakesMonthWeekAndDay)
{
	const NDb::SText *format = NDb::Get<NDb::SText>(348);
	ASSERT_NE(format, nullptr);
	// The expected text fits months of 28 days, twelve to a year: 365 less 336 leaves 29, which is
	// one whole month and one day, hence month 2, week 1, day 2 when counted from one.
	const nstl::wstring text = NUI::FormatCalendarTooltip(format->wszText, 365);
	// Each wide character is cut to one byte, which is enough to search for plain ASCII text.
	const std::string narrow(text.begin(), text.end());
	EXPECT_NE(narrow.find("Month 2, week 1, day 2"), std::string::npos) << narrow;
}

TEST_F(AdventurePanelTest, TheFrontTownOpensThroughTheWorldCommand)
{
	OpenScreen();
	NWidgets::CWindowHeroTownList *towns = screen->GetTownList();
	ASSERT_EQ(towns->GetEntryCount(), 1);
	// The answer is false although the command is posted, so the count of commands is what shows
	// that the double click worked.
	EXPECT_FALSE(screen->OnChildDoubleClick(towns, 0, 0));
	ASSERT_EQ(transceiver->commands.size(), 1u);
	EXPECT_NE(dynamic_cast<NWorld::CEnterTownCmd *>(transceiver->commands[0].GetPtr()), nullptr);
	EXPECT_TRUE(screen->OnAdvShowTown(NInput::MakeMessage("adv_show_town", 0, 0, GMK_BUTTON)));
	ASSERT_EQ(transceiver->commands.size(), 2u);
	EXPECT_NE(dynamic_cast<NWorld::CEnterTownCmd *>(transceiver->commands[1].GetPtr()), nullptr);

	// The town lost to the other player: "adv_show_town" does nothing, and
	// the town list is filled again without it.
	NWorld::IAdvMapTown *town = dynamic_cast<NWorld::IAdvMapTown *>(towns->GetEntry(0).object.GetPtr());
	NWorld::IPlayer *other = setup.players[1];
	NWorld::CAdvMapFlagged *flagged = dynamic_cast<NWorld::CAdvMapFlagged *>(town);
	ASSERT_NE(flagged, nullptr);
	// The owner changes without the screen being told, so the list still has the old entry when
	// the next message arrives. The unchanged command count shows that the entry alone is not
	// enough to enter the town; OnExitTown then refills the list.
	flagged->SetOwner(other);
	EXPECT_TRUE(screen->OnAdvShowTown(NInput::MakeMessage("adv_show_town", 0, 0, GMK_BUTTON)));
	EXPECT_EQ(transceiver->commands.size(), 2u);
	EXPECT_TRUE(screen->OnExitTown(NInput::MakeMessage("exit_town", 0, 0, GMK_BUTTON)));
	EXPECT_EQ(towns->GetEntryCount(), 0);
}

// A town that answers only its fort's level and its name.
class CFortTown : public NWorld::IAdvMapTown
{
	OBJECT_NOCOPY_METHODS(CFortTown);

public:
	explicit CFortTown(int32_t level = 0) : fort(level) {}
	void SetHero(NWorld::CHero *, bool) override {}
	NWorld::CHero *GetHero(bool) override { return nullptr; }
	// Only building 1 has the given level and the rest answer 0, so an entry made from another
	// building's level would fail the cases with levels 1 and 3.
	int32_t GetBuildingLevel(int32_t building) override { return building == 1 ? fort : 0; }
	nstl::wstring GetName() override { return nstl::wstring(u"Fort"); }

private:
	int32_t fort;
};

TEST_F(AdventurePanelTest, TownPicturesShowWhetherTheTownHasAFort)
{
	const struct
	{
		// A level above 0 counts as a fort, whatever its height: 1 and 3 share the same pictures,
		// and -1 is treated like 0.
		int32_t level, large, small;
	} cases[] = {{0, 1259, 1260}, {1, 1257, 1258}, {3, 1257, 1258}, {-1, 1259, 1260}};
	for (const auto &c : cases)
	{
		CObj<CFortTown> town = new CFortTown(c.level);
		const NWidgets::SObjectListEntry entry = NUI::MakeTownEntry(town);
		EXPECT_EQ(entry.largePicture.GetPtr(), NDb::Get<NDb::STexture>(c.large)) << "level " << c.level;
		EXPECT_EQ(entry.smallPicture.GetPtr(), NDb::Get<NDb::STexture>(c.small)) << "level " << c.level;
		// Guards against both sides of the comparisons above being null, which would make them
		// equal without a picture.
		EXPECT_NE(entry.largePicture.GetPtr(), nullptr);
		EXPECT_EQ(entry.text, nstl::wstring(u"Fort"));
		EXPECT_EQ(entry.object.GetPtr(), static_cast<CObjectBase *>(town.GetPtr()));
	}
}
} // namespace
