// Real UDP sockets, loopback only: every destination is 127.x.x.x and the
// host's addresses are replaced by fixed ones.
#include "net/links_manager.h"

#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "platform/clock.h"
#include "platform/sockets/host_addresses.h"

using namespace NNet;
using NPlatform::MakeIPv4;
using NPlatform::MakeSocketAddress;

namespace NLinksManagerTest
{
namespace
{
const uint32_t LOOPBACK = MakeIPv4(127, 0, 0, 1);

// The result of the call is ignored, so a test that needs a bound socket compares the port with 0.
int PortOf(ILinksManager *links)
{
	SLocalAddresses local;
	links->GetLocalAddresses(&local);
	return local.nPort;
}

// Loopback delivery is immediate but not synchronous: poll briefly.
bool ReceiveSoon(ILinksManager *links, SSocketAddress *source, CMemoryStream &stream)
{
	// 2000 tries with a 1 ms sleep after each miss: a lost datagram fails the test after two
	// seconds or more instead of hanging it.
	for (int i = 0; i < 2000; ++i)
	{
		if (links->Receive(source, stream))
			return true;
		NPlatform::SleepMs(1);
	}
	return false;
}

// Byte i is i * 7 + seed modulo 256, so Bytes(4, 0) holds 0, 7, 14, 21. Neighbouring bytes differ,
// which lets memcmp notice shifted contents.
CMemoryStream Bytes(int n, int seed)
{
	CMemoryStream stream;
	for (int i = 0; i < n; ++i)
		stream.WriteUInt8(static_cast<uint8_t>(i * 7 + seed));
	return stream;
}

class LinksManager : public ::testing::Test
{
protected:
	// Must be declared before scope, which points to it: members are destroyed in reverse order,
	// so the scope ends first.
	NPlatform::CFixedHostAddresses host{{LOOPBACK}};
	NPlatform::CScopedHostAddresses scope{&host};
};
} // namespace

TEST_F(LinksManager, ExchangesDatagramsOnLoopback)
{
	CPtr<ILinksManager> a = CreateLinksManagerOnFreePort();
	CPtr<ILinksManager> b = CreateLinksManagerOnFreePort();
	ASSERT_TRUE(a && b);
	ASSERT_NE(PortOf(a), 0);
	const SSocketAddress toB = MakeSocketAddress(LOOPBACK, PortOf(b));

	CMemoryStream payload = Bytes(300, 1);
	ASSERT_TRUE(a->Send(toB, payload));
	CMemoryStream in;
	SSocketAddress source;
	ASSERT_TRUE(ReceiveSoon(b, &source, in));
	EXPECT_EQ(source, MakeSocketAddress(LOOPBACK, PortOf(a)));
	ASSERT_EQ(in.GetSize(), 300);
	// The received stream is rewound, so a reader can start without a Seek.
	EXPECT_EQ(in.GetPosition(), 0);
	EXPECT_EQ(0, std::memcmp(in.GetBuffer(), payload.GetBuffer(), 300));
}

TEST_F(LinksManager, LongDatagramArrivesCut)
{
	CPtr<ILinksManager> a = CreateLinksManagerOnFreePort();
	CPtr<ILinksManager> b = CreateLinksManagerOnFreePort();
	CMemoryStream payload = Bytes(3000, 5);
	ASSERT_TRUE(a->Send(MakeSocketAddress(LOOPBACK, PortOf(b)), payload));
	CMemoryStream in;
	SSocketAddress source;
	ASSERT_TRUE(ReceiveSoon(b, &source, in));
	// 3000 bytes have to exceed MAX_DATAGRAM_BYTES for a cut to happen. The receiver still reports
	// success and keeps the front part.
	ASSERT_EQ(in.GetSize(), MAX_DATAGRAM_BYTES);
	EXPECT_EQ(0, std::memcmp(in.GetBuffer(), payload.GetBuffer(), MAX_DATAGRAM_BYTES));
}

TEST_F(LinksManager, NothingWaitingLeavesTheStreamAlone)
{
	CPtr<ILinksManager> a = CreateLinksManagerOnFreePort();
	// Stream and source start with recognisable values, so a failed Receive that touched either
	// would show.
	CMemoryStream in = Bytes(10, 3);
	SSocketAddress source = MakeSocketAddress(MakeIPv4(1, 2, 3, 4), 5);
	EXPECT_FALSE(a->Receive(&source, in));
	EXPECT_EQ(in.GetSize(), 10);
	EXPECT_EQ(source, MakeSocketAddress(MakeIPv4(1, 2, 3, 4), 5));
}

TEST_F(LinksManager, UnboundSocketGetsAPortAtTheFirstSend)
{
	CPtr<ILinksManager> client = CreateLinksManager();
	CPtr<ILinksManager> server = CreateLinksManagerOnFreePort();
	ASSERT_TRUE(client && server);
	CMemoryStream hello = Bytes(4, 0);
	ASSERT_TRUE(client->Send(MakeSocketAddress(LOOPBACK, PortOf(server)), hello));
	// Ask for the port only after the send, which is what binds this socket.
	EXPECT_NE(PortOf(client), 0);
	// The server answers to where the datagram came from.
	CMemoryStream in;
	SSocketAddress source;
	ASSERT_TRUE(ReceiveSoon(server, &source, in));
	ASSERT_TRUE(server->Send(source, hello));
	// source is reused: it held the client's address for the reply and now takes the server's.
	ASSERT_TRUE(ReceiveSoon(client, &source, in));
	EXPECT_EQ(source.nPort, PortOf(server));
}

TEST_F(LinksManager, BroadcastOnLoopbackReachesEverySocketOnThePort)
{
	CPtr<ILinksManager> listener = CreateLinksManagerOnFreePort();
	CPtr<ILinksManager> sender = CreateLinksManagerOnFreePort();
	CMemoryStream search = Bytes(5, 9);
	ASSERT_TRUE(sender->Send(MakeSocketAddress(MakeIPv4(127, 255, 255, 255), PortOf(listener)), search));
	CMemoryStream in;
	SSocketAddress source;
	ASSERT_TRUE(ReceiveSoon(listener, &source, in));
	EXPECT_EQ(in.GetSize(), 5);
}

TEST_F(LinksManager, BusyPortGivesNoManager)
{
	CPtr<ILinksManager> first = CreateLinksManagerOnFreePort();
	ASSERT_TRUE(first);
	EXPECT_EQ(CreateLinksManager(PortOf(first)), nullptr);
}

TEST_F(LinksManager, DestroyedContentsCloseTheSocket)
{
	CObj<ILinksManager> owner = CreateLinksManagerOnFreePort();
	CPtr<ILinksManager> plain = owner.GetPtr();
	CPtr<ILinksManager> peer = CreateLinksManagerOnFreePort();
	// Resetting the owner destroys the contents, while plain keeps the object itself callable. The
	// peer stays open, so the failed Send below is due to the closed socket.
	owner.Reset();
	ASSERT_TRUE(plain->IsContentsDestroyed());
	CMemoryStream payload = Bytes(4, 0);
	EXPECT_FALSE(plain->Send(MakeSocketAddress(LOOPBACK, PortOf(peer)), payload));
	SLocalAddresses local;
	EXPECT_FALSE(plain->GetLocalAddresses(&local));
}

TEST(LinksManagerHost, BroadcastAndLocalAddressesFollowTheHost)
{
	NPlatform::CFixedHostAddresses five({MakeIPv4(192, 168, 0, 7), MakeIPv4(10, 0, 0, 2), MakeIPv4(10, 0, 0, 3),
		MakeIPv4(10, 0, 0, 4), MakeIPv4(10, 0, 0, 5)});
	NPlatform::CScopedHostAddresses scope(&five);
	CPtr<CLinksManager> links = new CLinksManager();
	ASSERT_TRUE(links->OpenOnFreePort());
	SSocketAddress broadcast;
	ASSERT_TRUE(links->MakeAddress(&broadcast, 8888));
	EXPECT_EQ(broadcast, MakeSocketAddress(MakeIPv4(192, 168, 0, 255), 8888));
	EXPECT_TRUE(links->IsLocalAddress(MakeSocketAddress(MakeIPv4(192, 168, 0, 42), 1)));
	EXPECT_FALSE(links->IsLocalAddress(MakeSocketAddress(MakeIPv4(192, 168, 1, 42), 1)));

	SLocalAddresses local;
	ASSERT_TRUE(links->GetLocalAddresses(&local));
	EXPECT_NE(local.nPort, 0);
	EXPECT_EQ(local.addresses[0], MakeIPv4(192, 168, 0, 7));
	EXPECT_EQ(local.addresses[3], MakeIPv4(10, 0, 0, 4));

	NPlatform::CFixedHostAddresses one({MakeIPv4(10, 1, 2, 3)});
	NPlatform::CScopedHostAddresses scopeOne(&one);
	// The same open manager must see the new host, so addresses cannot be remembered from the time
	// it was opened.
	ASSERT_TRUE(links->GetLocalAddresses(&local));
	EXPECT_EQ(local.addresses[0], MakeIPv4(10, 1, 2, 3));
	// local still held four addresses from the earlier call; entries without an address must be
	// cleared to 0.
	EXPECT_EQ(local.addresses[1], 0u);
	EXPECT_EQ(local.addresses[3], 0u);

	// A host whose addresses cannot be read: the port is still filled in.
	NPlatform::CFixedHostAddresses failing({}, true);
	NPlatform::CScopedHostAddresses scopeFailing(&failing);
	EXPECT_FALSE(links->GetLocalAddresses(&local));
	EXPECT_NE(local.nPort, 0);
	CPtr<CLinksManager> noHost = new CLinksManager();
	EXPECT_EQ(noHost->GetBroadcastAddress(), SSocketAddress());
}
} // namespace NLinksManagerTest
