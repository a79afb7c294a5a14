// Fuzz target: the bytes as a replay file, read the way the "replay" start
// and the replay transceiver read it: record 1 (the game id), record 2 (the
// start parameters, through the unbound command factory), then every segment
// record with its command records through the factory bound to a world's
// version tracker, to the end of the file or to the refusal. Each command
// read is copied through a record again (written and read back), which uses
// every field it read without running it. The world is a tiny one made once
// (two players), so that object ids in the records can find objects; nothing
// changes it.
//
// Seeds (fuzz/seeds/replay_commands): a replay file written by the game
// (r7_headless play 46 1, cut after 30 segments) and one by the replay writer
// (WriteReplaySegment). Inputs are cut at 1 KB.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fuzz/console_drain.h"
#include "misc/class_registry.h"
#include "transport/command_factory.h"
#include "transport/command_records.h"
#include "transport/mp_start.h"
#include "transport/replay_file.h"
#include "world/game/world.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;

constexpr size_t MAX_INPUT_BYTES = FUZZ_MAX_LEN;

struct STinyWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;

	STinyWorld()
	{
		world = CreateWorld(tracker, 3, 0);
		CreatePlayer(world, 1, PLAYER_HUMAN);
		CreatePlayer(world, 2, PLAYER_COMPUTER);
		tracker->CommitVersion();
	}
};

// The file the input is written to: "current.replay" in a folder of this
// process (on a memory file system where there is one) made the working
// folder, so that opening it walks no path; the folder goes at exit.
class CReplayFolder
{
public:
	CReplayFolder()
	{
		folder = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
														   : std::filesystem::temp_directory_path();
		folder /= "fuzz_replay_commands_" + std::to_string(getpid());
		std::filesystem::create_directories(folder);
		previous = std::filesystem::current_path();
		std::filesystem::current_path(folder);
	}
	~CReplayFolder()
	{
		std::error_code ignored;
		std::filesystem::current_path(previous, ignored);
		std::filesystem::remove_all(folder, ignored);
	}

private:
	std::filesystem::path folder;
	std::filesystem::path previous;
};

const char REPLAY_NAME[] = "current.replay";

bool WriteInput(const uint8_t *data, size_t size)
{
	FILE *file = std::fopen(REPLAY_NAME, "wb");
	if (file == nullptr)
		return false;
	const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
	return std::fclose(file) == 0 && written;
}

void UseCommand(CWorldCmd *command, IAICmdsAutoMagic *factory)
{
	// Not caught: a command that cannot read back what it wrote has a fault
	// in its own serialize operation.
	const CObj<CWorldCmd> copy = CopyCommand(command, factory, factory);
}

void ReadSegments(const SReplayFileState &state, IAICmdsAutoMagic *factory)
{
	// What the replay transceiver holds from the start on.
	CReplayFile replay(state);
	nstl::vector<CObj<CWorldCmd>> commands;
	int32_t checksum = 0;
	try
	{
		while (ReadReplaySegment(&replay, &commands, &checksum))
			for (const CObj<CWorldCmd> &command : commands)
				UseCommand(command, factory);
	}
	catch (const SFileIOError &)
	{
		// The replay ends where the damage starts.
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static STinyWorld tiny;
	static const CReplayFolder folder;
	// A few dozen segments say all a longer file could: each record costs
	// reads of the file, so longer inputs only slow the search down.
	if (size > MAX_INPUT_BYTES)
		size = MAX_INPUT_BYTES;
	if (!WriteInput(data, size))
		return 0;
	// As the "replay" start opens the file.
	CObj<CAICmds> factory = CreateAICmds(nullptr);
	SReplayFileState state;
	state.pFactory = factory.GetPtr();
	state.szFileName = REPLAY_NAME;
	{
		CReplayFile file(state);
		CObj<CObjectBase> start;
		try
		{
			start = ReadReplayStart(&file);
		}
		catch (const SFileIOError &)
		{
			// The game reports the file and plays nothing.
		}
		if (dynamic_cast<NUI::CMPStart *>(start.GetPtr()) != nullptr)
		{
			BindAICmds(factory, tiny.tracker);
			ReadSegments(file.GetState(), factory);
		}
	}
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
