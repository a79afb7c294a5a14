// r7_headless: games of the built-in scenario without a window, for testers
// and the network and replay checks.
//
//     r7_headless [--data DIR] play MAP DAYS [DIFFICULTY]
//         plays a local game, the computer playing every player, until the
//         day; writes "..\Profiles\current.replay" (relative to the working
//         folder) and prints the segments and the final checksum
//     r7_headless [--data DIR] replay FILE
//         plays the replay file back and prints what the replay reports;
//         exits with 1 when the file is damaged
//     r7_headless [--data DIR] combat MAP [DIFFICULTY]
//         the test combat's battle, without ending the program
//
// The data folder defaults to "../data", as for r7. Console lines are
// printed without their colour tags. Exits 0 on success, 1 on any failure
// (a replay that cannot be read to its end or diverges from the game
// included) and 2 on a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "misc/color_tags.h"
#include "misc/whole_number.h"
#include "anim/model_file_loaders.h"
#include "transport/figure_timing.h"
#include "transport/headless_game.h"
#include "world/view/figure_animator.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
void PrintConsole()
{
	IConsoleBuffer *console = GetConsoleBuffer();
	if (console == nullptr)
		return;
	while (const char *line = console->ReadA(CONSOLE_CHANNEL_GENERAL))
		std::printf("%s\n", NStr::RemoveColorTags(line).c_str());
}

// The numbers of the command line from first on; a bad one is named on stderr.
bool ParseNumbers(char **args, int count, int32_t *values)
{
	for (int i = 0; i < count; ++i)
		if (!NStr::ParseWholeInt(args[i], &values[i]))
		{
			std::fprintf(stderr, "r7_headless: '%s' is not a whole number\n", args[i]);
			return false;
		}
	return true;
}

int Usage()
{
	std::fprintf(stderr, "usage: r7_headless [--data DIR] play MAP DAYS [DIFFICULTY]\n"
						 "       r7_headless [--data DIR] replay FILE\n"
						 "       r7_headless [--data DIR] combat MAP [DIFFICULTY]\n");
	return 2;
}
} // namespace

int main(int argc, char **argv)
{
	const char *data = "../data";
	int at = 1;
	if (argc > at + 1 && std::strcmp(argv[at], "--data") == 0)
	{
		data = argv[at + 1];
		at += 2;
	}
	if (argc <= at)
		return Usage();
	const char *mode = argv[at];
	const int numbers = argc - at - 1;
	const bool play = std::strcmp(mode, "play") == 0 && (numbers == 2 || numbers == 3);
	const bool replay = std::strcmp(mode, "replay") == 0 && numbers == 1;
	const bool combat = std::strcmp(mode, "combat") == 0 && (numbers == 1 || numbers == 2);
	if (!play && !replay && !combat)
		return Usage();
	int32_t values[3] = {};
	if (!replay && !ParseNumbers(argv + at + 1, numbers, values))
		return Usage();
	// The difficulty is the last number when given: 2 for a game, 3 for the combat otherwise.
	const int32_t map = values[0];
	const int32_t days = values[1];
	const int32_t difficulty = play ? (numbers == 3 ? values[2] : 2) : (numbers == 2 ? values[1] : 3);
	if (!NDataStorage::Mount(data))
	{
		std::fprintf(stderr, "r7_headless: no data in %s\n", data);
		return 1;
	}
	NDb::PostLoadAll();
	// Figures take as long as r7 shows them: a battle fought on the screen
	// plays back with the timing it was recorded with.
	NAnimation::InstallModelFileReaders();
	NWorld::SetFigureAnimatorFactory(&NWorld::CreateFileFigureAnimator);
	int result = 0;
	if (play)
	{
		NWorld::SHeadlessGameResult played;
		if (!NWorld::PlayLocalGame(map, difficulty, days, &played))
			result = 1;
		else
			std::printf("segments %d day %d battles %d crc %d\n", played.nSegments, int(played.nDay),
				played.nBattlesDecided, int(played.nFinalCRC));
	}
	else if (replay)
	{
		NWorld::SHeadlessReplayResult replayed;
		if (!NWorld::PlayReplayFile(argv[at + 1], &replayed))
			result = 1;
		else
		{
			std::printf("segments %d day %d finished %d divergent %d crc %d\n", replayed.nSegments,
				int(replayed.nDay), int(replayed.bFinished), int(replayed.nDivergentSegments), int(replayed.nFinalCRC));
			if (replayed.bDamaged)
				std::printf("damaged at segment %d offset %d\n", int(replayed.nDamagedSegment),
					int(replayed.nDamagedOffset));
			// A damaged, divergent or unfinished replay is a failure.
			if (replayed.bDamaged || replayed.nDivergentSegments > 0 || !replayed.bFinished)
				result = 1;
		}
	}
	else
	{
		NWorld::STestCombatResult combatResult;
		if (!NWorld::PlayTestCombat(map, difficulty, &combatResult))
			result = 1;
		else
			std::printf("%s win in %u\n", combatResult.bAttackerWon ? "attacker" : "defender", combatResult.nCombatTime);
	}
	PrintConsole();
	NDataStorage::Shutdown();
	NDb::ClearCache();
	return result;
}
