// Joining a game on loopback: admission, the refusal reasons, a silent host,
// the silence time-out, leave and drop notices (and their refusal from an
// address that is not the member's), address probes and damaged datagrams.
#include "net/net_driver.h"

#include <gtest/gtest.h>

#include <random>

#include "driver_test_support.h"
#include "net/memory_links.h"
#include "net/peer.h"

using namespace NNet;
using namespace NNetTest;

namespace
{
// Runs hosts and clients against one another pass by pass, then compares their modes, peer counts
// and events with what the exchange should have produced. Where a case needs a single datagram
// seen or forged, a bare links manager takes the place of one side: its datagrams are built with
// the Write functions, and what reaches it is drained and parsed. Taking events also removes them
// from the driver, so tests take the join events first and can then expect exactly what follows.
// Time is either handed to a pass as seconds or read from a fake clock, so a minute of silence
// need not be waited for. The lossy case at the end stands outside the fixture and uses an
// in-memory network instead of sockets.
class Join : public ::testing::Test
{
protected:
	// Declared before `scope`, which is given its address: members are destroyed in reverse order,
	// so the scope ends while the addresses still exist.
	NPlatform::CFixedHostAddresses hostAddresses{{LOOPBACK}};
	NPlatform::CScopedHostAddresses scope{&hostAddresses};

	// A host and a client admitted to it, with the join events taken.
	void Admit(STestDriver &host, STestDriver &client)
	{
		host.driver->Host();
		host.driver->EnableJoins();
		CMemoryStream empty;
		client.driver->Connect(host.address, empty);
		// The client's mode and the two peer counts are separate conditions. Waiting for all three
		// means a test starts with the membership known on both sides. ASSERT_TRUE returns from
		// the function when it fails, which is why this helper must return void.
		ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.driver->GetMode() == DRIVER_CONNECTED && host.driver->GetPeerCount() == 1 && client.driver->GetPeerCount() == 1; }));
	}

	// The raw request of a client that is no driver.
	static void SendRequest(ILinksManager &from, const SSocketAddress &host, int32_t version, int32_t stamp, const std::string &payload = "")
	{
		// The stamp names one join attempt. Sending the same stamp again repeats the attempt,
		// another stamp starts a new one, and the host's accept or refusal carries the stamp back.
		CMemoryStream datagram;
		CMemoryStream body = MakeStream(payload);
		SLocalAddresses local;
		from.GetLocalAddresses(&local);
		WriteJoinRequest(datagram, version, stamp, local, body);
		from.Send(host, datagram);
	}

	// Keeps the datagrams that parse as accepts, in the order they came, and passes over the rest,
	// so that a test can count accepts among whatever else the host sent to that socket.
	static std::vector<SJoinAccept> Accepts(const std::vector<std::string> &datagrams)
	{
		std::vector<SJoinAccept> accepts;
		for (const std::string &d : datagrams)
		{
			SJoinAccept accept;
			if (ParseJoinAccept(reinterpret_cast<const uint8_t *>(d.data()), static_cast<int>(d.size()), &accept))
				accepts.push_back(accept);
		}
		return accepts;
	}
};
} // namespace

TEST_F(Join, ClientIsAdmittedAndBothSidesExchangeMessages)
{
	STestDriver host;
	STestDriver client(GAME_VERSION, true);
	CMemoryStream early = MakeStream("early");
	EXPECT_FALSE(host.driver->SendToAll(early)); // not hosting yet
	host.driver->Host();
	CMemoryStream empty;
	client.driver->Connect(host.address, empty);
	EXPECT_EQ(client.driver->GetMode(), DRIVER_CONNECTING);
	EXPECT_FALSE(client.driver->SendToAll(early)); // not admitted yet
	ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.driver->GetMode() == DRIVER_CONNECTED && client.driver->GetPeerCount() == 1; }));
	EXPECT_EQ(client.driver->GetOwnId(), 1);
	EXPECT_EQ(host.driver->GetOwnId(), 0);
	EXPECT_EQ(client.driver->GetLastResult(), JOIN_RESULT_NONE);
	EXPECT_EQ(client.driver->GetGameKey(), host.driver->GetGameKey());

	const std::vector<SEventRecord> clientEvents = TakeEvents(*client.driver);
	// ASSERT rather than EXPECT, because the next lines index the vector and must not run when it
	// is empty. The same holds for the other size checks before an index.
	ASSERT_EQ(clientEvents.size(), 1u);
	EXPECT_EQ(clientEvents[0].nKind, NET_EVENT_JOINED);
	EXPECT_EQ(clientEvents[0].nClientId, 0);
	EXPECT_EQ(clientEvents[0].data.size(), static_cast<size_t>(ADDRESS_RECORD_BYTES));
	const std::vector<SEventRecord> hostEvents = TakeEvents(*host.driver);
	ASSERT_EQ(hostEvents.size(), 1u);
	EXPECT_EQ(hostEvents[0].nKind, NET_EVENT_JOINED);
	EXPECT_EQ(hostEvents[0].nClientId, 1);

	CMemoryStream toAll = MakeStream("to everybody");
	CMemoryStream toHost = MakeStream("to the host alone");
	EXPECT_TRUE(host.driver->SendToAll(toAll));
	EXPECT_TRUE(client.driver->SendTo(0, toHost));
	EXPECT_FALSE(client.driver->SendTo(7, toHost));
	// The two messages may arrive in different passes, and TakeEvents empties the driver's queue,
	// so the condition below has to gather events across its calls instead of looking at the
	// latest ones alone.
	std::vector<SEventRecord> atClient, atHost;
	ASSERT_TRUE(PumpUntil({&host, &client}, [&] {
		for (SEventRecord &e : TakeEvents(*client.driver))
			atClient.push_back(e);
		for (SEventRecord &e : TakeEvents(*host.driver))
			atHost.push_back(e);
		return !atClient.empty() && !atHost.empty();
	}, 20)); // well within the first retransmission time-out (5 s): no packet of the join was lost
	// SendToAll arrives as a broadcast and SendTo as a direct message, even with just two
	// machines. In both events nClientId names the sender, not the receiver.
	ASSERT_EQ(atClient.size(), 1u);
	EXPECT_EQ(atClient[0].nKind, NET_EVENT_BROADCAST);
	EXPECT_EQ(atClient[0].nClientId, 0);
	EXPECT_EQ(atClient[0].data, "to everybody");
	ASSERT_EQ(atHost.size(), 1u);
	EXPECT_EQ(atHost[0].nKind, NET_EVENT_DIRECT);
	EXPECT_EQ(atHost[0].nClientId, 1);
	EXPECT_EQ(atHost[0].data, "to the host alone");

	char expected[40];
	std::snprintf(expected, sizeof(expected), "127.0.0.1:%d", host.address.nPort);
	EXPECT_STREQ(client.driver->GetClientName(0), expected);
	EXPECT_EQ(std::string(client.driver->GetClientAddress(0).c_str()), "127.0.0.1");
	EXPECT_EQ(client.driver->GetClientPort(0), host.address.nPort);
	// Nobody has id 7. The getters accept such an id and answer with a value of their own: a text
	// naming the id, -1 for ping and lag, port 0 and an empty address. A known ping is 0 or more,
	// so -1 cannot be mistaken for one.
	EXPECT_STREQ(client.driver->GetClientName(7), "Invalid client 7");
	EXPECT_EQ(client.driver->GetClientPing(7), -1.0f);
	EXPECT_EQ(client.driver->GetClientLag(7), -1.0f);
	EXPECT_EQ(client.driver->GetClientPort(7), 0);
	EXPECT_TRUE(client.driver->GetClientAddress(7).empty());
	EXPECT_GE(client.driver->GetClientPing(0), 0.0f);
}

// Each row spoils one thing in a request that would otherwise be admitted. A refusal puts the
// client back to DRIVER_SEARCHING and leaves the reason in GetLastResult, while the host gains
// neither a peer nor an event.
TEST_F(Join, RefusalsCarryTheirReason)
{
	struct SCase
	{
		const char *name;
		// The first row flips just the lowest bit: version 10 would become 11, and 11 would become
		// 10. That is the smallest difference, so the host has to compare the whole number.
		int32_t clientVersion;
		std::string payload;
		bool disableJoins;
		int expected;
	} cases[] = {
		{"versions differ in the lowest bit", GAME_VERSION ^ 1, "", false, JOIN_RESULT_VERSION_DIFFERS},
		{"unknown client with a payload", GAME_VERSION, "hello", false, JOIN_RESULT_UNKNOWN_WITH_PAYLOAD},
		{"joins closed once the game started", GAME_VERSION, "", true, JOIN_RESULT_JOINS_CLOSED},
	};
	for (const SCase &c : cases)
	{
		// New drivers for each row, so that a result or a peer from one case cannot pass for the
		// outcome of the next.
		STestDriver host;
		STestDriver client(c.clientVersion, true);
		host.driver->Host();
		// Host() alone leaves joins open, as the admission test above shows, so they have to be
		// closed explicitly, and after hosting has begun.
		if (c.disableJoins)
			host.driver->DisableJoins();
		CMemoryStream payload = MakeStream(c.payload);
		client.driver->Connect(host.address, payload);
		ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.driver->GetMode() == DRIVER_SEARCHING; })) << c.name;
		EXPECT_EQ(client.driver->GetLastResult(), c.expected) << c.name;
		EXPECT_EQ(host.driver->GetPeerCount(), 0) << c.name;
		EXPECT_TRUE(TakeEvents(*host.driver).empty()) << c.name;
	}
}

// The host knows a repeated request by its sender's address and stamp. Stamp 42 from the same
// socket gets id 1 again, without a second peer or join event, and still does after DisableJoins,
// because its sender is already a member. Without this, a client whose accept was lost while joins
// were being closed would be refused although the host counts it as a member.
TEST_F(Join, RepeatedRequestGetsTheSameIdEvenWhenJoinsAreClosed)
{
	STestDriver host;
	host.driver->Host();
	CPtr<ILinksManager> raw = CreateLinksManagerOnFreePort();
	// The same attempt twice, the first accept "lost" (never read).
	SendRequest(*raw, host.address, GAME_VERSION, 42);
	// The first request is handled before the second is sent, so the host meets a repeat of a
	// finished admission and not two requests in one pass.
	host.Pass();
	host.Pass();
	SendRequest(*raw, host.address, GAME_VERSION, 42);
	host.Pass();
	std::vector<SJoinAccept> accepts = Accepts(Drain(*raw));
	ASSERT_EQ(accepts.size(), 2u);
	EXPECT_EQ(accepts[0].nClientId, 1);
	EXPECT_EQ(accepts[1].nClientId, 1);
	EXPECT_EQ(accepts[1].nStamp, 42);
	EXPECT_EQ(accepts[1].nGameKey, host.driver->GetGameKey());
	EXPECT_EQ(host.driver->GetPeerCount(), 1);
	const std::vector<SEventRecord> events = TakeEvents(*host.driver);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].nClientId, 1);

	host.driver->DisableJoins();
	SendRequest(*raw, host.address, GAME_VERSION, 42);
	host.Pass();
	accepts = Accepts(Drain(*raw));
	ASSERT_EQ(accepts.size(), 1u);
	EXPECT_EQ(accepts[0].nClientId, 1);

	// A new attempt from the member's address gets no answer while its old
	// peer lives; a stranger is refused.
	SendRequest(*raw, host.address, GAME_VERSION, 43);
	CPtr<ILinksManager> stranger = CreateLinksManagerOnFreePort();
	SendRequest(*stranger, host.address, GAME_VERSION, 44);
	host.Pass();
	// Only accepts and refusals count as answers. This socket belongs to a member, so the host may
	// send it other datagrams that have nothing to do with request 43.
	int answersToRaw = 0;
	for (const std::string &d : Drain(*raw))
		answersToRaw += d[0] == DATAGRAM_JOIN_ACCEPT || d[0] == DATAGRAM_JOIN_REFUSAL;
	EXPECT_EQ(answersToRaw, 0);
	const std::vector<std::string> toStranger = Drain(*stranger);
	ASSERT_EQ(toStranger.size(), 1u);
	SJoinRefusal refusal;
	ASSERT_TRUE(ParseJoinRefusal(reinterpret_cast<const uint8_t *>(toStranger[0].data()), static_cast<int>(toStranger[0].size()), &refusal));
	EXPECT_EQ(refusal.nStamp, 44);
	EXPECT_EQ(refusal.nReason, JOIN_RESULT_JOINS_CLOSED);
}

// Only a host admits. A client says at once that it hosts no game: the
// joiner learns why instead of giving up after six seconds of silence. A
// machine not yet hosting stays silent: it may be about to.
TEST_F(Join, OnlyAHostAdmitsAndAClientSaysItHostsNoGame)
{
	STestDriver searching;            // started, neither hosting nor connecting
	STestDriver client(GAME_VERSION, true);
	STestDriver host;
	Admit(host, client);
	CPtr<ILinksManager> raw = CreateLinksManagerOnFreePort();
	SendRequest(*raw, searching.address, GAME_VERSION, 1);
	// The version is wrong too, yet the reason expected below is JOIN_RESULT_NOT_HOSTING and not
	// JOIN_RESULT_VERSION_DIFFERS: that the client hosts no game takes precedence over the
	// version.
	SendRequest(*raw, client.address, GAME_VERSION ^ 1, 2);
	searching.Pass();
	client.Pass();
	// Both requests left from the same socket, so both answers would come back to it. A list with
	// one reason therefore also shows that the searching machine sent nothing.
	std::vector<int32_t> reasons;
	for (const std::string &d : Drain(*raw))
	{
		SJoinRefusal refusal;
		ASSERT_TRUE(ParseJoinRefusal(reinterpret_cast<const uint8_t *>(d.data()), static_cast<int>(d.size()), &refusal));
		reasons.push_back(refusal.nReason);
	}
	EXPECT_EQ(reasons, std::vector<int32_t>({JOIN_RESULT_NOT_HOSTING}));
	EXPECT_EQ(searching.driver->GetPeerCount(), 0);
	EXPECT_EQ(client.driver->GetPeerCount(), 1);

	// A driver that asks the client ends its attempt within a few passes.
	STestDriver joiner(GAME_VERSION, true);
	CMemoryStream empty;
	joiner.driver->Connect(client.address, empty);
	// The limit of 5 passes is what proves the point: the mode would also return to
	// DRIVER_SEARCHING after six seconds without an answer, but much later than this.
	ASSERT_TRUE(PumpUntil({&client, &joiner}, [&] { return joiner.driver->GetMode() == DRIVER_SEARCHING; }, 5));
	EXPECT_EQ(joiner.driver->GetLastResult(), JOIN_RESULT_NOT_HOSTING);
	EXPECT_EQ(client.driver->GetPeerCount(), 1);
}

TEST_F(Join, SilentHostGetsFiveRequestsThenNoAnswer)
{
	CPtr<ILinksManager> silent = CreateLinksManagerOnFreePort();
	STestDriver client(GAME_VERSION, true);
	CMemoryStream empty;
	client.driver->Connect(LoopbackOf(silent), empty);
	int passes = 0;
	// The cap of 1000 passes, 50 s of driver time, turns a client that never gives up into a
	// failed test instead of an endless loop.
	while (client.driver->GetMode() == DRIVER_CONNECTING && passes < 1000)
	{
		// The waits double: 0.2, 0.4, 0.8, 1.6 and 3.2 s add up to 6.2 s. At 0.05 s a pass that is
		// 124 passes, the lower bound below.
		client.Pass(0.05f);
		++passes;
	}
	EXPECT_EQ(client.driver->GetMode(), DRIVER_SEARCHING);
	EXPECT_EQ(client.driver->GetLastResult(), JOIN_RESULT_NO_ANSWER);
	// Requests at 0, 0.2, 0.6, 1.4, 3.0 s; given up at about 6.2 s.
	EXPECT_GE(passes, 124);
	EXPECT_LE(passes, 131); // each moment waits for the next pass

	// Nobody read the silent socket during the loop, so all the requests are still waiting in it
	// and can be counted now.
	int requests = 0;
	for (const std::string &d : Drain(*silent))
		requests += d[0] == DATAGRAM_JOIN_REQUEST;
	EXPECT_EQ(requests, 5);
}

// Time comes from an injected clock: each Tick measures the time since the last.
TEST_F(Join, SilentHostIsRemovedAfterTheTimeout)
{
	// The clock and its scope are declared before the drivers. Locals are destroyed in reverse
	// order, so the drivers are gone before the clock they measure time with.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock useClock(&clock);
	STestDriver host;
	STestDriver client(GAME_VERSION, true);
	host.driver->Host();
	CMemoryStream empty;
	client.driver->Connect(host.address, empty);
	// At most 100 rounds of 50 ms, which is 5 s of fake time and far below the silence limit, so
	// the limit cannot interfere with joining.
	for (int i = 0; i < 100 && client.driver->GetPeerCount() == 0; ++i)
	{
		clock.AdvanceMs(50);
		host.driver->Tick();
		client.driver->Tick();
	}
	ASSERT_EQ(client.driver->GetPeerCount(), 1);
	TakeEvents(*client.driver);

	// The host stops answering: the client waits through 60 s of silence.
	int seconds = 0;
	// The host driver still exists but is no longer ticked, which makes it silent without a leave
	// notice. Time moves in whole seconds, so a silence of more than 60 s is expected to show at
	// step 61 at the earliest, with two steps of room above.
	while (client.driver->GetPeerCount() == 1 && seconds < 100)
	{
		clock.AdvanceMs(1000);
		client.driver->Tick();
		++seconds;
		if (seconds == 30)
		{
			// The lag of a silent peer grows with the silence. The tolerance of 1.1 covers one
			// step of a second and a little more.
			EXPECT_NEAR(client.driver->GetClientLag(0), 30.0f, 1.1f);
		}
	}
	EXPECT_GE(seconds, 61);
	EXPECT_LE(seconds, 63);
	const std::vector<SEventRecord> events = TakeEvents(*client.driver);
	// Losing peer 0 gives two events in a fixed order: first the departure that is reported for a
	// member, then the loss of the host. A host that loses a client reports the first kind alone,
	// as the next test shows.
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].nKind, NET_EVENT_LEFT);
	EXPECT_EQ(events[0].nClientId, 0);
	EXPECT_EQ(events[1].nKind, NET_EVENT_HOST_LEFT);
}

TEST_F(Join, SilentClientIsRemovedAndToldSo)
{
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock useClock(&clock);
	STestDriver host;
	host.driver->Host();
	// A bare socket sends its request and then nothing more. The host counts it as a peer on the
	// strength of that request, so the silence starts right after the admission.
	CPtr<ILinksManager> raw = CreateLinksManagerOnFreePort();
	SendRequest(*raw, host.address, GAME_VERSION, 3);
	clock.AdvanceMs(50);
	host.driver->Tick();
	clock.AdvanceMs(50);
	host.driver->Tick();
	ASSERT_EQ(host.driver->GetPeerCount(), 1);
	TakeEvents(*host.driver);
	int seconds = 0;
	while (host.driver->GetPeerCount() == 1 && seconds < 100)
	{
		clock.AdvanceMs(1000);
		host.driver->Tick();
		++seconds;
	}
	EXPECT_GE(seconds, 61);
	EXPECT_LE(seconds, 63);
	const std::vector<SEventRecord> events = TakeEvents(*host.driver);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].nKind, NET_EVENT_LEFT);
	EXPECT_EQ(events[0].nClientId, 1);
	// The removed member gets a drop notice carrying the host's id.
	int dropNotices = 0;
	// The length 5 is passed because the literal contains zero bytes. Built from the literal
	// alone, the string would end after its first byte and match no notice.
	for (const std::string &d : Drain(*raw))
		dropNotices += d == std::string("\x09\x00\x00\x00\x00", 5);
	EXPECT_EQ(dropNotices, 1);
}

TEST_F(Join, LeaveNoticeRemovesTheMemberOnlyFromItsOwnAddress)
{
	STestDriver host;
	// Held by pointer so that the test can destroy the client midway, while the host lives on to
	// receive the notice.
	auto client = std::make_unique<STestDriver>(GAME_VERSION, true);
	Admit(host, *client);
	TakeEvents(host.driver.operator*());

	// Notices from a stranger's address, naming the client and the host, change nothing.
	CPtr<ILinksManager> stranger = CreateLinksManagerOnFreePort();
	// The id in a notice is no more than a claim. Id 1 is a real member, but the host also
	// requires the notice to come from that member's address, so all three are ignored.
	for (int32_t id : {1, 0, -1})
	{
		CMemoryStream notice;
		WriteClientIdNotice(notice, DATAGRAM_LEAVE_NOTICE, id);
		stranger->Send(host.address, notice);
	}
	// Several passes, so that the notices have been read by the time the test checks that nothing
	// changed.
	for (int i = 0; i < 3; ++i)
		host.Pass();
	EXPECT_EQ(host.driver->GetPeerCount(), 1);
	EXPECT_TRUE(TakeEvents(*host.driver).empty());

	// The client leaves for real: deleting its driver tells the host.
	client.reset();
	// The limit of 10 passes is far shorter than the 60 s of silence that would also remove the
	// client, so the removal must come from the notice.
	ASSERT_TRUE(PumpUntil({&host}, [&] { return host.driver->GetPeerCount() == 0; }, 10));
	const std::vector<SEventRecord> events = TakeEvents(*host.driver);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].nKind, NET_EVENT_LEFT);
	EXPECT_EQ(events[0].nClientId, 1);
}

TEST_F(Join, ClientDeletedWhileConnectingSendsOneNotice)
{
	CPtr<ILinksManager> host = CreateLinksManagerOnFreePort();
	{
		// The inner block fixes the moment of deletion. The single pass sends the first request,
		// the driver's destruction at the closing brace sends the notice, and Drain then finds the
		// two in that order.
		STestDriver client(GAME_VERSION, true);
		CMemoryStream empty;
		client.driver->Connect(LoopbackOf(host), empty);
		client.Pass();
	}
	const std::vector<std::string> datagrams = Drain(*host);
	ASSERT_EQ(datagrams.size(), 2u);
	EXPECT_EQ(datagrams[0][0], DATAGRAM_JOIN_REQUEST);
	EXPECT_EQ(datagrams[1], std::string("\x06\xFF\xFF\xFF\xFF", 5));
}

TEST_F(Join, DropNoticeEndsTheGameForTheDroppedClientOnly)
{
	STestDriver host;
	STestDriver client(GAME_VERSION, true);
	Admit(host, client);
	TakeEvents(*host.driver);
	TakeEvents(*client.driver);

	// A drop notice naming the host but from another address is refused.
	CPtr<ILinksManager> stranger = CreateLinksManagerOnFreePort();
	CMemoryStream notice;
	WriteClientIdNotice(notice, DATAGRAM_DROP_NOTICE, 0);
	stranger->Send(client.address, notice);
	client.Pass();
	EXPECT_EQ(client.driver->GetPeerCount(), 1);
	EXPECT_TRUE(TakeEvents(*client.driver).empty());

	host.driver->DropClient(7); // nobody: nothing happens
	host.driver->DropClient(1);
	ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.driver->GetPeerCount() == 0; }, 20));
	const std::vector<SEventRecord> events = TakeEvents(*client.driver);
	// The drop adds its own event ahead of the two that a client reports whenever it loses its
	// host.
	ASSERT_EQ(events.size(), 3u);
	EXPECT_EQ(events[0].nKind, NET_EVENT_DROPPED);
	EXPECT_EQ(events[1].nKind, NET_EVENT_LEFT);
	EXPECT_EQ(events[1].nClientId, 0);
	EXPECT_EQ(events[2].nKind, NET_EVENT_HOST_LEFT);
	// Unlike a refusal, a drop does not put the driver back to DRIVER_SEARCHING. The mode stays
	// DRIVER_CONNECTED with no peers left, so the events, not the mode, tell that the game is
	// over.
	EXPECT_EQ(client.driver->GetMode(), DRIVER_CONNECTED);
	EXPECT_EQ(host.driver->GetPeerCount(), 0);
	// The host reports the departure even though it dropped the client itself. One event in all
	// also shows that dropping id 7 reported nothing.
	const std::vector<SEventRecord> atHost = TakeEvents(*host.driver);
	ASSERT_EQ(atHost.size(), 1u);
	EXPECT_EQ(atHost[0].nKind, NET_EVENT_LEFT);
}

TEST_F(Join, AddressProbesNeedTheKeyAndAMember)
{
	STestDriver host;
	STestDriver client(GAME_VERSION, true);
	Admit(host, client);
	// The name is made of address and port, so an unchanged name later proves that the member's
	// address did not move.
	const std::string clientName = host.driver->GetClientName(1);
	CPtr<ILinksManager> other = CreateLinksManagerOnFreePort();
	CMemoryStream probe;

	// A foreign key moves nothing.
	WriteAddressProbe(probe, 1, host.driver->GetGameKey() ^ 0x100);
	other->Send(host.address, probe);
	host.Pass();
	EXPECT_EQ(std::string(host.driver->GetClientName(1)), clientName);

	// The right key from an id the group does not hold ends the receive pass:
	// a request waiting behind it is answered one pass later.
	WriteAddressProbe(probe, 5, host.driver->GetGameKey());
	other->Send(host.address, probe);
	SendRequest(*other, host.address, GAME_VERSION, 9);
	host.Pass();
	EXPECT_TRUE(Accepts(Drain(*other)).empty());
	host.Pass();
	EXPECT_EQ(Accepts(Drain(*other)).size(), 1u);

	// The right key for a member moves that member's address.
	CPtr<ILinksManager> moved = CreateLinksManagerOnFreePort();
	WriteAddressProbe(probe, 1, host.driver->GetGameKey());
	moved->Send(host.address, probe);
	host.Pass();
	// All the sockets here share the loopback address, so the port is what tells the new one from
	// the old.
	EXPECT_EQ(host.driver->GetClientPort(1), LoopbackOf(moved).nPort);
}

// Cut-off, mislabelled and random datagrams reach a host, a client and a
// searching machine; none of them crashes, reads out of bounds or changes.
TEST_F(Join, DamagedDatagramsAreRefused)
{
	STestDriver host;
	STestDriver client(GAME_VERSION, true);
	STestDriver searching;
	Admit(host, client);
	TakeEvents(*host.driver);
	TakeEvents(*client.driver);
	CPtr<ILinksManager> attacker = CreateLinksManagerOnFreePort();

	// One well-formed datagram of several kinds, as material for the cut-off ones. They are never
	// sent whole.
	std::vector<std::string> valid;
	CMemoryStream d;
	CMemoryStream payload = MakeStream("pp");
	SLocalAddresses local;
	WriteJoinRequest(d, GAME_VERSION, 5, local, payload);
	valid.push_back(Bytes(d));
	SJoinAccept accept;
	WriteJoinAccept(d, accept);
	valid.push_back(Bytes(d));
	WriteJoinRefusal(d, 1, 3);
	valid.push_back(Bytes(d));
	const uint8_t search[4] = {};
	CMemoryStream description = MakeStream("desc");
	WriteGameAdvert(d, search, GAME_VERSION, description);
	valid.push_back(Bytes(d));
	WriteClientIdNotice(d, DATAGRAM_DROP_NOTICE, 0);
	valid.push_back(Bytes(d));
	WriteAddressProbe(d, 1, 0);
	valid.push_back(Bytes(d));
	valid.push_back(std::string("\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xD7", 18));

	// A fixed seed gives the same junk in each run, so a failure can be repeated.
	std::mt19937 random(7);
	std::vector<std::string> damaged;
	// Takes the prefixes from one byte up to one byte short of the whole: 18 bytes give 17 pieces.
	// The complete datagram is left out because it is well formed and could rightly change
	// something, such as admitting a member.
	for (const std::string &v : valid)
		for (size_t cut = 1; cut < v.size(); ++cut)
			damaged.push_back(v.substr(0, cut));
	for (int i = 0; i < 300; ++i)
	{
		// The length is 1 to 64, never 0, so writing to junk[0] below is valid.
		std::string junk(1 + random() % 64, '\0');
		for (char &c : junk)
			c = static_cast<char>(random());
		// The first byte tells the kind of datagram. Keeping it between 0 and 11 brings more of
		// the junk as far as the code for a particular kind than a byte from the whole range
		// would.
		junk[0] = static_cast<char>(random() % 12);
		damaged.push_back(junk);
	}
	for (STestDriver *target : {&host, &client, &searching})
	{
		for (size_t i = 0; i < damaged.size(); ++i)
		{
			SendBytes(*attacker, target->address, damaged[i]);
			// A pass after each 32 datagrams (indexes 31, 63 and so on) empties the socket
			// regularly, since a full receive buffer would silently discard the rest. The passes
			// after the loop take what is left over.
			if (i % 32 == 31)
				target->Pass();
		}
		for (int i = 0; i < 4; ++i)
			target->Pass();
	}
	EXPECT_EQ(host.driver->GetPeerCount(), 1);
	EXPECT_EQ(client.driver->GetPeerCount(), 1);
	EXPECT_EQ(client.driver->GetMode(), DRIVER_CONNECTED);
	EXPECT_TRUE(TakeEvents(*host.driver).empty());
	EXPECT_TRUE(TakeEvents(*client.driver).empty());
	EXPECT_TRUE(TakeEvents(*searching.driver).empty());
	EXPECT_EQ(searching.driver->GetPeerCount(), 0);
}

// Loss, duplication and reordering from a seeded in-memory network: lost
// requests and accepts are repeated, duplicates admit nobody twice, and the
// messages that follow arrive once and in order.
TEST(JoinLossy, ClientIsAdmittedOnceAndMessagesArriveInOrder)
{
	CMemoryNetwork network(2024);
	SLinkConditions conditions;
	// A jitter larger than the delay itself lets a datagram overtake one sent before it, which is
	// where the reordering comes from.
	conditions.fLoss = 0.3f;
	conditions.fDuplicate = 0.2f;
	conditions.fDelay = 0.02f;
	conditions.fJitter = 0.08f;
	network.SetConditions(conditions);
	const SSocketAddress hostAddress = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(10, 0, 0, 1), 8888);
	const SSocketAddress clientAddress = NPlatform::MakeSocketAddress(NPlatform::MakeIPv4(10, 0, 0, 2), 9000);
	SLocalAddresses hostReported;
	hostReported.addresses[0] = hostAddress.nAddress;
	SLocalAddresses clientReported;
	clientReported.addresses[0] = clientAddress.nAddress;
	CPtr<CMemoryLinksManager> hostLinks = network.CreateEndpoint(hostAddress, hostReported);
	CPtr<CMemoryLinksManager> clientLinks = network.CreateEndpoint(clientAddress, clientReported);
	CObj<CNetDriver> host = CreateNetDriver(SNetDriverParams(), true);
	CObj<CNetDriver> client = CreateNetDriver(SNetDriverParams(), true);
	// The drivers are run by the loop below and not by a worker, so their passes stay in step with
	// the time of the in-memory network.
	host->StartWithoutWorker(GAME_VERSION, 8888, false, hostLinks);
	client->StartWithoutWorker(GAME_VERSION, 8888, true, clientLinks);
	host->Host();
	CMemoryStream empty;
	client->Connect(hostAddress, empty);

	const int count = 40;
	std::vector<SEventRecord> atHost, atClient;
	bool sent = false;
	// Each side should end with 41 events: the join and 40 messages. The 4000 passes are a cap for
	// the case that something never arrives.
	for (int pass = 0; pass < 4000 && (atClient.size() < count + 1u || atHost.size() < count + 1u); ++pass)
	{
		// The network moves first, so that datagrams falling due in this step can be received in
		// the same round.
		network.Advance(PASS_SECONDS);
		host->Pass(PASS_SECONDS);
		client->Pass(PASS_SECONDS);
		// The client becomes connected through the host's accept, so by now the host has it as a
		// member to send to. The flag makes the batch go out once, in a single burst that the
		// lossy network can disorder.
		if (!sent && client->GetMode() == DRIVER_CONNECTED)
		{
			for (int i = 0; i < count; ++i)
			{
				CMemoryStream toClient = MakeStream("to client " + std::to_string(i));
				CMemoryStream toHost = MakeStream("to host " + std::to_string(i));
				host->SendToAll(toClient);
				client->SendTo(0, toHost);
			}
			sent = true;
		}
		for (SEventRecord &e : TakeEvents(*host))
			atHost.push_back(e);
		for (SEventRecord &e : TakeEvents(*client))
			atClient.push_back(e);
	}
	// Makes sure the network really lost and doubled something; otherwise the test could succeed
	// without having tried either.
	EXPECT_GT(network.GetLostCount(), 0);
	EXPECT_GT(network.GetDuplicatedCount(), 0);
	ASSERT_EQ(atHost.size(), count + 1u);
	ASSERT_EQ(atClient.size(), count + 1u);
	EXPECT_EQ(atHost[0].nKind, NET_EVENT_JOINED);
	EXPECT_EQ(atHost[0].nClientId, 1);
	EXPECT_EQ(atClient[0].nKind, NET_EVENT_JOINED);
	EXPECT_EQ(atClient[0].nClientId, 0);
	// Index 0 holds the join, so message i sits at i + 1. A lost, doubled or misplaced message
	// would shift the numbers: a second "to host 3" would stand at index 5, where "to host 4" is
	// due.
	for (int i = 0; i < count; ++i)
	{
		EXPECT_EQ(atHost[i + 1].data, "to host " + std::to_string(i));
		EXPECT_EQ(atHost[i + 1].nKind, NET_EVENT_DIRECT);
		EXPECT_EQ(atClient[i + 1].data, "to client " + std::to_string(i));
		EXPECT_EQ(atClient[i + 1].nKind, NET_EVENT_BROADCAST);
	}
	EXPECT_EQ(host->GetPeerCount(), 1);
}
