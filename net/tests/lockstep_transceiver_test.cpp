// The lock-step transceiver over a scripted connection and a stand-in
// version tracker: which frame closes which segment, when segments run, the
// clock rate, players that leave, events from clients that are no players,
// and the CRC exchange (divergence lines, hostile segment numbers, the cap
// on per-object checksums), commands too large for the network.
#include "net/multiplayer_transceiver.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "transport/command_factory.h"
#include "transport/command_records.h"
#include "transport/crc_test_cmd.h"
#include "world/advmap/adv_map_town_build_checks.h"
#include "world/advmap/hero_book_commands.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
using namespace NWorld;
using NNet::CMultiplayerCommand;

// Checksums on demand: the world checksum counts the commands run, the
// per-object list has as many entries as the test asks for.
class CStandInTracker : public IRMVersionTracker
{
	OBJECT_NOCOPY_METHODS(CStandInTracker);

public:
	int32_t nWorldCRC = 100;
	size_t nObjects = 3;
	int32_t nCommits = 0;

	int32_t CommitVersion() override { return ++nCommits; }
	void DropVersionsBefore(int32_t) override {}
	void RestoreVersion(int32_t) override {}
	int32_t GetCRC() override { return nWorldCRC; }
	void GetObjectCRCs(nstl::vector<int32_t> *crcs) override
	{
		crcs->clear();
		for (size_t i = 0; i < nObjects; ++i)
			crcs->push_back(int32_t(i) + nWorldCRC);
	}
	int32_t ReturnZero() override { return 0; }
	int32_t Random() override { return 0; }
};

// Remembers what the transceiver sends; the test hands it events.
class CScriptedConnection : public NNet::IMultiplayer
{
	OBJECT_NOCOPY_METHODS(CScriptedConnection);

public:
	int32_t nOwnId = 0;
	int nFlushes = 0;
	std::vector<CObj<CObjectBase>> queued;
	std::deque<CObj<CMultiplayerCommand>> events;

	void QueueCommand(CObjectBase *object) override { queued.push_back(object); }
	void SendCommandTo(int32_t, CObjectBase *) override {}
	CMultiplayerCommand *Poll() override
	{
		if (events.empty())
			return nullptr;
		// Kept alive here until the caller holds it.
		served = events.front();
		events.pop_front();
		return served;
	}
	void Flush() override { ++nFlushes; }
	int32_t GetOwnId() override { return nOwnId; }
	int32_t GetState() override { return NNet::MP_STATE_CONNECTED; }
	float GetClientPing(int32_t) override { return 0.0f; }
	void Tick() override {}

private:
	CObj<CMultiplayerCommand> served;
};

// A command that notes its name when it runs.
class CNoteCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CNoteCmd);

public:
	std::vector<std::string> *pLog = nullptr;
	std::string szName;

	CNoteCmd() = default;
	CNoteCmd(std::vector<std::string> *log, const char *name) : pLog(log), szName(name) {}
	bool Execute() override
	{
		pLog->push_back(szName);
		return true;
	}
};

std::vector<std::string> TakeConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

int CountContaining(const std::vector<std::string> &lines, const std::string &text)
{
	int n = 0;
	for (const std::string &line : lines)
		n += line.find(text) != std::string::npos;
	return n;
}

class CLockStep : public ::testing::Test
{
protected:
	CObj<CStandInTracker> tracker = new CStandInTracker();
	CObj<CScriptedConnection> connection = new CScriptedConnection();
	CObj<CMultiPlayerTransceiver> transceiver;
	std::vector<std::string> log;
	uint32_t now = 1000;

	void SetUp() override
	{
		SetNetworkGame(false);
		transceiver = CreateMultiPlayerTransceiver(SReplayFileState(), tracker, connection, {0, 1});
		TakeConsoleLines();
	}
	void TearDown() override { SetNetworkGame(false); }
	// A screen's frame: clock, every due segment, network input.
	int Frame(uint32_t step)
	{
		now += step;
		transceiver->AdvanceClock(true, now);
		int closed = 0;
		uint32_t end = 0;
		while (transceiver->CanRunSegment(&end))
		{
			transceiver->RunSegment();
			++closed;
		}
		transceiver->ProcessNetwork();
		return closed;
	}
	void Event(int kind, int32_t client, CObjectBase *object = nullptr)
	{
		connection->events.push_back(new CMultiplayerCommand(kind, client, object));
	}
	std::vector<CCrcTestCmd *> QueuedCrcs()
	{
		std::vector<CCrcTestCmd *> crcs;
		for (const CObj<CObjectBase> &object : connection->queued)
			if (CCrcTestCmd *crc = dynamic_cast<CCrcTestCmd *>(object.GetPtr()))
				crcs.push_back(crc);
		return crcs;
	}
};

TEST_F(CLockStep, TheFirstFrameClosesThreeSegmentsAndTheFourthFollowsTheClock)
{
	EXPECT_TRUE(IsNetworkGame());
	EXPECT_EQ(Frame(0), 3);
	EXPECT_EQ(connection->nFlushes, 3);
	EXPECT_EQ(transceiver->GetSegmentTime(), 600u);
	// Nobody else closed segment 0: real time for the first 50 ms of the
	// clock, then slower; segment 3 closes once the clock passes 100.
	EXPECT_EQ(Frame(50), 0);
	EXPECT_EQ(transceiver->GetClock(), 50u);
	int closed = 0;
	for (int i = 0; i < 100 && closed == 0; ++i)
		closed = Frame(10);
	EXPECT_EQ(closed, 1);
	EXPECT_GT(transceiver->GetClock(), 100u);
	// In the second half of the segment the clock stops.
	for (int i = 0; i < 50; ++i)
		EXPECT_EQ(Frame(10), 0);
	EXPECT_LT(transceiver->GetClock(), 110u);
	EXPECT_EQ(transceiver->GetDisplayTime(), transceiver->GetClock() - 500u);
}

TEST_F(CLockStep, SegmentsRunInPlayerOrderOnlyWhenAllClosedThemAndTheirTimeCame)
{
	transceiver->AddCommand(new CNoteCmd(&log, "own 0"));
	Event(NNet::MP_EVENT_OBJECT, 1, new CNoteCmd(&log, "peer 0"));
	Frame(0); // closes 0, 1, 2; the peer's command lands in its segment 0
	transceiver->AddCommand(new CNoteCmd(&log, "own 3"));
	// The peer closes 0 to 4: segments up to 5 exist, its next command goes to 5.
	for (int i = 0; i < 5; ++i)
		Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	Event(NNet::MP_EVENT_OBJECT, 1, new CNoteCmd(&log, "peer 5"));
	transceiver->ProcessNetwork();
	EXPECT_EQ(log, std::vector<std::string>({"own 0", "peer 0"})) << "segment 0 is due at clock 0; player order";
	ASSERT_FALSE(transceiver->GetPendingSegments().empty());
	EXPECT_EQ(transceiver->GetPendingSegments().back().nNumber, 5);
	EXPECT_EQ(transceiver->GetPendingSegments().back().commands[1].size(), 1u);
	// Segment 1 waits for the clock to reach 200.
	EXPECT_EQ(transceiver->GetSegmentsRun(), 1);
	while (transceiver->GetClock() < 600)
		Frame(40);
	EXPECT_GE(transceiver->GetSegmentsRun(), 3);
	EXPECT_LE(transceiver->GetSegmentsRun(), 4);
	EXPECT_EQ(log, std::vector<std::string>({"own 0", "peer 0", "own 3"}));
}

TEST_F(CLockStep, EventsOfClientsThatAreNoPlayersAreDropped)
{
	Frame(0);
	// Client 7 is not in the game: its segment ends, commands and leaving change nothing.
	for (int i = 0; i < 3; ++i)
		Event(NNet::MP_EVENT_SEGMENT_DONE, 7);
	Event(NNet::MP_EVENT_OBJECT, 7, new CNoteCmd(&log, "stranger"));
	Event(NNet::MP_EVENT_OBJECT, 7, new CCrcTestCmd(0, 555, {1, 2, 3}));
	Event(NNet::MP_EVENT_CLIENT_LEFT, 7);
	transceiver->ProcessNetwork();
	EXPECT_EQ(transceiver->GetDoneCounters(), nstl::vector<int32_t>({3, 0}));
	EXPECT_EQ(transceiver->GetDefaultMask(), 3u);
	EXPECT_EQ(transceiver->GetSegmentsRun(), 0);
	for (const SPendingSegment &segment : transceiver->GetPendingSegments())
		for (const nstl::vector<CObj<CWorldCmd>> &commands : segment.commands)
			EXPECT_TRUE(commands.empty());
	EXPECT_EQ(transceiver->GetDivergenceCount(), 0);
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "left the game"), 0);
}

// Segment ends far ahead of the game come from a hostile or damaged peer:
// they are not counted, so they cannot make pending segments without end.
TEST_F(CLockStep, SegmentEndsFarAheadOfTheGameAreNotCounted)
{
	Frame(0);
	for (int i = 0; i < 100000; ++i)
		Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	transceiver->ProcessNetwork();
	// At most 64 segments ahead of those run here.
	EXPECT_GE(transceiver->GetDoneCounters()[1], 64);
	EXPECT_LE(transceiver->GetDoneCounters()[1], transceiver->GetSegmentsRun() + 64);
	EXPECT_LE(transceiver->GetPendingSegments().size(), 66u);
	// The game goes on as the others close their segments.
	for (int i = 0; i < 20; ++i)
		Frame(100);
	EXPECT_GE(transceiver->GetSegmentsRun(), 8);
}

TEST_F(CLockStep, APlayerThatLeavesIsNoLongerAwaited)
{
	// Posting names only commands that exist, as the screens' observers make them.
	NInput::CGMOBinding playerLeft(PLAYER_LEFT_MESSAGE);
	NInput::ClearMessages();
	transceiver->AddCommand(new CNoteCmd(&log, "own"));
	Frame(0);
	EXPECT_EQ(transceiver->GetSegmentsRun(), 0);
	Event(NNet::MP_EVENT_CLIENT_LEFT, 1);
	transceiver->ProcessNetwork();
	EXPECT_EQ(transceiver->GetSegmentsRun(), 1) << "segment 0 ran at once; the clock holds the rest";
	EXPECT_EQ(log, std::vector<std::string>({"own"}));
	EXPECT_EQ(transceiver->GetDefaultMask(), 1u);
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "player 2 (client 1) left the game"), 1);
	// The screen on top is told, to say it to the player.
	std::vector<std::pair<int32_t, int32_t>> told;
	SGameMessage message;
	for (int guard = 0; guard < 100 && NInput::GetMessage(&message); ++guard)
		if (playerLeft.Matches(message))
			told.emplace_back(message.value, message.parameter);
	EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
	// The game goes on alone at real time.
	for (int i = 0; i < 20; ++i)
		Frame(100);
	EXPECT_GE(transceiver->GetSegmentsRun(), 10);
	// Late words of the player that left fall on segments that ran: dropped.
	Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	Event(NNet::MP_EVENT_OBJECT, 1, new CNoteCmd(&log, "late"));
	for (int i = 0; i < 5; ++i)
		Frame(100);
	EXPECT_EQ(log, std::vector<std::string>({"own"}));
	int32_t expected = transceiver->GetPendingSegments().front().nNumber;
	for (const SPendingSegment &segment : transceiver->GetPendingSegments())
		EXPECT_EQ(segment.nNumber, expected++) << "numbered contiguously";
}

TEST(LockStepRate, FollowsTheClockPositionAndTheReadySegments)
{
	struct SCase
	{
		uint32_t clock;
		int ready;
		float rate;
	};
	const SCase cases[] = {{50, 0, 0.75f}, {120, 0, 0.0f}, {120, 1, 1.0f}, {0, 2, 2.0f}, {200, 0, 1.0f},
		{199, 0, 0.0f}, {299, 0, 0.505f}, {100, 0, 0.5f}, {0, 0, 1.0f}, {0, 5, 5.0f}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::Message() << test.clock << " " << test.ready);
		EXPECT_FLOAT_EQ(GetLockStepRate(test.clock, test.ready), test.rate);
	}
}

TEST_F(CLockStep, DivergingChecksumsArePrintedOnceAndTheGameGoesOn)
{
	Frame(0);
	Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	transceiver->ProcessNetwork();
	ASSERT_EQ(transceiver->GetSegmentsRun(), 1);
	ASSERT_EQ(QueuedCrcs().size(), 1u);
	const CCrcTestCmd *own = QueuedCrcs()[0];
	EXPECT_EQ(own->nSegment, 0);
	EXPECT_EQ(own->nWorldCRC, 100);
	EXPECT_EQ(own->objectCRCs, nstl::vector<int32_t>({100, 101, 102}));

	struct SCase
	{
		const char *name;
		int32_t world;
		nstl::vector<int32_t> objects;
		const char *line; // null: no line
	};
	const SCase cases[] = {
		{"equal", 100, {100, 101, 102}, nullptr},
		{"a shorter list that agrees", 100, {100, 101}, nullptr},
		{"object 1 differs", 100, {100, 7, 8}, "network game diverged at segment 0: object 1 CRC 0x00000065 against 0x00000007"},
		{"world only", 99, {}, "network game diverged at segment 0: world CRC 0x00000064 against 0x00000063"},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		Event(NNet::MP_EVENT_OBJECT, 1, new CCrcTestCmd(0, test.world, test.objects));
		transceiver->ProcessNetwork();
		const std::vector<std::string> lines = TakeConsoleLines();
		EXPECT_EQ(CountContaining(lines, "network game diverged"), test.line ? 1 : 0);
		if (test.line)
		{
			EXPECT_EQ(CountContaining(lines, test.line), 1);
		}
	}
	EXPECT_EQ(transceiver->GetDivergenceCount(), 2);
	// A peer's message first is the reference for the own one, which carries
	// its object checksums like every segment's.
	Event(NNet::MP_EVENT_OBJECT, 1, new CCrcTestCmd(1, 5, {5, 5, 5}));
	Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	transceiver->ProcessNetwork();
	for (int i = 0; i < 3 && transceiver->GetSegmentsRun() < 2; ++i)
		Frame(100);
	ASSERT_EQ(transceiver->GetSegmentsRun(), 2);
	EXPECT_EQ(QueuedCrcs().back()->objectCRCs, nstl::vector<int32_t>({100, 101, 102}));
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "network game diverged at segment 1: object 0 CRC 0x00000005 against 0x00000064"), 1);
}

// Once a game has gone apart every later segment differs too: the report of
// the first divergence, which says where it began, stays in the console
// however many follow.
TEST_F(CLockStep, TheFirstDivergenceIsKeptWhateverFollows)
{
	Frame(0);
	Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	transceiver->ProcessNetwork();
	ASSERT_EQ(transceiver->GetSegmentsRun(), 1);
	TakeConsoleLines();
	const int count = 2016;
	for (int i = 0; i < count; ++i)
	{
		Event(NNet::MP_EVENT_OBJECT, 1, new CCrcTestCmd(0, 100, {100, 1000 + i, 102}));
		transceiver->ProcessNetwork();
	}
	EXPECT_EQ(transceiver->GetDivergenceCount(), count);
	const char *first = "network game diverged at segment 0: object 1 CRC 0x00000065 against 0x000003E8";
	EXPECT_EQ(transceiver->GetFirstDivergence(), nstl::string(first));
	const std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_NE(lines.front().find(first), std::string::npos);
	// The latest lines still name the first.
	EXPECT_NE(lines.back().find(first), std::string::npos);
	EXPECT_NE(lines.back().find("2016 divergences"), std::string::npos);
	EXPECT_LT(lines.size(), size_t(50));
}

TEST_F(CLockStep, CrcMessagesForSegmentsOutsideTheWindowAreDropped)
{
	Frame(0);
	for (int32_t segment : {-1, 65, 1 << 30, int32_t(0x7FFFFFFF)})
		Event(NNet::MP_EVENT_OBJECT, 1, new CCrcTestCmd(segment, 1, {1}));
	transceiver->ProcessNetwork();
	EXPECT_TRUE(transceiver->GetWorldChecksums().empty()) << "no table grew";
	// Inside the window: stored.
	Event(NNet::MP_EVENT_OBJECT, 1, new CCrcTestCmd(64, 1, {1}));
	transceiver->ProcessNetwork();
	EXPECT_EQ(transceiver->GetWorldChecksums().size(), 65u);
}

TEST_F(CLockStep, TheObjectChecksumsOfACrcMessageAreCappedToWhatAMessageCarries)
{
	tracker->nObjects = size_t(MAX_CRC_OBJECTS) + 500;
	Frame(0);
	Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	transceiver->ProcessNetwork();
	ASSERT_EQ(QueuedCrcs().size(), 1u);
	EXPECT_EQ(QueuedCrcs()[0]->objectCRCs.size(), size_t(MAX_CRC_OBJECTS));
	// Coded as a message it fits the connection's limit.
	CObj<CAICmds> factory = CreateAICmds(nullptr);
	CMemoryStream record;
	WriteCommand(&record, QueuedCrcs()[0], factory);
	EXPECT_LT(record.GetSize() + 1, NNet::MAX_GAME_MESSAGE_BYTES);
	// A peer with the full list agrees on the part both have.
	nstl::vector<int32_t> full;
	tracker->GetObjectCRCs(&full);
	Event(NNet::MP_EVENT_OBJECT, 1, new CCrcTestCmd(0, 100, full));
	transceiver->ProcessNetwork();
	EXPECT_EQ(transceiver->GetDivergenceCount(), 0);
}

TEST_F(CLockStep, CheatCommandsAreRefusedForEveryPlayerAlike)
{
	// Any registered cheat class: the console's money command.
	CObj<CObjectBase> money = NClassRegistry::CreateObjectById(0x75139B00);
	CWorldCmd *cheat = dynamic_cast<CWorldCmd *>(money.GetPtr());
	if (cheat == nullptr)
		GTEST_SKIP() << "the money command is not linked in";
	transceiver->AddCommand(cheat);
	transceiver->AddCommand(new CNoteCmd(&log, "own"));
	Frame(0);
	Event(NNet::MP_EVENT_SEGMENT_DONE, 1);
	transceiver->ProcessNetwork();
	EXPECT_EQ(log, std::vector<std::string>({"own"}));
	EXPECT_EQ(transceiver->GetRefusedCount(), 1);
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "CAddPlayerMoneyCmd of player 1 refused: cheats are off"), 1);
}

TEST_F(CLockStep, ACommandTooLargeForTheNetworkIsRefusedBeforeItEntersTheSegment)
{
	SReplayFileState state;
	state.pFactory = CreateAICmds(nullptr);
	transceiver = CreateMultiPlayerTransceiver(state, tracker, connection, {0, 1});
	const nstl::vector<int32_t> fewPages(3, 0);
	const nstl::vector<int32_t> manyPages(size_t(NNet::MAX_GAME_MESSAGE_BYTES / 4), 0);
	transceiver->AddCommand(new CSetHeroPageCmd(nullptr, 1, manyPages));
	const CObj<CSetHeroPageCmd> small = new CSetHeroPageCmd(nullptr, 2, fewPages);
	transceiver->AddCommand(small);
	// Only the small one is in the segment and on its way to the others.
	ASSERT_EQ(transceiver->GetPendingSegments().size(), 1u);
	ASSERT_EQ(transceiver->GetPendingSegments().front().commands[0].size(), 1u);
	ASSERT_EQ(connection->queued.size(), 1u);
	EXPECT_EQ(connection->queued[0].GetPtr(), small.GetPtr());
	EXPECT_EQ(transceiver->GetRefusedCount(), 1);
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "CSetHeroPageCmd refused: "), 1);
}
} // namespace
