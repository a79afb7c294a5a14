// The mixing itself: channel bookkeeping and the per-voice render loops
// (linear interpolation, loop wrap, gains from volume, pan and 3D distance).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/mixer_state.h"

namespace NMixer
{
namespace
{
// 19 bits of generation above 12 bits of index make 31, so the sign bit stays clear.
constexpr uint32_t MAX_GENERATION = 0x7FFFF; // handles stay positive ints
// One over 2 to the power of 23, matching the 23 fraction bits that FractionOf keeps.
constexpr float FRACTION_SCALE = 1.0f / 8388608.0f;
// The Doppler shift is bounded so that a jump of a source between two
// updates cannot make it shriek or growl.
constexpr float MIN_DOPPLER = 0.5f;
constexpr float MAX_DOPPLER = 2.0f;
// Streams are never taken from by sounds.
constexpr int STREAM_PRIORITY = 256;

inline float FractionOf(uint64_t position)
{
	// Drops the low 9 of the 32 fraction bits. The 23 left fit a float exactly, so the result
	// stays below 1; 0x80000000 becomes 4194304 and then 0.5.
	return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(position) >> 9)) * FRACTION_SCALE;
}

// n frames whose successor frame is in the data: interpolate and accumulate.
template <int C> void MixRun(const float *data, uint64_t *position, uint64_t step, int n, float *out, float gainLeft, float gainRight)
{
	uint64_t pos = *position;
	for (int i = 0; i < n; ++i)
	{
		const uint32_t index = static_cast<uint32_t>(pos >> 32);
		const float fraction = FractionOf(pos);
		if constexpr (C == 1)
		{
			// Reads index + 1 as well, so the caller must end the run before the last frame of the
			// data.
			const float s0 = data[index];
			const float s = s0 + (data[index + 1] - s0) * fraction;
			out[2 * i] += s * gainLeft;
			out[2 * i + 1] += s * gainRight;
		}
		else
		{
			// Frames are interleaved: f[0] and f[1] are this frame's left and right, f[2] and f[3]
			// the next one's.
			const float *f = data + 2 * static_cast<size_t>(index);
			const float left = f[0] + (f[2] - f[0]) * fraction;
			const float right = f[1] + (f[3] - f[1]) * fraction;
			out[2 * i] += left * gainLeft;
			out[2 * i + 1] += right * gainRight;
		}
		pos += step;
	}
	*position = pos;
}

void MixRun(int channels, const float *data, uint64_t *position, uint64_t step, int n, float *out, float gainLeft, float gainRight)
{
	// The channel count is tested once per run instead of once per frame. Anything but 1 is read
	// as stereo.
	if (channels == 1)
		MixRun<1>(data, position, step, n, out, gainLeft, gainRight);
	else
		MixRun<2>(data, position, step, n, out, gainLeft, gainRight);
}

// One frame between explicit current and next frames.
void MixFrame(int channels, const float *current, const float *next, uint64_t position, float *out, float gainLeft, float gainRight)
{
	const float fraction = FractionOf(position);
	const float left = current[0] + (next[0] - current[0]) * fraction;
	const float right = channels == 1 ? left : current[1] + (next[1] - current[1]) * fraction;
	out[0] += left * gainLeft;
	out[1] += right * gainRight;
}

// Frames from the position while the integer part stays below boundary.
int FramesBefore(uint64_t position, uint64_t step, int64_t boundary, int wanted)
{
	// A voice that stands still never reaches the boundary, and the division below would be by
	// zero.
	if (step == 0)
		return wanted;
	const uint64_t limit = static_cast<uint64_t>(boundary) << 32;
	// Rounds up, so the frame that first reaches the boundary is not counted. From position 0 with
	// a step of 1.5 and a boundary of 3 it gives 2: frames 0 and 1.5. The position must lie below
	// the boundary, or the unsigned subtraction wraps.
	const uint64_t n = (limit - position + step - 1) / step;
	return static_cast<int>(std::min<uint64_t>(n, static_cast<uint64_t>(wanted)));
}

float Dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct SGains
{
	float left = 1;
	float right = 1;
	float pitch = 1; // Doppler factor
};

SGains ComputeGains(const SMixerState &state, const SVoice &voice, int channels)
{
	SGains gains;
	// The volumes multiply: 128 on the voice and 128 on the master give about 0.25.
	float level = static_cast<float>(voice.volume) / 255.0f;
	if (!voice.absoluteVolume)
		level *= static_cast<float>(state.sfxMasterVolume) / 255.0f;
	float balance = 0; // -1 left .. 1 right
	bool balanced = false;
	if (voice.is3D)
	{
		float relative[3];
		for (int i = 0; i < 3; ++i)
			relative[i] = voice.position3D[i] - state.listenerPosition[i];
		const float distance = std::sqrt(Dot(relative, relative));
		const float minDistance = voice.minDistance;
		// A maximum below the minimum would make the quotient exceed 1 and amplify the sound. With
		// 10 and 100 the level is 0.5 at distance 20 and stays at 0.1 beyond 100.
		const float maxDistance = std::max(voice.maxDistance, minDistance);
		// Inverse-distance roll-off, held at its value at the maximum distance.
		if (distance > minDistance)
			level *= minDistance / std::min(distance, maxDistance);
		// At the listener's own position there is no direction, so balance and pitch keep their
		// neutral values.
		if (distance > 0)
		{
			balance = Dot(relative, state.listenerRight) / distance;
			balanced = true;
			float motion[3];
			for (int i = 0; i < 3; ++i)
				motion[i] = voice.velocity3D[i] - state.listenerVelocity[i];
			// Positive when the source moves away, which lowers the pitch. The floor of 1 below
			// keeps the divisor positive for a source approaching faster than sound.
			const float away = Dot(motion, relative) / distance;
			gains.pitch = std::clamp(SPEED_OF_SOUND / std::max(SPEED_OF_SOUND + away, 1.0f), MIN_DOPPLER, MAX_DOPPLER);
		}
	}
	else if (voice.pan != STEREO_PAN)
	{
		// Balance: the centre keeps both sides at full level.
		gains.left = voice.pan <= 128 ? 1.0f : static_cast<float>(255 - voice.pan) / 127.0f;
		// There are 128 steps below the centre and 127 above, hence the two divisors. Pan 64 gives
		// left 1 and right 0.5.
		gains.right = voice.pan >= 128 ? 1.0f : static_cast<float>(voice.pan) / 128.0f;
	}
	if (balanced)
	{
		// The near side stays at full level and only the far side drops: a balance of 0.5 gives
		// left 0.5 and right 1.
		gains.left = std::min(1.0f, 1.0f - balance);
		gains.right = std::min(1.0f, 1.0f + balance);
	}
	gains.left *= level;
	gains.right *= level;
	if (voice.surround && channels == 1)
		gains.right = -gains.right;
	return gains;
}

uint64_t StepOf(const SMixerState &state, const SVoice &voice, float pitch)
{
	if (voice.frequency <= 0)
		return 0;
	// Source frames per output frame in 32.32 fixed point. 22050 Hz mixed at 44100 is 0.5, stored
	// as 2147483648.
	const double step = static_cast<double>(voice.frequency) * pitch / state.mixRate * 4294967296.0;
	// Garbage 3D input must not turn into an undefined conversion.
	if (!(step >= 0.0 && step < 1.0e18))
		return 0;
	return static_cast<uint64_t>(step);
}

void MixSampleVoice(SVoice &voice, float *out, int frameCount, const SGains &gains, uint64_t step)
{
	const SSample &sample = *voice.sample;
	const float *data = sample.data.data();
	const int c = sample.channels;
	const int64_t length = sample.length;
	const int64_t loopStart = sample.loopStart;
	const int64_t loopEnd = sample.loopEnd;
	int done = 0;
	// Each turn mixes either a run of frames that have an ordinary successor or the single frame
	// at the boundary, then wraps or stops the voice if it went past.
	while (done < frameCount)
	{
		const bool looping = voice.loopMode == MODE_LOOP_NORMAL;
		int64_t index = static_cast<int64_t>(voice.position >> 32);
		if (index >= length)
		{
			StopVoice(voice);
			return;
		}
		// The last frame whose successor is not simply the next one.
		const int64_t boundary = looping && index <= loopEnd ? loopEnd : length - 1;
		if (index < boundary)
		{
			const int n = FramesBefore(voice.position, step, boundary, frameCount - done);
			MixRun(c, data, &voice.position, step, n, out + 2 * done, gains.left, gains.right);
			done += n;
		}
		else
		{
			const float *current = data + index * c;
			// The loop's last frame blends into its first one, which avoids a click; without a
			// loop the last frame is held.
			const float *next = looping ? data + loopStart * c : current;
			MixFrame(c, current, next, voice.position, out + 2 * done, gains.left, gains.right);
			voice.position += step;
			++done;
		}
		index = static_cast<int64_t>(voice.position >> 32);
		if (index > boundary)
		{
			if (!looping)
			{
				StopVoice(voice);
				return;
			}
			const int64_t loopLength = loopEnd - loopStart + 1;
			// Counts how far the step went past the boundary, and the modulo covers steps longer
			// than the loop. With a loop from 100 to 199, frame 203 is 3 over and becomes 103; the
			// fraction is kept.
			const int64_t over = index - (boundary + 1);
			const uint64_t wrapped = static_cast<uint64_t>(loopStart + over % loopLength);
			voice.position = (wrapped << 32) | (voice.position & 0xFFFFFFFFu);
		}
	}
}

void MixStreamVoice(SMixerState &state, SVoice &voice, float *out, int frameCount, const SGains &gains, uint64_t step)
{
	SStream &stream = *voice.stream;
	const int c = stream.channels;
	int done = 0;
	while (done < frameCount)
	{
		const int64_t index = static_cast<int64_t>(voice.position >> 32);
		// Distance from this frame to the last one still to be mixed. The window is asked to reach
		// two past that frame's index, since its end is exclusive and interpolation needs the
		// successor.
		const uint64_t span = static_cast<uint64_t>(frameCount - done - 1) * step;
		FillStreamWindow(stream, static_cast<int64_t>((voice.position + span) >> 32) + 2);
		// Nothing was decoded for this position, so the stream has ended or the window has moved
		// on. The loop is left with break, not return, so passes and sync points already reached
		// are still handled below.
		if (index >= stream.decodedEnd || index < stream.windowStart)
		{
			StopVoice(voice);
			break;
		}
		const float *data = stream.window.data();
		const int64_t boundary = stream.decodedEnd - 1;
		const uint64_t origin = static_cast<uint64_t>(stream.windowStart) << 32;
		if (index < boundary)
		{
			const int n = FramesBefore(voice.position, step, boundary, frameCount - done);
			// MixRun indexes from the start of the window, so the position is made relative to it
			// and turned back afterwards.
			uint64_t relative = voice.position - origin;
			MixRun(c, data, &relative, step, n, out + 2 * done, gains.left, gains.right);
			voice.position = relative + origin;
			done += n;
		}
		else
		{
			// The last frame of a stream that has ended.
			const float *current = data + (index - stream.windowStart) * c;
			MixFrame(c, current, current, voice.position, out + 2 * done, gains.left, gains.right);
			voice.position += step;
			++done;
		}
	}
	const int64_t index = static_cast<int64_t>(voice.position >> 32);
	// Moves the base that GetCurrentPosition subtracts once the voice has reached the next pass,
	// not when it was decoded ahead.
	while (!stream.pendingPasses.empty() && stream.pendingPasses.front() <= index)
	{
		stream.passBase = stream.pendingPasses.front();
		stream.pendingPasses.pop_front();
	}
	while (!stream.pendingSyncs.empty() && stream.pendingSyncs.front().first <= index)
	{
		// Only queued here, as the lock is held; Update makes the callbacks.
		state.syncEvents.push_back(SSyncEvent{&stream, stream.pendingSyncs.front().second});
		stream.pendingSyncs.pop_front();
	}
	// Skipped for a voice that stopped above. For a playing one, frames well behind the position
	// can go.
	if (voice.active)
		TrimStreamWindow(stream, index - 1);
}
} // namespace

SMixerState &State()
{
	// Created on first use and not destroyed at exit, so a thread still running then finds it
	// intact.
	static SMixerState *state = new SMixerState;
	return *state;
}

bool Fail(int error)
{
	// Takes no lock: the caller already holds it. The fixed false lets callers fail in one return
	// statement.
	State().lastError = error;
	return false;
}

SVoice *FindVoice(int channel)
{
	SMixerState &state = State();
	if (channel < 0 || !state.initialised)
		return nullptr;
	const size_t index = static_cast<size_t>(GetChannelIndex(channel));
	const uint32_t generation = static_cast<uint32_t>(channel) >> 12;
	if (index >= state.voices.size())
		return nullptr;
	SVoice &voice = state.voices[index];
	// Generation 0 is a plain channel number and matches whatever plays there. Otherwise 0x5003
	// means channel 3 at generation 5, and is refused once the channel has been started again.
	if (generation != 0 && generation != voice.generation)
		return nullptr;
	return &voice;
}

int MakeHandle(int index, const SVoice &voice) { return index | static_cast<int>(voice.generation << 12); }

void StopVoice(SVoice &voice)
{
	// Cleared only if the stream still names this voice, so stopping an old voice does not detach
	// a stream that plays elsewhere.
	if (voice.stream != nullptr && voice.stream->channel >= 0 && FindVoice(voice.stream->channel) == &voice)
		voice.stream->channel = -1;
	voice.active = false;
	voice.paused = false;
	voice.sample = nullptr;
	voice.stream = nullptr;
}

int AllocateChannel(int requested, int priority)
{
	SMixerState &state = State();
	const int count = static_cast<int>(state.voices.size());
	if (requested != FREE_CHANNEL)
	{
		// Only the index part of a requested handle counts, so an old handle still selects its
		// channel.
		const int index = GetChannelIndex(requested);
		if (requested < 0 || index >= count)
		{
			Fail(ERR_INVALID_PARAM);
			return -1;
		}
		StopVoice(state.voices[index]);
		return index;
	}
	for (int i = 1; i <= count; ++i)
	{
		// Channel 0 is tried last: four channels are searched as 1, 2, 3, 0.
		const int index = i % count;
		if (!state.voices[index].active)
			return index;
	}
	int victim = -1;
	for (int i = 0; i < count; ++i)
	{
		const SVoice &voice = state.voices[i];
		// Equal priority does not displace. Among the lower ones the lowest goes first, and the
		// longest-playing one on a tie.
		if (voice.priority >= priority)
			continue;
		if (victim < 0 || voice.priority < state.voices[victim].priority ||
			(voice.priority == state.voices[victim].priority && voice.order < state.voices[victim].order))
			victim = i;
	}
	if (victim < 0)
	{
		Fail(ERR_CHANNEL_ALLOC);
		return -1;
	}
	StopVoice(state.voices[victim]);
	return victim;
}

SVoice &StartVoice(int index)
{
	SMixerState &state = State();
	SVoice &voice = state.voices[index];
	const uint32_t generation = state.nextGeneration;
	// Runs from 1 to MAX_GENERATION and back to 1, skipping 0, which FindVoice reads as a plain
	// channel number.
	state.nextGeneration = state.nextGeneration % MAX_GENERATION + 1;
	voice = SVoice();
	voice.generation = generation;
	voice.active = true;
	voice.order = ++state.playCounter;
	return voice;
}

void MixLocked(float *out, int frameCount)
{
	SMixerState &state = State();
	std::fill(out, out + 2 * static_cast<size_t>(frameCount), 0.0f);
	for (SVoice &voice : state.voices)
	{
		// A paused voice is passed over whole, so its position does not move.
		if (!voice.active || voice.paused)
			continue;
		if (voice.sample != nullptr)
		{
			const SGains gains = ComputeGains(state, voice, voice.sample->channels);
			MixSampleVoice(voice, out, frameCount, gains, StepOf(state, voice, gains.pitch));
		}
		else if (voice.stream != nullptr)
		{
			const SGains gains = ComputeGains(state, voice, voice.stream->channels);
			MixStreamVoice(state, voice, out, frameCount, gains, StepOf(state, voice, gains.pitch));
		}
		else
			StopVoice(voice);
	}
	// Clamped after all voices are summed, so that loud voices that cancel each other out are not
	// cut one by one.
	for (size_t i = 0; i < 2 * static_cast<size_t>(frameCount); ++i)
		out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int GetStreamPriority() { return STREAM_PRIORITY; }
} // namespace NMixer
