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
	// acknowledgements (uint16 number, uint16 highest received, uint32 mask).
	// A packet that carries no data (acknowledgements only) does not count
	// against the congestion window: there is nothing to send again, so its
	// loss neither holds the window nor shrinks it. It still yields a
	// round-trip sample when acknowledged and is still reported lost when
	// overdue (unanswered packets turn address probing on).
	uint16_t WritePacketHeader(CDataStream &out, bool carriesData = true);
	// The send of that packet failed: it no longer counts as in flight.
	void Cancel(uint16_t number);

	// A received packet's number and acknowledgements. False when the packet
	// is old or a duplicate (nothing changes but the silence); otherwise the
	// numbers the other side newly acknowledged are appended to acknowledged.
	bool ReceivePacket(uint16_t number, uint16_t ackHighest, uint32_t ackMask, nstl::vector<uint16_t> *acknowledged);

	// One pass of dt seconds: advances the clocks and declares overdue packets
	// lost, and lost records older than lifetime expired.
	void Update(float dt, float lifetime, nstl::vector<uint16_t> *lost, nstl::vector<uint16_t> *expired);

	// The retransmission time-out the next update uses.
	float GetRetransmitTimeout(float lifetime) const;
	float GetAverageTime() const { return fAverageTime; }
	float GetSmoothedTime() const { return fSmoothedTime; }
	float GetSilence() const { return fSilence; }
	float GetCongestionWindow() const { return fCongestionWindow; }
	int GetInFlight() const { return nInFlight; }
	uint16_t GetNextNumber() const { return nNextNumber; }
	bool IsAckOwed() const { return bAckOwed; }

private:
	struct SSentRecord
	{
		double fSendTime;
		uint64_t nSequence; // count of packets sent before it
		uint16_t nNumber;
		bool bWindowLimited;
		bool bCarriesData;
	};

	uint16_t nNextNumber;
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
	uint64_t nSentCount = 0;
	uint64_t nNewestAckedSequence = 0; // sequence + 1 of the newest packet acknowledged in flight
	bool bAckOwed = true;
	nstl::list<SSentRecord> inFlight;
	nstl::list<SSentRecord> lost;

	bool IsReceived(uint32_t extended) const;
	void ForgetUnreachable();
	void ProcessAcknowledgements(uint16_t highest, uint32_t mask, nstl::vector<uint16_t> *acknowledged);
	void Acknowledge(uint16_t number, nstl::vector<uint16_t> *acknowledged);
	void TakeSample(float roundTrip);
	void ShrinkWindow();
};
} // namespace NNet
