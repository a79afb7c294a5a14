/*
 * Drives CStreamChannel objects directly, without sockets, so packet numbers, losses,
 * cancellations and acknowledgements are whatever each test passes in. A message enters a sender
 * through QueueMessage, leaves as numbered chunks through WriteChunk, enters a receiver at its
 * stream offset through ReceiveChunk and comes out whole from ExtractMessage. The helpers parse a
 * written chunk back into offset, length and bytes, so a test can reorder or repeat chunks between
 * the two ends.
 */
#include "net/stream_channel.h"

#include <gtest/gtest.h>

#include "net/datagram_reader.h"

using namespace NNet;

namespace
{
// The pattern repeats only every 256 bytes, and bytes 215 apart differ by 9, so a chunk stored at
// a neighbour's place shows up in the comparison.
CMemoryStream Message(int n, int seed)
{
	CMemoryStream stream;
	for (int i = 0; i < n; ++i)
		stream.WriteUInt8(static_cast<uint8_t>(i * 31 + seed));
	return stream;
}

bool Same(CMemoryStream &a, CMemoryStream &b)
{
	return a.GetSize() == b.GetSize() && std::memcmp(a.GetBuffer(), b.GetBuffer(), a.GetSize()) == 0;
}

struct SWrittenChunk
{
	uint32_t offset;
	int length;
	// The length travels as a single byte, so 255 bytes hold whatever it can announce.
	uint8_t data[255];
};

SWrittenChunk WriteChunk(CStreamChannel &channel, uint16_t number)
{
	CMemoryStream out;
	channel.WriteChunk(out, number);
	CDatagramReader in(out);
	SWrittenChunk chunk;
	chunk.offset = in.ReadUInt32();
	chunk.length = in.ReadUInt8();
	in.ReadBytes(chunk.data, chunk.length);
	EXPECT_FALSE(in.IsFailed());
	// Nothing may follow the payload: a chunk is a four-byte offset, a one-byte length and that
	// many bytes.
	EXPECT_EQ(in.GetRemaining(), 0);
	return chunk;
}

void Receive(CStreamChannel &channel, const SWrittenChunk &chunk) { channel.ReceiveChunk(chunk.offset, chunk.data, chunk.length); }
} // namespace

TEST(MessageFraming, PrefixAt127And128Bytes)
{
	struct SCase
	{
		int length;
		// The low bit selects the form: 127 becomes 127 * 2 + 1 = 255 in one byte, while 128
		// becomes 256 in four bytes, lowest first.
		nstl::vector<uint8_t> prefix;
	} cases[] = {
		{0, {1}},
		{127, {255}},
		{128, {0, 1, 0, 0}},
		{1000, {0xD0, 0x07, 0, 0}},
	};
	for (const SCase &c : cases)
	{
		CStreamChannel sender, receiver;
		CMemoryStream message = Message(c.length, c.length);
		ASSERT_TRUE(sender.QueueMessage(message));
		const SWrittenChunk first = WriteChunk(sender, 1);
		// Stops the test before the loop below could read bytes that WriteChunk never filled.
		ASSERT_GE(first.length, static_cast<int>(c.prefix.size()));
		for (size_t i = 0; i < c.prefix.size(); ++i)
			EXPECT_EQ(first.data[i], c.prefix[i]) << c.length;
		Receive(receiver, first);
		for (uint16_t n = 2; sender.HasDataToSend(); ++n)
			Receive(receiver, WriteChunk(sender, n));
		EXPECT_EQ(receiver.GetReceiveOffset(), static_cast<uint32_t>(c.length + c.prefix.size()));
		// A lone message shorter than four framed bytes waits for more.
		CMemoryStream got;
		// Of the four cases only the empty message, a single prefix byte, ends here.
		if (c.length + c.prefix.size() < 4)
		{
			EXPECT_EQ(receiver.ExtractMessage(&got), MESSAGE_INCOMPLETE);
			continue;
		}
		ASSERT_EQ(receiver.ExtractMessage(&got), MESSAGE_READY) << c.length;
		EXPECT_TRUE(Same(got, message)) << c.length;
		EXPECT_EQ(receiver.ExtractMessage(&got), MESSAGE_INCOMPLETE);
	}
}

TEST(StreamChannel, EmptyChunkCarriesTheSendOffset)
{
	CStreamChannel channel;
	// With nothing queued a chunk is still written, as a bare header.
	const SWrittenChunk chunk = WriteChunk(channel, 7);
	EXPECT_EQ(chunk.offset, 0u);
	EXPECT_EQ(chunk.length, 0);
	EXPECT_FALSE(channel.HasDataToSend());
}

TEST(StreamChannel, ChunksAreCutAt215BytesAndReassembledInOrder)
{
	CStreamChannel sender, receiver;
	CMemoryStream message = Message(1000, 3);
	ASSERT_TRUE(sender.QueueMessage(message));
	nstl::vector<SWrittenChunk> chunks;
	for (uint16_t n = 0; sender.HasDataToSend(); ++n)
		chunks.push_back(WriteChunk(sender, n));
	// Four full chunks take 4 * 215 = 860 bytes, which leaves 144 for the fifth.
	ASSERT_EQ(chunks.size(), 5u); // 1,004 framed bytes
	EXPECT_EQ(chunks[0].length, 215);
	EXPECT_EQ(chunks[4].offset, 860u);
	EXPECT_EQ(chunks[4].length, 144);
	// Reverse order and a duplicate: written once, in stream order.
	for (size_t i = chunks.size(); i-- > 0;)
	{
		// Chunks 4 to 1 wait as early ones until chunk 0 closes the gap; its duplicate then lies
		// before the receive offset.
		Receive(receiver, chunks[i]);
		Receive(receiver, chunks[i]);
	}
	Receive(receiver, chunks[2]);
	EXPECT_EQ(receiver.GetReceiveOffset(), 1004u);
	EXPECT_EQ(receiver.GetEarlyChunkCount(), 0);
	CMemoryStream got;
	ASSERT_EQ(receiver.ExtractMessage(&got), MESSAGE_READY);
	EXPECT_TRUE(Same(got, message));
}

TEST(StreamChannel, ResentChunkIsFreedByEitherNumber)
{
	for (uint16_t ackOf : {uint16_t(10), uint16_t(12)})
	{
		CStreamChannel channel;
		CMemoryStream message = Message(50, 1);
		channel.QueueMessage(message);
		const SWrittenChunk first = WriteChunk(channel, 10);
		EXPECT_EQ(channel.GetInFlightChunkCount(), 1);
		// The first list names lost packets, whose chunks move from in flight to resend; the
		// second names expired ones.
		channel.ApplyLoss({10}, {});
		EXPECT_EQ(channel.GetResendChunkCount(), 1);
		const SWrittenChunk again = WriteChunk(channel, 12);
		EXPECT_EQ(again.offset, first.offset);
		EXPECT_EQ(again.length, first.length);
		EXPECT_EQ(0, std::memcmp(again.data, first.data, first.length));
		// Number 10 still counts after the resend as 12, since the first copy may have arrived
		// after all.
		channel.Acknowledge({ackOf});
		EXPECT_EQ(channel.GetInFlightChunkCount(), 0) << ackOf;
		EXPECT_EQ(channel.GetResendChunkCount(), 0) << ackOf;
		EXPECT_FALSE(channel.HasDataToSend());
	}
}

TEST(StreamChannel, CancelledPacketIsResentFirstByOffset)
{
	CStreamChannel channel;
	CMemoryStream message = Message(600, 2);
	channel.QueueMessage(message);
	const SWrittenChunk a = WriteChunk(channel, 1);
	const SWrittenChunk b = WriteChunk(channel, 2);
	// Cancelled in the opposite order to sending, so the order of the resends below can come only
	// from the offsets.
	channel.CancelPacket(2);
	channel.CancelPacket(1);
	EXPECT_EQ(WriteChunk(channel, 3).offset, a.offset);
	EXPECT_EQ(WriteChunk(channel, 4).offset, b.offset);
	EXPECT_EQ(WriteChunk(channel, 5).offset, b.offset + b.length); // new data again
}

TEST(StreamChannel, OverlongMessagesAreRefusedBySenderAndDroppedByReceiver)
{
	CStreamChannel sender;
	// The four-byte prefix counts towards the limit, so this is the longest payload that is
	// accepted.
	CMemoryStream fits = Message(MAX_FRAMED_MESSAGE_BYTES - 4, 0);
	CMemoryStream tooLong = Message(MAX_FRAMED_MESSAGE_BYTES - 3, 0);
	EXPECT_TRUE(sender.QueueMessage(fits));
	EXPECT_FALSE(sender.QueueMessage(tooLong));

	// A peer announcing more than any ring can carry is not waited on.
	CStreamChannel receiver;
	const uint8_t announce[4] = {0x00, 0x00, 0x01, 0x00}; // 0x10000 / 2 = 32,768 bytes
	receiver.ReceiveChunk(0, announce, 4);
	CMemoryStream got;
	// Only the prefix has arrived; the announced length alone decides the result.
	EXPECT_EQ(receiver.ExtractMessage(&got), MESSAGE_OVERSIZED);
	CStreamChannel atLimit;
	// Doubling leaves the low bit clear, which marks the four-byte prefix.
	const uint32_t v = static_cast<uint32_t>(MAX_FRAMED_MESSAGE_BYTES - 4) * 2;
	const uint8_t limit[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
	atLimit.ReceiveChunk(0, limit, 4);
	EXPECT_EQ(atLimit.ExtractMessage(&got), MESSAGE_INCOMPLETE);
}

TEST(StreamChannel, FullReceiveRingHoldsChunksBack)
{
	CStreamChannel sender, receiver;
	// Two large messages: the first fills most of the ring.
	CMemoryStream big = Message(MAX_FRAMED_MESSAGE_BYTES - 4, 4);
	CMemoryStream next = Message(3000, 5);
	ASSERT_TRUE(sender.QueueMessage(big));
	ASSERT_TRUE(sender.QueueMessage(next));
	int taken = 0;
	for (uint16_t n = 0; sender.HasDataToSend() && receiver.CanReceive(); ++n, ++taken)
	{
		const SWrittenChunk chunk = WriteChunk(sender, n);
		Receive(receiver, chunk);
		// Acknowledged chunks are not sent again, so the loop ends when the receiver stops taking
		// data or the sender runs out.
		sender.Acknowledge({n});
	}
	EXPECT_FALSE(receiver.CanReceive());
	CMemoryStream got;
	ASSERT_EQ(receiver.ExtractMessage(&got), MESSAGE_READY);
	EXPECT_TRUE(Same(got, big));
	// Extracting the first message releases its room in the ring, and the rest of the stream can
	// follow.
	EXPECT_TRUE(receiver.CanReceive());
	for (uint16_t n = 1000; sender.HasDataToSend(); ++n)
	{
		Receive(receiver, WriteChunk(sender, n));
		sender.Acknowledge({n});
	}
	ASSERT_EQ(receiver.ExtractMessage(&got), MESSAGE_READY);
	EXPECT_TRUE(Same(got, next));
}

TEST(StreamChannel, FarAheadAndWrappedOffsetsAreHandled)
{
	CStreamChannel receiver;
	const uint8_t bytes[3] = {1, 2, 3};
	receiver.ReceiveChunk(0x7FFFFFFF, bytes, 3); // far ahead: not kept
	receiver.ReceiveChunk(0xFFFFFFF0, bytes, 3); // "before" the start: stale
	EXPECT_EQ(receiver.GetEarlyChunkCount(), 0);
	receiver.ReceiveChunk(100, bytes, 3);
	EXPECT_EQ(receiver.GetEarlyChunkCount(), 1);
	// The comparison survives wrapping: in 32 bits 5 - 0xFFFFFFF0 is 21, so the large offset lies
	// 21 bytes behind.
	EXPECT_TRUE(IsOffsetBefore(0xFFFFFFF0u, 5u));
	EXPECT_FALSE(IsOffsetBefore(5u, 0xFFFFFFF0u));
}

TEST(StreamChannel, EarlyChunksAreBoundedButTheAwaitedOneIsTaken)
{
	CStreamChannel receiver;
	const uint8_t byte = 7;
	// Offsets 2, 4, 6 up to 8398 make 4,199 chunks, none of which can be taken while bytes 0 and 1
	// are missing.
	for (uint32_t offset = 1; offset < 4200; ++offset)
		receiver.ReceiveChunk(offset * 2, &byte, 1);
	EXPECT_EQ(receiver.GetEarlyChunkCount(), 4096);
	const uint8_t head[2] = {5, 9};
	// Accepted although the early store is full. Taking it moves the offset to 2, the early byte
	// there moves it to 3, and the gap at 3 stops it.
	receiver.ReceiveChunk(0, head, 2);
	EXPECT_EQ(receiver.GetReceiveOffset(), 3u); // 0..1, then the early chunk at 2
}

// A packet whose send failed is forgotten by the tracker at once: no late
// acknowledgement or expiry will ever name it, so its chunk keeps no link
// from that packet to the next one it goes out in. A lost packet's link
// lasts until the packet expires.
TEST(StreamChannel, OnlyALostPacketLinksToTheChunksNextPacket)
{
	CStreamChannel channel;
	CMemoryStream message = Message(600, 6);
	channel.QueueMessage(message);
	WriteChunk(channel, 1);
	WriteChunk(channel, 2);
	channel.CancelPacket(1);
	channel.ApplyLoss({2}, {});
	WriteChunk(channel, 3); // the cancelled chunk, first by offset
	WriteChunk(channel, 4); // the lost one
	// Only the link from 2 to 4 counts; the chunk of cancelled packet 1 went out as 3 without one.
	EXPECT_EQ(channel.GetRenumberingCount(), 1);
	// Expiry removes the link but not the chunk, which stays in flight under number 4.
	channel.ApplyLoss({}, {2});
	EXPECT_EQ(channel.GetRenumberingCount(), 0);
	channel.Acknowledge({3, 4});
	EXPECT_EQ(channel.GetInFlightChunkCount(), 0);
}
