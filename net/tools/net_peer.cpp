// net_peer: one machine of a network game without a window, through the same
// start paths as the console's "host" and "connect", playing its own player
// with the computer.
//
//     net_peer [--data DIR] [--segments N] [--timeout S] [--linger MS]
//              host [--port P] [MAP [DIFFICULTY]]
//     net_peer [--data DIR] [--segments N] [--timeout S] [--linger MS]
//              connect ADDRESS
//
// The host prints "listening on port P" once its socket is bound (port 0
// binds one the system picks). Both print "segments K" every ten segments,
// every console line as it comes, and at the end "done segments K crc C
// divergences D refused R", after a divergence also "first divergence: " and
// the report of the first. The game is recorded in
// "..\Profiles\current.replay" relative to the working folder. After N
// segments the machine keeps playing for the linger time (default 2000 ms),
// so that the other machine receives everything it needs for its N.
// --timeout is the driver's silence timeout in seconds (default 60).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "misc/color_tags.h"
#include "net/net_game_start.h"
#include "net/network_frame.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
constexpr uint32_t FRAME_MS = 50;
constexpr int WAIT_LIMIT_MS = 60000;
constexpr int PLAY_LIMIT_MS = 300000;

void PrintConsole()
{
	IConsoleBuffer *console = GetConsoleBuffer();
	if (console == nullptr)
		return;
	while (const char *line = console->ReadA(CONSOLE_CHANNEL_GENERAL))
		std::printf("%s\n", NStr::RemoveColorTags(line).c_str());
	std::fflush(stdout);
}

void PrintPort(int port)
{
	std::printf("listening on port %d\n", port);
	std::fflush(stdout);
}

int Usage()
{
	std::fprintf(stderr, "usage: net_peer [--data DIR] [--segments N] [--timeout S] [--linger MS] host [--port P] [MAP [DIFFICULTY]]\n"
						 "       net_peer [--data DIR] [--segments N] [--timeout S] [--linger MS] connect ADDRESS\n");
	return 2;
}

int64_t NowMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

int Play(NWorld::SNetworkGame &game, int segments, int lingerMs)
{
	NWorld::CNetworkFrame frame(game.pTransceiver, game.setup.pWorld, game.setup.players[size_t(game.nOwnPlayer)]);
	NWorld::CMultiPlayerTransceiver *transceiver = game.pTransceiver;
	const int64_t start = NowMs();
	int64_t reachedAt = -1;
	int printed = 0;
	uint32_t now = 1000;
	while (NowMs() - start < PLAY_LIMIT_MS)
	{
		// Game time moves by whole frames; the lock-step rate holds it back
		// whenever the other machine has not closed its segments yet.
		now += FRAME_MS;
		frame.Frame(now);
		PrintConsole();
		const int run = transceiver->GetSegmentsRun();
		for (; printed + 10 <= run; printed += 10)
		{
			std::printf("segments %d\n", printed + 10);
			std::fflush(stdout);
		}
		if (run >= segments && reachedAt < 0)
		{
			reachedAt = NowMs();
			std::printf("done segments %d crc %d divergences %d refused %d\n", run, int(transceiver->GetLastCRC()),
				int(transceiver->GetDivergenceCount()), int(transceiver->GetRefusedCount()));
			if (transceiver->GetDivergenceCount() > 0)
				std::printf("first divergence: %s\n", transceiver->GetFirstDivergence().c_str());
			std::fflush(stdout);
		}
		if (reachedAt >= 0 && NowMs() - reachedAt >= lingerMs)
			return 0;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	std::printf("gave up after %d segments\n", transceiver->GetSegmentsRun());
	return 1;
}
} // namespace

int main(int argc, char **argv)
{
	const char *data = "../data";
	int segments = 100;
	int lingerMs = 2000;
	NWorld::SNetStartOptions options;
	options.nWaitLimitMs = WAIT_LIMIT_MS;
	int at = 1;
	for (; at + 1 < argc && argv[at][0] == '-'; at += 2)
	{
		if (std::strcmp(argv[at], "--data") == 0)
			data = argv[at + 1];
		else if (std::strcmp(argv[at], "--segments") == 0)
			segments = std::atoi(argv[at + 1]);
		else if (std::strcmp(argv[at], "--timeout") == 0)
			options.driver.nTimeout = std::atoi(argv[at + 1]);
		else if (std::strcmp(argv[at], "--linger") == 0)
			lingerMs = std::atoi(argv[at + 1]);
		else
			return Usage();
	}
	if (at >= argc)
		return Usage();
	if (!NDataStorage::Mount(data))
	{
		std::fprintf(stderr, "net_peer: no data in %s\n", data);
		return 1;
	}
	NDb::PostLoadAll();
	NWorld::SNetworkGame game;
	bool started = false;
	if (std::strcmp(argv[at], "host") == 0)
	{
		++at;
		if (at + 1 < argc && std::strcmp(argv[at], "--port") == 0)
		{
			options.nPort = std::atoi(argv[at + 1]);
			at += 2;
		}
		const int32_t map = at < argc ? std::atoi(argv[at]) : 46;
		const int32_t difficulty = at + 1 < argc ? std::atoi(argv[at + 1]) : 3;
		options.pOnListening = &PrintPort;
		started = NWorld::HostNetworkGame(map, difficulty, options, &game);
	}
	else if (std::strcmp(argv[at], "connect") == 0 && at + 2 == argc)
		started = NWorld::ConnectNetworkGame(argv[at + 1], options, &game);
	else
		return Usage();
	PrintConsole();
	if (!started)
	{
		std::printf("no game\n");
		return 1;
	}
	std::printf("player %d of %d\n", game.nOwnPlayer + 1, int(game.pStart->playerIds.size()));
	std::fflush(stdout);
	const int result = Play(game, segments, lingerMs);
	PrintConsole();
	return result;
}
