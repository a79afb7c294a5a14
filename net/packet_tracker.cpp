#include "net/packet_tracker.h"

#include <cmath>

#include "fileio/data_stream.h"
#include "platform/clock.h"

namespace NNet
{
namespace
{
constexpr int ACK_WINDOW = 32;
constexpr float WINDOW_GROWTH = 0.02f;
constexpr float WINDOW_SHRINK = 0.5f;
constexpr float SMOOTHING = 0.07f;
constexpr float MEASURING_WINDOW = 4.0f;
constexpr float MIN_TIMEOUT = 0.1f;
constexpr uint64_t REORDER_PACKETS = 3;
} // namespace

// Both lists hold their records in serial order, which is also the order of
// their send times: packets go in flight in order and are declared lost from
// the oldest on. Acknowledgements mostly name recent packets, so the search
// runs from the newest end, and a list the serial lies outside is skipped.
nstl::list<CPacketTracker::SSentRecord>::iterator CPacketTracker::FindRecord(
	nstl::list<SSentRecord> &records, TPacketSerial serial)
{
	if (records.empty() || serial < records.front().nSerial || serial > records.back().nSerial)
		return records.end();
	for (auto it = records.end(); it != records.begin();)
	{
		--it;
		if (it->nSerial == serial)
			return it;
		if (it->nSerial < serial)
			break;
	}
	return records.end();
}

CPacketTracker::CPacketTracker() : CPacketTracker(static_cast<uint16_t>(NPlatform::GetTickCountMs())) {}

CPacketTracker::CPacketTracker(uint16_t firstNumber) : nFirstSerial(firstNumber), nNextSerial(firstNumber) {}

TPacketSerial CPacketTracker::WritePacketHeader(CDataStream &out, bool carriesData)
{
	if (carriesData)
		++nInFlight;
	fIdle = 0.0f;
	const TPacketSerial serial = nNextSerial++;
	out.WriteUInt16(GetWireNumber(serial));
	out.WriteUInt16(static_cast<uint16_t>(nHighestReceived));
	uint32_t mask = 0;
	for (int j = 1; j <= ACK_WINDOW; ++j)
		if (IsReceived(nHighestReceived - static_cast<uint32_t>(j)))
			mask |= 1u << (j - 1);
	out.WriteUInt32(mask);
	ForgetUnreachable();
	const bool windowLimited = carriesData && static_cast<float>(nInFlight + 1) > fCongestionWindow;
	inFlight.push_back(SSentRecord{fClock, serial, windowLimited, carriesData});
	bAckOwed = false;
	return serial;
}

void CPacketTracker::SetMinimumWindow(float packets)
{
	fMinimumWindow = packets;
	if (fCongestionWindow < fMinimumWindow)
		fCongestionWindow = fMinimumWindow;
}

void CPacketTracker::ShrinkWindow()
{
	fCongestionWindow -= WINDOW_SHRINK;
	if (fCongestionWindow < fMinimumWindow)
		fCongestionWindow = fMinimumWindow;
}

void CPacketTracker::Cancel(TPacketSerial serial)
{
	const auto it = FindRecord(inFlight, serial);
	if (it == inFlight.end())
		return;
	const bool counted = it->bCarriesData;
	inFlight.erase(it);
	if (counted)
	{
		--nInFlight;
		ShrinkWindow();
	}
}

void CPacketTracker::ForgetUnreachable()
{
	// Numbers this far below the highest are refused as old anyway and lie
	// outside the acknowledgement mask.
	for (size_t i = 0; i < received.size();)
	{
		if (received[i] + ACK_WINDOW < nHighestReceived)
		{
			received[i] = received[received.size() - 1];
			received.pop_back();
		}
		else
			++i;
	}
}

bool CPacketTracker::IsReceived(uint32_t extended) const
{
	for (uint32_t x : received)
		if (x == extended)
			return true;
	return false;
}

bool CPacketTracker::ReceivePacket(
	uint16_t number, uint16_t ackHighest, uint32_t ackMask, nstl::vector<TPacketSerial> *acknowledged)
{
	fSilence = 0.0f;
	uint32_t x = nExtensionBase + number;
	if (nHighestReceived == 0)
		nHighestReceived = x;
	const int64_t ahead = static_cast<int64_t>(x) - static_cast<int64_t>(nHighestReceived);
	if (ahead > 0x8000)
		x -= 0x10000;
	else if (ahead < -0x8000)
	{
		// The 16-bit numbers wrapped.
		nExtensionBase += 0x10000;
		x += 0x10000;
	}
	if (x + ACK_WINDOW < nHighestReceived || IsReceived(x))
		return false;
	if (x > nHighestReceived)
	{
		nHighestReceived = x;
		// Keeps the list short even when no packet goes out for a while.
		if (received.size() > 4 * ACK_WINDOW)
			ForgetUnreachable();
	}
	received.push_back(x);
	ProcessAcknowledgements(ackHighest, ackMask, acknowledged);
	bAckOwed = true;
	return true;
}

bool CPacketTracker::FindSentSerial(uint16_t number, TPacketSerial *serial) const
{
	if (nNextSerial == nFirstSerial)
		return false;
	const TPacketSerial newest = nNextSerial - 1;
	const uint16_t back = static_cast<uint16_t>(GetWireNumber(newest) - number);
	if (back >= ACKNOWLEDGEABLE_PACKETS || newest - nFirstSerial < back)
		return false; // a number not sent lately: nothing it could name is still known
	*serial = newest - back;
	return true;
}

void CPacketTracker::ProcessAcknowledgements(uint16_t highest, uint32_t mask, nstl::vector<TPacketSerial> *acknowledged)
{
	const int d = static_cast<int16_t>(static_cast<uint16_t>(highest - nLastAcked));
	if (!bAnyAcked)
	{
		// Before the first acknowledgement nothing counts as reported; shifting
		// in "last acknowledged" would mark a packet numbered 0 as done.
		nAckedMask = 0;
		bAnyAcked = true;
	}
	else if (d > 0)
		nAckedMask = d - 1 >= 32 ? 0 : ((nAckedMask * 2) + 1) << (d - 1);
	else
		nAckedMask = -d >= 32 ? 0 : nAckedMask >> -d;
	const uint32_t fresh = mask & ~nAckedMask;
	nAckedMask |= mask;
	nLastAcked = highest;
	Acknowledge(highest, acknowledged);
	for (int j = 1; j <= ACK_WINDOW; ++j)
		if ((fresh >> (j - 1)) & 1)
			Acknowledge(static_cast<uint16_t>(highest - j), acknowledged);
}

void CPacketTracker::Acknowledge(uint16_t number, nstl::vector<TPacketSerial> *acknowledged)
{
	TPacketSerial serial = 0;
	if (!FindSentSerial(number, &serial))
		return;
	if (const auto it = FindRecord(inFlight, serial); it != inFlight.end())
	{
		if (it->bCarriesData)
			--nInFlight;
		if (it->bWindowLimited)
			fCongestionWindow += WINDOW_GROWTH;
		acknowledged->push_back(serial);
		TakeSample(static_cast<float>(fClock - it->fSendTime));
		if (it->fSendTime > fNewestAckedSendTime)
			fNewestAckedSendTime = it->fSendTime;
		if (it->nSerial + 1 > nNewestAckedSerial)
			nNewestAckedSerial = it->nSerial + 1;
		inFlight.erase(it);
		return;
	}
	if (const auto it = FindRecord(lost, serial); it != lost.end())
	{
		// A late acknowledgement of a packet declared lost still frees its data.
		acknowledged->push_back(serial);
		TakeSample(static_cast<float>(fClock - it->fSendTime));
		lost.erase(it);
	}
}

void CPacketTracker::TakeSample(float roundTrip)
{
	++nSamples;
	fSmoothedTime = SMOOTHING * roundTrip + (1.0f - SMOOTHING) * fSmoothedTime;
	fSmoothedSquare = SMOOTHING * roundTrip * roundTrip + (1.0f - SMOOTHING) * fSmoothedSquare;
	fSampleSum += roundTrip;
	if (fWindowStart + MEASURING_WINDOW < fClock)
	{
		fAverageTime = fSampleSum / static_cast<float>(nSamples);
		// The next window starts with this average weighted as two samples.
		nSamples = 2;
		fWindowStart = static_cast<float>(fClock);
		fSampleSum = 2.0f * fAverageTime;
	}
}

float CPacketTracker::GetRetransmitTimeout(float lifetime) const
{
	float rto = fSmoothedTime + 3.0f * std::sqrt(std::fabs(fSmoothedTime * fSmoothedTime - fSmoothedSquare));
	if (rto < MIN_TIMEOUT)
		rto = MIN_TIMEOUT;
	if (rto > lifetime)
		rto = lifetime;
	return rto;
}

void CPacketTracker::Update(
	float dt, float lifetime, nstl::vector<TPacketSerial> *lostSerials, nstl::vector<TPacketSerial> *expired)
{
	fSilence += dt;
	fIdle += dt;
	fClock += dt;
	const float rto = GetRetransmitTimeout(lifetime);
	// A packet is lost once it is overdue, or once a packet sent clearly
	// after it was acknowledged: the other side answers every packet, so a
	// later answer means this one is not coming. "Clearly after" is a quarter
	// of the round trip later, or three packets later: packets of one pass go
	// out together, and waiting for a later pass would cost a round trip per
	// loss.
	const double reorderAllowance = 0.25 * fSmoothedTime;
	while (!inFlight.empty() && (fClock - inFlight.front().fSendTime > rto ||
		inFlight.front().fSendTime + reorderAllowance < fNewestAckedSendTime ||
		inFlight.front().nSerial + REORDER_PACKETS < nNewestAckedSerial ||
		!IsAcknowledgeable(inFlight.front().nSerial)))
	{
		if (inFlight.front().bCarriesData)
		{
			ShrinkWindow();
			--nInFlight;
		}
		lostSerials->push_back(inFlight.front().nSerial);
		lost.push_back(inFlight.front());
		inFlight.pop_front();
	}
	while (!lost.empty() && (fClock - lost.front().fSendTime > lifetime || !IsAcknowledgeable(lost.front().nSerial)))
	{
		expired->push_back(lost.front().nSerial);
		lost.pop_front();
	}
}
} // namespace NNet
