// Fuzz target: the bytes as command records, as a replay's segments and a
// peer's messages carry them, run on a populated world. Each input gets a
// fresh local game of demo map 46 (the demo data in the build's "data"
// folder, mounted once); the records are read one after the other through the
// game's factory (bound to its world's tracker) until the input ends or a
// record is refused. Every world command the network rules allow for player 1
// is queued on the game's transceiver, then the segments run; afterwards the
// world's checksum is taken and the whole game (transceiver, tracker, world)
// is saved. The game's replay file goes to a temporary folder made at start.
// Seeds: the command records of the replay written by "r7_headless play 46 1"
// (its segments' records, one seed per segment with commands).
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fuzz/console_drain.h"
#include "misc/class_registry.h"
#include "net/network_command_rules.h"
#include "platform/debug_output.h"
#include "transport/command_records.h"
#include "transport/game_start.h"
#include "transport/headless_game.h"
#include "transport/single_player_transceiver.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
using namespace NWorld;

constexpr size_t MAX_INPUT_BYTES = FUZZ_MAX_LEN;
constexpr int32_t DEMO_MAP = 46;
// Segments run after the commands are queued: enough for every command to run.
constexpr int SEGMENTS = 3;
constexpr uint32_t FIRST_FRAME_TIME = 1000;

// The demo data beside the program ("bin/../data"), and a temporary working
// folder "<temp>/bin", so that "..\Profiles\" is a folder of our own.
bool SetUpOnce()
{
	static const bool ready = []() {
		NPlatform::SetDebugSink([](const char *) {});
		char self[PATH_MAX] = {};
		const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
		if (n <= 0)
			return false;
		const std::filesystem::path data = std::filesystem::path(self).parent_path().parent_path() / "data";
		if (!NDataStorage::Mount(data.string().c_str()))
			return false;
		char pattern[] = "/tmp/world_commands_XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			return false;
		const std::filesystem::path work = std::filesystem::path(pattern) / "bin";
		std::filesystem::create_directories(work);
		std::filesystem::current_path(work);
		return true;
	}();
	return ready;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (!SetUpOnce())
		abort();
	if (size > MAX_INPUT_BYTES)
		return 0;
	{
		SLocalGame game;
		if (!CreateLocalGame(DEMO_MAP, 1, true, &game))
			abort();
		CNetworkCommandRules rules;
		rules.SetPlayers(game.setup.players);
		CMemoryStream records;
		if (size > 0)
			records.Write(data, static_cast<int>(size));
		records.Seek(0);
		try
		{
			while (records.GetPosition() < records.GetSize())
			{
				CObj<CObjectBase> object = ReadCommand(&records, game.pFactory);
				CWorldCmd *command = dynamic_cast<CWorldCmd *>(object.GetPtr());
				if (command != nullptr && rules.Judge(command, 0) == COMMAND_ALLOWED)
					game.pTransceiver->AddCommand(command);
			}
		}
		catch (const SFileIOError &)
		{
			// A refused record ends the input; the commands before it still run.
		}
		// Frames of the headless game's length until the segments ran.
		int segments = 0;
		for (uint32_t now = FIRST_FRAME_TIME; segments < SEGMENTS && now < FIRST_FRAME_TIME + 100 * HEADLESS_FRAME_MS;
			 now += HEADLESS_FRAME_MS)
		{
			game.pTransceiver->AdvanceClock(true, now);
			uint32_t end = 0;
			while (game.pTransceiver->CanRunSegment(&end))
			{
				game.pTransceiver->RunSegment();
				++segments;
			}
		}
		(void)game.setup.pTracker->GetCRC();
		CMemoryStream saved;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&saved, SAVER_WRITE);
			CObj<CSinglePlayerTransceiver> transceiver = game.pTransceiver;
			saver->AddObj(1, &transceiver);
		}
	}
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
