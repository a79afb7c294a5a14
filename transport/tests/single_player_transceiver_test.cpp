// The single-player transceiver: segment timing against the game clock, the
// replay record written for every segment, the trial run and a replay file
// that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fileio/structure_saver.h"
#include "transport/mp_start.h"
#include "transport/replay_file.h"
#include "transport/single_player_transceiver.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_commands.h"
#include "world/computer/tests/ai_test_world.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NWorld;
using namespace NTransportTest;

struct SLocalGame
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CSinglePlayerTransceiver> transceiver;
	std::vector<uint32_t> clockCommands; // end times the frames queued

	SLocalGame()
	{
		SReplayFileState state;
		CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 2, {});
		CreateReplayFile(&state, CreateAICmds(tracker), start);
		transceiver = CreateSinglePlayerTransceiver(state, tracker, nullptr, nullptr, nullptr);
	}
	// One frame as a screen drives it: advance, then every due segment.
	int Frame(uint32_t now)
	{
		transceiver->AdvanceClock(true, now);
		int segments = 0;
		uint32_t end = 0;
		while (transceiver->CanRunSegment(&end))
		{
			transceiver->RunSegment();
			clockCommands.push_back(end);
			++segments;
		}
		transceiver->ProcessNetwork();
		return segments;
	}
};

TEST(SinglePlayerTransceiver, SegmentsRunWhenTheClockPassesTheirStart)
{
	CGameFolder folder;
	SLocalGame game;
	struct SStep
	{
		uint32_t now;
		bool running;
		int segments;      // segments the frame runs
		uint32_t clock;    // game clock after the frame
		uint32_t segment;  // next segment start after the frame
	};
	const SStep steps[] = {
		{1000, true, 0, 0, 0},      // the first advance has no previous tick
		{1001, true, 1, 1, 200},    // the first segment runs as soon as the clock moved at all
		{1150, true, 0, 150, 200},
		{1400, true, 1, 300, 400},  // a 250 ms frame advances 150 only
		{1450, false, 0, 300, 400}, // not running: the tick is only noted
		{1500, true, 0, 350, 400},  // 50 ms since the noted tick
		{1600, false, 0, 350, 400},
		{1700, false, 0, 350, 400},
		{1800, true, 1, 450, 600},  // 100 ms since the noted tick
	};
	for (const SStep &step : steps)
	{
		SCOPED_TRACE(step.now);
		if (step.running)
			EXPECT_EQ(game.Frame(step.now), step.segments);
		else
			game.transceiver->AdvanceClock(false, step.now);
		EXPECT_EQ(game.transceiver->GetClock(), step.clock);
		EXPECT_EQ(game.transceiver->GetSegmentTime(), step.segment);
	}
	EXPECT_EQ(game.transceiver->GetDisplayTime(), 250u);
	// Frames that run nothing (a paused screen resetting its clock) let the
	// clock get ahead; then one frame runs several segments.
	for (uint32_t now : {1900u, 2000u, 2100u})
	{
		game.transceiver->AdvanceClock(true, now);
		EXPECT_EQ(game.transceiver->GetClock(), 450u + (now - 1800u));
	}
	EXPECT_EQ(game.Frame(2200), 2); // clock 850: the segments at 600 and 800
	EXPECT_EQ(game.transceiver->GetSegmentTime(), 1000u);
	game.transceiver->ResetClock();
	EXPECT_EQ(game.Frame(9000), 0) << "after a reset the next advance counts nothing";
	EXPECT_EQ(game.transceiver->GetClock(), 850u);
	EXPECT_EQ(game.clockCommands, (std::vector<uint32_t>{200, 400, 600, 800, 1000}));

	// Records 1 and 2, then one per segment, empty ones too (count 0, checksum).
	const std::vector<int> lengths = RecordLengths(folder.ReadReplay());
	ASSERT_EQ(lengths.size(), 2u + game.clockCommands.size());
	EXPECT_EQ(lengths[0], 16);
	EXPECT_EQ(lengths[1], 4 + 4 + 4 + 4);
	for (size_t i = 2; i < lengths.size(); ++i)
		EXPECT_EQ(lengths[i], 8);
}

TEST(SinglePlayerTransceiver, DisplayTimeWrapsBelowOneSegment)
{
	CGameFolder folder;
	SLocalGame game;
	EXPECT_EQ(game.transceiver->GetDisplayTime(), uint32_t(-200));
	game.Frame(5000);
	game.Frame(5100);
	EXPECT_EQ(game.transceiver->GetDisplayTime(), uint32_t(-100));
}

class CSinglePlayerInWorld : public NWorldTest::CComputerPlayerTest
{
};

TEST_F(CSinglePlayerInWorld, TrialRunLeavesTheChecksumAndQueuedCommandsRunInTheirSegment)
{
	CGameFolder folder;
	NWorldTest::SAiWorld game;
	SReplayFileState state;
	CObj<NUI::CMPStart> start = new NUI::CMPStart(46, 2, {});
	CreateReplayFile(&state, CreateAICmds(game.tracker), start);
	CObj<CSinglePlayerTransceiver> transceiver =
		CreateSinglePlayerTransceiver(state, game.tracker, nullptr, nullptr, nullptr);
	const int32_t before = game.tracker->GetCRC();
	EXPECT_EQ(transceiver->GetLastCRC(), before);

	CObj<CWorldCmd> endTurn = new CEndOfTurn(game.world);
	IPlayer *current = game.world->GetCurrentPlayer();
	EXPECT_TRUE(transceiver->ExecuteNow(endTurn));
	EXPECT_EQ(game.tracker->GetCRC(), before);
	EXPECT_EQ(game.world->GetCurrentPlayer(), current);
	EXPECT_FALSE(transceiver->ExecuteNow(nullptr));

	transceiver->AddCommand(endTurn);
	transceiver->AddCommand(new CSetWorldTime(game.world, 200));
	EXPECT_EQ(game.world->GetCurrentPlayer(), current) << "queued commands wait for their segment";
	transceiver->AdvanceClock(true, 1000);
	transceiver->AdvanceClock(true, 1010);
	uint32_t end = 0;
	ASSERT_TRUE(transceiver->CanRunSegment(&end));
	transceiver->RunSegment();
	EXPECT_NE(game.world->GetCurrentPlayer(), current);
	EXPECT_EQ(game.world->GetWorldTime(), 200u);
	EXPECT_EQ(transceiver->GetQueueSize(), 0u);
	EXPECT_EQ(transceiver->GetLastCRC(), game.tracker->GetCRC());
	EXPECT_NE(transceiver->GetLastCRC(), before);

	// The segment record holds both commands and the checksum from before.
	SReplayFileState reading;
	reading.pFactory = CreateAICmds(game.tracker);
	reading.szFileName = state.szFileName;
	CReplayFile file(reading);
	CMemoryStream record;
	ASSERT_TRUE(ReadReplayRecord(&file, &record));
	CObj<CObjectBase> startRead = ReadObjectRecord(&file);
	ASSERT_TRUE(dynamic_cast<NUI::CMPStart *>(startRead.GetPtr()));
	nstl::vector<CObj<CWorldCmd>> commands;
	int32_t checksum = 0;
	ASSERT_TRUE(ReadReplaySegment(&file, &commands, &checksum));
	EXPECT_EQ(checksum, before);
	ASSERT_EQ(commands.size(), 2u);
	EXPECT_TRUE(dynamic_cast<CEndOfTurn *>(commands[0].GetPtr()));
	EXPECT_EQ(dynamic_cast<CSetWorldTime *>(commands[1].GetPtr())->GetTime(), 200u);
	EXPECT_FALSE(ReadReplaySegment(&file, &commands, &checksum));
}

TEST(SinglePlayerTransceiver, AReplayFileThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn)
{
	CGameFolder folder;
	TakeConsoleLines();
	{
		// The profile folder is a file: nothing can be created in it.
		CGameFolder::WriteFile(folder.Profiles(), "not a folder");
		SLocalGame game;
		for (uint32_t now = 1000; now < 3000; now += 100)
			game.Frame(now);
		EXPECT_GT(game.transceiver->GetSegmentTime(), 1000u);
		const std::vector<std::string> lines = TakeConsoleLines();
		EXPECT_EQ(CountLinesContaining(lines, "error opening file ..\\Profiles\\current.replay"), 1);
		EXPECT_EQ(CountLinesContaining(lines, "the game is not recorded"), 1);
	}
	std::filesystem::remove(folder.Profiles());
	{
		// Made, then taken away while the game runs.
		SLocalGame game;
		game.Frame(1000);
		game.Frame(1100);
		const_cast<CReplayFile &>(game.transceiver->GetReplayFile()).Close();
		std::filesystem::remove_all(folder.Profiles());
		CGameFolder::WriteFile(folder.Profiles(), "not a folder");
		for (uint32_t now = 1200; now < 3000; now += 100)
			game.Frame(now);
		const std::vector<std::string> lines = TakeConsoleLines();
		EXPECT_EQ(CountLinesContaining(lines, "the game is not recorded"), 1);
		EXPECT_GT(game.transceiver->GetSegmentTime(), 1000u);
	}
}
} // namespace

namespace
{
// A saved game holds the transceiver: the loaded one goes on where the saved
// one stood, and appends to the same replay file.
TEST(SinglePlayerTransceiver, ASavedGameRestoresTheClockTheQueueAndTheReplayWriter)
{
	CGameFolder folder;
	SLocalGame game;
	game.Frame(1000);
	game.Frame(1100);
	game.Frame(1250);
	game.transceiver->AddCommand(new CEndOfTurn(nullptr));
	CObj<CRMVersionTracker> tracker;
	CObj<CSinglePlayerTransceiver> loaded;
	NWorldTest::LoadWorld(NWorldTest::SaveWorld(&game.tracker, &game.transceiver), &tracker, &loaded);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetSegmentTime(), game.transceiver->GetSegmentTime());
	EXPECT_EQ(loaded->GetClock(), game.transceiver->GetClock());
	EXPECT_EQ(loaded->GetQueueSize(), 1u);
	EXPECT_EQ(loaded->GetLastCRC(), game.transceiver->GetLastCRC());
	EXPECT_EQ(loaded->GetReplayFile().GetState().nPosition, game.transceiver->GetReplayFile().GetState().nPosition);
	const size_t records = RecordLengths(folder.ReadReplay()).size();
	game.transceiver = nullptr;
	loaded->AdvanceClock(true, 5000); // the saved game keeps no tick: this one counts nothing
	loaded->AdvanceClock(true, 5100);
	loaded->AdvanceClock(true, 5200);
	uint32_t end = 0;
	ASSERT_TRUE(loaded->CanRunSegment(&end));
	loaded->RunSegment();
	const std::vector<int> lengths = RecordLengths(folder.ReadReplay());
	ASSERT_EQ(lengths.size(), records + 1);
	EXPECT_EQ(lengths.back(), 8 + 4 + 4) << "the queued end of turn, its world reference a null id";
}
} // namespace
