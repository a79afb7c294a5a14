// The network worker's sleep: a datagram or a wake-up ends it early, nothing
// else does. Loopback only.
#include "platform/sockets/socket_wait.h"

#include <gtest/gtest.h>

#include "platform/sockets/udp_socket.h"

using namespace NPlatform;

namespace
{
struct SBoundSocket
{
	TSocketHandle handle = OpenUdpSocket();
	SBoundSocket()
	{
		BindUdpSocket(handle, 0);
		SetSocketNonBlocking(handle);
	}
	~SBoundSocket() { CloseSocket(handle); }
	SSocketAddress Address() const
	{
		int port = 0;
		GetSocketPort(handle, &port);
		return MakeSocketAddress(MakeIPv4(127, 0, 0, 1), port);
	}
};
} // namespace

TEST(SocketWait, OnlyADatagramOrAWakeUpEndsTheWaitEarly)
{
	SBoundSocket receiver;
	SBoundSocket sender;
	const TWakeEventHandle event = OpenWakeEvent();
	ASSERT_NE(event, INVALID_WAKE_EVENT_HANDLE);

	EXPECT_FALSE(WaitForSocketOrWake(receiver.handle, event, 10));

	SignalWakeEvent(event);
	EXPECT_TRUE(WaitForSocketOrWake(receiver.handle, event, 10000));
	// The wake-up was taken: the next wait runs to its time-out.
	EXPECT_FALSE(WaitForSocketOrWake(receiver.handle, event, 10));

	const char payload[4] = {1, 2, 3, 4};
	ASSERT_EQ(SendDatagram(sender.handle, payload, sizeof(payload), receiver.Address()), 4);
	EXPECT_TRUE(WaitForSocketOrWake(receiver.handle, event, 10000));
	// The datagram stays until it is read.
	EXPECT_TRUE(WaitForSocketOrWake(receiver.handle, event, 10000));
	char buffer[16];
	SSocketAddress source;
	EXPECT_EQ(ReceiveDatagram(receiver.handle, buffer, sizeof(buffer), &source), 4);
	EXPECT_FALSE(WaitForSocketOrWake(receiver.handle, event, 10));

	// Without a socket only the event counts.
	SignalWakeEvent(event);
	EXPECT_TRUE(WaitForSocketOrWake(INVALID_SOCKET_HANDLE, event, 10000));
	CloseWakeEvent(event);
}
