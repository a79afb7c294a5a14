// The lobby's host over UDP on the loopback address, in one process: the
// players list (this machine first, a client that joins added under its
// address, taken off again when it leaves), the names made safe as mark-up,
// and the start, refused without a client and otherwise sending the start
// parameters with every player, after which both machines play map 46 in
// lock-step through its first day with equal world checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "misc/class_registry.h"
#include "net/net_game_start.h"
#include "net/network_frame.h"
#include "transport/replay_file.h"
#include "screens/lobby/lobby_host.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_town_build_checks.h"
#include "world/game/tests/demo_world_test_support.h"

LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NUI;
using NTransportTest::CGameFolder;
using NTransportTest::CountLinesContaining;
using NTransportTest::TakeConsoleLines;

constexpr auto WAIT_LIMIT = std::chrono::seconds(120);

// Polls until the condition holds or the limit passes; each pass serves
// both machines' networks and sleeps 5 ms.
template <class TCondition> bool Within(TCondition condition)
{
	const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// The world checksum of every segment in a replay file's contents: records 3
// and on, each a length, the command count and then the checksum.
std::vector<int32_t> SegmentChecksums(const NWorld::CReplayFile &file)
{
	CMemoryStream contents = file.GetState().contents;
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(contents.GetBuffer());
	const int size = contents.GetSize();
	auto word = [&](int at) {
		return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
			uint32_t(bytes[at + 3]) << 24);
	};
	std::vector<int32_t> sums;
	int record = 1;
	for (int at = 0; at + 4 <= size; ++record)
	{
		const int length = word(at);
		if (length < 0 || at + 4 + length > size)
			break;
		if (record >= 3 && length >= 8)
			sums.push_back(word(at + 8));
		at += 4 + length;
	}
	return sums;
}

// Game time per pass of a played game: ten times faster than the passes' 5 ms.
constexpr uint32_t FRAME_MS = 50;

class LobbyHostTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		folder = std::make_unique<CGameFolder>();
		TakeConsoleLines();
		host = CreateLobbyHost(0, u"Ann");
		ASSERT_TRUE(host);
		port = dynamic_cast<NNet::CMultiplayerInternal *>(host->GetConnection())->GetPort();
	}
	void TearDown() override
	{
		client = nullptr;
		host = nullptr;
		folder.reset();
		NWorld::SetNetworkGame(false);
		if (mounted)
			NDemoWorldTest::UnmountDemoDatabase();
	}
	// A client that asks the lobby's host to admit it, until the host lists it.
	void Join()
	{
		clientFactory = NWorld::CreateAICmds(nullptr);
		client = new NNet::CMultiplayerInternal(clientFactory, nullptr);
		ASSERT_TRUE(client->StartClient(("127.0.0.1:" + std::to_string(port)).c_str(), NNet::NET_GAME_PORT));
		// The client knows its id once the host's accept reached it.
		ASSERT_TRUE(Within([&] {
			client->Tick();
			host->Poll();
			return host->GetPlayers().size() == 2 && client->GetOwnId() != 0;
		}));
	}

	std::unique_ptr<CGameFolder> folder;
	CObj<CLobbyHost> host;
	CObj<NNet::CMultiplayerInternal> client;
	// Reads the client's messages, and the game binds it to the client's world.
	CObj<NWorld::CAICmds> clientFactory;
	int port = 0;
	bool mounted = false;
};

TEST(LobbyPlayerNames, TheOwnNameIsShownWithItsTagsRemovedAndCut)
{
	struct SCase
	{
		const char16_t *name;
		const char16_t *shown;
	};
	const SCase cases[] = {
		{u"Ann", u"Ann"},
		{u"<color=red>Ann<br>", u"Ann"},
		{u"<font face=Impact size=300>\"Big\"", u"Big"},
		{u"a<b", u"ab"},
		{u"a>b <center", u"ab center"},
		{u"<<b>>x", u"x"},
		{u"", u""},
		{u"0123456789012345678901234567890123456789tail", u"0123456789012345678901234567890123456789"},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::PrintToString(std::u16string(test.name)));
		CObj<CLobbyHost> host = new CLobbyHost(nullptr, nullptr, test.name);
		ASSERT_EQ(host->GetPlayers().size(), 1u);
		EXPECT_EQ(std::u16string(host->GetPlayers()[0].szName.c_str()), std::u16string(test.shown));
		EXPECT_FALSE(host->CanStart());
	}
}

TEST_F(LobbyHostTest, AClientThatJoinsIsListedUnderItsAddressAndGoesWhenItLeaves)
{
	ASSERT_EQ(host->GetPlayers().size(), 1u);
	EXPECT_EQ(host->GetPlayers()[0].nClient, 0);
	EXPECT_EQ(std::u16string(host->GetPlayers()[0].szName.c_str()), u"Ann");
	Join();
	const SLobbyPlayer &joined = host->GetPlayers()[1];
	EXPECT_EQ(joined.nClient, client->GetOwnId());
	EXPECT_NE(joined.nClient, 0);
	const std::u16string name(joined.szName.c_str());
	EXPECT_EQ(name.rfind(u"127.0.0.1:", 0), 0u) << std::string(name.begin(), name.end());
	EXPECT_TRUE(host->CanStart());

	// The client's connection goes: its driver tells the host, which takes it off.
	client = nullptr;
	ASSERT_TRUE(Within([&] {
		host->Poll();
		return host->GetPlayers().size() == 1;
	}));
	EXPECT_EQ(std::u16string(host->GetPlayers()[0].szName.c_str()), u"Ann");
	EXPECT_FALSE(host->CanStart());
}

TEST_F(LobbyHostTest, WithoutAClientNothingStarts)
{
	NWorld::SNetworkGame game;
	EXPECT_FALSE(host->Start(&game));
	EXPECT_FALSE(game.pTransceiver);
	EXPECT_FALSE(host->HasStarted());
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "no player has joined yet"), 1);
}

TEST_F(LobbyHostTest, TheStartTakesTheClientIntoOneGamePlayedThroughADayWithEqualChecksums)
{
	mounted = NDemoWorldTest::MountDemoDatabase(CLobbyHost::DEFAULT_MAP);
	if (!mounted)
		GTEST_SKIP() << "the demo database is not built";
	Join();
	NWorld::SNetworkGame hostGame;
	ASSERT_TRUE(host->Start(&hostGame));
	EXPECT_TRUE(host->HasStarted());
	EXPECT_FALSE(host->CanStart());
	EXPECT_EQ(hostGame.pStart->playerIds, nstl::vector<int32_t>({0, client->GetOwnId()}));
	EXPECT_EQ(hostGame.nOwnPlayer, 0);
	NWorld::CNetworkFrame hostFrame(hostGame.pTransceiver, hostGame.setup.pWorld, hostGame.setup.players[0]);

	// The start parameters leave with the host's first segment; the client
	// builds its game from them, as "connect" does. Both play on a clock that
	// runs ahead of real time until each world began its second day.
	NWorld::SNetworkGame clientGame;
	std::unique_ptr<NWorld::CNetworkFrame> clientFrame;
	uint32_t now = 1000;
	const auto dayOf = [](const NWorld::SNetworkGame &game) { return game.setup.pWorld->GetDay(); };
	ASSERT_TRUE(Within([&] {
		now += FRAME_MS;
		hostFrame.Frame(now);
		if (!clientFrame)
		{
			client->Tick();
			if (CObj<NUI::CMPStart> start = NWorld::ConnectPollPass(client))
			{
				EXPECT_TRUE(NWorld::CreateNetworkGame(start, client, clientFactory, &clientGame));
				clientFrame = std::make_unique<NWorld::CNetworkFrame>(clientGame.pTransceiver, clientGame.setup.pWorld,
					clientGame.setup.players[size_t(clientGame.nOwnPlayer)]);
			}
		}
		else
			clientFrame->Frame(now);
		return clientFrame && dayOf(hostGame) >= 1 && dayOf(clientGame) >= 1;
	})) << "days " << dayOf(hostGame) << ", segments " << hostGame.pTransceiver->GetSegmentsRun();
	EXPECT_EQ(clientGame.nOwnPlayer, 1);
	EXPECT_EQ(clientGame.pStart->nMap, CLobbyHost::DEFAULT_MAP);
	const std::vector<int32_t> hostSums = SegmentChecksums(hostGame.pTransceiver->GetReplayFile());
	const std::vector<int32_t> clientSums = SegmentChecksums(clientGame.pTransceiver->GetReplayFile());
	const size_t segments = std::min(hostSums.size(), clientSums.size());
	ASSERT_GE(segments, size_t(10));
	int nonZero = 0;
	for (size_t i = 0; i < segments; ++i)
	{
		ASSERT_EQ(hostSums[i], clientSums[i]) << "segment " << i;
		nonZero += hostSums[i] != 0;
	}
	EXPECT_GT(nonZero, 0) << "the checksums are the world's";
	EXPECT_EQ(hostGame.pTransceiver->GetDivergenceCount(), 0);
	EXPECT_EQ(clientGame.pTransceiver->GetDivergenceCount(), 0);

	// The lobby admits nobody once its game runs.
	NWorld::SNetworkGame again;
	EXPECT_FALSE(host->Start(&again));
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "the game has started already"), 1);
}
} // namespace
