/*
 * Cuts queued messages into numbered-by-offset pieces of a byte stream and rebuilds the messages
 * on the other side. A sent chunk moves between the in-flight and resend lists, found by the
 * serial of the packet that last carried it, until an acknowledgement removes it; its offset and
 * bytes stay as first cut. Serials reported acknowledged, lost or expired drive those moves.
 * Arriving chunks pass through the early list into the receive ring, and extracting messages makes
 * room there for more.
 */
#include "net/stream_channel.h"

namespace NNet
{
namespace
{
// Chunks further ahead than this cannot come from a sender that keeps to its
// congestion window; they are not kept, so a peer cannot make us hoard memory.
constexpr uint32_t EARLY_WINDOW_BYTES = 1u << 20;
// Nor more early chunks than this (about a megabyte of full chunks); the
// sender sends what was not taken again after its time-out.
constexpr size_t MAX_EARLY_CHUNKS = 4096;
// The send ring is refilled from the queue only below this fill.
constexpr int SEND_REFILL_BYTES = 1024;
// Four bytes of stream offset and one of length.
constexpr int CHUNK_HEADER_BYTES = 5;
constexpr int RENUMBERING_BUCKETS = 10;
} // namespace

// 127 is the largest length the short form can hold: 127 * 2 + 1 = 255 still fits one byte, 128
// would give 257.
int GetFramePrefixBytes(int messageBytes) { return messageBytes < 128 ? 1 : 4; }

void WriteFramePrefix(CDataStream &out, int messageBytes)
{
	if (messageBytes < 128)
		out.WriteUInt8(static_cast<uint8_t>(messageBytes * 2 + 1));
	else
		out.WriteUInt32(static_cast<uint32_t>(messageBytes) * 2);
}

CStreamChannel::CStreamChannel() { renumbering.set_bucket_count(RENUMBERING_BUCKETS); }

bool CStreamChannel::QueueMessage(CMemoryStream &message)
{
	const int size = message.GetSize();
	// The prefix is taken from the limit instead of added to the size, so a size near the top of
	// int cannot overflow.
	if (size < 0 || size > MAX_FRAMED_MESSAGE_BYTES - GetFramePrefixBytes(size))
		return false;
	CMemoryStream framed;
	WriteFramePrefix(framed, size);
	framed.Write(message.GetBuffer(), size);
	sendQueue.push_back(framed);
	return true;
}

void CStreamChannel::FillSendRing()
{
	if (sendRing.GetFill() >= SEND_REFILL_BYTES)
		return;
	while (!sendQueue.empty())
	{
		CMemoryStream &front = sendQueue.front();
		const int size = front.GetSize();
		// A message enters the ring whole or not at all, and stopping at the first that does not
		// fit keeps the stream in queue order.
		if (size > sendRing.GetFree())
			break;
		sendRing.Write(front.GetBuffer(), size);
		sendQueue.pop_front();
	}
}

void CStreamChannel::WriteChunk(CDataStream &out, TPacketSerial serial, int budget)
{
	if (resendChunks.empty())
	{
		FillSendRing();
		if (sendRing.IsEmpty())
		{
			WriteEmptyChunk(out);
			return;
		}
		// With the default budget this gives 220 - 5 = 215 data bytes. The limits below keep the
		// length within its one-byte field and the bytes at hand, and at least 1, since length 0
		// means an empty chunk.
		int length = budget - CHUNK_HEADER_BYTES;
		if (length > MAX_CHUNK_BYTES)
			length = MAX_CHUNK_BYTES;
		if (length > sendRing.GetFill())
			length = sendRing.GetFill();
		if (length < 1)
			length = 1;
		SChunk chunk;
		chunk.nOffset = nSendOffset;
		chunk.nLength = static_cast<uint8_t>(sendRing.Read(chunk.data, length));
		nSendOffset += chunk.nLength;
		inFlightChunks.push_back(chunk);
	}
	else
	{
		// The chunk with the smallest stream offset, the first of equals.
		auto oldest = resendChunks.begin();
		// The receiver can deliver nothing past its first gap, so the earliest bytes go first. The
		// budget is not applied here: a chunk is never cut again.
		for (auto it = resendChunks.begin(); it != resendChunks.end(); ++it)
			if (IsOffsetBefore(it->nOffset, oldest->nOffset))
				oldest = it;
		// A late acknowledgement of the lost packet still frees the chunk.
		if (oldest->bLateAckCounts)
			renumbering[oldest->nSerial] = serial;
		inFlightChunks.push_back(*oldest);
		resendChunks.erase(oldest);
	}
	SChunk &chunk = inFlightChunks.back();
	chunk.nSerial = serial;
	chunk.bLateAckCounts = false;
	out.WriteUInt32(chunk.nOffset);
	out.WriteUInt8(chunk.nLength);
	out.Write(chunk.data, chunk.nLength);
}

void CStreamChannel::WriteEmptyChunk(CDataStream &out) const
{
	// The fields are written even without data because the parser reads an offset and a length
	// from each packet.
	out.WriteUInt32(nSendOffset);
	out.WriteUInt8(0);
}

void CStreamChannel::CancelPacket(TPacketSerial serial) { MoveToResend(serial, false); }

void CStreamChannel::MoveToResend(TPacketSerial serial, bool lateAckCounts)
{
	// A packet that carried no chunk matches nothing here, and the call changes nothing.
	for (auto it = inFlightChunks.begin(); it != inFlightChunks.end(); ++it)
	{
		if (it->nSerial != serial)
			continue;
		it->bLateAckCounts = lateAckCounts;
		resendChunks.push_back(*it);
		inFlightChunks.erase(it);
		return;
	}
}

bool CStreamChannel::RemoveChunk(nstl::list<SChunk> &chunks, TPacketSerial serial)
{
	for (auto it = chunks.begin(); it != chunks.end(); ++it)
	{
		if (it->nSerial != serial)
			continue;
		chunks.erase(it);
		return true;
	}
	return false;
}

void CStreamChannel::Acknowledge(const nstl::vector<TPacketSerial> &serials)
{
	for (TPacketSerial serial : serials)
	{
		// A chunk sent again lives on under its newest serial.
		for (auto it = renumbering.find(serial); it != renumbering.end(); it = renumbering.find(serial))
		{
			// If packet 10 was lost, its chunk resent in 14, lost again and resent in 20, the map
			// holds 10 -> 14 and 14 -> 20. A late acknowledgement of 10 walks to 20, erasing both
			// entries, and frees the chunk there.
			serial = it->second;
			renumbering.erase(it);
		}
		// The chunk is in the resend list when its packet was declared lost but it has not gone
		// out again yet.
		if (!RemoveChunk(inFlightChunks, serial))
			RemoveChunk(resendChunks, serial);
	}
}

void CStreamChannel::ApplyLoss(const nstl::vector<TPacketSerial> &lost, const nstl::vector<TPacketSerial> &expired)
{
	for (TPacketSerial serial : lost)
		MoveToResend(serial, true);
	for (TPacketSerial serial : expired)
		renumbering.erase(serial);
}

void CStreamChannel::ReceiveChunk(uint32_t offset, const uint8_t *data, int length)
{
	if (length <= 0 || length > MAX_CHUNK_BYTES || IsOffsetBefore(offset, nReceiveOffset))
		return;
	// The unsigned difference stays right across the wrap: offset 0x10 with 0xFFFFFFF0 awaited is
	// 0x20 bytes ahead. Offsets behind were turned away above; here they would look hugely far
	// ahead.
	if (offset - nReceiveOffset >= EARLY_WINDOW_BYTES)
		return;
	bool known = false;
	for (const SChunk &early : earlyChunks)
		known = known || (early.nOffset == offset && early.nLength == length);
	// The chunk the stream waits for is always taken.
	if (!known && (earlyChunks.size() < MAX_EARLY_CHUNKS || offset == nReceiveOffset))
	{
		// Without that exception a list full of later chunks would shut out the one that lets them
		// drain.
		SChunk chunk;
		chunk.nOffset = offset;
		chunk.nLength = static_cast<uint8_t>(length);
		for (int i = 0; i < length; ++i)
			chunk.data[i] = data[i];
		earlyChunks.push_back(chunk);
	}
	DeliverEarlyChunks();
}

void CStreamChannel::DeliverEarlyChunks()
{
	// The list is in arrival order, so one pass may not be enough: with 0 awaited and 100-byte
	// chunks listed at 200, 100 and 0, each pass delivers one. Passes repeat until one delivers
	// nothing.
	for (bool delivered = true; delivered;)
	{
		delivered = false;
		for (auto it = earlyChunks.begin(); it != earlyChunks.end();)
		{
			if (it->nOffset != nReceiveOffset)
			{
				++it;
				continue;
			}
			// The chunk stays listed and the offset stands still, so no bytes are skipped;
			// clearing the flag ends the outer loop too.
			if (it->nLength > receiveRing.GetFree())
			{
				delivered = false;
				break;
			}
			receiveRing.Write(it->data, it->nLength);
			nReceiveOffset += it->nLength;
			it = earlyChunks.erase(it);
			delivered = true;
		}
	}
	// Drops what delivery has overtaken, such as a second chunk at a delivered offset with another
	// length.
	for (auto it = earlyChunks.begin(); it != earlyChunks.end();)
	{
		if (IsOffsetBefore(it->nOffset, nReceiveOffset))
			it = earlyChunks.erase(it);
		else
			++it;
	}
}

EMessageState CStreamChannel::ExtractMessage(CMemoryStream *message)
{
	if (receiveRing.GetFill() < 4)
		return MESSAGE_INCOMPLETE;
	uint8_t head[4];
	// Only peeked: the prefix must remain in the ring while the message is incomplete.
	receiveRing.Peek(head, 4);
	// The low bit of the first byte tells the forms apart: 5 bytes are announced by 11 (odd, one
	// byte), 200 bytes by 400, sent as 0x90 0x01 0x00 0x00 (even, four bytes).
	const uint32_t value = (head[0] & 1) != 0 ? head[0]
		: static_cast<uint32_t>(head[0]) | (static_cast<uint32_t>(head[1]) << 8) | (static_cast<uint32_t>(head[2]) << 16) |
			(static_cast<uint32_t>(head[3]) << 24);
	const uint32_t length = value >> 1;
	const uint32_t prefix = length < 128 ? 1 : 4;
	// Tested before the fill, since a message beyond the limit would otherwise be reported
	// incomplete again and again.
	if (prefix + length > static_cast<uint32_t>(MAX_FRAMED_MESSAGE_BYTES))
		return MESSAGE_OVERSIZED;
	if (static_cast<uint32_t>(receiveRing.GetFill()) < prefix + length)
		return MESSAGE_INCOMPLETE;
	receiveRing.Skip(static_cast<int>(prefix));
	message->SetSize(static_cast<int>(length));
	receiveRing.Read(message->GetBuffer(), static_cast<int>(length));
	return MESSAGE_READY;
}
} // namespace NNet
