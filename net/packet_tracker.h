#pragma once
// The packet side of a peer's reliable channel: numbers every datagram sent
// (16-bit, wrapping), acknowledges what arrives (the newest number and a mask
// of the 32 before it), measures the round-trip time, keeps a congestion
// window and declares packets lost after a time-out derived from the
// round-trip statistics, or earlier once a packet sent clearly after them is
// acknowledged.
#include <cstdint>

#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"

class CDataStream;

namespace NNet
{
// A packet as this side names it: its number counted on past 65,535, never
// coming round. Only the low 16 bits travel; a 16-bit number comes round
// within seconds at full speed, while the records of lost packets (and the
// chunks resent in their place) live for the lifetime, so sender and channel
// must never take one packet for another that shares its number.
using TPacketSerial = uint64_t;
inline uint16_t GetWireNumber(TPacketSerial serial) { return static_cast<uint16_t>(serial); }
// An acknowledged number names the newest packet sent with those 16 bits
// among the last this many (serial-number arithmetic over half the number
// space); a packet further back can no longer be told apart from a newer one
// and counts as lost (its chunk is sent again) or expired.
constexpr uint64_t ACKNOWLEDGEABLE_PACKETS = 0x8000;

class CPacketTracker
{
public:
	// The first number is the low 16 bits of the system tick count.
	CPacketTracker();
	explicit CPacketTracker(uint16_t firstNumber);

	// The window never shrinks below this many packets (1 at creation); a
	// window below it grows to it at once.
	void SetMinimumWindow(float packets);

	// Another packet may go out: in flight + 1 <= congestion window.
	bool CanSend() const { return static_cast<float>(nInFlight + 1) <= fCongestionWindow; }
	// A packet must go out even without data: an acknowledgement is owed,
	// nothing was sent for more than a second, or data is unanswered and
	// nothing went out since the last update. That last packet, once a pass,
	// makes the other side answer, and an answer to a later packet finds a
	// lost one within a round trip instead of a time-out: at one datagram in
	// five lost, a lock-step segment still arrives within the look-ahead.
	bool NeedsSend() const { return bAckOwed || fIdle > 1.0f || (nInFlight > 0 && fIdle > 0.0f); }

	// Starts a packet: takes the next number and writes it with the
	// acknowledgements (uint16 number, uint16 highest received, uint32 mask);
	// returns the packet's serial.
	// A packet that carries no data (acknowledgements only) does not count
	// against the congestion window: there is nothing to send again, so its
	// loss neither holds the window nor shrinks it. It still yields a
	// round-trip sample when acknowledged and is still reported lost when
	// overdue (unanswered packets turn address probing on).
	TPacketSerial WritePacketHeader(CDataStream &out, bool carriesData = true);
	// The send of that packet failed: it no longer counts as in flight.
	void Cancel(TPacketSerial serial);

	// A received packet's number and acknowledgements. False when the packet
	// is old or a duplicate (nothing changes but the silence); otherwise the
	// serials of the packets the other side newly acknowledged are appended
	// to acknowledged.
	bool ReceivePacket(
		uint16_t number, uint16_t ackHighest, uint32_t ackMask, nstl::vector<TPacketSerial> *acknowledged);

	// One pass of dt seconds: advances the clocks and declares overdue packets
	// lost, and lost records older than lifetime expired; so too packets that
	// fell out of the acknowledgeable range.
	void Update(float dt, float lifetime, nstl::vector<TPacketSerial> *lost, nstl::vector<TPacketSerial> *expired);

	// The retransmission time-out the next update uses.
	float GetRetransmitTimeout(float lifetime) const;
	float GetAverageTime() const { return fAverageTime; }
	float GetSmoothedTime() const { return fSmoothedTime; }
	float GetSilence() const { return fSilence; }
	float GetCongestionWindow() const { return fCongestionWindow; }
	int GetInFlight() const { return nInFlight; }
	uint16_t GetNextNumber() const { return GetWireNumber(nNextSerial); }
	TPacketSerial GetNextSerial() const { return nNextSerial; }
	bool IsAckOwed() const { return bAckOwed; }

private:
	struct SSentRecord
	{
		double fSendTime;
		TPacketSerial nSerial;
		bool bWindowLimited;
		bool bCarriesData;
	};

	TPacketSerial nFirstSerial;
	TPacketSerial nNextSerial;
	uint32_t nHighestReceived = 0; // 0: nothing received yet
	uint32_t nExtensionBase = 0x10000;
	nstl::vector<uint32_t> received;
	uint32_t nAckedMask = 0;
	uint16_t nLastAcked = 0;
	bool bAnyAcked = false; // until then the mask says nothing about number 0
	float fSmoothedTime = 5.0f;
	float fSmoothedSquare = 25.0f;
	float fAverageTime = 0.0f;
	int nSamples = 0;
	float fSampleSum = 0.0f;
	float fWindowStart = 0.0f;
	float fCongestionWindow = 1.0f;
	float fMinimumWindow = 1.0f;
	int nInFlight = 0;
	float fIdle = 0.0f;
	float fSilence = 0.0f;
	double fClock = 0.0;
	double fNewestAckedSendTime = -1.0; // send time of the newest packet acknowledged in flight
	TPacketSerial nNewestAckedSerial = 0; // serial + 1 of the newest packet acknowledged in flight
	bool bAckOwed = true;
	nstl::list<SSentRecord> inFlight;
	nstl::list<SSentRecord> lost;

	static nstl::list<SSentRecord>::iterator FindRecord(nstl::list<SSentRecord> &records, TPacketSerial serial);
	bool IsReceived(uint32_t extended) const;
	void ForgetUnreachable();
	bool IsAcknowledgeable(TPacketSerial serial) const { return serial + ACKNOWLEDGEABLE_PACKETS >= nNextSerial; }
	// The packet an acknowledged number names; false when none sent lately has it.
	bool FindSentSerial(uint16_t number, TPacketSerial *serial) const;
	void ProcessAcknowledgements(uint16_t highest, uint32_t mask, nstl::vector<TPacketSerial> *acknowledged);
	void Acknowledge(uint16_t number, nstl::vector<TPacketSerial> *acknowledged);
	void TakeSample(float roundTrip);
	void ShrinkWindow();
};
} // namespace NNet
