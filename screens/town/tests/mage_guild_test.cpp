// The mage guild over the room of the demo's screen 16, for a town whose
// guild stands at a chosen level: the spells of the level in the places in
// their order, the name of the spell under the cursor, the date, closing,
// and the saved guild.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fileio/text_records.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "screens/town/mage_guild.h"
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
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TownScreens)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NUI;

// A town whose table holds only its guild.
class CGuildMapTown : public NWorld::IAdvMapTown
{
	OBJECT_NOCOPY_METHODS(CGuildMapTown);

public:
	void SetHero(NWorld::CHero *, bool) override {}
	NWorld::CHero *GetHero(bool) override { return nullptr; }
	const NWorld::TTownBuildings &GetBuildings() override { return buildings; }

	NWorld::TTownBuildings buildings;
};

// Stands in as the player's town and owns the map town whose table Build fills.
class CGuildTown : public NWorld::ITown
{
	OBJECT_NOCOPY_METHODS(CGuildTown);

public:
	NWorld::IAdvMapTown *GetAdvMapTown() override { return mapTown; }

	CObj<CGuildMapTown> mapTown = new CGuildMapTown();
};

// The result is a std::string copy, so it outlives the local narrow string.
std::string Narrow(const nstl::wstring &text)
{
	nstl::string narrow;
	NStr::ToNarrow(narrow, text);
	return narrow.c_str();
}

class MageGuildTest : public NTownTest::CTownGameTest
{
protected:
	// Puts a fresh town and guild screen in place at each call, so one test can go through several
	// levels. The table entry and the player's town must be set before Init, which reads the level
	// only once. A failed ASSERT here leaves Build but not the calling test.
	void Build(int32_t level)
	{
		guildTown = new CGuildTown();
		NWorld::STownBuilding guild;
		guild.nLevel = level;
		guild.nMaxLevel = 5;
		guildTown->mapTown->buildings["mage_guild"] = guild;
		Human()->SetTown(guildTown);
		guild_ = new CMageGuild();
		ASSERT_TRUE(guild_->Init(Human(), World(), noting));
	}
	// Lists record number and place name in filling order. A missing spell or place shows as -1 or
	// an empty name, so it fails the comparison instead of being dereferenced.
	std::vector<std::pair<int32_t, std::string>> ShownSpells() const
	{
		std::vector<std::pair<int32_t, std::string>> shown;
		for (const CMageGuild::SSpellPlace &entry : guild_->GetSpellPlaces())
			shown.emplace_back(entry.spell ? entry.spell->GetRecordNumber() : -1, entry.place ? entry.place->GetName().c_str() : "");
		return shown;
	}

	CObj<CGuildTown> guildTown;
	CObj<CMageGuild> guild_;
};

// The cases cover the edges of the table: no guild level, the first line alone, the spill from the
// six "under_table" places to the shelf, and the line for level 5 only. Level 6 lies above
// nMaxLevel and must lose record 2 again, which shows that the last line is matched exactly.
TEST_F(MageGuildTest, TheSpellsOfEachLevelFillThePlacesInOrder)
{
	const struct
	{
		int32_t level;
		std::vector<std::pair<int32_t, std::string>> shown;
	} cases[] = {
		{0, {}},
		{1, {{5, "under_table1"}, {7, "under_table2"}, {9, "under_table3"}}},
		{4, {{5, "under_table1"}, {7, "under_table2"}, {9, "under_table3"}, {4, "under_table4"}, {10, "under_table5"},
				{11, "under_table6"}, {6, "shelf1"}, {8, "shelf2"}}},
		{5, {{5, "under_table1"}, {7, "under_table2"}, {9, "under_table3"}, {4, "under_table4"}, {10, "under_table5"},
				{11, "under_table6"}, {6, "shelf1"}, {8, "shelf2"}, {2, "shelf3"}}},
		{6, {{5, "under_table1"}, {7, "under_table2"}, {9, "under_table3"}, {4, "under_table4"}, {10, "under_table5"},
				{11, "under_table6"}, {6, "shelf1"}, {8, "shelf2"}}},
	};
	for (const auto &c : cases)
	{
		Build(c.level);
		EXPECT_EQ(ShownSpells(), c.shown) << "level " << c.level;
	}
}

TEST_F(MageGuildTest, HoveringNamesTheSpellAndLeavingItKeepsTheName)
{
	// Level 2 teaches five spells, which take "under_table1" to "under_table5"; record 7 is second
	// in the order and so lies in "under_table2".
	Build(2);
	IWindow *name = guild_->GetRoomWindow("Name");
	ASSERT_NE(name, nullptr);
	const std::string before = Shown(name);
	IWindow *second = guild_->GetRoomWindow("under_table2");
	ASSERT_NE(second, nullptr);
	// "arc1" exists in the room but holds no spell at this level, so hovering it must not change
	// the name.
	EXPECT_TRUE(guild_->ProcessMessage(MouseAt("win_mouse_move", Centre(guild_->GetRoomWindow("arc1")))));
	EXPECT_EQ(Shown(name), before);
	EXPECT_TRUE(guild_->ProcessMessage(MouseAt("win_mouse_move", Centre(second))));
	const NDb::SSpell *spell = NDb::Get<NDb::SSpell>(7);
	ASSERT_NE(spell, nullptr);
	ASSERT_NE(spell->name.GetPtr(), nullptr);
	EXPECT_EQ(Shown(name), Narrow(spell->name->wszText));
	// A point outside the spell places: the move is still handled, and the name found before
	// remains.
	EXPECT_TRUE(guild_->ProcessMessage(MouseAt("win_mouse_move", CVec2(1, 1))));
	EXPECT_EQ(Shown(name), Narrow(spell->name->wszText));
	// Every spell the guild shows has its icon in the demo data.
	for (const CMageGuild::SSpellPlace &entry : guild_->GetSpellPlaces())
		EXPECT_NE(entry.spell->icon.GetPtr(), nullptr) << entry.spell->GetRecordNumber();
}

TEST_F(MageGuildTest, TheDateAndTheWaysOut)
{
	Build(1);
	EXPECT_EQ(Shown(guild_->GetRoomWindow("Date")), Narrow(FormatGameDate(World()->GetDay())));
	// A press goes on to the windows; the guild posts nothing.
	EXPECT_FALSE(guild_->GetPriorityObservers().ProcessEvent(MouseAt("win_left_button_down", CVec2(1, 1)), guild_));
	// Handled, yet it must not close the guild: the command queue stays empty.
	EXPECT_TRUE(guild_->ProcessMessage(Message("MB_Yes")));
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	// Each closing message pushes a command of its own and nothing here runs the queue, so its
	// size goes from 1 to 2.
	EXPECT_TRUE(guild_->ProcessMessage(Message("MB_Button_Ok")));
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
	EXPECT_TRUE(guild_->ProcessMessage(Message("close_window")));
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 2u);
	// The guild only reads the world, so nothing may have reached the transceiver.
	EXPECT_TRUE(noting->posted.empty());
}

TEST_F(MageGuildTest, TheCommandPushesTheGuildAndBothAreSaved)
{
	// Level 3 gives 3 + 2 + 1 = 6 spells, the last being record 11 in "under_table6"; the checks
	// after loading rely on this.
	Build(3);
	CObj<IInterfaceCommand> open = CreateMageGuildCommand(World(), Human(), noting);
	// Exec makes a second guild and puts it on top. The one saved below is still guild_, built
	// directly by Build.
	open->Exec();
	ASSERT_NE(dynamic_cast<CMageGuild *>(GetTopScreen()), nullptr);
	// The stand-in town is not a saved class: the player goes back to the demo town first.
	Human()->SetTown(town);
	CMemoryStream stream;
	{
		CObj<CObjectBase> root = guild_.GetPtr();
		CObj<CObjectBase> command = open.GetPtr();
		// The inner scope destroys the writing saver before the stream is rewound and read.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
		saver.Add(2, &command);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root, command;
	// Declared after the saver and both roots, so it is destroyed first, while they still exist.
	const NTownTest::SLoadedGraphRelease release{saver};
	saver.Add(1, &root);
	saver.Add(2, &command);
	auto *loaded = dynamic_cast<CMageGuild *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->GetSpellPlaces().size(), 6u);
	// The loaded reference must lead to the same record object that the database hands out, not to
	// a copy.
	EXPECT_EQ(loaded->GetSpellPlaces()[5].spell.GetPtr(), NDb::Get<NDb::SSpell>(11));
	// The place window has to come back along with the spell, because nothing looks it up by name
	// again after loading.
	ASSERT_NE(loaded->GetSpellPlaces()[5].place.GetPtr(), nullptr);
	EXPECT_STREQ(loaded->GetSpellPlaces()[5].place->GetName().c_str(), "under_table6");
	EXPECT_NE(dynamic_cast<CCreateMageGuild *>(command.GetPtr()), nullptr);
}
} // namespace
