// The multi-player connection between two drivers on loopback: what a Flush
// sends and what Poll gives back, messages refused by the command records'
// allow-list and length bounds, large message queues split at message
// boundaries, server addresses that do not parse, a joined client whose host
// goes before the start, and the host's player list.
#include "net/multiplayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "driver_test_support.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "net/net_game_start.h"
#include "transport/command_factory.h"
#include "transport/crc_test_cmd.h"
#include "transport/mp_start.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(NetGameCommands)

namespace
{
using namespace NNet;
using namespace NNetTest;
using NWorld::CCrcTestCmd;

struct SEventSeen
{
	int kind;
	int client;
	int32_t segment; // of a CRC test message, else -1
	size_t objects;  // its object checksums

	bool operator==(const SEventSeen &other) const = default;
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

CCrcTestCmd *Crc(int32_t segment, size_t objects)
{
	nstl::vector<int32_t> crcs;
	for (size_t i = 0; i < objects; ++i)
		crcs.push_back(int32_t(i * 7 + segment));
	return new CCrcTestCmd(segment, segment * 3, crcs);
}

// A host and a client joined on loopback, each with a connection over its
// driver; passes are given by the test.
class CConnectionPair : public ::testing::Test
{
protected:
	std::unique_ptr<STestDriver> hostDriver;
	std::unique_ptr<STestDriver> clientDriver;
	CObj<NWorld::CAICmds> hostFactory = NWorld::CreateAICmds(nullptr);
	CObj<NWorld::CAICmds> clientFactory = NWorld::CreateAICmds(nullptr);
	CObj<CMultiplayerInternal> hostSide;
	CObj<CMultiplayerInternal> clientSide;

	void SetUp() override { Join(); }
	// A fresh pair of machines.
	void Join()
	{
		hostSide = nullptr;
		clientSide = nullptr;
		clientDriver.reset();
		hostDriver.reset();
		hostDriver = std::make_unique<STestDriver>();
		clientDriver = std::make_unique<STestDriver>(GAME_VERSION, true);
		STestDriver &host = *hostDriver;
		STestDriver &client = *clientDriver;
		host.driver->Host();
		host.driver->EnableJoins();
		CMemoryStream empty;
		client.driver->Connect(host.address, empty);
		ASSERT_TRUE(PumpUntil({&host, &client}, [&] {
			return client.driver->GetMode() == DRIVER_CONNECTED && host.driver->GetPeerCount() == 1 &&
				client.driver->GetPeerCount() == 1;
		}));
		hostSide = new CMultiplayerInternal(hostFactory, host.driver);
		clientSide = new CMultiplayerInternal(clientFactory, client.driver);
		Drain(hostSide);
		Drain(clientSide);
		TakeConsoleLines();
	}
	static std::vector<SEventSeen> Drain(IMultiplayer *side)
	{
		std::vector<SEventSeen> seen;
		while (CObj<CMultiplayerCommand> event = side->Poll())
		{
			SEventSeen entry{event->nKind, event->nClient, -1, 0};
			if (CCrcTestCmd *crc = dynamic_cast<CCrcTestCmd *>(event->pObject.GetPtr()))
			{
				entry.segment = crc->nSegment;
				entry.objects = crc->objectCRCs.size();
			}
			else if (event->pObject)
				entry.segment = -2; // some other object
			seen.push_back(entry);
		}
		return seen;
	}
	void Pass()
	{
		hostDriver->Pass();
		clientDriver->Pass();
	}
	// Passes until the side has given at least n events, and a few more.
	std::vector<SEventSeen> Receive(IMultiplayer *side, size_t n, int maxPasses = 400)
	{
		std::vector<SEventSeen> seen;
		PumpUntil({hostDriver.get(), clientDriver.get()}, [&] {
			for (const SEventSeen &e : Drain(side))
				seen.push_back(e);
			return seen.size() >= n;
		}, maxPasses);
		for (int i = 0; i < 5; ++i)
			Pass();
		for (const SEventSeen &e : Drain(side))
			seen.push_back(e);
		return seen;
	}
	std::vector<SEventSeen> ReceiveAtClient(size_t n) { return Receive(clientSide, n); }
	// Hand-made bytes from the host to every member.
	void SendRaw(const std::string &bytes)
	{
		CMemoryStream stream = MakeStream(bytes);
		hostDriver->driver->SendToAll(stream);
	}
};

std::string Int32(int32_t value)
{
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; ++i)
		bytes[size_t(i)] = char(uint32_t(value) >> (8 * i));
	return bytes;
}

TEST_F(CConnectionPair, AFlushSendsTheQueuedObjectsAndTheEndMarkAsOneStream)
{
	hostSide->QueueCommand(Crc(4, 2));
	hostSide->QueueCommand(Crc(5, 0));
	hostSide->Flush();
	// On the wire: 1, id, fields, 1, id, fields, 0 in one piece of data.
	for (int i = 0; i < 20; ++i)
		Pass();
	const std::vector<SEventRecord> raw = TakeEvents(*clientDriver->driver);
	ASSERT_EQ(raw.size(), 1u);
	const std::string expected = std::string("\x01") + Int32(int32_t(CCrcTestCmd::CLASS_ID)) + Int32(4) + Int32(12) +
		Int32(2) + Int32(4) + Int32(11) + "\x01" + Int32(int32_t(CCrcTestCmd::CLASS_ID)) + Int32(5) + Int32(15) +
		Int32(0) + std::string(1, '\0');
	EXPECT_EQ(raw[0].data, expected);

	// Parsed back one message per Poll, in order; an empty Flush is one end mark.
	hostSide->QueueCommand(Crc(6, 3));
	hostSide->Flush();
	hostSide->Flush();
	const std::vector<SEventSeen> expectedEvents = {{MP_EVENT_OBJECT, 0, 6, 3}, {MP_EVENT_SEGMENT_DONE, 0, -1, 0},
		{MP_EVENT_SEGMENT_DONE, 0, -1, 0}};
	EXPECT_EQ(ReceiveAtClient(3), expectedEvents);
}

TEST_F(CConnectionPair, SendCommandToReachesOneClientWithoutAnEndMark)
{
	clientSide->SendCommandTo(0, Crc(9, 1));
	const std::vector<SEventSeen> expected = {{MP_EVENT_OBJECT, clientDriver->driver->GetOwnId(), 9, 1}};
	EXPECT_EQ(Receive(hostSide, 1), expected);
}

TEST_F(CConnectionPair, ASenderOfDamagedOrForbiddenMessagesIsDropped)
{
	struct SCase
	{
		const char *name;
		std::string bytes;
		const char *message;
	};
	const std::string crcId = Int32(int32_t(CCrcTestCmd::CLASS_ID));
	const SCase cases[] = {
		// A registered class that is no command record: the connection itself.
		{"not allowed", "\x01" + Int32(int32_t(CMultiplayerInternal::CLASS_ID)) + std::string(8, '\0'),
			"not a command class id"},
		{"count beyond the data", "\x01" + crcId + Int32(1) + Int32(2) + Int32(0x7FFFFFFF) + Int32(5),
			"count larger than the bytes left"},
		{"cut short", "\x01" + crcId + Int32(1), "read "},
		{"unknown class id", "\x01" + Int32(0x12345678), "not a command class id"},
	};
	for (const bool toHost : {true, false})
		for (const SCase &test : cases)
		{
			SCOPED_TRACE(std::string(test.name) + (toHost ? ", client to host" : ", host to a client in its game"));
			Join();
			IMultiplayer *senderSide = toHost ? clientSide.GetPtr() : hostSide.GetPtr();
			CMultiplayerInternal *receiver = toHost ? hostSide.GetPtr() : clientSide.GetPtr();
			STestDriver &senderDriver = toHost ? *clientDriver : *hostDriver;
			const int sender = senderDriver.driver->GetOwnId();
			receiver->BeginGame();
			// A good message first, then the bad one with the segment end behind it.
			senderSide->QueueCommand(Crc(7, 1));
			senderSide->Flush();
			CMemoryStream bad = MakeStream(test.bytes + std::string(1, '\0'));
			senderDriver.driver->SendToAll(bad);
			// The segment end after a refused record cannot be found: the sender
			// is dropped rather than have its next segment end counted for this one.
			const std::vector<SEventSeen> expected = {{MP_EVENT_OBJECT, sender, 7, 1},
				{MP_EVENT_SEGMENT_DONE, sender, -1, 0}, {MP_EVENT_CLIENT_LEFT, sender, -1, 0}};
			EXPECT_EQ(Receive(receiver, 3), expected);
			const std::vector<std::string> lines = TakeConsoleLines();
			EXPECT_EQ(CountContaining(lines, "message from client " + std::to_string(sender) + " refused: "), 1);
			EXPECT_EQ(CountContaining(lines, test.message), 1);
			EXPECT_EQ(CountContaining(lines, "the client is dropped"), 1);
			EXPECT_EQ(receiver->GetRefusedCount(), 1);
		}
}

TEST_F(CConnectionPair, AClientWaitingForItsGameThatCannotReadTheHostLeavesWithoutDroppingIt)
{
	// What a newcomer to a running game sees: records it cannot read. Were the
	// host dropped, the drop would be announced to the whole group.
	SendRaw("\x01" + Int32(0x12345678) + std::string(1, '\0'));
	EXPECT_EQ(ReceiveAtClient(1), std::vector<SEventSeen>());
	EXPECT_TRUE(clientSide->HasGivenUp());
	EXPECT_EQ(clientSide->GetState(), MP_STATE_NOT_CONNECTED);
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "this machine cannot join the game and leaves"), 1);
	EXPECT_EQ(clientDriver->driver->GetPeerCount(), 1);
	EXPECT_EQ(hostDriver->driver->GetPeerCount(), 1);
	EXPECT_EQ(Drain(hostSide), std::vector<SEventSeen>());
}

TEST(MultiplayerConnection, IsARegisteredClass)
{
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(CMultiplayerInternal::CLASS_ID);
	EXPECT_NE(dynamic_cast<CMultiplayerInternal *>(made.GetPtr()), nullptr);
}

TEST_F(CConnectionPair, AnUnknownKindByteEndsTheData)
{
	SendRaw(std::string("\x00\x07\x00", 3));
	const std::vector<SEventSeen> expected = {{MP_EVENT_SEGMENT_DONE, 0, -1, 0}};
	EXPECT_EQ(ReceiveAtClient(1), expected);
}

TEST_F(CConnectionPair, LargeQueuesLeaveInPiecesTheChannelCarriesAndOversizedMessagesStayHome)
{
	// Each message is about 20 KB: three of them cannot go as one piece.
	const size_t objects = 5000;
	for (int32_t segment = 0; segment < 3; ++segment)
		hostSide->QueueCommand(Crc(segment, objects));
	// Too large for any piece: refused when queued, with a console line.
	hostSide->QueueCommand(Crc(99, size_t(MAX_GAME_MESSAGE_BYTES / 4)));
	EXPECT_EQ(CountContaining(TakeConsoleLines(), "message too large for the network"), 1);
	hostSide->Flush();
	const std::vector<SEventSeen> expected = {{MP_EVENT_OBJECT, 0, 0, objects}, {MP_EVENT_OBJECT, 0, 1, objects},
		{MP_EVENT_OBJECT, 0, 2, objects}, {MP_EVENT_SEGMENT_DONE, 0, -1, 0}};
	EXPECT_EQ(Receive(clientSide, expected.size(), 4000), expected);
}

TEST_F(CConnectionPair, WithoutAGamePollGivesNothing)
{
	hostSide->QueueCommand(Crc(1, 1));
	hostSide->Flush();
	for (int i = 0; i < 20; ++i)
		Pass();
	// The client's driver falls back to searching: the waiting data stays unread.
	STestDriver &client = *clientDriver;
	client.driver->StartWithoutWorker(GAME_VERSION, client.address.nPort, true, client.links);
	EXPECT_EQ(clientSide->GetState(), MP_STATE_NOT_CONNECTED);
	EXPECT_EQ(clientSide->Poll(), nullptr);
}

TEST(ServerAddress, TextsThatAreNoAddressAreRefusedBeforeAnyLookup)
{
	struct SCase
	{
		const char *text;
		bool wellFormed;
	};
	const SCase cases[] = {{"127.0.0.1", true}, {"127.0.0.1:9000", true}, {"localhost:1", true},
		{"game-host.example", true}, {"", false}, {":8888", false}, {"127.0.0.1:", false}, {"127.0.0.1:0", false},
		{"127.0.0.1:65536", false}, {"127.0.0.1:80x", false}, {"127.0.0.1:123456", false}, {"bad host", false},
		{"a;rm -rf", false}, {"host:1:2", false}, {"\xC3\xA9t\xC3\xA9", false}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.text);
		EXPECT_EQ(IsAddressTextWellFormed(test.text), test.wellFormed);
	}
	EXPECT_FALSE(IsAddressTextWellFormed(nullptr));
	CObj<NWorld::CAICmds> factory = NWorld::CreateAICmds(nullptr);
	for (const SCase &test : cases)
		if (!test.wellFormed)
		{
			SCOPED_TRACE(test.text);
			CObj<IMultiplayer> connection = CreateClientConnection(factory, nullptr, test.text);
			EXPECT_EQ(connection.GetPtr(), nullptr);
		}
}

TEST(ServerAddress, ConnectWithAnAddressThatDoesNotParsePrintsAMessageAndReturns)
{
	TakeConsoleLines();
	NWorld::SNetworkGame game;
	EXPECT_FALSE(NWorld::ConnectNetworkGame("no address!", NWorld::SNetStartOptions(), &game));
	EXPECT_FALSE(game.pTransceiver);
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountContaining(lines, "cannot connect: \"no address!\" is not a server address"), 1);
	EXPECT_EQ(CountContaining(lines, "request for connect is sent"), 0);
}

// A join sent to a machine that is only another game's client is refused at
// once, and the joiner says why instead of waiting out its requests.
TEST(ServerAddress, ConnectingToAClientSaysThatNoGameIsHostedThere)
{
	CObj<CNetDriver> other = CreateNetDriver(SNetDriverParams(), true);
	CPtr<ILinksManager> links = CreateLinksManagerOnFreePort();
	const int port = LoopbackOf(links).nPort;
	other->Start(GetNetGameVersion(), port, true, links);
	TakeConsoleLines();
	NWorld::SNetStartOptions options;
	options.nWaitLimitMs = 20000;
	NWorld::SNetworkGame game;
	const std::string address = "127.0.0.1:" + std::to_string(port);
	EXPECT_FALSE(NWorld::ConnectNetworkGame(address.c_str(), options, &game));
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountContaining(lines, "cannot join " + address + ": the machine at that address hosts no game"), 1);
	EXPECT_EQ(CountContaining(lines, "nothing answered"), 0);
	EXPECT_EQ(other->GetPeerCount(), 0);
}

// A client that was admitted waits for the host to start the game; a host
// that goes first never will, and the client says so instead of waiting out
// its time limit (the console's "connect" has none: it waited for good).
TEST(ServerAddress, AJoinedClientWhoseHostGoesBeforeTheStartSaysSo)
{
	CPtr<ILinksManager> links = CreateLinksManagerOnFreePort();
	const int port = LoopbackOf(links).nPort;
	TakeConsoleLines();
	// The host, a driver of the thread's own, admits the client, stays a
	// moment and goes (its driver tells the members).
	std::atomic<bool> hosting = false;
	std::thread hostThread([&hosting, &links, port] {
		CObj<CNetDriver> host = CreateNetDriver(SNetDriverParams(), true);
		host->Start(GetNetGameVersion(), port, false, links);
		host->Host();
		host->EnableJoins();
		hosting = true;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		bool joined = false;
		while (!joined && std::chrono::steady_clock::now() < deadline)
		{
			for (const SEventRecord &event : TakeEvents(*host))
				joined = joined || event.nKind == 0;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
	});
	while (!hosting)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	NWorld::SNetStartOptions options;
	options.nWaitLimitMs = 30000;
	NWorld::SNetworkGame game;
	const std::string address = "127.0.0.1:" + std::to_string(port);
	const auto began = std::chrono::steady_clock::now();
	EXPECT_FALSE(NWorld::ConnectNetworkGame(address.c_str(), options, &game));
	const auto waited = std::chrono::steady_clock::now() - began;
	hostThread.join();
	EXPECT_LT(waited, std::chrono::seconds(10));
	EXPECT_FALSE(game.pTransceiver);
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountContaining(lines, "cannot join " + address + ": the host left before the game started"), 1);
	EXPECT_EQ(CountContaining(lines, "the host did not answer"), 0);
}

TEST(ServerAddress, TheConnectCommandWantsExactlyOneAddress)
{
	TakeConsoleLines();
	struct SCase
	{
		const char16_t *line;
		const char *printed;
	};
	const SCase cases[] = {{u"connect", "usage: connect serverIP"}, {u"connect 127.0.0.1 9", "usage: connect serverIP"},
		{u"connect 127.0.0.1:99999", "cannot connect: \"127.0.0.1:99999\" is not a server address"}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.printed);
		NGlobal::ProcessCommandLine(test.line);
		const std::vector<std::string> lines = TakeConsoleLines();
		EXPECT_EQ(CountContaining(lines, test.printed), 1);
		EXPECT_EQ(CountContaining(lines, "request for connect is sent"), 0);
	}
}

TEST(HostPlayers, TheHostIsListedOnceHoweverManyClientsJoin)
{
	nstl::vector<int32_t> ids;
	for (int32_t client : {3, 1, 3, 2})
		NWorld::AddJoinedClient(&ids, 0, client);
	const std::vector<int32_t> listed(ids.begin(), ids.end());
	EXPECT_EQ(listed, (std::vector<int32_t>{0, 3, 1, 2}));
}
} // namespace

// The constants record gives the port (chunk 9; 0 lets the system pick one,
// which shows the record was read instead of the default 8888) and is kept in
// the connection's saved form as chunk 3.
TEST(MultiplayerConnection, TakesItsPortFromTheConstantsRecordAndKeepsTheRecordWhenSaved)
{
	EXPECT_EQ(GetNetGamePort(nullptr), 8888);
	NDb::SNetGameConsts *constants = NDb::GetOrCreate<NDb::SNetGameConsts>(31);
	constants->nPort = 0;
	CObj<NWorld::CAICmds> factory = NWorld::CreateAICmds(nullptr);
	CObj<IMultiplayer> host = CreateHostConnection(factory, constants);
	ASSERT_TRUE(host);
	CMultiplayerInternal *internal = dynamic_cast<CMultiplayerInternal *>(host.GetPtr());
	ASSERT_NE(internal, nullptr);
	EXPECT_GT(internal->GetPort(), 0);
	EXPECT_NE(internal->GetPort(), 8888);

	CObj<CMultiplayerInternal> saved = new CMultiplayerInternal(factory, nullptr);
	saved->SetConstants(constants);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->Add(1, saved.GetPtr());
	}
	stream.Seek(0);
	CObj<CMultiplayerInternal> loaded = new CMultiplayerInternal();
	CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
	loader->Add(1, loaded.GetPtr());
	EXPECT_EQ(loaded->GetConstants(), constants);
}
