// Two machines in one process play map 46 in lock-step over the in-memory
// network, each playing its own player with the computer: the host's and the
// client's start paths, 100 segments with 10% loss, delay and reordering and
// equal replay records on both; then the client dies and the host reports
// it and goes on alone. Commands a machine sends for the other player's hero
// or out of turn are refused by both machines alike and kept in the replay
// as refusals. A third machine that
// asks to join a game in progress is refused and the game plays on whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "net/memory_links.h"
#include "net/net_game_start.h"
#include "net/network_frame.h"
#include "transport/adv_screen_command.h"
#include "transport/command_records.h"
#include "transport/refused_cmd.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/adv_map_town_build_checks.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/hero.h"

LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NWorld;
using namespace NNet;
using NTransportTest::CGameFolder;
using NTransportTest::CountLinesContaining;
using NTransportTest::TakeConsoleLines;

constexpr float PASS_SECONDS = 0.05f;
constexpr uint32_t FRAME_MS = 50;
constexpr int FRAME_LIMIT = 40000;

struct SMachine
{
	CObj<CNetDriver> driver;
	CPtr<CMemoryLinksManager> links;
	CObj<CAICmds> factory = CreateAICmds(nullptr);
	CObj<CMultiplayerInternal> connection;
	SNetworkGame game;
	std::unique_ptr<CNetworkFrame> frame;
	// Or the adventure screen the console's "host" and "connect" queue.
	CObj<IInterfaceBase> screen;
	bool bAlive = true;

	SMachine(CMemoryNetwork &network, const SSocketAddress &address, bool isClient, int32_t timeout)
	{
		SNetDriverParams params;
		params.nTimeout = timeout;
		driver = CreateNetDriver(params, true);
		links = network.CreateEndpoint(address);
		driver->StartWithoutWorker(GetNetGameVersion(), NET_GAME_PORT, isClient, links);
		driver->SetTickSeconds(PASS_SECONDS);
		connection = new CMultiplayerInternal(factory, driver);
	}
	bool Started() const { return bool(game.pTransceiver); }
	void BeginFrames()
	{
		frame = std::make_unique<CNetworkFrame>(
			game.pTransceiver, game.setup.pWorld, game.setup.players[size_t(game.nOwnPlayer)]);
	}
	void BeginScreenFrames()
	{
		QueueNetworkAdventureScreen(game);
		TInterfaceCommandQueue &queue = GetInterfaceCommandQueue();
		ASSERT_EQ(queue.size(), 1u);
		CObj<IInterfaceCommand> create = queue.front();
		queue.clear();
		create->Exec();
		screen = GetScreenList().back();
		PopAllScreens();
	}
	void Frame(uint32_t now)
	{
		if (frame)
			frame->Frame(now);
		else if (auto *standIn = dynamic_cast<NUI::CAdventureScreenStandIn *>(screen.GetPtr()))
			standIn->GetFrame()->Frame(now);
	}
	// Both machines run in one folder: one replay file each, or each would
	// close and rewrite the other's at every segment.
	void RecordTo(const char *fileName)
	{
		CReplayFile &replay = const_cast<CReplayFile &>(game.pTransceiver->GetReplayFile());
		SReplayFileState state = replay.GetState();
		state.szFileName = fileName;
		replay.Close();
		replay.SetState(state);
	}
	int SegmentsRun() const { return Started() ? game.pTransceiver->GetSegmentsRun() : 0; }
	CHero *FirstHero(int player) const { return game.setup.players[size_t(player)]->GetHeroes()[0]; }
};

// The records of a replay file's contents, from record 2 (the start
// parameters) on; record 1 is the game id, which differs per file.
std::vector<std::string> Records(const CReplayFile &file)
{
	CMemoryStream contents = file.GetState().contents;
	std::vector<std::string> records;
	const char *bytes = contents.GetBuffer();
	int at = 0;
	const int size = contents.GetSize();
	while (at + 4 <= size)
	{
		const uint32_t length = uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
			uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
		if (at + 4 + int(length) > size)
			break;
		records.emplace_back(bytes + at + 4, bytes + at + 4 + length);
		at += 4 + int(length);
	}
	if (!records.empty())
		records.erase(records.begin());
	return records;
}

int32_t CommandCount(const std::string &segmentRecord)
{
	return int32_t(uint32_t(uint8_t(segmentRecord[0])) | uint32_t(uint8_t(segmentRecord[1])) << 8 |
		uint32_t(uint8_t(segmentRecord[2])) << 16 | uint32_t(uint8_t(segmentRecord[3])) << 24);
}

class CLockStepGame : public ::testing::Test
{
protected:
	std::unique_ptr<CGameFolder> folder;
	CMemoryNetwork network{20261214};
	std::unique_ptr<SMachine> host;
	std::unique_ptr<SMachine> client;
	uint32_t now = 1000;

	void SetUp() override
	{
		if (!NDemoWorldTest::MountDemoDatabase(NDemoWorldTest::DEMO_MAP))
			GTEST_SKIP() << "the demo database is not built";
		folder = std::make_unique<CGameFolder>();
		TakeConsoleLines();
	}
	void TearDown() override
	{
		client.reset();
		host.reset();
		folder.reset();
		SetNetworkGame(false);
		NDemoWorldTest::UnmountDemoDatabase();
	}
	// The "host" and "connect" polling, each machine's game made from what
	// arrived, until both started.
	void StartGame(int32_t timeout, bool hostOnScreen = false)
	{
		fPassSeconds = PASS_SECONDS;
		const SSocketAddress hostAddress = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 1), NET_GAME_PORT);
		host = std::make_unique<SMachine>(network, hostAddress, false, timeout);
		client = std::make_unique<SMachine>(
			network, NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 2), 40000), true, timeout);
		host->driver->Host();
		host->driver->EnableJoins();
		CMemoryStream empty;
		client->driver->Connect(hostAddress, empty);
		CObj<NUI::CMPStart> start = new NUI::CMPStart(NDemoWorldTest::DEMO_MAP, 3, {});
		for (int step = 0; step < FRAME_LIMIT && !(host->Started() && client->Started()); ++step)
		{
			if (!host->Started())
			{
				host->connection->Tick();
				if (HostPollPass(host->connection, start))
				{
					ASSERT_TRUE(CreateNetworkGame(start, host->connection, host->factory, &host->game));
					if (hostOnScreen)
						host->BeginScreenFrames();
					else
						host->BeginFrames();
				}
			}
			if (!client->Started())
			{
				client->connection->Tick();
				if (CObj<NUI::CMPStart> received = ConnectPollPass(client->connection))
				{
					ASSERT_TRUE(CreateNetworkGame(received, client->connection, client->factory, &client->game));
					client->RecordTo("..\\Profiles\\client.replay");
					client->BeginFrames();
				}
			}
			Frames(1);
		}
		ASSERT_TRUE(host->Started() && client->Started());
		EXPECT_EQ(host->game.pStart->playerIds, nstl::vector<int32_t>({0, client->driver->GetOwnId()}));
		EXPECT_EQ(host->game.nOwnPlayer, 0);
		EXPECT_EQ(client->game.nOwnPlayer, 1);
		EXPECT_TRUE(IsNetworkGame());
	}
	// Simulated network seconds a frame takes: a machine at full speed gives
	// the network many passes a second.
	float fPassSeconds = PASS_SECONDS;
	void SetPassSeconds(float seconds)
	{
		fPassSeconds = seconds;
		for (SMachine *machine : {host.get(), client.get()})
			machine->driver->SetTickSeconds(seconds);
	}
	void Frames(int count)
	{
		for (int i = 0; i < count; ++i)
		{
			now += FRAME_MS;
			network.Advance(fPassSeconds);
			for (SMachine *machine : {host.get(), client.get()})
				if (machine->bAlive)
					machine->Frame(now);
		}
	}
	template <class TDone> bool FramesUntil(TDone done)
	{
		for (int i = 0; i < FRAME_LIMIT; ++i)
		{
			if (done())
				return true;
			Frames(1);
		}
		return done();
	}
	// Both machines wrote the same records for the segments both ran.
	void ExpectEqualRecords(int segments)
	{
		const std::vector<std::string> hostRecords = Records(host->game.pTransceiver->GetReplayFile());
		const std::vector<std::string> clientRecords = Records(client->game.pTransceiver->GetReplayFile());
		ASSERT_GE(hostRecords.size(), size_t(1 + segments));
		ASSERT_GE(clientRecords.size(), size_t(1 + segments));
		int32_t commands = 0;
		for (int i = 0; i <= segments; ++i)
		{
			ASSERT_EQ(hostRecords[size_t(i)], clientRecords[size_t(i)]) << "record " << i + 2;
			if (i > 0)
				commands += CommandCount(hostRecords[size_t(i)]);
		}
		// Both players' clock commands at least, and their computer players' moves.
		EXPECT_GT(commands, 2 * (segments - 5));
	}
};

TEST_F(CLockStepGame, HundredSegmentsWithLossAndReorderingStayEqualAndTheHostOutlivesTheClient)
{
	SLinkConditions lossy;
	lossy.fLoss = 0.1f;
	lossy.fDelay = 0.01f;
	lossy.fJitter = 0.03f; // copies overtake each other
	// The join handshake times its retries by the wall clock, which the
	// simulated network does not follow: the machines join on a clean link,
	// then the link turns lossy for the game.
	StartGame(60);
	network.SetConditions(lossy);
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= 100 && client->SegmentsRun() >= 100; }));
	EXPECT_GT(network.GetLostCount(), 0);
	ExpectEqualRecords(100);
	EXPECT_EQ(host->game.pTransceiver->GetDivergenceCount(), 0);
	EXPECT_EQ(client->game.pTransceiver->GetDivergenceCount(), 0);
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "network game diverged"), 0);

	// The client dies without a word: after the driver's silence timeout
	// (60 s of simulated time) the host reports it, stops waiting for it and
	// plays on.
	client->bAlive = false;
	client->links->SetSendFailing(true);
	const int before = host->SegmentsRun();
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= before + 50; }));
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "player 2 (client 1) left the game"), 1);
	EXPECT_EQ(host->game.pTransceiver->GetDefaultMask(), 1u);
}

// A client killed during the game leaves its player in the world: once the
// host knows (the silence timeout, 3 s here), it plays that player's turns and
// battles itself, so that the days go on instead of the game waiting for
// good on the turn of a player nobody plays. The host runs headless, and on
// the adventure screen the console's "host" opens.
TEST_F(CLockStepGame, AfterTheClientDiedTheHostPlaysItsPlayerAndTheDaysGoOn)
{
	for (const bool hostOnScreen : {false, true})
	{
		SCOPED_TRACE(hostOnScreen ? "on the screen" : "headless");
		StartGame(3, hostOnScreen);
		ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= 30 && client->SegmentsRun() >= 30; }));
		client->bAlive = false;
		client->links->SetSendFailing(true);
		IWorld *world = host->game.setup.pWorld;
		const int32_t day = world->GetDay();
		// Two more days: each has both players' turns.
		bool daysWent = false;
		for (int frame = 0; frame < 12000 && !daysWent; ++frame)
		{
			Frames(1);
			daysWent = world->GetDay() >= day + 2;
		}
		EXPECT_TRUE(daysWent) << "day " << world->GetDay() << ", player " << world->GetCurrentPlayer()->GetID()
							  << "'s turn, segments " << host->SegmentsRun();
		EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "player 2 (client 1) left the game"), 1);
		EXPECT_EQ(host->game.pTransceiver->GetDivergenceCount(), 0);
		client.reset();
		host.reset();
		SetNetworkGame(false);
	}
}

// A machine at full speed gives the network a pass every fraction of a
// millisecond, and its 16-bit packet numbers come round within seconds, while
// a lost packet is remembered for twenty. Thousands of segments over a lossy,
// duplicating and reordering link: neither machine waits for good.
TEST_F(CLockStepGame, ThousandsOfLossySegmentsOutlastThePacketNumbers)
{
	struct SCase
	{
		float fLoss;
		float fDuplicate;
	} cases[] = {{0.01f, 0.0f}, {0.2f, 0.05f}};
	constexpr float FAST_PASS_SECONDS = 0.00025f;
	constexpr int SEGMENTS = 3500;
	// Five seconds of network time without a segment on either machine is a stall.
	constexpr int STALL_FRAMES = 20000;
	for (const SCase &c : cases)
	{
		StartGame(60);
		SetPassSeconds(FAST_PASS_SECONDS);
		SLinkConditions lossy;
		lossy.fLoss = c.fLoss;
		lossy.fDuplicate = c.fDuplicate;
		lossy.fDelay = FAST_PASS_SECONDS;
		lossy.fJitter = 2 * FAST_PASS_SECONDS; // copies overtake each other
		network.SetConditions(lossy);
		int lastRun = 0;
		const auto bothDone = [&] { return host->SegmentsRun() >= SEGMENTS && client->SegmentsRun() >= SEGMENTS; };
		for (int still = 0; still < STALL_FRAMES && !bothDone();)
		{
			Frames(1);
			const int run = host->SegmentsRun() + client->SegmentsRun();
			still = run == lastRun ? still + 1 : 0;
			lastRun = run;
		}
		ASSERT_GE(host->SegmentsRun(), SEGMENTS) << "loss " << c.fLoss;
		ASSERT_GE(client->SegmentsRun(), SEGMENTS) << "loss " << c.fLoss;
		// Each machine numbered more packets than 16 bits hold.
		EXPECT_GT(host->links->GetSentSizes().size(), 0x10000u);
		EXPECT_GT(client->links->GetSentSizes().size(), 0x10000u);
		ExpectEqualRecords(SEGMENTS);
		EXPECT_EQ(host->game.pTransceiver->GetDivergenceCount(), 0);
		EXPECT_EQ(client->game.pTransceiver->GetDivergenceCount(), 0);
		const std::vector<std::string> lines = TakeConsoleLines();
		EXPECT_EQ(CountLinesContaining(lines, "network game diverged"), 0);
		EXPECT_EQ(CountLinesContaining(lines, "left the game"), 0);
		client.reset();
		host.reset();
		network.SetConditions(SLinkConditions());
	}
}

TEST_F(CLockStepGame, CommandsForTheOtherPlayerOrOutOfTurnAreRefusedOnBothMachines)
{
	StartGame(60);
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= 3 && client->SegmentsRun() >= 3; }));
	CHero *hostHeroAtClient = client->FirstHero(0);
	CHero *clientHeroAtClient = client->FirstHero(1);
	const int32_t hostHeroLevel = host->FirstHero(0)->GetInfo().nLevel;
	const int32_t clientHeroLevel = host->FirstHero(1)->GetInfo().nLevel;
	ASSERT_NE(host->game.setup.pWorld->GetCurrentPlayer(), host->game.setup.players[1].GetPtr())
		<< "player 1 begins";
	// The client's machine sends: a level-up of the host's hero, one of its
	// own hero, and an end of the turn that is not its own.
	client->game.pTransceiver->AddCommand(new CLevelUpCmd(client->game.setup.pWorld, hostHeroAtClient, 0, 0, 0));
	client->game.pTransceiver->AddCommand(new CLevelUpCmd(client->game.setup.pWorld, clientHeroAtClient, 0, 0, 0));
	client->game.pTransceiver->AddCommand(new CEndOfTurn(client->game.setup.pWorld));
	const int target = client->SegmentsRun() + 8;
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= target && client->SegmentsRun() >= target; }));
	for (SMachine *machine : {host.get(), client.get()})
	{
		EXPECT_EQ(machine->game.pTransceiver->GetRefusedCount(), 2);
		EXPECT_EQ(machine->FirstHero(0)->GetInfo().nLevel, hostHeroLevel);
		EXPECT_EQ(machine->FirstHero(1)->GetInfo().nLevel, clientHeroLevel + 1);
	}
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountLinesContaining(lines, "CLevelUpCmd of player 2 refused: it acts for another player"), 2);
	EXPECT_EQ(CountLinesContaining(lines, "CEndOfTurn of player 2 refused: it acts for another player"), 2);
	ExpectEqualRecords(target);

	// The replay keeps both refused commands where they were sent, each with
	// its player, its reason and its own record, which reads back as the
	// command the client sent.
	IAICmdsAutoMagic *factory = host->game.pTransceiver->GetReplayFile().GetState().pFactory;
	std::vector<uint32_t> refusedClassIds;
	const std::vector<std::string> records = Records(host->game.pTransceiver->GetReplayFile());
	for (size_t i = 1; i < records.size(); ++i)
	{
		CMemoryStream segment;
		segment.Write(records[i].data(), int(records[i].size()));
		segment.Seek(0);
		const int32_t count = segment.ReadInt32();
		segment.ReadInt32();
		for (int32_t k = 0; k < count; ++k)
		{
			CObj<CObjectBase> command = ReadCommand(&segment, factory);
			const CRefusedCmd *refused = dynamic_cast<const CRefusedCmd *>(command.GetPtr());
			if (refused == nullptr)
				continue;
			EXPECT_EQ(refused->nPlayer, 1);
			EXPECT_EQ(refused->nReason, int32_t(CRefusedCmd::REASON_OTHER_PLAYER));
			CMemoryStream inner;
			inner.Write(refused->record.data(), int(refused->record.size()));
			inner.Seek(0);
			CObj<CObjectBase> sent = ReadCommand(&inner, factory);
			refusedClassIds.push_back(NClassRegistry::GetClassId(sent));
			EXPECT_EQ(inner.GetPosition(), inner.GetSize());
		}
	}
	EXPECT_EQ(refusedClassIds, std::vector<uint32_t>({CLevelUpCmd::CLASS_ID, CEndOfTurn::CLASS_ID}));
}

// The console's "host" on one machine and a headless client on the other: the
// host's adventure screen plays its own player alone, so neither machine
// refuses a command.
TEST_F(CLockStepGame, TheHostsAdventureScreenPlaysOnlyItsOwnPlayer)
{
	StartGame(60, true);
	auto *standIn = dynamic_cast<NUI::CAdventureScreenStandIn *>(host->screen.GetPtr());
	ASSERT_NE(standIn, nullptr);
	EXPECT_TRUE(standIn->GetFrame()->IsComputerPlayed(host->game.setup.players[0]));
	EXPECT_FALSE(standIn->GetFrame()->IsComputerPlayed(host->game.setup.players[1]));
	// Into the client's turn, when a host that played its player would move its hero.
	IWorld *world = host->game.setup.pWorld;
	ASSERT_TRUE(FramesUntil([&] { return world->GetCurrentPlayer() == host->game.setup.players[1].GetPtr(); }));
	const int target = host->SegmentsRun() + 40;
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= target && client->SegmentsRun() >= target; }));
	for (SMachine *machine : {host.get(), client.get()})
		EXPECT_EQ(machine->game.pTransceiver->GetRefusedCount(), 0);
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "refused"), 0);
	ExpectEqualRecords(target);
}

TEST_F(CLockStepGame, AThirdMachineThatAsksToJoinAGameInProgressIsRefusedAndTheGameStaysWhole)
{
	StartGame(60);
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= 5 && client->SegmentsRun() >= 5; }));
	const SSocketAddress hostAddress = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 1), NET_GAME_PORT);
	SMachine joiner(network, NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(127, 0, 0, 3), 40001), true, 60);
	CMemoryStream empty;
	joiner.driver->Connect(hostAddress, empty);
	const int target = host->SegmentsRun() + 40;
	ASSERT_TRUE(FramesUntil([&] {
		joiner.connection->Tick();
		EXPECT_EQ(ConnectPollPass(joiner.connection), nullptr);
		return host->SegmentsRun() >= target && client->SegmentsRun() >= target &&
			joiner.driver->GetLastResult() != JOIN_RESULT_NONE;
	}));
	EXPECT_EQ(joiner.driver->GetLastResult(), JOIN_RESULT_JOINS_CLOSED);
	EXPECT_EQ(joiner.connection->GetState(), MP_STATE_NOT_CONNECTED);
	EXPECT_EQ(host->driver->GetPeerCount(), 1);
	EXPECT_EQ(client->driver->GetPeerCount(), 1);
	EXPECT_EQ(host->game.pTransceiver->GetDefaultMask(), 3u);
	EXPECT_EQ(client->game.pTransceiver->GetDefaultMask(), 3u);
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountLinesContaining(lines, "left the game"), 0);
	EXPECT_EQ(CountLinesContaining(lines, "network game diverged"), 0);
	ExpectEqualRecords(target);
}
} // namespace

// The transceiver's saved form keeps its connection and the segments it still
// waits for, beside the clock and the checksums.
TEST_F(CLockStepGame, ASavedTransceiverKeepsItsConnectionAndPendingSegments)
{
	StartGame(60);
	ASSERT_TRUE(FramesUntil([&] { return host->SegmentsRun() >= 5; }));
	CMultiPlayerTransceiver *saved = dynamic_cast<CMultiPlayerTransceiver *>(host->game.pTransceiver.GetPtr());
	ASSERT_NE(saved, nullptr);
	ASSERT_FALSE(saved->GetPendingSegments().empty());
	// Saved as a saved game holds it: the tracker and the world owned beside it.
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &host->game.setup.pTracker);
		saver->AddObj(2, &host->game.setup.pWorld);
		saver->Add(3, saved);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CWorld> loadedWorld;
	CObj<CMultiPlayerTransceiver> loaded = new CMultiPlayerTransceiver();
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loadedTracker);
		loader->AddObj(2, &loadedWorld);
		loader->Add(3, loaded.GetPtr());
	}
	EXPECT_NE(dynamic_cast<CMultiplayerInternal *>(loaded->GetConnection()), nullptr);
	std::vector<std::pair<int32_t, uint32_t>> want, got;
	for (const SPendingSegment &segment : saved->GetPendingSegments())
		want.emplace_back(segment.nNumber, segment.nAwaited);
	for (const SPendingSegment &segment : loaded->GetPendingSegments())
		got.emplace_back(segment.nNumber, segment.nAwaited);
	EXPECT_EQ(got, want);
	EXPECT_EQ(loaded->GetWorldChecksums(), saved->GetWorldChecksums());
}
