// The town screen on the demo town of map 149: its panel follows the town's
// buildings, build mode previews what can rise and posts the scene's looks,
// a building picked in the scene asks before it is built and the world then
// raises it, "build_all", leaving the town, the hero lists, and the save.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/frame.h"
#include "main/input_commands.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "screens/commands/town_screen_commands.h"
#include "world/advmap/enter_town_cmd.h"
#include "screens/town/town_registration.h"
#include "screens/boxes/message_box.h"
#include "screens/town/town_screen.h"
#include "screens/town/town_texts.h"
#include "screens/town/tests/town_test_game.h"
#include "ui/widget_records.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(ScreenCommands)
LINK_REGISTRATION_UNIT(TownScreens)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NUI;

class TownScreenTest : public NTownTest::CTownGameTest
{
protected:
	void Build()
	{
		screen = new CTownScreen();
		ASSERT_TRUE(screen->Init(World(), Human(), noting));
		Frame();
	}
	// One frame: the idle message at the clock, then the step (segments run, the screen drawn).
	void Frame()
	{
		clock += 50;
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = clock;
		screen->ProcessMessage(tick);
		World()->GetVersionTracker()->CommitVersion();
		screen->Step(true);
	}
	IWindow *Button(const char *name) { return screen->GetScreenWindow()->GetChild(name, true); }
	// A screen point at which the scene shows the building; none found is a failure.
	bool FindBuilding(const char *key, CVec2 *point)
	{
		for (int y = 8; y < 720; y += 8)
			for (int x = 8; x < 780; x += 8)
				if (screen->PickBuilding(CVec2(float(x), float(y))) == key)
				{
					*point = CVec2(float(x), float(y));
					return true;
				}
		return false;
	}
	std::vector<std::string> Previewed() const
	{
		std::vector<std::string> keys;
		for (const auto &[key, level] : screen->GetShownLevels())
			keys.push_back(key.c_str());
		std::sort(keys.begin(), keys.end());
		return keys;
	}

	CObj<CTownScreen> screen;
};

TEST_F(TownScreenTest, ThePanelFollowsTheTownsBuildings)
{
	Build();
	ASSERT_GT(Building("fort").nLevel, 0);
	EXPECT_TRUE(Button("EnterFort")->IsEnabled());
	EXPECT_TRUE(Button("HireAll")->IsEnabled());
	EXPECT_TRUE(Button("EnterHall")->IsEnabled());
	// The demo town's guild is built: its button follows it.
	ASSERT_GT(Building("mage_guild").nLevel, 0);
	Button("EnterMagicGuild")->Enable(false);
	Frame();
	EXPECT_TRUE(Button("EnterMagicGuild")->IsEnabled());
	// It has no tavern or market: their buttons keep the state they had.
	for (const char *name : {"EnterTavern", "EnterMarket"})
	{
		Button(name)->Enable(false);
		Frame();
		EXPECT_FALSE(Button(name)->IsEnabled()) << name;
		Button(name)->Enable(true);
		Frame();
		EXPECT_TRUE(Button(name)->IsEnabled()) << name;
	}
	EXPECT_EQ(screen->GetCursorShape(), CTownScreen::TOWN_SCREEN_CURSOR);
	ASSERT_NE(screen->GetTownList(), nullptr);
	EXPECT_EQ(screen->GetTownList()->GetEntryCount(), 1);
	// No garrison hero: one empty entry with its picture.
	ASSERT_NE(screen->GetGarrisonList(), nullptr);
	ASSERT_EQ(screen->GetGarrisonList()->GetEntryCount(), 1);
	EXPECT_EQ(screen->GetGarrisonList()->GetEntry(0).object.GetPtr(), nullptr);
	EXPECT_EQ(screen->GetGarrisonList()->GetEntry(0).largePicture.GetPtr(), NDb::Get<NDb::STexture>(CTownScreen::EMPTY_GARRISON_PICTURE));
	// "hire_all" and "enter_market" are taken and change nothing; "Hire all"
	// tells the player where creatures are hired.
	EXPECT_EQ(screen->GetScreenWindow()->GetChild("MessageBox", false), nullptr);
	EXPECT_TRUE(screen->ProcessMessage(Message("hire_all")));
	auto *notice = dynamic_cast<NUI::CWindowMessageBox *>(screen->GetScreenWindow()->GetChild("MessageBox", false));
	ASSERT_NE(notice, nullptr);
	EXPECT_NE(Shown(notice->GetTextWindow(0)).find("fort"), std::string::npos) << Shown(notice->GetTextWindow(0));
	EXPECT_TRUE(screen->ProcessMessage(Message("enter_market")));
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
}

TEST_F(TownScreenTest, BuildModePreviewsWhatMayRiseAndTurnsThePanelOff)
{
	SetGold(0, 0);
	Build();
	EXPECT_TRUE(screen->ProcessMessage(Message("enter_hall")));
	ASSERT_TRUE(screen->IsBuildMode());
	EXPECT_FLOAT_EQ(screen->GetFade().fFrom, 1.0f);
	EXPECT_FLOAT_EQ(screen->GetFade().fTo, 0.2f);
	EXPECT_FLOAT_EQ(screen->GetFade().fDuration, 0.6f);
	std::vector<std::string> expected;
	for (const auto &[key, building] : mapTown->GetBuildings())
	{
		const int32_t status = mapTown->CanUpgradeBuilding(World(), Human()->GetResources(), key);
		if (status == 0 || status == 4 || status == 5)
			expected.push_back(key.c_str());
		EXPECT_EQ(screen->IsTinted(key), status == 4 || status == 5) << key.c_str();
		// The previews of the buildings the scene shows lie in a view of their
		// own, the tinted ones with their red copy.
		const SBuildingPreview *preview = screen->FindPreview(key);
		if ((status == 0 || status == 4 || status == 5) && town->FindModObject(key) != nullptr)
		{
			ASSERT_NE(preview, nullptr) << key.c_str();
			EXPECT_NE(preview->object.GetPtr(), nullptr) << key.c_str();
			EXPECT_EQ(preview->tinted.GetPtr() != nullptr, status == 4 || status == 5) << key.c_str();
		}
		else
			EXPECT_EQ(preview, nullptr) << key.c_str();
	}
	ASSERT_NE(screen->GetPreviewView(), nullptr);
	EXPECT_NE(screen->GetPreviewView(), screen->GetCameraView(0)->gameView.GetPtr());
	std::sort(expected.begin(), expected.end());
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(Previewed(), expected);
	EXPECT_EQ(noting->Count("CShowBuildingUpgradeCmd"), static_cast<int>(expected.size()));
	Frame();
	for (const char *name : {"EnterHall", "EnterMagicGuild", "EnterTavern", "EnterMarket", "EnterFort", "HireAll"})
		EXPECT_FALSE(Button(name)->IsEnabled()) << name;
	EXPECT_FALSE(screen->GetTownList()->IsEnabled());
	// The scene shows the next levels while build mode lasts.
	RunSegments();
	EXPECT_EQ(town->FindModObject("town_hall")->GetState(), Building("town_hall").nLevel + 1);
	// "close_window" only leaves build mode, and the scene returns to the levels built.
	EXPECT_TRUE(screen->ProcessMessage(Message("close_window")));
	EXPECT_FALSE(screen->IsBuildMode());
	EXPECT_EQ(noting->Count("CShowBuildingUpgradeCmd"), 2 * static_cast<int>(expected.size()));
	EXPECT_EQ(screen->FindPreview(expected.front().c_str()), nullptr);
	EXPECT_EQ(noting->Count("CExitTown"), 0);
	RunSegments();
	EXPECT_EQ(town->FindModObject("town_hall")->GetState(), Building("town_hall").nLevel);
	Frame();
	EXPECT_TRUE(Button("EnterFort")->IsEnabled());
}

TEST_F(TownScreenTest, APickedBuildingIsAskedForAndBuiltOnYes)
{
	SetGold(10000);
	Build();
	CVec2 point;
	ASSERT_TRUE(FindBuilding("town_hall", &point));
	// Outside build mode the town hall's building enters it.
	EXPECT_TRUE(screen->ProcessMessage(MouseAt("win_left_button_down", point)));
	ASSERT_TRUE(screen->IsBuildMode());
	RunSegments();
	Frame();
	ASSERT_TRUE(FindBuilding("town_hall", &point));
	EXPECT_EQ(screen->GetCost().nGold, 2500);
	EXPECT_NE(nstl::string::npos, [&] {
		nstl::string narrow;
		NStr::ToNarrow(narrow, screen->GetDescription());
		return narrow;
	}().find("Town Hall"));
	EXPECT_TRUE(screen->ProcessMessage(MouseAt("win_left_button_down", point)));
	EXPECT_STREQ(screen->GetSelectedBuilding().c_str(), "town_hall");
	ASSERT_NE(screen->GetScreenWindow()->GetChild("MessageBox", true), nullptr);
	// While the box is open a press is left to it.
	EXPECT_FALSE(screen->ProcessMessage(MouseAt("win_left_button_down", CVec2(2, 2))) &&
		screen->GetScreenWindow()->GetChild("MessageBox", true) == nullptr);
	// The answer of another box changes nothing.
	const size_t before = noting->posted.size();
	EXPECT_TRUE(screen->ProcessMessage(Message("MB_Yes", 12345)));
	EXPECT_EQ(noting->posted.size(), before);
	EXPECT_TRUE(screen->ProcessMessage(Message("MB_Yes", CTownScreen::BUILD_BOX_ID)));
	EXPECT_FALSE(screen->IsBuildMode());
	ASSERT_FALSE(noting->posted.empty());
	EXPECT_NE(noting->posted.back().find("CUpgradeTownBuildingCmd"), std::string::npos);
	EXPECT_NE(noting->posted[noting->posted.size() - 2].find("CShowBuildingUpgradeCmd"), std::string::npos);
	RunSegments();
	EXPECT_EQ(Building("town_hall").nLevel, 2);
	EXPECT_EQ(Human()->GetResources().nGold, 10000 - 2500);
	EXPECT_EQ(town->FindModObject("town_hall")->GetState(), 2);
}

TEST_F(TownScreenTest, BuildAllPostsEveryMissingLevelWithMoneyWhereTheBudgetEnds)
{
	SetGold(0, 0);
	Build();
	int missing = 0;
	int before = 0;
	for (const auto &[key, building] : mapTown->GetBuildings())
	{
		missing += std::max(0, building.nMaxLevel - building.nLevel);
		before += building.nLevel;
	}
	NGlobal::ProcessCommandLine(u"build_all now");
	EXPECT_EQ(noting->Count("CUpgradeTownBuildingCmd"), 0);
	NGlobal::ProcessCommandLine(u"build_all");
	EXPECT_EQ(noting->Count("CUpgradeTownBuildingCmd"), missing);
	// Nothing to start with: the first level already needs the money.
	ASSERT_FALSE(noting->posted.empty());
	EXPECT_NE(noting->posted.front().find("CAddPlayerMoneyCmd"), std::string::npos);
	// The world still applies its own rules to each command (one building a
	// day, requirements first): what it allows rises.
	RunSegments();
	int after = 0;
	for (const auto &[key, building] : mapTown->GetBuildings())
		after += building.nLevel;
	EXPECT_GT(after, before);
}

TEST_F(TownScreenTest, LeavingTheTownExitsAndTheScreenClosesOnceTheTownIsGone)
{
	Build();
	// The adventure screen listens for "exit_town"; here the command is made by name.
	NInput::GetCommand("exit_town");
	EXPECT_TRUE(screen->ProcessMessage(Message("close_window")));
	EXPECT_EQ(noting->Count("CExitTown"), 1);
	EXPECT_EQ(Named(TakePosted(), "exit_town").size(), 1u);
	RunSegments();
	EXPECT_EQ(Human()->GetTown(), nullptr);
	GetInterfaceCommandQueue().clear();
	Frame();
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
}

TEST_F(TownScreenTest, TheSceneFollowsTheTownWhenItIsEnteredAgainWhileOpen)
{
	Build();
	CVec2 point;
	ASSERT_TRUE(FindBuilding("town_hall", &point));
	// A second entry from the map, served after the screen opened: the world
	// opens the town anew and lets the old one go.
	noting->AddCommand(new NWorld::CEnterTownCmd(World(), nullptr, mapTown, Human()));
	RunSegments();
	ASSERT_NE(Human()->GetTown(), town.GetPtr());
	town = nullptr;
	Frame();
	EXPECT_EQ(screen->GetCameraView(0)->source, Human()->GetTown()->GetSyncSource());
	EXPECT_TRUE(FindBuilding("town_hall", &point)) << "the scene shows the town open now";
}

TEST_F(TownScreenTest, ScreensOverItAreOpenedByCommandsAndAnInactiveStepStopsTheClock)
{
	InstallTownScreens();
	Build();
	EXPECT_TRUE(screen->ProcessMessage(Message("enter_old_hall")));
	EXPECT_TRUE(screen->ProcessMessage(Message("enter_fort")));
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 2u);
	EXPECT_NE(dynamic_cast<CCreateTownHall *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
	EXPECT_NE(dynamic_cast<CCreateFortScreen *>(GetInterfaceCommandQueue().back().GetPtr()), nullptr);
	const int resets = noting->resets;
	screen->Step(false);
	EXPECT_EQ(noting->resets, resets + 1);
	CObj<IInterfaceCommand> open = CreateTownScreenCommand(dynamic_cast<NWorld::CWorld *>(World()), Human(), noting);
	open->Exec();
	EXPECT_NE(dynamic_cast<CTownScreen *>(GetTopScreen()), nullptr);
}

TEST_F(TownScreenTest, TheSavedScreenKeepsItsModeAndShownLevels)
{
	SetGold(10000);
	Build();
	screen->EnterBuildMode();
	CMemoryStream stream;
	{
		CObj<CObjectBase> root = screen.GetPtr();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root;
	const NTownTest::SLoadedGraphRelease release{saver};
	saver.Add(1, &root);
	auto *loaded = dynamic_cast<CTownScreen *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	EXPECT_TRUE(loaded->IsBuildMode());
	EXPECT_EQ(loaded->GetShownLevels().size(), screen->GetShownLevels().size());
	EXPECT_FLOAT_EQ(loaded->GetFade().fTo, 0.2f);
	ASSERT_NE(loaded->GetPlayer(), nullptr);
	EXPECT_NE(loaded->GetTownList(), nullptr);
	for (const auto &[key, level] : screen->GetShownLevels())
		EXPECT_EQ(loaded->IsTinted(key), screen->IsTinted(key)) << key.c_str();
}
} // namespace
