/*
 * Puts a game together from scenario set-up, command factory, replay file and transceiver. A new
 * game runs the set-up first, because the factory and the transceiver need its tracker, and then
 * records its start parameters. Opening a replay goes the other way: the factory comes first to
 * read those parameters, the same set-up runs from them, and the factory is bound to the tracker
 * afterwards. Both routes end with an interface command that opens the adventure screen, while the
 * test combat gives two heroes to a replaceable battle function instead.
 */
#include "transport/game_start.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "console/console_stream.h"
#include "console/console_stream.h"
#include "fileio/file_paths.h"
#include "main/interface_commands.h"
#include "transport/adv_screen_command.h"
#include "transport/mp_start.h"
#include "transport/test_battle.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/hero.h"

namespace NWorld
{
namespace
{
// Null is allowed: PlayTestCombat then prints a line and fails instead of calling it.
TTestBattle testBattle = &PlayHeroBattle;

void ReportReplayProblem(const nstl::string &path, const char *problem)
{
	GetConsoleOut() << EConsoleColor::Red << "replay file " << path << ": " << problem << CConsoleStream::EndLine;
}

CHero *FirstHero(IPlayer *player)
{
	// An invalid player and one without heroes give the same null, so a caller needs a single
	// check.
	if (!IsValid(player) || player->GetHeroes().empty())
		return nullptr;
	return player->GetHeroes()[0];
}
} // namespace

bool CreateLocalGame(int32_t map, int32_t difficulty, bool skipCutscene, SLocalGame *game)
{
	// Set up as its replay will set it up (the start record does not hold
	// the skip); the skip is the first recorded command instead, so the
	// replay skips the cut-scene at the same moment.
	if (!SetupScenario(map, difficulty, &game->setup, false))
		return false;
	game->pFactory = CreateAICmds(game->setup.pTracker);
	const CObj<NUI::CMPStart> start = new NUI::CMPStart(map, difficulty, {});
	SReplayFileState state;
	// When the file cannot be written, the state comes back with an empty name and the game still
	// starts, unrecorded.
	CreateReplayFile(&state, game->pFactory, start);
	game->pTransceiver = CreateSinglePlayerTransceiver(state, game->setup.pTracker, nullptr, nullptr, nullptr);
	// Only a cut-scene at the very front of the log is skipped; an empty log or another first
	// entry queues nothing. The command goes through the transceiver, so this has to follow its
	// creation.
	if (skipCutscene)
		if (CObjectBase *first = game->setup.pWorld->GetWorldLog()->GetFirst())
			if (dynamic_cast<CCutSceneLogEntry *>(first) != nullptr)
				game->pTransceiver->AddCommand(new CRemoveLogEntry(game->setup.pWorld, first));
	return true;
}

void QueueAdventureScreen(ITransceiver *transceiver, const SScenarioSetup &setup, int playerIndex,
	CAdventureFrame::EComputerPlays plays)
{
	IPlayer *player = nullptr;
	// With two players, index 5 shows player 1 and index -3 shows player 0. Without players the
	// upper bound would be -1, below the lower one, so the clamp is left out and the command gets
	// a null player.
	if (!setup.players.empty())
		player = setup.players[size_t(std::clamp(playerIndex, 0, int(setup.players.size()) - 1))];
	PushInterfaceCommand(NUI::CreateGameStartScreenCommand(transceiver, setup.pWorld, player, setup.pMap, plays));
}

bool StartAdventureGame(int32_t map, int32_t difficulty, bool skipCutscene)
{
	SLocalGame game;
	if (!CreateLocalGame(map, difficulty, skipCutscene, &game))
		return false;
	QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	return true;
}

bool OpenReplayGame(const nstl::string &path, SReplayGame *game)
{
	// Checked first: opening a missing file for reading would create it empty.
	if (!NFile::FileExists(path))
	{
		ReportReplayProblem(path, "the file does not exist");
		return false;
	}
	// No tracker exists yet: it comes from the set-up, which needs the start parameters this
	// factory helps to read.
	game->pFactory = CreateAICmds(nullptr);
	SReplayFileState state;
	state.pFactory = game->pFactory.GetPtr();
	state.szFileName = path;
	state.bReadOnly = true;
	CReplayFile file(state);
	CObj<CObjectBase> start;
	try
	{
		start = ReadReplayStart(&file);
	}
	catch (const SFileIOError &error)
	{
		ReportReplayProblem(path, error.what());
		return false;
	}
	// One test covers a file that ended before its start record and a start record holding an
	// object of another class.
	const NUI::CMPStart *parameters = dynamic_cast<NUI::CMPStart *>(start.GetPtr());
	if (parameters == nullptr)
	{
		ReportReplayProblem(path, "no start parameters");
		return false;
	}
	if (!SetupScenario(parameters->nMap, parameters->nDifficulty, &game->setup, false))
		return false;
	// Has to happen before the transceiver reads segments, whose commands are made by this
	// factory.
	BindAICmds(game->pFactory, game->setup.pTracker);
	// The state carries the read position behind the two records already consumed, so playing back
	// goes on from there.
	game->pTransceiver = CreateReplayTransceiver(file.GetState(), game->setup.pTracker);
	return true;
}

bool StartReplay(const nstl::string &fileName, int playerIndex)
{
	SReplayGame game;
	// The two are joined without a separator because the folder name ends in one.
	if (!OpenReplayGame(nstl::string(GetProfileFolder()) + fileName, &game))
		return false;
	QueueAdventureScreen(game.pTransceiver, game.setup, playerIndex);
	return true;
}

TTestBattle SetTestBattle(TTestBattle battle)
{
	// Handing back the old function lets a caller restore it afterwards.
	const TTestBattle previous = testBattle;
	testBattle = battle;
	return previous;
}

bool PlayTestCombat(int32_t map, int32_t difficulty, STestCombatResult *result)
{
	SLocalGame game;
	if (!CreateLocalGame(map, difficulty, true, &game))
		return false;
	CHero *attacker = FirstHero(game.setup.players[0]);
	CHero *defender = FirstHero(game.setup.players[1]);
	if (attacker == nullptr || defender == nullptr)
	{
		GetConsoleOut() << EConsoleColor::Red << "test combat: both players need a hero" << CConsoleStream::EndLine;
		return false;
	}
	if (testBattle == nullptr)
	{
		GetConsoleOut() << EConsoleColor::Red << "test combat: this program has no battles" << CConsoleStream::EndLine;
		return false;
	}
	return testBattle(game.setup.pWorld, attacker, defender, result);
}

int ReportTestCombat(const STestCombatResult *result, double seconds)
{
	// The winner is the side whose enemy has no creature stack left.
	if (result != nullptr)
		GetConsoleOut() << (result->bAttackerWon ? "attacker win in " : "defender win in ") << int(result->nCombatTime)
						<< ".\n";
	GetConsoleOut() << "Real time: " << seconds << CConsoleStream::EndLine;
	std::fprintf(stderr, "Real time: %f.\n", seconds);
	// The fraction is cut off: 1.2345 seconds answer 1234.
	return int(seconds * 1000);
}

void RunTestCombat(int32_t map, int32_t difficulty)
{
	// Taken before the set-up, so building the world counts towards the reported time as well as
	// the battle.
	const std::clock_t started = std::clock();
	STestCombatResult result;
	const bool played = PlayTestCombat(map, difficulty, &result);
	const double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
	// A combat that did not take place passes null, which leaves out the winner line but still
	// gives the time as exit code. The game was a local of PlayTestCombat and is already released
	// here, which matters because std::exit destroys no locals.
	std::exit(ReportTestCombat(played ? &result : nullptr, seconds));
}
} // namespace NWorld
