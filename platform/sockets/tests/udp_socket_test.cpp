// Loopback only.
#include "platform/sockets/host_addresses.h"
#include "platform/sockets/udp_socket.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"

using namespace NPlatform;

namespace
{
const uint32_t LOOPBACK = MakeIPv4(127, 0, 0, 1);

struct SOpenSocket
{
	TSocketHandle handle = OpenUdpSocket();
	~SOpenSocket() { CloseSocket(handle); }
	int Port() const
	{
		// Stays -1 when the query fails, so a failure cannot pass the check for a port above 0.
		int port = -1;
		GetSocketPort(handle, &port);
		return port;
	}
};
} // namespace

TEST(SocketAddress, SixteenByteForm)
{
	const SSocketAddress address = MakeSocketAddress(MakeIPv4(10, 0, 0, 5), 9000);
	uint8_t bytes[SOCKET_ADDRESS_BYTES];
	WriteSocketAddress(address, bytes);
	// Port 9000 is 0x2328, written high byte first; the octets follow in reading order and the
	// last eight bytes are zero.
	const uint8_t expected[SOCKET_ADDRESS_BYTES] = {2, 0, 0x23, 0x28, 10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof(bytes)));
	EXPECT_EQ(ReadSocketAddress(bytes), address);
	EXPECT_EQ(address.GetOctet(0), 10);
	EXPECT_EQ(address.GetOctet(3), 5);
}

TEST(UdpSocket, NonBlockingDatagramsOnLoopback)
{
	SOpenSocket a, b;
	ASSERT_NE(a.handle, INVALID_SOCKET_HANDLE);
	ASSERT_TRUE(BindUdpSocket(a.handle, 0));
	ASSERT_TRUE(BindUdpSocket(b.handle, 0));
	ASSERT_TRUE(SetSocketNonBlocking(a.handle));
	ASSERT_TRUE(SetSocketNonBlocking(b.handle));
	ASSERT_TRUE(SetSocketBroadcast(a.handle));
	EXPECT_GT(a.Port(), 0);

	uint8_t buffer[64];
	SSocketAddress source;
	EXPECT_EQ(ReceiveDatagram(b.handle, buffer, sizeof(buffer), &source), -1); // nothing waits: no blocking

	// Larger than the 64-byte receive buffer on purpose, to show the cut.
	uint8_t big[100];
	for (int i = 0; i < 100; ++i)
		big[i] = static_cast<uint8_t>(i);
	ASSERT_EQ(SendDatagram(a.handle, big, 100, MakeSocketAddress(LOOPBACK, b.Port())), 100);
	int received = -1;
	// The receiver does not block, so it is asked again after 1 ms, up to 2000 times, before the
	// test gives up.
	for (int i = 0; i < 2000 && received < 0; ++i)
	{
		received = ReceiveDatagram(b.handle, buffer, sizeof(buffer), &source);
		if (received < 0)
			SleepMs(1);
	}
	EXPECT_EQ(received, 64); // cut to the buffer
	EXPECT_EQ(0, std::memcmp(buffer, big, 64));
	// The sender is bound to every interface, yet the receiver sees the loopback address the
	// datagram left from.
	EXPECT_EQ(source, MakeSocketAddress(LOOPBACK, a.Port()));
}

TEST(UdpSocket, FailuresAreAnswered)
{
	EXPECT_FALSE(BindUdpSocket(INVALID_SOCKET_HANDLE, 0));
	EXPECT_EQ(SendDatagram(INVALID_SOCKET_HANDLE, "x", 1, MakeSocketAddress(LOOPBACK, 9)), -1);
	int port = 0;
	EXPECT_FALSE(GetSocketPort(INVALID_SOCKET_HANDLE, &port));
	SOpenSocket a;
	// 70000 does not fit a 16-bit port; cut down to one it would become 4464 and bind the wrong
	// port.
	EXPECT_FALSE(BindUdpSocket(a.handle, 70000));
}

TEST(AddressLookup, DottedTextAndNames)
{
	uint32_t address = 0;
	EXPECT_TRUE(ParseDottedAddress("192.168.0.7", &address));
	EXPECT_EQ(address, MakeIPv4(192, 168, 0, 7));
	EXPECT_FALSE(ParseDottedAddress("localhost", &address));
	EXPECT_FALSE(ParseDottedAddress("1.2.3.4.5", &address));
	EXPECT_TRUE(ResolveHostName("localhost", &address));
	EXPECT_EQ(address, LOOPBACK);
	// ResolveHostName turns down an empty name before it asks the resolver.
	EXPECT_FALSE(ResolveHostName("", &address));
}

TEST(HostAddresses, ReplaceableSource)
{
	std::vector<uint32_t> real;
	if (GetHostAddresses(&real))
	{
		// Loopback, when listed, comes after every reachable address.
		bool seenLoopback = false;
		for (uint32_t a : real)
		{
			// Addresses are in host order, so the top byte is the first octet; all of 127.x.x.x
			// counts as loopback.
			const bool loopback = (a >> 24) == 127;
			EXPECT_FALSE(seenLoopback && !loopback);
			seenLoopback = seenLoopback || loopback;
		}
	}
	CFixedHostAddresses fixed({MakeIPv4(10, 1, 2, 3), MakeIPv4(10, 1, 2, 4)});
	{
		// The inner block ends the replacement before the next one is set up.
		CScopedHostAddresses scope(&fixed);
		std::vector<uint32_t> list;
		ASSERT_TRUE(GetHostAddresses(&list));
		EXPECT_EQ(list, std::vector<uint32_t>({MakeIPv4(10, 1, 2, 3), MakeIPv4(10, 1, 2, 4)}));
	}
	CFixedHostAddresses none({});
	// The fixed list is declared before the scope that is given its address, so it is destroyed
	// after it. A source with no addresses makes the lookup answer false.
	CScopedHostAddresses scope(&none);
	std::vector<uint32_t> list;
	EXPECT_FALSE(GetHostAddresses(&list));
}
