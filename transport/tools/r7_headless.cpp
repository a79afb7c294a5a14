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
// The data folder defaults to "../data", as for r7.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "transport/headless_game.h"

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
		std::printf("%s\n", line);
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
	if (!NDataStorage::Mount(data))
	{
		std::fprintf(stderr, "r7_headless: no data in %s\n", data);
		return 1;
	}
	NDb::PostLoadAll();
	const char *mode = argv[at];
	int result = 0;
	if (std::strcmp(mode, "play") == 0 && (argc == at + 3 || argc == at + 4))
	{
		const int32_t map = std::atoi(argv[at + 1]);
		const int32_t days = std::atoi(argv[at + 2]);
		const int32_t difficulty = argc == at + 4 ? std::atoi(argv[at + 3]) : 2;
		NWorld::SHeadlessGameResult played;
		if (!NWorld::PlayLocalGame(map, difficulty, days, &played))
			result = 1;
		else
			std::printf("segments %d day %d battles %d crc %d\n", played.nSegments, int(played.nDay),
				played.nBattlesDecided, int(played.nFinalCRC));
	}
	else if (std::strcmp(mode, "replay") == 0 && argc == at + 2)
	{
		NWorld::SHeadlessReplayResult replayed;
		if (!NWorld::PlayReplayFile(argv[at + 1], &replayed))
			result = 1;
		else
		{
			std::printf("segments %d day %d finished %d divergent %d crc %d\n", replayed.nSegments,
				int(replayed.nDay), int(replayed.bFinished), int(replayed.nDivergentSegments), int(replayed.nFinalCRC));
			if (replayed.bDamaged)
			{
				std::printf("damaged at segment %d offset %d\n", int(replayed.nDamagedSegment),
					int(replayed.nDamagedOffset));
				result = 1;
			}
		}
	}
	else if (std::strcmp(mode, "combat") == 0 && (argc == at + 2 || argc == at + 3))
	{
		NWorld::STestCombatResult combat;
		const int32_t difficulty = argc == at + 3 ? std::atoi(argv[at + 2]) : 3;
		if (!NWorld::PlayTestCombat(std::atoi(argv[at + 1]), difficulty, &combat))
			result = 1;
		else
			std::printf("%s win in %u\n", combat.bAttackerWon ? "attacker" : "defender", combat.nCombatTime);
	}
	else
		result = Usage();
	PrintConsole();
	NDataStorage::Shutdown();
	NDb::ClearCache();
	return result;
}
