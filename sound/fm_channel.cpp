/*
 * Carries a sound from waiting to ended, one Update per step of the layer. A step reads the clock,
 * starts the sound paused once it is due and its sample is there, seeks to make up for lateness,
 * unpauses it and then watches its passes. The 3D kind also keeps the mixer informed of position
 * and velocity. State between steps rests on nChannel, where -1 means no mixer channel is held,
 * and on bStarted. A true result keeps the sound on the layer's list even while it is silent;
 * false gets it dropped.
 */
#include "sound/fm_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/debug_output.h"
#include "sound/fm_layer.h"

namespace NFMSound
{
CChannel::CChannel(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode)
	: nStartTime(params.startTime), nLoopStopTime(params.loopStopTime), nPasses(params.passes)
{
	sample.SetNode(sampleNode);
	time.SetNode(timeNode);
}

CChannel::~CChannel()
{
	if (nChannel != -1)
		NMixer::StopSound(nChannel);
}

bool CChannel::CheckTime(uint32_t *now)
{
	if (time.GetNode() == nullptr || !time.Refresh())
	{
		if (nChannel != -1)
			NMixer::StopSound(nChannel);
		nChannel = -1;
		// With bStarted cleared, IsDue can answer true again, so the next step on which the clock
		// moves plays the sound anew at the offset its lateness gives.
		bStarted = false;
		return false;
	}
	*now = time.GetNode()->GetValue();
	return true;
}

// On null, Update returns true with bStarted still false, so the next step asks again. Lateness
// keeps growing meanwhile: a sample that arrives 400 ms after the start time begins 400 ms in.
CSample *CChannel::GetSample()
{
	TSampleNode *node = sample.GetNode();
	if (node == nullptr)
		return nullptr;
	sample.Refresh();
	// A sample destroyed by a restart of the layer is being loaded again, not
	// one that failed: wait for it like for a file still being read.
	CSample *value = node->GetValue();
	return IsValid(value) ? value : nullptr;
}

bool CChannel::IsDue(uint32_t now, uint32_t *offset) const
{
	if (bStarted || now <= nStartTime)
		return false;
	// The test above leaves now greater than nStartTime, so the unsigned difference cannot wrap.
	// With a start at 1000, now = 1049 gives offset 0 and now = 1050 gives 50.
	const uint32_t late = now - nStartTime;
	*offset = late >= LATE_START_MS ? late : 0;
	return true;
}

void CChannel::SetChannel(int channel, CSample *sampleObject)
{
	nChannel = channel;
	NMixer::SetLoopMode(channel, sampleObject->IsLooped() ? NMixer::MODE_LOOP_NORMAL : NMixer::MODE_LOOP_OFF);
}

bool CChannel::Seek(uint32_t elapsed, CSample *sampleObject)
{
	if (elapsed == 0)
		return true;
	NMixer::TSampleHandle handle = sampleObject->GetHandle();
	const int64_t length = NMixer::GetSampleLength(handle);
	// Needs the channel that SetChannel stored, because the frequency is read from it: 1000 ms at
	// 22050 Hz is frame 22050.
	const float frames = static_cast<float>(NMixer::GetFrequency(nChannel)) * 0.001f * static_cast<float>(elapsed);
	int64_t position = std::llrint(frames);
	if (sampleObject->IsLooped())
	{
		// A sample of unknown length cannot wrap: the mixer clamps instead.
		int loopStart = 0;
		// Loop ends are inclusive, hence the - 1 here and the + 1 in the lengths below.
		int loopEnd = static_cast<int>(length - 1);
		NMixer::GetSampleLoopPoints(handle, &loopStart, &loopEnd);
		if (length > 0 && position > loopEnd)
		{
			// The first pass runs to the loop end, every later one over the loop.
			const int64_t loopLength = static_cast<int64_t>(loopEnd) - loopStart + 1;
			// Frames past the end of the first pass. For a loop of 0 to 9999 and position 22050
			// this is 12050, so nPass grows by 2 and the position becomes 2050.
			const int64_t over = position - (static_cast<int64_t>(loopEnd) + 1);
			nPass += static_cast<int32_t>(over / loopLength + 1);
			position = loopStart + over % loopLength;
		}
	}
	else if (position >= length)
	{
		NMixer::StopSound(nChannel);
		nChannel = -1;
		return false;
	}
	NMixer::SetCurrentPosition(nChannel, static_cast<uint32_t>(std::clamp<int64_t>(position, 0, UINT32_MAX)));
	return true;
}

bool CChannel::TrackPasses(uint32_t now)
{
	// A sound still waiting for its start time or its sample holds no channel and must stay on the
	// list.
	if (now < nStartTime || nChannel == -1)
		return true;
	if (!NMixer::IsPlaying(nChannel))
	{
		NMixer::StopSound(nChannel);
		nChannel = -1;
		return false;
	}
	if (nPasses > 1)
	{
		const int32_t position = static_cast<int32_t>(NMixer::GetCurrentPosition(nChannel));
		// A position below the last one seen means the sound has wrapped. With nPasses = 3 the
		// second wrap brings nPass to 3 and switches looping off; zeroing nPasses then ends the
		// counting.
		if (position < nLastPosition)
		{
			++nPass;
			// From here on the pass that plays is the last.
			if (nPass == nPasses)
			{
				NMixer::SetLoopMode(nChannel, NMixer::MODE_LOOP_OFF);
				nPasses = 0;
			}
		}
		nLastPosition = position;
	}
	if (nLoopStopTime != 0 && now >= nLoopStopTime)
	{
		// Zeroed so that the loop mode is changed once. The channel is not stopped here; the
		// IsPlaying test above reports the end on a later step.
		nLoopStopTime = 0;
		NMixer::SetLoopMode(nChannel, NMixer::MODE_LOOP_OFF);
	}
	return true;
}

bool CChannel::PlayPaused(CSample *sampleObject)
{
	// Starting paused leaves room to set the loop mode, the position in the sound and the 3D
	// attributes before anything is heard.
	const int channel = NMixer::PlaySound(NMixer::FREE_CHANNEL, sampleObject->GetHandle(), nullptr, true);
	if (channel == -1)
	{
		NPlatform::OutputDebugText("Can't find free channel.\n");
		return false;
	}
	SetChannel(channel, sampleObject);
	return true;
}

bool CSound2D::Update()
{
	uint32_t now = 0;
	if (!CheckTime(&now))
		return true;
	uint32_t offset = 0;
	if (IsDue(now, &offset))
	{
		CSample *sampleObject = GetSample();
		if (sampleObject == nullptr)
			return true;
		// A sample that could not be loaded ends the sound; it is not a
		// shortage of channels.
		if (sampleObject->IsEmpty() || !PlayPaused(sampleObject))
			return false;
		bStarted = true;
		if (!Seek(offset, sampleObject))
			return false;
		NMixer::SetPaused(nChannel, false);
	}
	return TrackPasses(now);
}

CSound3D::CSound3D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode, TPositionNode *positionNode)
	: CChannel(sampleNode, params, timeNode)
{
	position.SetNode(positionNode);
}

CObjectBase *CSound3D::Clone() const
{
	CSound3D *copy = new CSound3D(*this);
	copy->sample.SetNode(sample.GetNode());
	copy->time.SetNode(time.GetNode());
	copy->position.SetNode(position.GetNode());
	return copy;
}

void CSound3D::Place(uint32_t now)
{
	CVec3 scaled = position.GetNode()->GetValue();
	scaled *= POSITION_SCALE;
	const float dt = static_cast<float>(now - nLastUpdateTime) * 0.001f;
	// Two steps at the same time (a paused game) keep the last velocity.
	CVec3 velocity = lastVelocity;
	if (dt > 0)
	{
		// Velocity is in mixer units per second: going from 10 to 11 world units in 20 ms is 1.0
		// to 1.1 scaled, so about 5.
		velocity = scaled;
		velocity -= lastPosition;
		velocity *= 1.0f / dt;
	}
	// Comparing the raw bytes spares the mixer a call when neither vector has changed.
	if (std::memcmp(&scaled, &lastPosition, sizeof(CVec3)) != 0 || std::memcmp(&velocity, &lastVelocity, sizeof(CVec3)) != 0)
		NMixer::Set3DAttributes(nChannel, &scaled.x, &velocity.x);
	lastPosition = scaled;
	lastVelocity = velocity;
	nLastUpdateTime = now;
}

bool CSound3D::Update()
{
	uint32_t now = 0;
	if (!CheckTime(&now))
		return true;
	// A missing position ends the sound, whereas a missing clock only silences it.
	if (position.GetNode() == nullptr)
		return false;
	position.Refresh();
	uint32_t offset = 0;
	if (IsDue(now, &offset))
	{
		CSample *sampleObject = GetSample();
		if (sampleObject == nullptr)
			return true;
		if (sampleObject->IsEmpty())
			return false;
		if (sampleObject->GetStreamHandle() != nullptr)
		{
			const int channel = NMixer::PlayStreamEx(NMixer::FREE_CHANNEL, sampleObject->GetStreamHandle(), nullptr, true);
			if (channel == -1)
				return false;
			SetChannel(channel, sampleObject);
		}
		else if (!PlayPaused(sampleObject))
			return false;
		bStarted = true;
		if (!Seek(offset, sampleObject))
			return false;
		CVec3 scaled = position.GetNode()->GetValue();
		scaled *= POSITION_SCALE;
		NMixer::Set3DAttributes(nChannel, &scaled.x, nullptr);
		// Seeds what Place measures from, so the first velocity is taken from the starting
		// position and not from stale values.
		lastPosition = scaled;
		lastVelocity = CVec3();
		nLastUpdateTime = now;
		NMixer::SetPaused(nChannel, false);
		return TrackPasses(now);
	}
	if (nChannel != -1)
		Place(now);
	return TrackPasses(now);
}

CSound2D *CreateSound2D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode)
{
	if (!IsRunning() || !IsValid(sampleNode) || !IsValid(timeNode))
		return nullptr;
	CSound2D *sound = new CSound2D(sampleNode, params, timeNode);
	RegisterChannel(sound);
	return sound;
}

CSound3D *CreateSound3D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode, TPositionNode *positionNode)
{
	if (!IsRunning() || !IsValid(sampleNode) || !IsValid(timeNode) || !IsValid(positionNode))
		return nullptr;
	CSound3D *sound = new CSound3D(sampleNode, params, timeNode, positionNode);
	RegisterChannel(sound);
	return sound;
}
} // namespace NFMSound
