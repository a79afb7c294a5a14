#pragma once
// The stream side of a peer's reliable channel: one ordered byte stream in
// each direction. Outgoing messages are framed (a length prefix) and queued,
// moved into a send ring, cut into chunks at stream offsets, one chunk per
// packet; chunks of lost packets are sent again under new numbers. Incoming
// chunks are put back in stream order into a receive ring, from which whole
// messages are cut.
#include <cstdint>

#include "fileio/data_stream.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "net/byte_ring.h"
#include "net/packet_tracker.h"

namespace NNet
{
// A receiver ignores packets while its ring has this much free space or less.
constexpr int RECEIVE_RESERVE_BYTES = 1024;
// The largest framed message (prefix included) a peer may send: what the
// receive ring can hold beside its reserve.
constexpr int MAX_FRAMED_MESSAGE_BYTES = CByteRing::CAPACITY - RECEIVE_RESERVE_BYTES;
// Bytes of a packet left for the chunk (offset, length and data).
constexpr int CHUNK_BUDGET_BYTES = 220;
constexpr int MAX_CHUNK_BYTES = 255;

// Framing: a message of n bytes is preceded by one byte n * 2 + 1 when n is
// below 128, else by four bytes n * 2 (little-endian).
int GetFramePrefixBytes(int messageBytes);
void WriteFramePrefix(CDataStream &out, int messageBytes);

enum EMessageState
{
	MESSAGE_READY,      // a whole message was cut out
	MESSAGE_INCOMPLETE, // wait for more bytes
	MESSAGE_OVERSIZED,  // the peer announced a message no ring can carry
};

class CStreamChannel
{
public:
	CStreamChannel();

	// Appends the framed message to the send queue. A message that would
	// frame larger than MAX_FRAMED_MESSAGE_BYTES could never be received and
	// would block everything after it: it is refused and nothing is queued.
	bool QueueMessage(CMemoryStream &message);
	// Something waits in the send queue, the send ring or the resend list.
	bool HasDataToSend() const { return !sendQueue.empty() || !sendRing.IsEmpty() || !resendChunks.empty(); }

	// Writes the chunk part of the packet with that serial: a chunk to send
	// again, else the next bytes of the stream, else an empty chunk (offset,
	// length 0) that leaves the packet carrying acknowledgements only.
	void WriteChunk(CDataStream &out, TPacketSerial serial, int budget = CHUNK_BUDGET_BYTES);
	// Writes an empty chunk (the send offset, length 0) whatever waits: the
	// packet carries acknowledgements only.
	void WriteEmptyChunk(CDataStream &out) const;
	// The send of that packet failed: its chunk goes to the end of the resend
	// list. The tracker forgets the packet, so nothing will name it again.
	void CancelPacket(TPacketSerial serial);
	// Packets the tracker reported acknowledged: their chunks are done.
	void Acknowledge(const nstl::vector<TPacketSerial> &serials);
	// Packets the tracker declared lost (their chunks are sent again; a late
	// acknowledgement still frees them until the packet expires) and expired
	// (forgotten).
	void ApplyLoss(const nstl::vector<TPacketSerial> &lost, const nstl::vector<TPacketSerial> &expired);

	// Whether the receive ring has room for more than the reserve.
	bool CanReceive() const { return receiveRing.GetFree() > RECEIVE_RESERVE_BYTES; }
	// A received chunk; out-of-order chunks wait until the gap before them closes.
	void ReceiveChunk(uint32_t offset, const uint8_t *data, int length);
	// Cuts the next whole message out of the receive ring into message.
	EMessageState ExtractMessage(CMemoryStream *message);

	uint32_t GetSendOffset() const { return nSendOffset; }
	uint32_t GetReceiveOffset() const { return nReceiveOffset; }
	int GetReceiveFill() const { return receiveRing.GetFill(); }
	int GetInFlightChunkCount() const { return static_cast<int>(inFlightChunks.size()); }
	int GetResendChunkCount() const { return static_cast<int>(resendChunks.size()); }
	int GetEarlyChunkCount() const { return static_cast<int>(earlyChunks.size()); }
	int GetRenumberingCount() const { return static_cast<int>(renumbering.size()); }

private:
	struct SChunk
	{
		uint32_t nOffset = 0;
		uint8_t nLength = 0;
		TPacketSerial nSerial = 0; // of the packet it was last sent in
		bool bLateAckCounts = false; // that packet was declared lost, not cancelled
		uint8_t data[MAX_CHUNK_BYTES] = {};
	};

	CByteRing receiveRing;
	nstl::list<CMemoryStream> sendQueue;
	CByteRing sendRing;
	uint32_t nSendOffset = 0;
	uint32_t nReceiveOffset = 0;
	nstl::list<SChunk> inFlightChunks;
	nstl::list<SChunk> resendChunks;
	nstl::list<SChunk> earlyChunks;
	// Serial of a packet declared lost -> the serial its chunk went out again under.
	nstl::hash_map<TPacketSerial, TPacketSerial> renumbering;

	void FillSendRing();
	void DeliverEarlyChunks();
	void MoveToResend(TPacketSerial serial, bool lateAckCounts);
	bool RemoveChunk(nstl::list<SChunk> &chunks, TPacketSerial serial);
};

// Stream offsets wrap at 32 bits: a is before b when b - a, taken modulo
// 2^32, lies in 1 .. 2^31.
inline bool IsOffsetBefore(uint32_t a, uint32_t b) { return static_cast<uint32_t>(a - b) > 0x80000000u; }
} // namespace NNet
