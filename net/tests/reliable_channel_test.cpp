// The reliable channel and the group end to end over the in-memory network,
// with loss, duplication, delay and reordering drawn from fixed seeds.
#include "net/memory_links.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/multiplayer_transceiver.h"
#include "net_test_machine.h"
#include "platform/clock.h"

using namespace NNet;
using namespace NNetTest;
using NPlatform::MakeIPv4;
using NPlatform::MakeSocketAddress;

namespace
{
const float PASS_SECONDS = 0.05f;

SSocketAddress At(int lastOctet, int port) { return MakeSocketAddress(MakeIPv4(127, 0, 0, lastOctet), port); }

SLocalAddresses Reported(const SSocketAddress &address)
{
	SLocalAddresses local;
	local.nPort = address.nPort;
	local.addresses[0] = address.nAddress;
	return local;
}

// A host (id 0) and clients 1..n on one in-memory network, introduced the way
// the join handshake does it.
class CTestGame
{
public:
	CMemoryNetwork network;
	std::vector<std::unique_ptr<CTestMachine>> machines;

	explicit CTestGame(uint32_t seed, int clients) : network(seed)
	{
		for (int id = 0; id <= clients; ++id)
		{
			const SSocketAddress address = At(id + 1, 5000 + id);
			machines.push_back(std::make_unique<CTestMachine>(id, network.CreateEndpoint(address, Reported(address))));
		}
	}
	CTestMachine &operator[](int id) { return *machines[id]; }

	void Admit(int client)
	{
		CTestMachine &host = *machines[0];
		CTestMachine &joiner = *machines[client];
		host.AddMember(client, joiner.MakeRecord(At(client + 1, 5000 + client)));
		joiner.AddMember(0, host.MakeRecord(At(1, 5000)));
	}
	void Pass()
	{
		for (auto &machine : machines)
			machine->Pass(PASS_SECONDS);
		network.Advance(PASS_SECONDS);
	}
	// Runs passes until done() or the pass budget is used up.
	// A lost packet holds its window of one for a whole time-out (seconds of
	// simulated time), so lossy runs take many passes; each pass is cheap.
	template <class TDone> bool RunUntil(TDone done, int maxPasses = 400000)
	{
		for (int i = 0; i < maxPasses; ++i)
		{
			if (done())
				return true;
			Pass();
		}
		return done();
	}
};

std::string Describe(const SGroupEvent &e) { return std::to_string(e.nKind) + ":" + std::to_string(e.nClientId); }
} // namespace

TEST(ReliableChannel, OrderedExactlyOnceUnderLossDuplicationAndReordering)
{
	CTestGame game(12345, 1);
	SLinkConditions bad;
	bad.fLoss = 0.1f;
	bad.fDuplicate = 0.1f;
	bad.fDelay = 0.02f;
	bad.fJitter = 0.3f; // several passes: packets overtake each other
	game.network.SetConditions(bad);
	game.Admit(1);

	const int count = 72;
	std::vector<CMemoryStream> sent[2];
	for (int i = 0; i < count; ++i)
	{
		// Sizes around the framing boundary, the chunk size and several chunks.
		static const int sizes[] = {1, 2, 126, 127, 128, 129, 214, 215, 216, 1000, 5000, 20000};
		for (int side = 0; side < 2; ++side)
		{
			CMemoryStream payload = MakePayload(sizes[(i + side) % 12], i * 2 + side);
			if (i % 3 == 0)
				game[side].group.SendTo(1 - side, payload);
			else
				game[side].group.Broadcast(payload);
			sent[side].push_back(payload);
		}
		if (i % 10 == 0)
			game.Pass();
	}
	const bool done = game.RunUntil([&] { return game[0].messages.size() >= count && game[1].messages.size() >= count; });
	ASSERT_TRUE(done) << game[0].messages.size() << " and " << game[1].messages.size() << " delivered";
	for (int i = 0; i < 200; ++i)
		game.Pass(); // late duplicates must not deliver anything twice
	for (int side = 0; side < 2; ++side)
	{
		CTestMachine &receiver = game[1 - side];
		ASSERT_EQ(receiver.messages.size(), static_cast<size_t>(count));
		for (int i = 0; i < count; ++i)
		{
			SGroupEvent &e = receiver.messages[i];
			EXPECT_EQ(e.nClientId, side);
			EXPECT_EQ(e.nKind, i % 3 == 0 ? GROUP_EVENT_DIRECT : GROUP_EVENT_BROADCAST) << i;
			EXPECT_TRUE(SamePayload(e.data, sent[side][i])) << "message " << i << " from " << side;
		}
	}
	EXPECT_GT(game.network.GetLostCount(), 50);
	EXPECT_GT(game.network.GetDuplicatedCount(), 50);
	EXPECT_GT(game[0].receiveResults[PEER_PACKET_STALE] + game[1].receiveResults[PEER_PACKET_STALE], 0);
}

TEST(ReliableChannel, PacketNumbersWrapDuringAStream)
{
	// Trackers take their first number from the tick count: start just below the wrap.
	NPlatform::CFakeClock clock(1000000000ull, 65500);
	NPlatform::CScopedClock scope(&clock);
	CTestGame game(99, 1);
	SLinkConditions some;
	some.fLoss = 0.1f;
	some.fJitter = 0.1f;
	game.network.SetConditions(some);
	game.Admit(1);
	const int count = 120;
	std::vector<CMemoryStream> sent;
	for (int i = 0; i < count; ++i)
	{
		sent.push_back(MakePayload(200 + i, i));
		game[0].group.SendTo(1, sent.back());
	}
	ASSERT_TRUE(game.RunUntil([&] { return game[1].messages.size() >= count; }));
	// Both sides numbered past 65,535 during the stream.
	EXPECT_LT(game[0].FindPeer(1)->tracker.GetNextNumber(), 65500);
	EXPECT_LT(game[1].FindPeer(0)->tracker.GetNextNumber(), 65500);
	for (int i = 0; i < count; ++i)
		EXPECT_TRUE(SamePayload(game[1].messages[i].data, sent[i])) << i;
}

TEST(ReliableChannel, ReceivedPacketIsAnsweredWithAnAcknowledgementOnlyPacket)
{
	CTestGame game(1, 1);
	game.Admit(1);
	// Every packet is answered, so each side keeps a packet in flight; a
	// first exchange can stall both windows until a time-out. Step until the
	// host's packet has just freed the client's window.
	SPeer *clientView = nullptr;
	for (int i = 0; i < 1000; ++i)
	{
		game[0].Pass(PASS_SECONDS);
		clientView = game[1].FindPeer(0);
		if (clientView != nullptr && clientView->tracker.GetInFlight() == 1 && i > 0)
		{
			game[1].ReceivePass();
			if (clientView->tracker.CanSend())
				break;
			game[1].ConnectedStep(PASS_SECONDS);
		}
		else
			game[1].Pass(PASS_SECONDS);
		game.network.Advance(PASS_SECONDS);
	}
	ASSERT_TRUE(clientView != nullptr && clientView->tracker.CanSend());
	std::vector<int> &hostSent = static_cast<CMemoryLinksManager *>(game[0].links.GetPtr())->GetSentSizes();
	std::vector<int> &clientSent = static_cast<CMemoryLinksManager *>(game[1].links.GetPtr())->GetSentSizes();
	hostSent.clear();
	clientSent.clear();
	CMemoryStream one = MakePayload(10, 1);
	game[1].group.SendTo(0, one);
	game[1].ConnectedStep(PASS_SECONDS);
	// Header, one-byte prefix, the group message's kind byte, the data.
	ASSERT_EQ(clientSent, std::vector<int>({PEER_PACKET_HEADER_BYTES + 1 + 1 + 10}));
	game[0].Pass(PASS_SECONDS);
	EXPECT_EQ(hostSent, std::vector<int>({PEER_PACKET_HEADER_BYTES}));
	ASSERT_EQ(game[0].messages.size(), 1u);
}

TEST(ReliableChannel, FailedSendsAreRetried)
{
	CTestGame game(5, 1);
	game.Admit(1);
	auto *endpoint = static_cast<CMemoryLinksManager *>(game[0].links.GetPtr());
	endpoint->SetSendFailing(true);
	std::vector<CMemoryStream> sent;
	for (int i = 0; i < 20; ++i)
	{
		sent.push_back(MakePayload(300, i));
		game[0].group.SendTo(1, sent.back());
	}
	for (int i = 0; i < 20; ++i)
		game.Pass();
	EXPECT_GT(game[0].nSendFailures, 0);
	EXPECT_TRUE(game[1].messages.empty());
	endpoint->SetSendFailing(false);
	ASSERT_TRUE(game.RunUntil([&] { return game[1].messages.size() >= 20; }));
	for (int i = 0; i < 20; ++i)
		EXPECT_TRUE(SamePayload(game[1].messages[i].data, sent[i])) << i;
}

TEST(ReliableChannel, PacketsFromAnotherAddressAreRefused)
{
	CTestGame game(3, 1);
	game.Admit(1);
	for (int i = 0; i < 3; ++i)
		game.Pass();
	// A forger elsewhere claims to be client 1 and pushes stream data.
	CPtr<CMemoryLinksManager> forger = game.network.CreateEndpoint(At(66, 6666));
	CMemoryStream forged;
	forged.WriteUInt8(DATAGRAM_PEER_PACKET);
	forged.WriteInt32(1);
	SPeer *view = game[0].FindPeer(1);
	ASSERT_NE(view, nullptr);
	for (int n = 0; n < 40; ++n)
	{
		forged.SetSizeKeepContents(5);
		forged.Seek(5);
		forged.WriteUInt16(static_cast<uint16_t>(view->tracker.GetNextNumber() + n * 997));
		forged.WriteUInt16(0);
		forged.WriteUInt32(0);
		forged.WriteUInt32(view->channel.GetReceiveOffset());
		forged.WriteUInt8(4);
		forged.WriteUInt32(0x00000201); // would frame a 256-byte message
		forger->Send(At(1, 5000), forged);
	}
	CMemoryStream genuine = MakePayload(50, 8);
	game[1].group.SendTo(0, genuine);
	ASSERT_TRUE(game.RunUntil([&] { return !game[0].messages.empty(); }));
	EXPECT_EQ(game[0].receiveResults[PEER_PACKET_WRONG_ADDRESS], 40);
	ASSERT_EQ(game[0].messages.size(), 1u);
	EXPECT_TRUE(SamePayload(game[0].messages[0].data, genuine));
	EXPECT_EQ(game[0].FindPeer(1)->address, At(2, 5001));
}

TEST(ReliableChannel, PeerAnnouncingAnOverlongMessageIsDropped)
{
	CTestGame game(4, 1);
	game.Admit(1);
	game[0].Pass(PASS_SECONDS); // the host's peer for client 1 exists, nothing received yet
	CMemoryStream datagram;
	datagram.WriteUInt8(DATAGRAM_PEER_PACKET);
	datagram.WriteInt32(1);
	datagram.WriteUInt16(777);
	datagram.WriteUInt16(0);
	datagram.WriteUInt32(0);
	datagram.WriteUInt32(0); // stream offset 0
	datagram.WriteUInt8(4);
	datagram.WriteUInt32(2 * 40000); // a 40,000-byte message
	game[1].links->Send(At(1, 5000), datagram);
	game.network.Advance(PASS_SECONDS);
	game[0].Pass(PASS_SECONDS);
	EXPECT_FALSE(game[0].group.IsActive(1));
	EXPECT_EQ(game[0].membership, std::vector<std::string>({"join 1", "gone 1"}));
	EXPECT_EQ(game[0].FindPeer(1), nullptr);
}

TEST(ReliableChannel, DamagedDatagramsAreRefusedWithoutHarm)
{
	CTestGame game(6, 1);
	game.Admit(1);
	for (int i = 0; i < 3; ++i)
		game.Pass();
	std::mt19937 random(2024);
	for (int i = 0; i < 3000; ++i)
	{
		CMemoryStream junk;
		const int size = static_cast<int>(random() % 40);
		for (int b = 0; b < size; ++b)
			junk.WriteUInt8(static_cast<uint8_t>(b == 0 ? random() % 2 : (b < 5 ? random() % 3 : random())));
		// From the member's own address: only the checks on the bytes protect.
		game[1].links->Send(At(1, 5000), junk);
		if (i % 100 == 0)
			game.Pass();
	}
	// Truncated genuine packets: every length short of the whole.
	CMemoryStream whole;
	whole.WriteUInt8(DATAGRAM_PEER_PACKET);
	whole.WriteInt32(1);
	for (int b = 0; b < 12; ++b)
		whole.WriteUInt8(0);
	whole.WriteUInt8(200);
	for (int size = 0; size < whole.GetSize(); ++size)
	{
		SPeerPacket packet;
		EXPECT_FALSE(ParsePeerPacket(reinterpret_cast<const uint8_t *>(whole.GetBuffer()), size, &packet)) << size;
	}
	EXPECT_GT(game[0].nUnparsed, 0);
	// The channel still carries a stream afterwards, unless the junk made the
	// member announce a message too long to wait for (then it is dropped).
	CMemoryStream after = MakePayload(700, 1);
	game[0].group.SendTo(1, after);
	ASSERT_TRUE(game.RunUntil([&] { return !game[1].messages.empty(); }));
	EXPECT_TRUE(SamePayload(game[1].messages.back().data, after));
}

TEST(ReliableChannel, ThreeMachinesAgreeOnEveryBroadcast)
{
	CTestGame game(777, 2);
	SLinkConditions bad;
	bad.fLoss = 0.2f;
	bad.fDuplicate = 0.1f;
	bad.fJitter = 0.25f;
	game.network.SetConditions(bad);
	game.Admit(1);
	game.Admit(2);
	ASSERT_TRUE(game.RunUntil([&] {
		return game[1].FindPeer(2) && game[2].FindPeer(1) && game[1].group.IsActive(2) && game[2].group.IsActive(1);
	}));
	const int perSender = 30;
	for (int i = 0; i < perSender; ++i)
		for (int id = 0; id < 3; ++id)
		{
			CMemoryStream payload = MakePayload(100 + i * 7, id * 1000 + i);
			game[id].group.Broadcast(payload);
		}
	ASSERT_TRUE(game.RunUntil([&] {
		for (int id = 0; id < 3; ++id)
			if (game[id].messages.size() < 2 * perSender)
				return false;
		return true;
	}));
	for (int id = 0; id < 3; ++id)
	{
		std::map<int, int> next;
		for (SGroupEvent &e : game[id].messages)
		{
			ASSERT_EQ(e.nKind, GROUP_EVENT_BROADCAST) << Describe(e);
			const int i = next[e.nClientId]++;
			CMemoryStream expected = MakePayload(100 + i * 7, e.nClientId * 1000 + i);
			EXPECT_TRUE(SamePayload(e.data, expected)) << "machine " << id << " from " << e.nClientId << " #" << i;
			// Confirmed by the third machine before delivery.
			ASSERT_EQ(e.recipients.size(), 1u);
			EXPECT_EQ(e.recipients[0], 3 - id - e.nClientId);
		}
		EXPECT_EQ(game[id].membership.size(), 2u);
	}
}

TEST(Peer, NewPeerProbesUnlessSeenAtItsFirstAddressAndHavingASecond)
{
	struct SCase
	{
		uint32_t seenAt;
		uint32_t first;
		uint32_t second;
		bool probe;
	} cases[] = {
		{MakeIPv4(10, 0, 0, 1), MakeIPv4(10, 0, 0, 1), MakeIPv4(192, 168, 0, 1), false},
		{MakeIPv4(10, 0, 0, 1), MakeIPv4(10, 0, 0, 1), 0, true},
		{MakeIPv4(80, 1, 2, 3), MakeIPv4(10, 0, 0, 1), MakeIPv4(192, 168, 0, 1), true},
	};
	for (const SCase &c : cases)
	{
		SAddressRecord record;
		record.address = MakeSocketAddress(c.seenAt, 8888);
		record.local.nPort = 8888;
		record.local.addresses[0] = c.first;
		record.local.addresses[1] = c.second;
		const SPeer peer(3, record);
		EXPECT_EQ(peer.bProbe, c.probe) << FormatHost(record.address).c_str();
		EXPECT_EQ(peer.address, record.address);
		EXPECT_EQ(peer.nClientId, 3);
	}
}

TEST(Peer, WrittenPacketParsesBack)
{
	NPlatform::CFakeClock clock(1000000000ull, 0x12345);
	NPlatform::CScopedClock scope(&clock);
	SPeer peer(1, SAddressRecord());
	CMemoryStream message = MakePayload(300, 2);
	ASSERT_TRUE(peer.channel.QueueMessage(message));
	CMemoryStream datagram;
	const TPacketSerial serial = WritePeerPacket(peer, 4, datagram);
	EXPECT_EQ(serial, 0x2345u); // the low 16 bits of the tick count
	EXPECT_EQ(datagram.GetSize(), 233); // the largest kind-0 datagram
	SPeerPacket packet;
	ASSERT_TRUE(ParsePeerPacket(reinterpret_cast<const uint8_t *>(datagram.GetBuffer()), datagram.GetSize(), &packet));
	EXPECT_EQ(packet.nSenderId, 4);
	EXPECT_EQ(packet.nNumber, GetWireNumber(serial));
	EXPECT_EQ(packet.nOffset, 0u);
	EXPECT_EQ(packet.nLength, 215);
	// The same stream is written again for each packet, not appended: the
	// rest of the 304 framed bytes.
	WritePeerPacket(peer, 4, datagram);
	EXPECT_EQ(datagram.GetSize(), PEER_PACKET_HEADER_BYTES + 304 - 215);
	// A failed send puts the chunk back and frees the window.
	CancelPeerPacket(peer, serial);
	EXPECT_EQ(peer.channel.GetResendChunkCount(), 1);
}

TEST(Peer, AcknowledgementGoesOutWhileTheWindowIsFull)
{
	CMemoryNetwork network(1);
	CPtr<CMemoryLinksManager> links = network.CreateEndpoint(At(1, 5000));
	SPeer peer(1, SAddressRecord());
	peer.address = At(2, 5001);
	peer.bProbe = false;
	CMemoryStream message = MakePayload(5000, 3);
	ASSERT_TRUE(peer.channel.QueueMessage(message));
	CMemoryStream datagram;
	ASSERT_TRUE(SendPeerPackets(peer, 0, 1, *links, datagram));
	// The window is full of data packets.
	const std::vector<int> full(static_cast<size_t>(PEER_MINIMUM_WINDOW), 233);
	EXPECT_EQ(links->GetSentSizes(), full);
	EXPECT_FALSE(peer.tracker.CanSend());
	// A packet arrives: its acknowledgement goes out at once, without data
	// and without taking a place in the window.
	nstl::vector<TPacketSerial> acked;
	ASSERT_TRUE(peer.tracker.ReceivePacket(40, 0, 0, &acked));
	links->GetSentSizes().clear();
	ASSERT_TRUE(SendPeerPackets(peer, 0, 1, *links, datagram));
	EXPECT_EQ(links->GetSentSizes(), std::vector<int>({PEER_PACKET_HEADER_BYTES}));
	EXPECT_EQ(peer.tracker.GetInFlight(), static_cast<int>(PEER_MINIMUM_WINDOW));
	EXPECT_FALSE(peer.tracker.IsAckOwed());
	// Nothing more is owed: the step sends nothing.
	links->GetSentSizes().clear();
	ASSERT_TRUE(SendPeerPackets(peer, 0, 1, *links, datagram));
	EXPECT_TRUE(links->GetSentSizes().empty());
}

TEST(ReliableChannel, AddressMovesOnlyThroughAProbeWithTheGameKey)
{
	CTestGame game(8, 1);
	CTestMachine &host = game[0];
	CTestMachine &client = game[1];
	// The host saw the client at an address where it cannot be reached. The
	// client's record of the host matches and lists a second address, so the
	// client does not probe at first.
	host.AddMember(1, client.MakeRecord(At(99, 9999)));
	SAddressRecord hostRecord = host.MakeRecord(At(1, 5000));
	hostRecord.local.addresses[1] = MakeIPv4(10, 0, 0, 1);
	client.AddMember(0, hostRecord);
	game.Pass();
	ASSERT_TRUE(host.FindPeer(1) && client.FindPeer(0));
	EXPECT_FALSE(client.FindPeer(0)->bProbe);
	// A probe with a foreign key changes nothing.
	CMemoryStream probe;
	WriteAddressProbe(probe, 1, host.nGameKey + 1);
	client.links->Send(At(1, 5000), probe);
	CMemoryStream hello = MakePayload(40, 3);
	client.group.SendTo(0, hello);
	for (int i = 0; i < 20; ++i)
		game.Pass();
	EXPECT_EQ(host.FindPeer(1)->address, At(99, 9999));
	EXPECT_GT(host.receiveResults[PEER_PACKET_WRONG_ADDRESS], 0); // the client's packets, refused
	EXPECT_EQ(host.nProbesTaken, 0);
	EXPECT_TRUE(host.messages.empty());
	// Unanswered, the client's packets time out; it probes, and the host follows.
	ASSERT_TRUE(game.RunUntil([&] { return !host.messages.empty(); }));
	EXPECT_GT(host.nProbesTaken, 0);
	EXPECT_EQ(host.FindPeer(1)->address, At(2, 5001));
	EXPECT_TRUE(SamePayload(host.messages[0].data, hello));
	// Acknowledged again: the probes stop.
	ASSERT_TRUE(game.RunUntil([&] { return !client.FindPeer(0)->bProbe; }, 1000));
}

// A lock-step game closes a segment every 200 ms on each machine and must see
// the other's segments within its look-ahead; a lost packet must not hold the
// stream for a time-out after time-out. Passes every 20 ms, as game frames
// give them, over a link that loses one datagram in five.
TEST(ReliableChannel, SegmentsKeepFlowingAtTwentyPercentLoss)
{
	const float FRAME = 0.02f;
	const int FRAMES_PER_SEGMENT = 10;
	const int SEGMENTS = 150;
	for (uint32_t seed : {7u, 2024u, 99991u})
	{
		CTestGame game(seed, 1);
		game.Admit(1);
		SLinkConditions lossy;
		lossy.fLoss = 0.2f;
		lossy.fDelay = 0.005f;
		lossy.fJitter = 0.01f;
		game.network.SetConditions(lossy);
		// Half a minute of play first: the round-trip estimate starts at 5 s
		// and settles only with traffic.
		for (int warm = 0; warm < 1500; ++warm)
		{
			if (warm % FRAMES_PER_SEGMENT == 0)
				for (int side = 0; side < 2; ++side)
				{
					CMemoryStream payload = MakePayload(24, warm);
					game[side].group.Broadcast(payload);
				}
			for (int side = 0; side < 2; ++side)
				game[side].Pass(FRAME);
			game.network.Advance(FRAME);
		}
		for (int drain = 0; drain < 500 && (game[0].messages.size() < 150 || game[1].messages.size() < 150); ++drain)
		{
			for (int side = 0; side < 2; ++side)
				game[side].Pass(FRAME);
			game.network.Advance(FRAME);
		}
		ASSERT_EQ(game[0].messages.size(), 150u) << "seed " << seed;
		ASSERT_EQ(game[1].messages.size(), 150u) << "seed " << seed;
		for (int side = 0; side < 2; ++side)
			game[side].messages.clear();
		std::vector<double> sentAt;
		double worstDelay = 0;
		size_t seen[2] = {0, 0};
		int frame = 0;
		for (; frame < SEGMENTS * FRAMES_PER_SEGMENT + 5000; ++frame)
		{
			if (frame % FRAMES_PER_SEGMENT == 0 && sentAt.size() < SEGMENTS)
			{
				const int segment = static_cast<int>(sentAt.size());
				// Every segment carries 500 object checksums.
				const int bytes = 2000;
				for (int side = 0; side < 2; ++side)
				{
					CMemoryStream payload = MakePayload(bytes, segment * 2 + side);
					game[side].group.Broadcast(payload);
				}
				sentAt.push_back(game.network.GetTime());
			}
			for (int side = 0; side < 2; ++side)
				game[side].Pass(FRAME);
			game.network.Advance(FRAME);
			for (int side = 0; side < 2; ++side)
				for (; seen[side] < game[side].messages.size(); ++seen[side])
					worstDelay = std::max(worstDelay, game.network.GetTime() - sentAt[seen[side]]);
			if (seen[0] == SEGMENTS && seen[1] == SEGMENTS)
				break;
		}
		ASSERT_EQ(seen[0], static_cast<size_t>(SEGMENTS)) << "seed " << seed;
		ASSERT_EQ(seen[1], static_cast<size_t>(SEGMENTS)) << "seed " << seed;
		for (int side = 0; side < 2; ++side)
			for (int i = 0; i < SEGMENTS; ++i)
			{
				CMemoryStream expected = MakePayload(2000, i * 2 + (1 - side));
				ASSERT_TRUE(SamePayload(game[side].messages[i].data, expected)) << "seed " << seed << " #" << i;
			}
		EXPECT_GT(game.network.GetLostCount(), 200) << "seed " << seed;
		// Every segment is there within the lock-step look-ahead of being
		// closed (a stall behind the window took tens of seconds), so the
		// game never waits for one; the last shortly after the sender closed it.
		EXPECT_LT(worstDelay, NWorld::NETWORK_LOOKAHEAD / 1000.0) << "seed " << seed;
		EXPECT_LT(frame * FRAME, SEGMENTS * FRAMES_PER_SEGMENT * FRAME + 1.0f) << "seed " << seed;
	}
}

namespace
{
// Two machines' peers of each other without a network: the test carries each
// packet across or drops it.
class CPeerPair
{
public:
	CGroup groups[2];
	nstl::list<SPeer> peers; // peers.front() is machine 0's view of machine 1

	CPeerPair()
	{
		for (int side = 0; side < 2; ++side)
		{
			SAddressRecord record;
			record.address = At(2 - side, 5001 - side); // the other machine's
			CMemoryStream data;
			record.Write(data);
			groups[side].AddMember(1 - side, data, false);
			peers.push_back(SPeer(1 - side, record));
			peers.back().bProbe = false;
		}
	}
	SPeer &Peer(int side) { return side == 0 ? peers.front() : peers.back(); }
	// One packet from side, carried to the other side or dropped.
	TPacketSerial Send(int side, bool deliver, bool acknowledgementOnly = false)
	{
		const TPacketSerial serial = WritePeerPacket(Peer(side), side, datagram, acknowledgementOnly);
		if (deliver)
		{
			SPeerPacket packet;
			EXPECT_TRUE(ParsePeerPacket(
				reinterpret_cast<const uint8_t *>(datagram.GetBuffer()), datagram.GetSize(), &packet));
			EXPECT_EQ(ReceivePeerPacket(Peer(1 - side), groups[1 - side], At(side + 1, 5000 + side), packet, false),
				PEER_PACKET_TAKEN);
		}
		return serial;
	}
	void Update(int side, float dt) { UpdatePeer(Peer(side), groups[side], dt, 20.0f, false); }

private:
	CMemoryStream datagram;
};
} // namespace

// At full speed the 16-bit numbers come round within the twenty seconds a
// lost packet is remembered. A chunk lost under one number and sent again
// under another must not tie the two numbers together for the packets that
// carry them next time round: an acknowledgement of the first would free the
// chunk the second carries now, which never arrived and would never be sent
// again.
TEST(ReliableChannel, NumbersThatComeRoundNeverFreeAnotherChunk)
{
	CPeerPair pair;
	CMemoryStream stream = MakePayload(20000, 1);
	ASSERT_TRUE(pair.Peer(0).channel.QueueMessage(stream));
	// The first chunk is lost; three later packets answered show it.
	const TPacketSerial lost = pair.Send(0, false);
	for (int i = 0; i < 4; ++i)
		pair.Send(0, true);
	pair.Send(1, true);
	pair.Update(0, 0.001f);
	ASSERT_EQ(pair.Peer(0).channel.GetResendChunkCount(), 1);
	// Sent again, and acknowledged under its new number.
	const TPacketSerial resent = pair.Send(0, true);
	pair.Send(1, true);
	ASSERT_EQ(pair.Peer(0).channel.GetResendChunkCount(), 0);
	// Acknowledged packets without data, until the lost one's number comes
	// round, within seconds.
	while (GetWireNumber(pair.Peer(0).tracker.GetNextSerial()) != GetWireNumber(lost))
	{
		pair.Send(0, true, true);
		pair.Send(1, true, true);
		pair.Update(0, 0.0001f);
		pair.Update(1, 0.0001f);
	}
	// The lost number carries a chunk that arrives, the resent one's number
	// a chunk that is lost; the acknowledgement names the first.
	for (TPacketSerial serial = lost; serial != resent; ++serial)
		pair.Send(0, true);
	pair.Send(0, false);
	pair.Send(1, true);
	// Everything arrives in the end.
	SPeer &sender = pair.Peer(0);
	const auto done = [&] { return !sender.channel.HasDataToSend() && sender.channel.GetInFlightChunkCount() == 0; };
	for (int pass = 0; pass < 1000 && !done(); ++pass)
	{
		for (int i = 0; i < 4 && sender.channel.HasDataToSend(); ++i)
			pair.Send(0, true);
		pair.Send(1, true);
		pair.Update(0, 0.05f);
		pair.Update(1, 0.05f);
	}
	EXPECT_EQ(sender.channel.GetInFlightChunkCount(), 0);
	EXPECT_EQ(pair.Peer(1).channel.GetReceiveOffset(), sender.channel.GetSendOffset());
	EXPECT_EQ(pair.Peer(1).channel.GetEarlyChunkCount(), 0);
}
