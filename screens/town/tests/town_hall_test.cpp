// The town hall and its building information window on the demo town of map
// 149: one entry per building with the next level's name and the date, the
// information window of a clicked entry (text, requirements, price, the
// purchase button), and a purchase that becomes a build command the world
// carries out (the building rises, its gold is taken) or refuses.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/town/building_info_window.h"
#include "screens/town/town_hall.h"
#include "screens/town/town_registration.h"
#include "screens/town/town_texts.h"
#include "screens/town/tests/town_test_game.h"
#include "ui/widget_records.h"
#include "widgets/background.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(ScreenCommands)
LINK_REGISTRATION_UNIT(TownScreens)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace NTownHallTest
{
namespace
{
using namespace NUI;

std::string Narrow(const nstl::wstring &text)
{
	nstl::string narrow;
	NStr::ToNarrow(narrow, text);
	return narrow.c_str();
}

class TownHallTest : public NTownTest::CTownGameTest
{
protected:
	void Build()
	{
		hall = new CTownHall();
		ASSERT_TRUE(hall->Init(Human(), World(), noting));
	}
	// Clicks the building's entry; answers the information window it opened.
	CBuildingInfoWindow *Open(const char *key)
	{
		IWindow *entry = hall->GetEntry(key);
		EXPECT_NE(entry, nullptr) << key;
		if (entry == nullptr)
			return nullptr;
		EXPECT_TRUE(hall->ProcessMessage(MouseAt("win_left_button_down", Centre(entry))));
		return dynamic_cast<CBuildingInfoWindow *>(hall->GetScreenWindow()->GetChild("BuildingInfo", true));
	}
	// "BI_Buy" through the hall, then the "close_window" the window posted.
	void Buy()
	{
		EXPECT_TRUE(hall->ProcessMessage(Message("BI_Buy")));
		const std::vector<SGameMessage> closes = Named(TakePosted(), "close_window");
		ASSERT_EQ(closes.size(), 1u);
		EXPECT_EQ(closes[0].value, CBuildingInfoWindow::BUY_VALUE);
		EXPECT_TRUE(hall->ProcessMessage(closes[0]));
	}

	CObj<CTownHall> hall;
};

TEST_F(TownHallTest, OneEntryPerBuildingNamedByItsNextLevelAndTheDate)
{
	Build();
	EXPECT_EQ(hall->GetEntryCount(), static_cast<int>(mapTown->GetBuildings().size()));
	for (const auto &[key, building] : mapTown->GetBuildings())
	{
		IWindow *entry = hall->GetEntry(key);
		ASSERT_NE(entry, nullptr) << key.c_str();
		IWindow *name = entry->GetChild("BuildingName", true);
		ASSERT_NE(name, nullptr);
		EXPECT_EQ(Shown(name), Narrow(GetNextLevelName(building))) << key.c_str();
	}
	EXPECT_EQ(Shown(hall->GetEntry("town_hall")->GetChild("BuildingName", true)), "Town Hall");
	IWindow *date = hall->GetScreenWindow()->GetChild("Date", true);
	ASSERT_NE(date, nullptr);
	EXPECT_EQ(Shown(date), Narrow(FormatGameDate(World()->GetDay())));
}

// The status picture lies at the entry's top-left corner with its own size:
// the name stands clear of it, so no letter is covered.
TEST_F(TownHallTest, TheStatusPictureCoversNoLetterOfTheName)
{
	Build();
	const CVec2 picture = NWidgets::GetTextureSize(NDb::Get<NDb::STexture>(HALL_PICTURE_REFUSED));
	ASSERT_GT(picture.y, 0);
	for (const auto &[key, building] : mapTown->GetBuildings())
	{
		IWindow *entry = hall->GetEntry(key);
		ASSERT_NE(entry, nullptr);
		const CTRect<float> name = entry->GetChild("BuildingName", true)->GetAbsoluteRect();
		const CTRect<float> cell = entry->GetAbsoluteRect();
		EXPECT_TRUE(name.top >= cell.top + picture.y || name.left >= cell.left + picture.x) << key.c_str();
		EXPECT_LE(name.bottom, cell.bottom) << key.c_str();
	}
}

TEST_F(TownHallTest, StatusPicturesFollowThePlayersResources)
{
	Build();
	SetGold(100000);
	EXPECT_EQ(hall->GetStatusPicture("town_hall"), 0);
	SetGold(0, 0);
	EXPECT_EQ(hall->GetStatusPicture("town_hall"), HALL_PICTURE_RESOURCES);
	EXPECT_EQ(hall->GetStatusPicture("no_such_building"), HALL_PICTURE_COMPLETE);
}

TEST_F(TownHallTest, TheInformationWindowNamesTheLevelItsRequirementsAndPrice)
{
	SetGold(100000);
	Build();
	CBuildingInfoWindow *info = Open("town_hall");
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->GetBuilding().c_str(), "town_hall");
	// The buildings by their names, never by the keys of the data.
	const std::string name = Narrow(GetBuildingName(mapTown->GetBuildings(), "town_hall"));
	EXPECT_EQ(name, Narrow(Building("town_hall").levelNames[0]));
	EXPECT_NE(name, "town_hall");
	EXPECT_EQ(Shown(info->GetChild("Description", true)), "Town Hall, level 2 upgrade from " + name);
	EXPECT_EQ(Shown(info->GetChild("Prerequisites", true)), "<center>Requires: " + name);
	EXPECT_EQ(info->GetPrice().nGold, 2500);
	EXPECT_TRUE(info->GetChild("Buy", true)->IsEnabled());
	// Only gold: its icon is placed, the others are not.
	EXPECT_EQ(info->GetResourceIcon(6)->GetParent(), static_cast<IWindow *>(info));
	EXPECT_EQ(info->GetResourceIcon(0)->GetParent(), nullptr);
	// Centred in the screen.
	const CTRect<float> rect = info->GetAbsoluteRect();
	EXPECT_NEAR((rect.left + rect.right) / 2, 512, 1);
}

TEST_F(TownHallTest, BuyingBuildsTheBuildingAndTakesItsGold)
{
	SetGold(10000);
	Build();
	ASSERT_EQ(Building("town_hall").nLevel, 1);
	ASSERT_NE(Open("town_hall"), nullptr);
	Buy();
	EXPECT_EQ(noting->Count("CUpgradeTownBuildingCmd"), 1);
	EXPECT_EQ(hall->GetScreenWindow()->GetChild("BuildingInfo", true), nullptr);
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
	RunSegments();
	EXPECT_EQ(Building("town_hall").nLevel, 2);
	EXPECT_EQ(Human()->GetResources().nGold, 10000 - 2500);
}

TEST_F(TownHallTest, WhatCannotBePaidHasNoPurchaseAndTheWorldRefusesIt)
{
	SetGold(1000);
	Build();
	CBuildingInfoWindow *info = Open("town_hall");
	ASSERT_NE(info, nullptr);
	EXPECT_FALSE(info->GetChild("Buy", true)->IsEnabled());
	// Were the purchase posted all the same, the world would re-check it.
	Buy();
	RunSegments();
	EXPECT_EQ(Building("town_hall").nLevel, 1);
	EXPECT_EQ(Human()->GetResources().nGold, 1000);
}

TEST_F(TownHallTest, CancelClosesTheWindowAndAPlainCloseLeavesWithoutACommand)
{
	SetGold(10000);
	Build();
	ASSERT_NE(Open("fort"), nullptr);
	EXPECT_TRUE(hall->ProcessMessage(Message("BI_Cancel")));
	EXPECT_EQ(hall->GetScreenWindow()->GetChild("BuildingInfo", true), nullptr);
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	EXPECT_TRUE(hall->ProcessMessage(Message("close_window", 0)));
	EXPECT_EQ(noting->Count("CUpgradeTownBuildingCmd"), 0);
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
}

// Clicks as the player gives them: press and release at the window's middle,
// a frame, then every message the windows posted handed to the hall.
TEST_F(TownHallTest, AfterTheInformationWindowClosesOneClickOnCloseLeavesTheHall)
{
	SetGold(10000);
	Build();
	const auto click = [&](IWindow *window) {
		ASSERT_NE(window, nullptr);
		const CVec2 point = Centre(window);
		hall->ProcessMessage(MouseAt("win_left_button_down", point));
		hall->ProcessMessage(MouseAt("win_left_button_up", point));
		for (int frame = 0; frame < 3; ++frame)
		{
			clock += 50;
			hall->ProcessMessage(Message("", 0, GMK_IDLE));
			hall->Step(true);
			for (const SGameMessage &posted : TakePosted())
				hall->ProcessMessage(posted);
		}
	};
	// The window closed by its "Cancel", or by the key that closes windows.
	for (const bool byKey : {false, true})
	{
		GetInterfaceCommandQueue().clear();
		click(hall->GetEntry("fort"));
		IWindow *info = hall->GetScreenWindow()->GetChild("BuildingInfo", true);
		ASSERT_NE(info, nullptr);
		if (byKey)
		{
			EXPECT_TRUE(hall->ProcessMessage(Message("close_window", 0, GMK_KEY_WINDOW_EVENT)));
			for (const SGameMessage &posted : TakePosted())
				hall->ProcessMessage(posted);
		}
		else
			click(info->GetChild("Cancel", true));
		ASSERT_EQ(hall->GetScreenWindow()->GetChild("BuildingInfo", true), nullptr) << byKey;
		EXPECT_TRUE(GetInterfaceCommandQueue().empty()) << byKey;
		click(hall->GetScreenWindow()->GetChild("Close", true));
		EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u) << "the hall closes on the first click " << byKey;
		EXPECT_EQ(noting->Count("CUpgradeTownBuildingCmd"), 0);
	}
}

TEST_F(TownHallTest, AClickOutsideTheEntriesOrOverAnOpenWindowIsLeftToTheWindows)
{
	Build();
	EXPECT_FALSE(hall->GetPriorityObservers().ProcessEvent(MouseAt("win_left_button_down", CVec2(2, 760)), hall));
	EXPECT_EQ(hall->GetScreenWindow()->GetChild("BuildingInfo", true), nullptr);
	CBuildingInfoWindow *info = Open("fort");
	ASSERT_NE(info, nullptr);
	// The window's purchase button may lie over another entry: the press stays the window's.
	EXPECT_FALSE(hall->GetPriorityObservers().ProcessEvent(MouseAt("win_left_button_down", Centre(hall->GetEntry("town_hall"))), hall));
	EXPECT_STREQ(hall->GetChosenBuilding().c_str(), "fort");
}

TEST_F(TownHallTest, TheCommandOpensTheHallOverTheTownOnceInstalled)
{
	InstallTownScreens();
	CObj<IInterfaceCommand> open = CreateTownHallCommand(World(), Human(), noting);
	open->Exec();
	EXPECT_NE(dynamic_cast<CTownHall *>(GetTopScreen()), nullptr);
}

TEST_F(TownHallTest, TheSavedHallKeepsItsEntriesAndTheChosenBuilding)
{
	SetGold(10000);
	Build();
	ASSERT_NE(Open("fort"), nullptr);
	CMemoryStream stream;
	{
		CObj<CObjectBase> root = hall.GetPtr();
		CObj<CObjectBase> world = World();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
		saver.Add(2, &world);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root, world;
	saver.Add(1, &root);
	saver.Add(2, &world);
	CTownHall *loaded = dynamic_cast<CTownHall *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetEntryCount(), hall->GetEntryCount());
	EXPECT_STREQ(loaded->GetChosenBuilding().c_str(), "fort");
	auto *info = dynamic_cast<CBuildingInfoWindow *>(loaded->GetScreenWindow()->GetChild("BuildingInfo", true));
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->GetBuilding().c_str(), "fort");
	EXPECT_EQ(info->GetPrice(), NWorld::SResources(0, 10, 0, 0, 0, 0, 2000));
}
} // namespace
} // namespace NTownHallTest
