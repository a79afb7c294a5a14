#include "net/packet_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fileio/data_stream.h"
#include "net/datagram_reader.h"

using namespace NNet;

namespace
{
struct SHeader
{
	uint16_t number;
	uint16_t ackHighest;
	uint32_t ackMask;
};

SHeader Write(CPacketTracker &tracker)
{
	CMemoryStream out;
	tracker.WritePacketHeader(out);
	CDatagramReader in(out);
	SHeader h;
	h.number = in.ReadUInt16();
	h.ackHighest = in.ReadUInt16();
	h.ackMask = in.ReadUInt32();
	return h;
}

// Passes a packet written by `from` into `to`; the packets `to` saw acknowledged.
nstl::vector<TPacketSerial> Carry(CPacketTracker &from, CPacketTracker &to, bool *taken = nullptr)
{
	const SHeader h = Write(from);
	nstl::vector<TPacketSerial> acked;
	const bool ok = to.ReceivePacket(h.number, h.ackHighest, h.ackMask, &acked);
	if (taken)
		*taken = ok;
	return acked;
}

void Pass(CPacketTracker &tracker, float dt, nstl::vector<TPacketSerial> *lost = nullptr,
	nstl::vector<TPacketSerial> *expired = nullptr)
{
	nstl::vector<TPacketSerial> l, e;
	tracker.Update(dt, 20.0f, lost ? lost : &l, expired ? expired : &e);
}
} // namespace

TEST(PacketTracker, NumbersWrapAndStayNewerAcrossTheWrap)
{
	CPacketTracker sender(65533);
	CPacketTracker receiver(100);
	nstl::vector<TPacketSerial> acked;
	nstl::vector<SHeader> sent;
	for (int i = 0; i < 6; ++i) // 65533, 65534, 65535, 0, 1, 2
		sent.push_back(Write(sender));
	EXPECT_EQ(sent[3].number, 0);
	for (const SHeader &h : sent)
		EXPECT_TRUE(receiver.ReceivePacket(h.number, h.ackHighest, h.ackMask, &acked)) << h.number;
	// Duplicates on both sides of the wrap are refused.
	EXPECT_FALSE(receiver.ReceivePacket(65535, 0, 0, &acked));
	EXPECT_FALSE(receiver.ReceivePacket(1, 0, 0, &acked));
	// The acknowledgement names 2 as newest and 65533..1 in the mask.
	const SHeader answer = Write(receiver);
	EXPECT_EQ(answer.ackHighest, 2);
	EXPECT_EQ(answer.ackMask, 0x1Fu);
	acked.clear();
	EXPECT_TRUE(sender.ReceivePacket(answer.number, answer.ackHighest, answer.ackMask, &acked));
	EXPECT_EQ(acked.size(), 6u);
	EXPECT_EQ(sender.GetInFlight(), 0);
}

TEST(PacketTracker, OldPacketsAreRefused)
{
	CPacketTracker receiver(0);
	nstl::vector<TPacketSerial> acked;
	EXPECT_TRUE(receiver.ReceivePacket(1000, 0, 0, &acked));
	EXPECT_TRUE(receiver.ReceivePacket(968, 0, 0, &acked)); // 32 below: still reachable
	EXPECT_FALSE(receiver.ReceivePacket(967, 0, 0, &acked));
	EXPECT_TRUE(receiver.ReceivePacket(999, 0, 0, &acked)); // late but new
}

TEST(PacketTracker, StartsWithFiveSecondTimeoutAndNoAverage)
{
	CPacketTracker tracker(0);
	EXPECT_FLOAT_EQ(tracker.GetRetransmitTimeout(20.0f), 5.0f);
	EXPECT_FLOAT_EQ(tracker.GetRetransmitTimeout(2.0f), 2.0f);
	EXPECT_TRUE(tracker.NeedsSend());
	EXPECT_TRUE(tracker.CanSend());
	EXPECT_FLOAT_EQ(tracker.GetAverageTime(), 0.0f);
}

TEST(PacketTracker, AverageAppearsAfterTheFirstMeasuringWindow)
{
	CPacketTracker a(0), b(500);
	for (int step = 0; step < 60; ++step)
	{
		Carry(a, b);
		Pass(a, 0.1f);
		Pass(b, 0.1f);
		Carry(b, a);
		if (step < 35)
		{
			EXPECT_FLOAT_EQ(a.GetAverageTime(), 0.0f) << step; // clock not yet past 4 s
		}
	}
	EXPECT_NEAR(a.GetAverageTime(), 0.1f, 0.01f);
	EXPECT_LT(a.GetSmoothedTime(), 1.0f);
}

TEST(PacketTracker, WindowGrowsWithAcknowledgedWindowLimitedPackets)
{
	CPacketTracker a(0), b(0);
	for (int i = 0; i < 50; ++i)
	{
		Carry(a, b); // one in flight with a window of ~1..2: window-limited
		Carry(b, a);
	}
	EXPECT_NEAR(a.GetCongestionWindow(), 2.0f, 0.001f);
}

TEST(PacketTracker, LossShrinksTheWindowAndLateAcksStillCount)
{
	CPacketTracker a(10), b(0);
	for (int i = 0; i < 50; ++i)
	{
		Carry(a, b);
		Carry(b, a);
	}
	const float window = a.GetCongestionWindow();
	const SHeader lostOne = Write(a);
	EXPECT_EQ(a.GetInFlight(), 1);
	nstl::vector<TPacketSerial> lost, expired;
	Pass(a, 0.05f, &lost, &expired);
	EXPECT_TRUE(lost.empty());
	// Well past any time-out derived from instant round trips.
	Pass(a, 6.0f, &lost, &expired);
	ASSERT_EQ(lost.size(), 1u);
	EXPECT_EQ(lost[0], lostOne.number);
	EXPECT_FLOAT_EQ(a.GetCongestionWindow(), window - 0.5f);
	EXPECT_EQ(a.GetInFlight(), 0);
	// The acknowledgement arrives late: the number is still reported.
	nstl::vector<TPacketSerial> acked;
	b.ReceivePacket(lostOne.number, lostOne.ackHighest, lostOne.ackMask, &acked);
	acked = Carry(b, a);
	ASSERT_EQ(acked.size(), 1u);
	EXPECT_EQ(acked[0], lostOne.number);
	// A lost record is forgotten after the lifetime.
	Write(a);
	lost.clear();
	Pass(a, 6.0f, &lost, &expired);
	ASSERT_EQ(lost.size(), 1u);
	Pass(a, 15.0f, &lost, &expired);
	ASSERT_EQ(expired.size(), 1u);
	EXPECT_EQ(expired[0], lost[0]);
}

TEST(PacketTracker, CancelledPacketLeavesTheFlight)
{
	CPacketTracker a(0);
	const SHeader h = Write(a);
	EXPECT_FALSE(a.CanSend());
	a.Cancel(h.number);
	EXPECT_EQ(a.GetInFlight(), 0);
	EXPECT_TRUE(a.CanSend());
	EXPECT_FLOAT_EQ(a.GetCongestionWindow(), 1.0f);
	EXPECT_FALSE(a.NeedsSend());
	Pass(a, 1.01f);
	EXPECT_TRUE(a.NeedsSend()); // idle for more than a second
}

TEST(PacketTracker, AcknowledgementMaskNamesEarlierPackets)
{
	CPacketTracker sender(200), receiver(0);
	nstl::vector<SHeader> sent;
	for (int i = 0; i < 4; ++i) // 200..203
		sent.push_back(Write(sender));
	nstl::vector<TPacketSerial> acked;
	receiver.ReceivePacket(sent[0].number, sent[0].ackHighest, sent[0].ackMask, &acked);
	receiver.ReceivePacket(sent[3].number, sent[3].ackHighest, sent[3].ackMask, &acked);
	const SHeader answer = Write(receiver);
	EXPECT_EQ(answer.ackHighest, 203);
	EXPECT_EQ(answer.ackMask, 0x4u); // 203 - 3 = 200
	acked = Carry(receiver, sender);
	ASSERT_EQ(acked.size(), 2u);
	EXPECT_EQ(acked[0], 203);
	EXPECT_EQ(acked[1], 200);
	// Repeating the same acknowledgement reports nothing new.
	receiver.ReceivePacket(Write(sender).number, 0, 0, &acked);
	acked = Carry(receiver, sender);
	EXPECT_TRUE(acked.empty() || (acked.size() == 1 && acked[0] == 204));
}

TEST(PacketTracker, AcknowledgementOnlyPacketsStayOutOfTheWindow)
{
	CPacketTracker a(0), b(0);
	for (int i = 0; i < 50; ++i)
	{
		Carry(a, b);
		Carry(b, a);
	}
	const float window = a.GetCongestionWindow();
	CMemoryStream out;
	const TPacketSerial number = a.WritePacketHeader(out, false);
	EXPECT_EQ(out.GetSize(), 8);
	EXPECT_EQ(a.GetInFlight(), 0);
	EXPECT_FALSE(a.IsAckOwed());
	// Unanswered, it is still reported (probing hears of it), but the window
	// keeps its size.
	nstl::vector<TPacketSerial> lost, expired;
	Pass(a, 6.0f, &lost, &expired);
	ASSERT_EQ(lost.size(), 1u);
	EXPECT_EQ(lost[0], number);
	EXPECT_FLOAT_EQ(a.GetCongestionWindow(), window);
	EXPECT_EQ(a.GetInFlight(), 0);
}

TEST(PacketTracker, PacketIsLostOnceALaterOneIsAcknowledged)
{
	struct SCase
	{
		float gap; // seconds between the two sends
		bool lostEarly;
	} cases[] = {{0.05f, true}, {0.0f, false}};
	for (const SCase &c : cases)
	{
		CPacketTracker a(0), b(0);
		for (int i = 0; i < 150; ++i) // round trips of 20 ms
		{
			Carry(a, b);
			Pass(a, 0.02f);
			Carry(b, a);
		}
		// The time-out is at its floor of 0.1 s: both cases stay below it.
		ASSERT_FLOAT_EQ(a.GetRetransmitTimeout(20.0f), 0.1f);
		const SHeader first = Write(a);
		Pass(a, c.gap);
		const SHeader second = Write(a);
		nstl::vector<TPacketSerial> acked;
		b.ReceivePacket(second.number, second.ackHighest, second.ackMask, &acked);
		Pass(a, 0.02f);
		acked = Carry(b, a);
		ASSERT_EQ(acked.size(), 1u);
		EXPECT_EQ(acked[0], second.number);
		// Long before any time-out: the packet overtaken by a later one is lost,
		// one sent in the same instant may still come.
		nstl::vector<TPacketSerial> lost, expired;
		Pass(a, 0.001f, &lost, &expired);
		EXPECT_EQ(lost.size(), c.lostEarly ? 1u : 0u) << c.gap;
		if (c.lostEarly)
		{
			EXPECT_EQ(lost[0], first.number);
		}
	}
}

// An acknowledged number names the newest packet sent with it, among the last
// 32,768 sent; one sent longer ago can no longer be told from a newer one and
// is declared lost (its data goes out again) instead of waiting forever.
TEST(PacketTracker, AnAcknowledgedNumberNamesTheNewestPacketWithIt)
{
	struct SCase
	{
		int sentAfter;   // packets sent after the first one
		bool named;      // an acknowledgement of its number names a packet
		int namedBehind; // that many packets before the newest
	} cases[] = {
		{10, true, 10},
		{32767, true, 32767},
		{32768, false, 0},
		{65536, true, 0}, // the number came round: the newest packet has it
	};
	for (const SCase &c : cases)
	{
		CPacketTracker a(65000), b(0);
		const SHeader first = Write(a);
		for (int i = 0; i < c.sentAfter; ++i)
			Write(a);
		nstl::vector<TPacketSerial> lost, expired;
		Pass(a, 0.0f, &lost, &expired);
		// In flight until acknowledged, unless out of the acknowledgeable range.
		EXPECT_EQ(std::find(lost.begin(), lost.end(), TPacketSerial(65000)) != lost.end(), c.sentAfter >= 32768)
			<< c.sentAfter;
		nstl::vector<TPacketSerial> acked;
		ASSERT_TRUE(a.ReceivePacket(7, first.number, 0, &acked));
		const TPacketSerial newest = a.GetNextSerial() - 1;
		if (c.named)
		{
			ASSERT_EQ(acked.size(), 1u) << c.sentAfter;
			EXPECT_EQ(acked[0], newest - TPacketSerial(c.namedBehind)) << c.sentAfter;
		}
		else
			EXPECT_TRUE(acked.empty()) << c.sentAfter;
	}
	// A number not sent yet names nothing.
	CPacketTracker a(100);
	Write(a);
	nstl::vector<TPacketSerial> acked;
	ASSERT_TRUE(a.ReceivePacket(1, 101, 0, &acked));
	EXPECT_TRUE(acked.empty());
}
