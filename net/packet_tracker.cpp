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

CPacketTracker::CPacketTracker() : CPacketTracker(static_cast<uint16_t>(NPlatform::GetTickCountMs())) {}

CPacketTracker::CPacketTracker(uint16_t firstNumber) : nNextNumber(firstNumber) {}

uint16_t CPacketTracker::WritePacketHeader(CDataStream &out, bool carriesData)
{
	if (carriesData)
		++nInFlight;
	fIdle = 0.0f;
	const uint16_t number = nNextNumber++;
	out.WriteUInt16(number);
	out.WriteUInt16(static_cast<uint16_t>(nHighestReceived));
	uint32_t mask = 0;
	for (int j = 1; j <= ACK_WINDOW; ++j)
		if (IsReceived(nHighestReceived - static_cast<uint32_t>(j)))
			mask |= 1u << (j - 1);
	out.WriteUInt32(mask);
	ForgetUnreachable();
	const bool windowLimited = carriesData && static_cast<float>(nInFlight + 1) > fCongestionWindow;
	inFlight.push_back(SSentRecord{fClock, nSentCount++, number, windowLimited, carriesData});
	bAckOwed = false;
	return number;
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

void CPacketTracker::Cancel(uint16_t number)
{
	for (auto it = inFlight.begin(); it != inFlight.end(); ++it)
	{
		if (it->nNumber != number)
			continue;
		const bool counted = it->bCarriesData;
		inFlight.erase(it);
		if (counted)
		{
			--nInFlight;
			ShrinkWindow();
		}
		return;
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

bool CPacketTracker::ReceivePacket(uint16_t number, uint16_t ackHighest, uint32_t ackMask, nstl::vector<uint16_t> *acknowledged)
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

void CPacketTracker::ProcessAcknowledgements(uint16_t highest, uint32_t mask, nstl::vector<uint16_t> *acknowledged)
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

void CPacketTracker::Acknowledge(uint16_t number, nstl::vector<uint16_t> *acknowledged)
{
	for (auto it = inFlight.begin(); it != inFlight.end(); ++it)
	{
		if (it->nNumber != number)
			continue;
		if (it->bCarriesData)
			--nInFlight;
		if (it->bWindowLimited)
			fCongestionWindow += WINDOW_GROWTH;
		acknowledged->push_back(number);
		TakeSample(static_cast<float>(fClock - it->fSendTime));
		if (it->fSendTime > fNewestAckedSendTime)
			fNewestAckedSendTime = it->fSendTime;
		if (it->nSequence + 1 > nNewestAckedSequence)
			nNewestAckedSequence = it->nSequence + 1;
		inFlight.erase(it);
		return;
	}
	for (auto it = lost.begin(); it != lost.end(); ++it)
	{
		if (it->nNumber != number)
			continue;
		// A late acknowledgement of a packet declared lost still frees its data.
		acknowledged->push_back(number);
		TakeSample(static_cast<float>(fClock - it->fSendTime));
		lost.erase(it);
		return;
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

void CPacketTracker::Update(float dt, float lifetime, nstl::vector<uint16_t> *lostNumbers, nstl::vector<uint16_t> *expired)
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
		inFlight.front().nSequence + REORDER_PACKETS < nNewestAckedSequence))
	{
		if (inFlight.front().bCarriesData)
		{
			ShrinkWindow();
			--nInFlight;
		}
		lostNumbers->push_back(inFlight.front().nNumber);
		lost.push_back(inFlight.front());
		inFlight.pop_front();
	}
	for (auto it = lost.begin(); it != lost.end();)
	{
		if (fClock - it->fSendTime > lifetime)
		{
			expired->push_back(it->nNumber);
			it = lost.erase(it);
		}
		else
			++it;
	}
}
} // namespace NNet
