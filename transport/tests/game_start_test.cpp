// The game starts on the demo data: the scenario set-up of map 46 and of the
// campaign map, the console commands "advmap", "test_combat" and "replay"
// (usage lines, number parsing, a database without the scenario's records),
// and a local game on map 46 played headless by the computer for a few game
// days, whose "current.replay" plays back without divergence; a flipped
// checksum and a file cut short are reported.
//
// With TRANSPORT_REPLAY_OUT set, the map 46 game copies its replay file there
// with what it knows of the game (".facts"), for the decoder in transport/tools.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "console/console_registry.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "transport/adv_screen_command.h"
#include "transport/game_start.h"
#include "transport/game_start_commands.h"
#include "transport/headless_game.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/dialog_entries.h"
#include "world/combat/battle_start.h"
#include "world/combat/combat.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_map_desc.h"
#include "world/records/db_map_hero_town.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)

namespace
{
using namespace NWorld;
using namespace NTransportTest;

constexpr int32_t GAME_DAYS = 3;

nstl::vector<nstl::wstring> Words(std::initializer_list<const char16_t *> words)
{
	nstl::vector<nstl::wstring> out;
	for (const char16_t *word : words)
		out.push_back(word);
	return out;
}

// The interface commands queued since the last call.
std::vector<CObj<IInterfaceCommand>> TakeInterfaceCommands()
{
	std::vector<CObj<IInterfaceCommand>> commands;
	TInterfaceCommandQueue &queue = GetInterfaceCommandQueue();
	for (const CObj<IInterfaceCommand> &command : queue)
		commands.push_back(command);
	queue.clear();
	return commands;
}

// ---- Without the demo database ---------------------------------------------------------------

TEST(GameStartCommands, NumbersAreReadAsPercentI)
{
	struct SCase
	{
		const char16_t *text;
		int32_t integer; // "%i"
		int32_t decimal;
	};
	const SCase cases[] = {{u"46", 46, 46}, {u"0x10", 16, 0}, {u"0X1f", 31, 0}, {u"010", 8, 10}, {u"junk", 0, 0},
		{u"12abc", 12, 12}, {u"-5", -5, -5}, {u"+7", 7, 7}, {u" 9", 9, 9}, {u"", 0, 0}, {u"08", 0, 8},
		{u"99999999999", 2147483647, 2147483647}, {u"4\u00e96", 4, 4}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::PrintToString(std::u16string(test.text)));
		EXPECT_EQ(ParseConsoleInteger(test.text), test.integer);
		EXPECT_EQ(ParseConsoleDecimal(test.text), test.decimal);
	}
}

TEST(GameStartCommands, ArgumentsTakeTheirDefaults)
{
	SAdvMapArguments advmap;
	EXPECT_FALSE(ParseAdvMapArguments({}, &advmap));
	ASSERT_TRUE(ParseAdvMapArguments(Words({u"46"}), &advmap));
	EXPECT_EQ(advmap.nMap, 46);
	EXPECT_EQ(advmap.nDifficulty, 2);
	EXPECT_FALSE(advmap.bSkipCutscene);
	ASSERT_TRUE(ParseAdvMapArguments(Words({u"149", u"1", u"1"}), &advmap));
	EXPECT_EQ(advmap.nMap, 149);
	EXPECT_EQ(advmap.nDifficulty, 1);
	EXPECT_TRUE(advmap.bSkipCutscene);
	SAdvMapArguments negative;
	ASSERT_TRUE(ParseAdvMapArguments(Words({u"0x2e", u"010", u"-1"}), &negative));
	EXPECT_EQ(negative.nMap, 46);
	EXPECT_EQ(negative.nDifficulty, 8);
	EXPECT_FALSE(negative.bSkipCutscene) << "only a flag greater than 0 skips";

	STestCombatArguments combat;
	EXPECT_FALSE(ParseTestCombatArguments({}, &combat));
	ASSERT_TRUE(ParseTestCombatArguments(Words({u"46", u"1", u"7"}), &combat));
	EXPECT_EQ(combat.nDifficulty, 3) << "the difficulty is read only from exactly two arguments";
	ASSERT_TRUE(ParseTestCombatArguments(Words({u"0x2E", u"1"}), &combat));
	EXPECT_EQ(combat.nMap, 46);
	EXPECT_EQ(combat.nDifficulty, 1);

	SReplayArguments replay;
	ParseReplayArguments({}, &replay);
	EXPECT_STREQ(replay.szFileName.c_str(), "current.replay");
	EXPECT_EQ(replay.nPlayer, 0);
	ParseReplayArguments(Words({u"\"old game.replay\"", u"0x1"}), &replay);
	EXPECT_STREQ(replay.szFileName.c_str(), "old game.replay");
	EXPECT_EQ(replay.nPlayer, 0) << "decimal only";
}

TEST(GameStartCommands, UsageLinesAndAMissingDatabaseStartNothing)
{
	NDb::ClearCache();
	NDb::PostLoadAll();
	TakeConsoleLines();
	TakeInterfaceCommands();
	NGlobal::ProcessCommandLine(u"advmap");
	NGlobal::ProcessCommandLine(u"test_combat");
	std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "<color=red>usage: advmap dbid, difficulty, skipCutscene");
	EXPECT_EQ(lines[1], "<color=red>usage: test_combat dbid, difficulty");

	// Arguments that are no numbers are named, and nothing starts (map 0 neither).
	const struct
	{
		const char16_t *line;
		const char *said;
	} refused[] = {
		{u"advmap abc", "<color=red>advmap: 'abc' is not a number"},
		{u"advmap 46 hard", "<color=red>advmap: 'hard' is not a number"},
		{u"advmap 46x", "<color=red>advmap: '46x' is not a number"},
		{u"test_combat 46 1.5", "<color=red>test_combat: '1.5' is not a number"},
		{u"advmap 99999999999", "<color=red>advmap: '99999999999' is not a number"},
	};
	for (const auto &c : refused)
	{
		SCOPED_TRACE(c.said);
		NGlobal::ProcessCommandLine(c.line);
		lines = TakeConsoleLines();
		ASSERT_GE(lines.size(), 1u);
		EXPECT_EQ(lines[0], c.said);
		EXPECT_EQ(lines.back().find("<color=red>usage: "), 0u) << lines.back();
		EXPECT_TRUE(TakeInterfaceCommands().empty());
	}

	// No database: the start says which record is missing and queues nothing.
	NGlobal::ProcessCommandLine(u"advmap 46");
	lines = TakeConsoleLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("Can't start map 46: the game data lacks record SAdvMapDesc 46"), std::string::npos) << lines[0];
	EXPECT_TRUE(TakeInterfaceCommands().empty());
	STestCombatResult result;
	EXPECT_FALSE(PlayTestCombat(46, 3, &result));
	SScenarioSetup setup;
	EXPECT_FALSE(SetupScenario(46, 2, &setup, false));
	EXPECT_FALSE(IsValid(setup.pWorld));
	NDb::ClearCache();
}

// ---- On the demo database --------------------------------------------------------------------

class CGameStartTest : public NDemoWorldTest::CDemoMapTest
{
protected:
	void SetUp() override
	{
		CDemoMapTest::SetUp();
		TakeConsoleLines();
		TakeInterfaceCommands();
	}
	void TearDown() override
	{
		TakeInterfaceCommands();
		PopAllScreens();
		CDemoMapTest::TearDown();
	}
};

int CountStacks(CHero *hero)
{
	int stacks = 0;
	for (int slot = 0; slot < CHero::ARMY_SLOTS; ++slot)
		if (IsValid(hero->GetStack(slot)))
			++stacks;
	return stacks;
}

TEST_F(CGameStartTest, MapFortySixGetsItsFourHeroesAndTheSameWorldTwice)
{
	CGameFolder folder;
	SScenarioSetup first;
	ASSERT_TRUE(SetupScenario(46, 2, &first, false));
	SScenarioSetup second;
	ASSERT_TRUE(SetupScenario(46, 2, &second, false));
	EXPECT_EQ(first.pTracker->GetCRC(), second.pTracker->GetCRC());
	ASSERT_EQ(first.players.size(), 2u);
	EXPECT_EQ(first.players[0]->GetID(), 1);
	EXPECT_TRUE(first.players[0]->IsHuman());
	EXPECT_EQ(first.players[1]->GetKind(), PLAYER_COMPUTER);
	EXPECT_EQ(first.pMap->GetRecordNumber(), 46);

	// The map places one hero of player 1 and two of player 2; the set-up adds three and one.
	const nstl::vector<CObj<CHero>> &heroes = first.players[0]->GetHeroes();
	ASSERT_EQ(heroes.size(), 4u);
	const CHero *added[] = {heroes[1], heroes[2], heroes[3], first.players[1]->GetHeroes().back()};
	const int stacks[] = {7, 7, 0, 7};
	for (int index = 0; index < 4; ++index)
	{
		SCOPED_TRACE(index);
		CHero *hero = const_cast<CHero *>(added[index]);
		EXPECT_EQ(CountStacks(hero), stacks[index]) << "the third hero starts without stacks";
		const SHeroInfo &info = hero->GetInfo();
		EXPECT_EQ(info.nOffence, 1);
		EXPECT_EQ(info.nDefence, 2);
		EXPECT_EQ(info.pFirstCharacter->GetRecordNumber(), 26);
		EXPECT_EQ(info.pSecondCharacter->GetRecordNumber(), 27);
		EXPECT_FALSE(info.wszName.empty());
	}
	// Army A: four weeks of growth of creature 14 in the first slot.
	CHero *firstHero = heroes[1];
	EXPECT_EQ(firstHero->GetStack(0)->GetInfo().pCreature->GetRecordNumber(), 14);
	EXPECT_EQ(firstHero->GetStack(0)->GetInfo().nCount, 4 * firstHero->GetStack(0)->GetInfo().pCreature->weeklyGrowth);
	for (IPlayer *player : {first.players[0].GetPtr(), first.players[1].GetPtr()})
	{
		const SResources &resources = player->GetResources();
		EXPECT_EQ(resources, SResources(20, 20, 10, 10, 10, 10, 20000));
	}
}

TEST_F(CGameStartTest, TheCampaignMapHasItsIntroductionAndTheCutSceneUnlessSkipped)
{
	if (!NDemoWorldTest::MountDemoDatabase(149))
		GTEST_SKIP() << "no campaign map";
	for (bool skip : {false, true})
	{
		SCOPED_TRACE(skip);
		SScenarioSetup setup;
		ASSERT_TRUE(SetupScenario(149, 1, &setup, skip));
		int cutScenes = 0;
		int introductions = 0;
		for (const CObj<CObjectBase> &entry : setup.pWorld->GetWorldLog()->GetEntries())
		{
			cutScenes += dynamic_cast<CCutSceneLogEntry *>(entry.GetPtr()) != nullptr;
			if (auto *visit = dynamic_cast<CHeroVisitDialogLogEntry *>(entry.GetPtr()))
			{
				++introductions;
				EXPECT_FALSE(visit->GetTitle().empty());
			}
		}
		EXPECT_EQ(cutScenes, skip ? 0 : 1);
		EXPECT_EQ(introductions, 1);
		if (IWorldObjectives *objectives = setup.pWorld->GetObjectives())
		{
			nstl::vector<int32_t> keys;
			objectives->GetObjectiveKeys(&keys);
			ASSERT_EQ(keys.size(), 2u);
			EXPECT_FALSE(objectives->IsObjectiveDone(0));
		}
	}
}

// The campaign's set-up adds no hero of its own: player 1's heroes on the map
// and in its pool (the tavern's offer) are those the map's records place.
TEST_F(CGameStartTest, TheCampaignSetUpAddsNoHeroOfItsOwn)
{
	if (!NDemoWorldTest::MountDemoDatabase(149))
		GTEST_SKIP() << "no campaign map";
	SScenarioSetup setup;
	ASSERT_TRUE(SetupScenario(149, 1, &setup, true));
	std::multiset<std::u16string> placed, pooled;
	for (const NDb::CRecordRef<NDb::SAdvMapObjectBase> &object : setup.pMap->objects)
		if (const auto *hero = dynamic_cast<const NDb::SAdvMapHero *>(object.GetPtr()); hero != nullptr && hero->owner == 1)
			(hero->inTavern != 0 ? pooled : placed).insert(std::u16string(hero->name->wszText.c_str()));
	ASSERT_FALSE(pooled.empty()) << "the demo's tavern offers a hero";
	const CPlayer *first = dynamic_cast<CPlayer *>(setup.players[0].GetPtr());
	ASSERT_NE(first, nullptr);
	std::multiset<std::u16string> heroes, pool;
	for (const CObj<CHero> &hero : first->GetHeroes())
		heroes.insert(std::u16string(hero->GetInfo().wszName.c_str()));
	for (const CObj<CHero> &hero : first->GetHeroPool())
		pool.insert(std::u16string(hero->GetInfo().wszName.c_str()));
	EXPECT_EQ(heroes, placed);
	EXPECT_EQ(pool, pooled);
}

// The screens install the maker of the real creation command; a maker that
// answers null (it cannot show the game) leaves the stand-in in its place.
IInterfaceCommand *MakeNothing(ITransceiver *, IWorld *, IPlayer *, NDb::SAdvMapDesc *) { return nullptr; }
IInterfaceCommand *MakeCloseCommand(ITransceiver *, IWorld *, IPlayer *, NDb::SAdvMapDesc *) { return NewCICCloseInterface(); }

TEST_F(CGameStartTest, AnInstalledMakerOpensTheGameUnlessItAnswersNothing)
{
	CGameFolder folder;
	struct SCase
	{
		NUI::TAdvScreenCommandMaker maker;
		bool standIn;
	};
	const SCase cases[] = {{nullptr, true}, {&MakeNothing, true}, {&MakeCloseCommand, false}};
	for (const SCase &test : cases)
	{
		const NUI::TAdvScreenCommandMaker previous = NUI::SetAdvScreenCommandMaker(test.maker);
		NGlobal::ProcessCommandLine(u"advmap 46");
		NUI::SetAdvScreenCommandMaker(previous);
		std::vector<CObj<IInterfaceCommand>> commands = TakeInterfaceCommands();
		ASSERT_EQ(commands.size(), 1u);
		EXPECT_EQ(dynamic_cast<NUI::CCreateAdvScreenStandIn *>(commands[0].GetPtr()) != nullptr, test.standIn);
	}
}

TEST_F(CGameStartTest, AdvmapQueuesTheAdventureScreenWhichRunsTheGame)
{
	CGameFolder folder;
	NGlobal::ProcessCommandLine(u"advmap 46");
	std::vector<CObj<IInterfaceCommand>> commands = TakeInterfaceCommands();
	ASSERT_EQ(commands.size(), 1u);
	auto *create = dynamic_cast<NUI::CCreateAdvScreenStandIn *>(commands[0].GetPtr());
	ASSERT_NE(create, nullptr);
	EXPECT_EQ(create->GetMap()->GetRecordNumber(), 46);
	EXPECT_EQ(create->GetPlayer()->GetID(), 1);
	EXPECT_EQ(create->GetWorld()->GetParamA(), 2) << "the default difficulty";
	EXPECT_EQ(RecordLengths(folder.ReadReplay()).size(), 2u) << "a fresh replay with the game id and the start";

	create->Exec();
	auto *screen = dynamic_cast<NUI::CAdventureScreenStandIn *>(GetTopScreen());
	ASSERT_NE(screen, nullptr);
	SGameMessage idle;
	for (uint32_t now = 1000; now < 3000; now += 100)
	{
		idle.time = now;
		screen->ProcessMessage(idle);
		screen->Step(true);
	}
	const std::vector<int> lengths = RecordLengths(folder.ReadReplay());
	ASSERT_GT(lengths.size(), 4u) << "the screen ran segments";
	// The game outlives its start: the second segment's clock command refers
	// to the live world (count, checksum, class id, world id, time).
	EXPECT_TRUE(IsValid(create->GetWorld()->GetVersionTracker()));
	EXPECT_EQ(lengths[3], 20);
}

TEST_F(CGameStartTest, ReplayClampsThePlayerIndex)
{
	CGameFolder folder;
	ASSERT_TRUE(StartAdventureGame(46, 3, true));
	TakeInterfaceCommands();
	struct SCase
	{
		const char16_t *line;
		int32_t player;
	};
	const SCase cases[] = {{u"replay", 1}, {u"replay current.replay 7", 2}, {u"replay current.replay -3", 1},
		{u"replay current.replay 1", 2}};
	for (const SCase &test : cases)
	{
		NGlobal::ProcessCommandLine(test.line);
		std::vector<CObj<IInterfaceCommand>> commands = TakeInterfaceCommands();
		ASSERT_EQ(commands.size(), 1u);
		auto *create = dynamic_cast<NUI::CCreateAdvScreenStandIn *>(commands[0].GetPtr());
		ASSERT_NE(create, nullptr);
		EXPECT_EQ(create->GetPlayer()->GetID(), test.player);
		EXPECT_TRUE(dynamic_cast<CReplayTransceiver *>(create->GetTransceiver()));
		EXPECT_EQ(create->GetWorld()->GetParamA(), 3);
	}
	// A file without start parameters starts nothing.
	CGameFolder::WriteFile(folder.Profiles() / "empty.replay", "");
	NGlobal::ProcessCommandLine(u"replay empty.replay");
	EXPECT_TRUE(TakeInterfaceCommands().empty());
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "no start parameters"), 1);
}

TEST(TestCombatReport, NamesTheWinnerAndEndsWithTheElapsedMilliseconds)
{
	TakeConsoleLines();
	STestCombatResult attacker;
	attacker.bAttackerWon = true;
	attacker.nCombatTime = 12345;
	EXPECT_EQ(ReportTestCombat(&attacker, 0.25), 250);
	STestCombatResult defender;
	defender.nCombatTime = 800;
	EXPECT_EQ(ReportTestCombat(&defender, 1.5), 1500);
	EXPECT_EQ(ReportTestCombat(nullptr, 0.002), 2);
	const std::vector<std::string> lines = TakeConsoleLines();
	const std::vector<std::string> wanted = {"attacker win in 12345.", "Real time: 0.25", "defender win in 800.",
		"Real time: 1.5", "Real time: 0.002"};
	EXPECT_EQ(lines, wanted);
}

// What the test combat's battle was given: the players of the two heroes,
// and whether each is its player's first hero.
struct SGivenBattle
{
	int32_t attackerPlayer = 0;
	int32_t defenderPlayer = 0;
	bool firstHeroes = false;
} given;
bool RecordBattle(IWorld *, CHero *attacker, CHero *defender, STestCombatResult *result)
{
	given.attackerPlayer = attacker->GetPlayer()->GetID();
	given.defenderPlayer = defender->GetPlayer()->GetID();
	given.firstHeroes = attacker == attacker->GetPlayer()->GetHeroes()[0].GetPtr() &&
		defender == defender->GetPlayer()->GetHeroes()[0].GetPtr();
	result->nCombatTime = 1;
	return true;
}

TEST_F(CGameStartTest, TheTestCombatSetsPlayerOnesFirstHeroAgainstPlayerTwos)
{
	CGameFolder folder;
	const TTestBattle previous = SetTestBattle(&RecordBattle);
	STestCombatResult result;
	ASSERT_TRUE(PlayTestCombat(46, 3, &result));
	SetTestBattle(previous);
	EXPECT_EQ(given.attackerPlayer, 1);
	EXPECT_EQ(given.defenderPlayer, 2);
	EXPECT_TRUE(given.firstHeroes);
	EXPECT_EQ(RecordLengths(folder.ReadReplay()).size(), 2u) << "the game's replay file is made as for a local game";
}

TEST_F(CGameStartTest, TheTestBattleIsPlayedToItsEndTheSameWayTwice)
{
	CGameFolder folder;
	STestCombatResult first;
	ASSERT_TRUE(PlayTestCombat(46, 3, &first));
	STestCombatResult second;
	ASSERT_TRUE(PlayTestCombat(46, 3, &second));
	EXPECT_GT(first.nCombatTime, 0u);
	EXPECT_EQ(first.nCombatTime, second.nCombatTime);
	EXPECT_EQ(first.bAttackerWon, second.bAttackerWon);
}

TEST_F(CGameStartTest, TestCombatEndsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	CGameFolder folder;
	EXPECT_EXIT(NGlobal::ProcessCommandLine(u"test_combat 46"), [](int status) { return WIFEXITED(status); },
		"Real time: [0-9]+\\.[0-9]+\\.");
}

// The adventure screen's step decides a battle of a player the computer
// plays: the defender is killed, the battle finished and closed, once.
TEST_F(CGameStartTest, AComputerPlayersBattleIsDecidedOnce)
{
	CGameFolder folder;
	SLocalGame game;
	ASSERT_TRUE(CreateLocalGame(46, 2, true, &game));
	IPlayer *human = game.setup.players[0];
	IPlayer *computer = game.setup.players[1];
	const CObj<CCombat> combat = CreateCombat(game.setup.pTracker);
	combat->Init(game.setup.pWorld, 2, 0, GRID_LARGE, false, 6, 0);
	SetUpHeroBattle(combat, human->GetHeroes()[0], computer->GetHeroes()[0]);
	ASSERT_EQ(human->GetCombat(), combat.GetPtr());
	ASSERT_EQ(game.setup.pWorld->GetCurrentPlayer(), human);

	struct SCase
	{
		CAdventureFrame::EComputerPlays plays;
		IPlayer *screenPlayer;
		bool decided;
	};
	const SCase cases[] = {{CAdventureFrame::PLAYS_COMPUTER_PLAYERS, nullptr, false},
		{CAdventureFrame::PLAYS_NOBODY, nullptr, false}, {CAdventureFrame::PLAYS_COMPUTER_PLAYERS, human, true},
		{CAdventureFrame::PLAYS_EVERY_PLAYER, nullptr, true}};
	for (const SCase &test : cases)
	{
		CAdventureFrame frame(game.pTransceiver, game.setup.pWorld, test.plays, test.screenPlayer);
		EXPECT_EQ(frame.DecideComputerBattle(), test.decided);
		EXPECT_FALSE(frame.DecideComputerBattle()) << "a battle is decided once";
	}
	EXPECT_EQ(game.pTransceiver->GetQueueSize(), 6u);
	ICombatArmy *defender = combat->GetArmy(0);
	game.pTransceiver->RunSegment();
	EXPECT_TRUE(defender->IsDefeated());
	EXPECT_TRUE(combat->IsFinished());
	EXPECT_EQ(human->GetCombat(), nullptr);
	EXPECT_EQ(computer->GetCombat(), nullptr);
}

void WriteFacts(const CGameFolder &folder, const SHeadlessGameResult &played)
{
	const char *out = std::getenv("TRANSPORT_REPLAY_OUT");
	if (out == nullptr)
		return;
	std::filesystem::copy_file(folder.Replay(), out, std::filesystem::copy_options::overwrite_existing);
	std::ofstream facts(std::string(out) + ".facts");
	facts << "segments " << played.nSegments << "\nmap 46\ndifficulty 2\n";
	facts << "days " << played.nDay << "\nstart_day 0\n";
}

SHeadlessReplayResult Replay(const CGameFolder &folder, std::vector<std::string> *lines)
{
	TakeConsoleLines();
	SHeadlessReplayResult result;
	EXPECT_TRUE(PlayReplayFile(folder.Replay().string().c_str(), &result));
	*lines = TakeConsoleLines();
	return result;
}

// The screens keep the transceiver and the world of a game they start, not the
// set-up: the game must still run on its version tracker (checksums, and
// commands that name world objects in the replay), and its replay play back.
TEST_F(CGameStartTest, AGameKeptOnlyByItsTransceiverRecordsAReplayThatPlaysBack)
{
	if (!NDemoWorldTest::MountDemoDatabase(149))
		GTEST_SKIP() << "no campaign map";
	CGameFolder folder;
	CObj<CSinglePlayerTransceiver> transceiver;
	CObj<IWorld> world;
	{
		SLocalGame game;
		// The skip is recorded as a command naming the cut-scene's log entry.
		ASSERT_TRUE(CreateLocalGame(149, 1, true, &game));
		transceiver = game.pTransceiver;
		world = game.setup.pWorld;
	}
	const int segments = 4;
	for (int i = 0; i < segments; ++i)
	{
		if (i == 2)
			if (CObjectBase *first = world->GetWorldLog()->GetFirst())
				transceiver->AddCommand(new CRemoveLogEntry(world, first));
		transceiver->RunSegment();
		EXPECT_NE(transceiver->GetLastCRC(), 0) << "segment " << i;
	}
	EXPECT_EQ(world->GetWorldLog()->GetFirst(), nullptr) << "both entries were taken off the log";
	transceiver = nullptr;
	world = nullptr;
	std::vector<std::string> lines;
	const SHeadlessReplayResult replayed = Replay(folder, &lines);
	EXPECT_FALSE(replayed.bDamaged) << replayed.nDamagedSegment << " " << replayed.nDamagedOffset;
	EXPECT_TRUE(replayed.bFinished);
	EXPECT_EQ(replayed.nSegments, segments + 1) << "every recorded segment, and the one that found the end";
	EXPECT_EQ(replayed.nDivergentSegments, 0);
}

// A replay recorded by an earlier build (map 46, difficulty 2, four days
// with eleven battles) plays back with this build checksum for checksum: a
// rework that changes what the game computes shows here. When the demo data
// changes on purpose, record it anew in a folder with a "bin" and a
// "Profiles" beside it: from bin, "r7_headless --data DATA play 46 4" writes
// ../Profiles/current.replay and prints the segments and the checksum.
TEST_F(CGameStartTest, AReplayRecordedByAnEarlierBuildPlaysBackWithoutDivergence)
{
	CGameFolder folder;
	std::filesystem::create_directories(folder.Profiles());
	std::filesystem::copy_file(ENGINE_SOURCE_DIR "/transport/tests/data/map46_four_days.replay", folder.Replay());
	std::vector<std::string> lines;
	const SHeadlessReplayResult replayed = Replay(folder, &lines);
	EXPECT_TRUE(replayed.bFinished);
	EXPECT_EQ(CountLinesContaining(lines, "game and replay are divergenting at this point"), 0);
	EXPECT_EQ(replayed.nSegments, 569) << "568 recorded segments and the one that found the end";
	EXPECT_EQ(replayed.nDay, 4);
	EXPECT_EQ(replayed.nFinalCRC, -1273133371);
}

TEST_F(CGameStartTest, AHeadlessGameOnMapFortySixReplaysWithoutDivergence)
{
	CGameFolder folder;
	SHeadlessGameResult played;
	ASSERT_TRUE(PlayLocalGame(46, 2, GAME_DAYS, &played));
	ASSERT_EQ(played.nDay, GAME_DAYS) << "the turns ended";
	const std::string file = folder.ReadReplay();
	const std::vector<int> lengths = RecordLengths(file);
	ASSERT_EQ(lengths.size(), size_t(2 + played.nSegments));
	WriteFacts(folder, played);

	// The same start plays the same game.
	{
		CGameFolder again;
		SHeadlessGameResult second;
		ASSERT_TRUE(PlayLocalGame(46, 2, GAME_DAYS, &second));
		EXPECT_EQ(second.nSegments, played.nSegments);
		EXPECT_EQ(second.nFinalCRC, played.nFinalCRC);
		EXPECT_EQ(again.ReadReplay().substr(20), file.substr(20)) << "equal but for the game id";
	}

	std::vector<std::string> lines;
	const SHeadlessReplayResult replayed = Replay(folder, &lines);
	EXPECT_TRUE(replayed.bFinished);
	EXPECT_EQ(CountLinesContaining(lines, "game and replay are divergenting at this point"), 0);
	EXPECT_EQ(CountLinesContaining(lines, " replay is finished"), 1);
	EXPECT_EQ(replayed.nSegments, played.nSegments + 1) << "every recorded segment, and the one that found the end";
	EXPECT_EQ(replayed.nFinalCRC, played.nFinalCRC);
	EXPECT_EQ(replayed.nDay, GAME_DAYS);

	// One flipped checksum: reported for that segment, and the replay goes on.
	std::string flipped = file;
	size_t at = 0;
	for (int record = 0; record < 2 + played.nSegments / 2; ++record)
		at += 4 + size_t(lengths[size_t(record)]);
	flipped[at + 4 + 4] ^= 0x01;
	CGameFolder::WriteFile(folder.Replay(), flipped);
	const SHeadlessReplayResult diverging = Replay(folder, &lines);
	EXPECT_EQ(CountLinesContaining(lines, "game and replay are divergenting at this point"), 1);
	EXPECT_EQ(CountLinesContaining(lines, "CRC from reply: "), 1);
	EXPECT_EQ(CountLinesContaining(lines, " replay is finished"), 1);
	EXPECT_EQ(diverging.nFinalCRC, played.nFinalCRC);

	EXPECT_EQ(diverging.nDivergentSegments, 1);
	EXPECT_FALSE(diverging.bDamaged);

	// Damaged: cut short inside its last record, or a segment record in the
	// middle claiming more bytes than the file holds. The replay plays up to
	// the damage and reports where it is instead of finishing.
	struct SDamage
	{
		const char *name;
		int segment;
	};
	for (const SDamage &damage : {SDamage{"cut short", played.nSegments - 1}, SDamage{"length", played.nSegments / 2}})
	{
		SCOPED_TRACE(damage.name);
		size_t offset = 0;
		for (int record = 0; record < 2 + damage.segment; ++record)
			offset += 4 + size_t(lengths[size_t(record)]);
		std::string damaged = file;
		if (damage.segment == played.nSegments - 1)
			damaged.resize(file.size() - 3);
		else
			damaged.replace(offset, 4, "\xF0\xFF\xFF\x7F");
		CGameFolder::WriteFile(folder.Replay(), damaged);
		const SHeadlessReplayResult cut = Replay(folder, &lines);
		EXPECT_FALSE(cut.bFinished);
		EXPECT_TRUE(cut.bDamaged);
		EXPECT_EQ(cut.nDamagedSegment, damage.segment);
		EXPECT_EQ(cut.nDamagedOffset, int32_t(offset));
		EXPECT_EQ(CountLinesContaining(lines, "is damaged at segment " + std::to_string(damage.segment) + " (offset " +
				std::to_string(offset) + "): "),
			1);
		EXPECT_EQ(CountLinesContaining(lines, " replay is finished"), 0);
		EXPECT_EQ(cut.nSegments, damage.segment + 1);
		EXPECT_EQ(cut.nDivergentSegments, 0);
	}
}

// Every demo map, its cut-scene skipped as the headless game skips it,
// replays with no divergence: the replay starts the game as it was started.
TEST_F(CGameStartTest, AHeadlessGameOnEveryDemoMapReplaysWithoutDivergence)
{
	for (const int32_t map : {46, 149})
	{
		SCOPED_TRACE(map);
		if (!NDemoWorldTest::MountDemoDatabase(map))
			GTEST_SKIP() << "the demo database is not built";
		CGameFolder folder;
		SHeadlessGameResult played;
		ASSERT_TRUE(PlayLocalGame(map, 2, 2, &played));
		std::vector<std::string> lines;
		const SHeadlessReplayResult replayed = Replay(folder, &lines);
		EXPECT_TRUE(replayed.bFinished);
		EXPECT_EQ(replayed.nDivergentSegments, 0);
		EXPECT_EQ(CountLinesContaining(lines, "game and replay are divergenting at this point"), 0);
		EXPECT_EQ(replayed.nFinalCRC, played.nFinalCRC);
		EXPECT_EQ(replayed.nSegments, played.nSegments + 1);
	}
}
} // namespace
