#pragma once
// The start paths of a game: the scenario set-up builds the world, the game's
// replay file is made afresh, a transceiver is chosen and the interface
// command that opens the adventure screen is queued. A network game's start
// uses the same pieces (SetupScenario, CreateReplayFile, QueueAdventureScreen)
// with its own transceiver.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "transport/adventure_frame.h"
#include "transport/command_factory.h"
#include "transport/replay_file.h"
#include "transport/replay_transceiver.h"
#include "transport/scenario_setup.h"
#include "transport/single_player_transceiver.h"

namespace NWorld
{
// A local game as its start leaves it: the world, the factory of its replay
// records and the single-player transceiver that writes "current.replay".
struct SLocalGame
{
	SScenarioSetup setup;
	CObj<CAICmds> pFactory;
	CObj<CSinglePlayerTransceiver> pTransceiver;
};

// Set-up, factory, start parameters (no player ids), a fresh replay file and
// the transceiver over it. False when the set-up refused to start.
bool CreateLocalGame(int32_t map, int32_t difficulty, bool skipCutscene, SLocalGame *game);

// Queues the adventure screen over the transceiver for the set-up's player at
// the index (clamped to the players there are).
void QueueAdventureScreen(ITransceiver *transceiver, const SScenarioSetup &setup, int playerIndex,
	CAdventureFrame::EComputerPlays plays = CAdventureFrame::PLAYS_COMPUTER_PLAYERS);

// A local game; the main menu's single-player choice and "advmap" start it.
bool StartAdventureGame(int32_t map, int32_t difficulty, bool skipCutscene);

// A recorded game opened for playing back: the world its start parameters
// build and the replay transceiver positioned at the first segment record.
struct SReplayGame
{
	SScenarioSetup setup;
	CObj<CAICmds> pFactory;
	CObj<CReplayTransceiver> pTransceiver;
};

// Reads records 1 and 2 of the file (a path) and builds the world of its
// start parameters. False, with a console line, when the file has no start
// parameters or cannot be read, or the set-up refused.
bool OpenReplayGame(const nstl::string &path, SReplayGame *game);
// "replay": the file is relative to the profile folder; the screen shows the
// player at the index (clamped).
bool StartReplay(const nstl::string &fileName, int playerIndex);

// The result of the test combat's battle.
struct STestCombatResult
{
	bool bAttackerWon = false;
	// The combat time the battle took, in milliseconds of game time.
	uint32_t nCombatTime = 0;
};
// The test combat without its ending: set-up (cut-scene skipped), replay file
// and transceiver as for a local game, then a battle of player 1's first hero
// (attacker) against player 2's first hero on arena scenery 26, played by the
// computer on both sides to its end. False, with a console line, when the
// set-up refused or a side has no hero.
bool PlayTestCombat(int32_t map, int32_t difficulty, STestCombatResult *result);
// The test combat's lines: the winner and the combat time (without a result,
// none), then the processor time in seconds, also on the error stream.
// Answers the exit code, the elapsed milliseconds.
int ReportTestCombat(const STestCombatResult *result, double seconds);
// "test_combat": the test combat, its result and times written to the
// console, and the program ends with the elapsed milliseconds as exit code.
[[noreturn]] void RunTestCombat(int32_t map, int32_t difficulty);

// The test combat's battle between two heroes (transport/test_battle.h by
// default; tests install their own). Returns the previous one.
using TTestBattle = bool (*)(IWorld *world, CHero *attacker, CHero *defender, STestCombatResult *result);
TTestBattle SetTestBattle(TTestBattle battle);
} // namespace NWorld
