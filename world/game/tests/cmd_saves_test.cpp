// The saved forms of the adventure-map, town, army and hero commands: each
// class under its id, the command record (chunkless, as replays and peers
// carry it) read back into the same fields, the chunked form of a saved
// game read back into the same command record, and the edge cases of the
// encodings (empty vectors, null references, a null record reference).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fileio/chunkless_serializer.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/army_commands.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/hero_book_commands.h"
#include "world/advmap/town_view_commands.h"
#include "world/game/game_control_commands.h"
#include "world/game/tests/cmd_test_support.h"

namespace
{
using namespace NCmdTest;
using NClassRegistry::CreateObjectById;
using NClassRegistry::GetClassId;
using NTownMapTest::CTownMapTest;

using CCommandSavesTest = CTownMapTest;

using TBytes = std::vector<uint8_t>;

// Holds the command while it writes: a new one is freed afterwards.
TBytes Record(CRMVersionTracker *tracker, CObjectBase *command)
{
	const CObj<CObjectBase> held(command);
	CMemoryStream stream;
	{
		// The inner scope ends the serializer before the stream's buffer is copied, so the bytes
		// are taken only once writing is over.
		const CObj<CChunklessSerializer> saver = new CChunklessSerializer(tracker, &stream, CHUNKLESS_WRITE);
		command->Serialize(*saver);
	}
	const char *data = stream.GetBuffer();
	return TBytes(data, data + stream.GetSize());
}

// Makes a blank command from its class id and lets the command's own Serialize fill it. The id has
// to be passed in because the record holds fields only. The result is null when the id makes no
// object or one that is not a CWorldCmd. References are stored as tracker ids, so the tracker must
// know the objects the bytes refer to.
CObj<CWorldCmd> ReadRecord(CRMVersionTracker *tracker, uint32_t classId, const TBytes &bytes)
{
	CObj<CWorldCmd> command = dynamic_cast<CWorldCmd *>(CreateObjectById(classId));
	if (command == nullptr)
		return command;
	CMemoryStream stream;
	stream.Write(bytes.data(), int(bytes.size()));
	// Writing leaves the position at the end of the stream, so it goes back to the start before
	// the loader reads.
	stream.Seek(0);
	const CObj<CChunklessSerializer> loader = new CChunklessSerializer(tracker, &stream, CHUNKLESS_READ);
	command->Serialize(*loader);
	return command;
}

// One command of each class, built over a live world with mostly non-default field values, so that
// a field lost on reading shows up as a difference. The order of the Add calls is part of the
// contract: the id table of the first test and the index 13 used in the saved-game test both
// depend on it.
struct SCommands
{
	// Declared before the commands, so it is destroyed after them and the world outlives the
	// references they hold.
	SWorld game;
	std::vector<CObj<CWorldCmd>> all;
	std::vector<uint32_t> ids;

	// A template because CLASS_ID is read from the static type, which is gone once the command
	// sits in the vector as a CWorldCmd. Both vectors grow together, so index i means the same
	// command in each.
	template <class T> void Add(T *command)
	{
		all.push_back(command);
		ids.push_back(T::CLASS_ID);
	}

	SCommands()
	{
		CHero *hero = game.humanHero->GetHero();
		CCreature *stack = hero->GetStack(0);
		nstl::vector<int32_t> starts;
		for (int32_t i = 0; i < SPELL_BOOK_PAGES; ++i)
			starts.push_back(100 + i);
		// Slot 1 stays null, which puts a null reference between two real ones in the saved
		// vector.
		nstl::vector<CObj<CCreature>> army(3);
		army[0] = stack;
		army[2] = CreateCreature(game.tracker, 4, 44);
		// Only the middle slot is filled, so here the nulls stand at both ends.
		nstl::vector<CObj<CArtifact>> worn(3);
		worn[1] = new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(5));
		nstl::vector<CObj<CArtifact>> unworn;
		unworn.push_back(new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(6)));
		TCellPath path;
		path.push_back(TCell(3, 10));
		// The negative coordinate shows that the sign of a path cell survives.
		path.push_back(TCell(4, -11));
		SHeroInfo info = NHeroTest::HeroInfo(1, 3);
		info.wszName = u"Deployed";
		nstl::vector<SCreatureInfo> stacks(2);
		stacks[0].nCount = 5;
		stacks[0].pCreature = NDb::Get<NDb::SCreature>(3);
		stacks[1].nCount = 6;
		stacks[1].pCreature = NDb::Get<NDb::SCreature>(4);
		nstl::vector<SWarMachineInfo> machines(1);
		machines[0].pCreature = NDb::Get<NDb::SCreature>(2);
		machines[0].nKind = 1;

		// The value is above the largest int32, so it also covers the upper half of the unsigned
		// range.
		Add(new CSetWorldTime(game.world, 0xFFFFFF00u));
		Add(new CSetWalkPathCmd(game.world, game.humanHero, path));
		Add(new CStartMoveHeroCmd(game.world, game.humanHero));
		Add(new CEndOfTurn(game.world));
		Add(new CAttackHeroCmd(game.world, game.humanHero, game.town));
		Add(new CLevelUpCmd(game.world, hero, 13, 2, 77));
		// Seven different amounts, so that two resources exchanged on reading would change the
		// record.
		Add(new CJoinCreatureCmd(game.world, hero, stack, 4, SResources(1, 2, 3, 4, 5, 6, 7)));
		Add(new CRemoveLogEntry(game.world, game.human));
		Add(new CCastAdvSpellCmd(game.world, game.humanHero, NDb::Get<NDb::SSpell>(30), TCell(-2, 9)));
		Add(new CEndOfGameCmd(game.world));
		Add(new CEnterCutsceneCmd(game.human, 4040, 1234));
		Add(new CCutsceneLeave(game.computer));
		Add(new CDeployHeroCmd(game.world, game.human, info, stacks, machines, TCell(6, 7)));
		Add(new CAddPlayerMoneyCmd(game.human));
		Add(new CClearPlayerMoneyCmd(game.computer));
		Add(new CSetHeroCreatureCmd(hero, stack, 5));
		Add(new CSetTownCreatureCmd(game.town, stack, 6));
		Add(new CSetHeroCreaturesCmd(hero, army));
		Add(new CSwapCreaturesCmd(game.town, 1, hero, 2));
		Add(new CJoinCreaturesCmd(hero, 3, game.town, 4));
		Add(new CSwapArtifactsCmd(hero, worn, unworn));
		Add(new CSetHeroPageCmd(hero, 2, starts));
		Add(new CSetCreaturePageCmd(stack, 4, starts));
		// The first reference is null here and in the next command, so both forms are also tried
		// without their target.
		Add(new CShowBuildingUpgradeCmd(nullptr, "fort", 3));
		Add(new CSetTownTime(nullptr, 999));
		Add(new CExitTown(game.human));
		Add(new CLeaveTown(game.computer));
		Add(new CBuildBalistaCmd(game.human, 2500));
		Add(new CHireHeroCmd(game.world, game.human, game.town, hero));
		// SWorld committed once in its constructor; this commit follows the creation of the stack,
		// the artifacts and the commands above.
		game.tracker->CommitVersion();
	}
};

// The ids are spelled out as literals, so a changed CLASS_ID fails here instead of silently making
// older records unreadable. Each one is checked three ways: against the class constant, against
// the registry's answer for a live command, and against an object made from the id.
TEST_F(CCommandSavesTest, EveryCommandIsRegisteredUnderItsIdAndClonesToNull)
{
	const std::vector<std::pair<uint32_t, const char *>> table = {
		{0x2012D4C0, "CSetWorldTime"}, {0x2014E4C0, "CSetWalkPathCmd"}, {0x2014E4C2, "CStartMoveHeroCmd"},
		{0x751294C0, "CEndOfTurn"}, {0x20116480, "CAttackHeroCmd"}, {0x2D138B40, "CLevelUpCmd"},
		{0x7515E380, "CJoinCreatureCmd"}, {0x751324C0, "CRemoveLogEntry"}, {0x75131480, "CCastAdvSpellCmd"},
		{0x7513D4C0, "CEndOfGameCmd"}, {0x50168C00, "CEnterCutsceneCmd"}, {0x50168C01, "CCutsceneLeave"},
		{0x75130C40, "CDeployHeroCmd"}, {0x75139B00, "CAddPlayerMoneyCmd"}, {0x1616F380, "CClearPlayerMoneyCmd"},
		{0x751352C0, "CSetHeroCreatureCmd"}, {0x751352C1, "CSetTownCreatureCmd"}, {0x2D139B00, "CSetHeroCreaturesCmd"},
		{0x1616D5C0, "CSwapCreaturesCmd"}, {0x1616EB40, "CJoinCreaturesCmd"}, {0x2D13D4C0, "CSwapArtifactsCmd"},
		{0x2D165480, "CSetHeroPageCmd"}, {0x2D165481, "CSetCreaturePageCmd"}, {0x1616ACC0, "CShowBuildingUpgradeCmd"},
		{0x2012DB00, "CSetTownTime"}, {0x2012DC40, "CExitTown"}, {0x16165500, "CLeaveTown"},
		{0x2D131C80, "CBuildBalistaCmd"}, {0x2D139380, "CHireHeroCmd"},
	};
	SCommands commands;
	// Stops the test on a mismatch, since the loop indexes the commands by the table's size.
	ASSERT_EQ(commands.all.size(), table.size());
	for (size_t i = 0; i < table.size(); ++i)
	{
		EXPECT_EQ(commands.ids[i], table[i].first) << table[i].second;
		EXPECT_EQ(GetClassId(commands.all[i]), table[i].first) << table[i].second;
		EXPECT_EQ(commands.all[i]->Clone(), nullptr) << table[i].second;
		const CObj<CObjectBase> made(CreateObjectById(table[i].first));
		EXPECT_EQ(GetClassId(made), table[i].first) << table[i].second;
	}
}

// Fields are compared through their bytes: a command is written, read into a new object and
// written again, and both records must match. This needs no accessors on the command classes.
TEST_F(CCommandSavesTest, TheCommandRecordReadsBackIntoTheSameFields)
{
	SCommands commands;
	for (size_t i = 0; i < commands.all.size(); ++i)
	{
		const TBytes written = Record(commands.game.tracker, commands.all[i]);
		const CObj<CWorldCmd> read = ReadRecord(commands.game.tracker, commands.ids[i], written);
		ASSERT_NE(read, nullptr) << std::hex << commands.ids[i];
		EXPECT_EQ(Record(commands.game.tracker, read), written) << std::hex << commands.ids[i];
	}
}

TEST_F(CCommandSavesTest, ASavedGameReadsBackIntoTheSameCommandRecords)
{
	SCommands commands;
	std::vector<TBytes> records;
	// The records are taken before saving, as the reference for the loaded commands.
	for (const CObj<CWorldCmd> &command : commands.all)
		records.push_back(Record(commands.game.tracker, command));

	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	// Loading fills a separate tracker and world. The loaded commands are then recorded with that
	// new tracker, so equal bytes also mean that the objects kept their pointer ids through the
	// save.
	const std::vector<CObj<CWorldCmd>> read = NWorldTest::SaveAndLoadCommands(&commands.game.tracker, &commands.game.world, &commands.all, &tracker, &world);
	ASSERT_TRUE(IsValid(world));
	for (size_t i = 0; i < read.size(); ++i)
	{
		ASSERT_NE(read[i], nullptr) << std::hex << commands.ids[i];
		EXPECT_EQ(GetClassId(read[i]), commands.ids[i]);
		EXPECT_EQ(Record(tracker, read[i]), records[i]) << std::hex << commands.ids[i];
	}
	// A loaded command acts on the loaded world.
	SResources before = world->GetPlayer(1)->GetResources();
	// Index 13 is the CAddPlayerMoneyCmd for the human, player 1. It adds 100 of each of the six
	// other resources and 100000 gold, the last argument of SResources.
	EXPECT_TRUE(read[13]->Execute());
	before += SResources(100, 100, 100, 100, 100, 100, 100000);
	EXPECT_EQ(world->GetPlayer(1)->GetResources(), before);
}

// Copies four bytes in the machine's own byte order; memcpy avoids a misaligned or wrongly typed
// read. The caller must make sure that offset + 4 lies within the record.
int32_t Int32At(const TBytes &bytes, size_t offset)
{
	int32_t value = 0;
	std::memcpy(&value, bytes.data() + offset, 4);
	return value;
}

TEST_F(CCommandSavesTest, RecordsHoldTheFieldsInOrderWithEmptyVectorsAndNullReferences)
{
	SWorld game;
	CHero *hero = game.humanHero->GetHero();
	const int32_t heroId = game.tracker->GetPointerID(hero);
	const int32_t townId = game.tracker->GetPointerID(game.town);
	// If the hero had the same id as null, the comparisons below could not tell a kept reference
	// from a lost one.
	ASSERT_NE(heroId, game.tracker->GetPointerID(nullptr));

	// References as ids, slots as int32, in field order.
	const TBytes join = Record(game.tracker, new CJoinCreaturesCmd(hero, 3, game.town, 6));
	// Four fields of four bytes each, with no header or padding between them.
	ASSERT_EQ(join.size(), 16u);
	EXPECT_EQ(Int32At(join, 0), heroId);
	EXPECT_EQ(Int32At(join, 4), 3);
	EXPECT_EQ(Int32At(join, 8), townId);
	EXPECT_EQ(Int32At(join, 12), 6);

	// An empty vector is its count alone and reads back empty; a null
	// reference reads back null.
	const TBytes page = Record(game.tracker, new CSetHeroPageCmd(nullptr, 9, nstl::vector<int32_t>()));
	// The hero id, the page number and the count take four bytes each, so the count is at offset 8
	// and nothing follows it.
	ASSERT_EQ(page.size(), 12u);
	EXPECT_EQ(Int32At(page, 8), 0);
	const CObj<CWorldCmd> readPage = ReadRecord(game.tracker, CSetHeroPageCmd::CLASS_ID, page);
	EXPECT_EQ(Record(game.tracker, readPage), page);

	// A vector of references: its count, then one id per element (null too).
	nstl::vector<CObj<CCreature>> army(2);
	// Element 0 is left null on purpose.
	army[1] = hero->GetStack(0);
	const TBytes set = Record(game.tracker, new CSetHeroCreaturesCmd(hero, army));
	// The hero id, the count and two element ids: 4 + 4 + 2 x 4 = 16.
	ASSERT_EQ(set.size(), 16u);
	EXPECT_EQ(Int32At(set, 4), 2);
	EXPECT_EQ(Int32At(set, 8), game.tracker->GetPointerID(nullptr));
	EXPECT_EQ(Int32At(set, 12), game.tracker->GetPointerID(hero->GetStack(0)));

	// A null spell record: class id 0 and record number 0, read back null.
	const TBytes cast = Record(game.tracker, new CCastAdvSpellCmd(game.world, game.humanHero, nullptr, TCell(4, 5)));
	// The record reference takes eight bytes from offset 8, class id first and then record number,
	// and the cell's x and y follow at 16 and 20.
	ASSERT_EQ(cast.size(), 24u);
	EXPECT_EQ(Int32At(cast, 8), 0);
	EXPECT_EQ(Int32At(cast, 12), 0);
	EXPECT_EQ(Int32At(cast, 16), 4);
	EXPECT_EQ(Int32At(cast, 20), 5);
	const CObj<CWorldCmd> readCast = ReadRecord(game.tracker, CCastAdvSpellCmd::CLASS_ID, cast);
	EXPECT_EQ(Record(game.tracker, readCast), cast);
	const TBytes withSpell = Record(game.tracker, new CCastAdvSpellCmd(game.world, game.humanHero, NDb::Get<NDb::SSpell>(30), TCell(4, 5)));
	EXPECT_EQ(uint32_t(Int32At(withSpell, 8)), NDb::SSpell::typeID);
	EXPECT_EQ(Int32At(withSpell, 12), 30);
}

// The same edge cases through the chunked form. The chunkless record serves as the measure on both
// sides, taken before the save and again from the loaded command.
TEST_F(CCommandSavesTest, ChunkedEmptyVectorsAndNullReferencesReadBackEmptyAndNull)
{
	SWorld game;
	std::vector<CObj<CWorldCmd>> written = {
		new CSetHeroCreaturesCmd(nullptr, nstl::vector<CObj<CCreature>>()),
		new CSetHeroPageCmd(game.humanHero->GetHero(), 1, nstl::vector<int32_t>()),
		new CCastAdvSpellCmd(game.world, nullptr, nullptr, TCell(1, 2)),
	};
	std::vector<TBytes> records;
	for (const CObj<CWorldCmd> &command : written)
		records.push_back(Record(game.tracker, command));
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	const std::vector<CObj<CWorldCmd>> read = NWorldTest::SaveAndLoadCommands(&game.tracker, &game.world, &written, &tracker, &world);
	for (size_t i = 0; i < read.size(); ++i)
	{
		ASSERT_NE(read[i], nullptr);
		EXPECT_EQ(Record(tracker, read[i]), records[i]) << i;
	}
	// The matching bytes are backed by a look at the loaded object itself; GetArmy belongs to the
	// concrete class, hence the cast.
	EXPECT_TRUE(dynamic_cast<CSetHeroCreaturesCmd *>(read[0].GetPtr())->GetArmy().empty());
	EXPECT_FALSE(read[2]->Execute()) << "the null spell stays null";
}
} // namespace
