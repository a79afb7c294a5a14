// The mixer's calls for the library as a whole, samples and channels. Each
// takes the state's lock for its whole duration.
#include <algorithm>
#include <string>

#include "platform/debug_output.h"
#include "platform/clock.h"
#include "platform/sound/mixer_state.h"

namespace NMixer
{
namespace
{
constexpr int MIN_MIX_RATE = 8000;
constexpr int MAX_MIX_RATE = 192000;
// Upper bound for a frequency set by the caller. SetSampleDefaults accepts 1 and up, SetFrequency
// also 0.
constexpr int MAX_FREQUENCY = 1000000;

using TGuard = std::lock_guard<std::mutex>;

// Looks the pointer up in the set of live samples without following it, so a handle that was
// already freed can be tested. The caller holds the lock.
bool IsKnownSample(TSampleHandle sample) { return sample != nullptr && State().samples.count(sample) != 0; }

// The voice of a channel handle, or null with ERR_INVALID_PARAM.
SVoice *VoiceOrFail(int channel)
{
	// FindVoice also gives null before Init, so the error is chosen here to tell a missing Init
	// from a bad handle.
	SVoice *voice = FindVoice(channel);
	if (voice == nullptr)
		Fail(State().initialised ? ERR_INVALID_PARAM : ERR_UNINITIALIZED);
	return voice;
}

// The voice of a channel that plays, or null.
SVoice *ActiveVoiceOrFail(int channel)
{
	// A voice that has finished keeps its generation, so its handle still finds it until the
	// channel is reused; the active flag is what rules it out.
	SVoice *voice = VoiceOrFail(channel);
	if (voice != nullptr && !voice->active)
	{
		Fail(ERR_INVALID_PARAM);
		return nullptr;
	}
	return voice;
}

// At the origin, facing +z with +y up.
void ResetListener(SMixerState &state)
{
	// These three agree with SetListener3DAttributes, where top x forward gives right: (0,1,0) x
	// (0,0,1) = (1,0,0).
	const float forward[3] = {0, 0, 1};
	const float top[3] = {0, 1, 0};
	const float right[3] = {1, 0, 0};
	std::fill(state.listenerPosition, state.listenerPosition + 3, 0.0f);
	std::fill(state.listenerVelocity, state.listenerVelocity + 3, 0.0f);
	std::copy(forward, forward + 3, state.listenerForward);
	std::copy(top, top + 3, state.listenerTop);
	std::copy(right, right + 3, state.listenerRight);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

void FreeEverything(SMixerState &state)
{
	// Voices are stopped first because StopVoice still reads the stream a voice points to.
	for (SVoice &voice : state.voices)
		StopVoice(voice);
	// Goes before the streams are closed, as it reads the stream pointer in each sample. A sample
	// with a stream is that stream's handle and is not deleted here.
	for (SSample *sample : state.samples)
		if (sample->stream == nullptr)
			delete sample;
	state.samples.clear();
	for (SStream *stream : state.streams)
		CloseStreamFile(stream);
	state.streams.clear();
	state.syncEvents.clear();
	state.voices.clear();
}

// The length a position on the voice is clamped to.
int64_t VoiceLength(const SVoice &voice)
{
	if (voice.sample != nullptr)
		return voice.sample->length;
	if (voice.stream != nullptr)
		return voice.stream->length;
	return 0;
}

// The volume of a playing voice, 0 to 255; absolute: the SFX master volume
// does not scale it.
bool SetVoiceVolume(int channel, int volume, bool absolute)
{
	TGuard guard(State().lock);
	// The handle is checked before the volume, so a stale channel fails the same way whatever
	// volume is passed.
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	if (!InRange(volume, 0, 255))
		return Fail(ERR_INVALID_PARAM);
	voice->volume = volume;
	// Each call sets the flag anew, so the last of SetVolume and SetVolumeAbsolute decides whether
	// the master volume applies.
	voice->absoluteVolume = absolute;
	return true;
}
} // namespace

// ---- Library control -------------------------------------------------------------

float GetVersion()
{
	TGuard guard(State().lock);
	// A reported version of 0 means none was set, and the built-in number is given.
	return State().reportedVersion != 0 ? State().reportedVersion : MIXER_VERSION;
}

void SetReportedVersion(float version)
{
	TGuard guard(State().lock);
	State().reportedVersion = version;
}

bool SetOutput(EOutput output)
{
	TGuard guard(State().lock);
	// Init reads the output kind when it decides whether to open a device, so it cannot change
	// until Close.
	if (State().initialised)
		return Fail(ERR_INIT);
	if (output != OUTPUT_AUTO && output != OUTPUT_SILENT && output != OUTPUT_OFFLINE)
		return Fail(ERR_INVALID_PARAM);
	State().output = output;
	return true;
}

EOutput GetOutput()
{
	TGuard guard(State().lock);
	return State().output;
}

bool SetDriver(int driver)
{
	TGuard guard(State().lock);
	if (State().initialised)
		return Fail(ERR_INIT);
	// Only the sign is checked here; whether such a driver exists is not.
	if (driver < 0)
		return Fail(ERR_INVALID_PARAM);
	State().driver = driver;
	return true;
}

bool SetWindowHandle(void *window)
{
	TGuard guard(State().lock);
	State().window = window;
	return true;
}

bool Init(int mixRate, int maxChannels, uint32_t flags)
{
	SMixerState &state = State();
	{
		TGuard guard(state.lock);
		if (state.initialised)
			return Fail(ERR_INIT);
		// The channel limit keeps each index small enough for the index bits of a handle. No flag
		// is supported, so a non-zero value fails instead of being ignored.
		if (!InRange(mixRate, MIN_MIX_RATE, MAX_MIX_RATE) || !InRange(maxChannels, 1, CHANNEL_INDEX_MASK) || flags != 0)
			return Fail(ERR_INVALID_PARAM);
		state.mixRate = mixRate;
		// Replaces the voices with fresh ones. The generation counter is not restarted, so after a
		// Close and Init new channels do not repeat the generations of old handles until the
		// counter wraps.
		state.voices.assign(static_cast<size_t>(maxChannels), SVoice());
		ResetListener(state);
		// Offline output is not silent: nothing is mixed until Render asks for it. The silent and
		// automatic kinds start as silent, and automatic drops that once a device opens, so a
		// missing device does not make Init fail.
		state.silent = state.output != OUTPUT_OFFLINE;
		if (state.output == OUTPUT_AUTO)
		{
			std::string reason;
			if (OpenDevice(&reason))
				state.silent = false;
			else
				NPlatform::OutputDebugText(("Sound output: no audio device (" + reason + "); the mixer runs without output.\n").c_str());
		}
		// The start time and the count of frames mixed since then are reset together, because
		// silent output is paced from them.
		state.silentStart = NPlatform::GetPerformanceCounter();
		state.silentMixed = 0;
		state.lastError = ERR_NONE;
		state.initialised = true;
	}
	// Started after the lock is released, since the callback thread takes it, and after the state
	// is complete, so the first callback finds voices and mix rate in place.
	StartDevice();
	return true;
}

void Close()
{
	SMixerState &state = State();
	uint32_t device = 0;
	{
		TGuard guard(state.lock);
		if (!state.initialised)
			return;
		// Taking the device out of the state while marking it closed lets one caller alone close
		// it; a second Close returns above.
		device = state.device;
		state.device = 0;
		state.initialised = false;
	}
	// Without the lock: closing waits for the callback thread, which takes it.
	CloseDevice(device);
	// Voices, samples and streams are freed only now, when the callback can no longer be mixing
	// from them.
	TGuard guard(state.lock);
	FreeEverything(state);
}

bool IsInitialised()
{
	TGuard guard(State().lock);
	return State().initialised;
}

void Update()
{
	SMixerState &state = State();
	std::vector<SSyncEvent> events;
	{
		// Decoding ahead and collecting events happen under the lock; the callbacks run after it
		// is released. The mutex is not recursive, so a callback that called the mixer with the
		// lock held would block itself.
		TGuard guard(state.lock);
		if (!state.initialised)
			return;
		// Keep about a second decoded ahead of each playing stream, so the
		// device's thread rarely has to decode.
		for (SVoice &voice : state.voices)
			if (voice.active && voice.stream != nullptr)
				FillStreamWindow(*voice.stream, static_cast<int64_t>(voice.position >> 32) + voice.stream->rate);
		if (state.silent)
			MixSilentOutput();
		// Empties the shared queue in one step. Events that the device's thread adds from here on
		// wait for the next Update.
		events.swap(state.syncEvents);
	}
	for (const SSyncEvent &event : events)
	{
		TStreamSyncCallback callback = nullptr;
		void *userData = nullptr;
		std::string name;
		int offset = 0;
		{
			// The lock is taken again for each event, because an earlier callback may have closed
			// the stream of a later one; such an event is dropped.
			TGuard guard(state.lock);
			if (state.streams.count(event.stream) == 0)
				continue;
			callback = event.stream->callback;
			userData = event.stream->userData;
			const SSyncPoint &point = event.stream->syncPoints[static_cast<size_t>(event.point)];
			// The name is copied so that the text passed to the callback does not depend on the
			// stream's own list once the lock is gone.
			name = point.name;
			offset = static_cast<int>(point.frame);
		}
		if (callback != nullptr)
			callback(event.stream, name.c_str(), offset, userData);
	}
}

void *GetOutputHandle()
{
	TGuard guard(State().lock);
	// The device number is carried in the pointer's value; it is not an address to follow.
	return State().device != 0 ? reinterpret_cast<void *>(static_cast<uintptr_t>(State().device)) : nullptr;
}

int GetError()
{
	TGuard guard(State().lock);
	// The last failure stays until another replaces it or Init clears it; a successful call here
	// does not reset it.
	return State().lastError;
}

int GetMixRate()
{
	TGuard guard(State().lock);
	return State().mixRate;
}

int GetMaxChannels()
{
	TGuard guard(State().lock);
	// Zero before Init and again after Close, which empties the voices.
	return static_cast<int>(State().voices.size());
}

int GetChannelsPlaying()
{
	TGuard guard(State().lock);
	// Paused channels count too, as pausing leaves a voice active.
	return static_cast<int>(std::count_if(State().voices.begin(), State().voices.end(), [](const SVoice &v) { return v.active; }));
}

int GetSFXMasterVolume()
{
	TGuard guard(State().lock);
	return State().sfxMasterVolume;
}

bool SetSFXMasterVolume(int volume)
{
	TGuard guard(State().lock);
	if (!InRange(volume, 0, 255))
		return Fail(ERR_INVALID_PARAM);
	// Read at each mix, so sounds already playing follow it, except those with an absolute volume.
	State().sfxMasterVolume = volume;
	return true;
}

bool SetListener3DAttributes(const float *position, const float *velocity, float forwardX, float forwardY, float forwardZ,
	float topX, float topY, float topZ)
{
	// Works before Init as well, but Init then puts the listener back to its default.
	TGuard guard(State().lock);
	SMixerState &state = State();
	if (position != nullptr)
		std::copy(position, position + 3, state.listenerPosition);
	if (velocity != nullptr)
		std::copy(velocity, velocity + 3, state.listenerVelocity);
	// The directions are stored as given. ComputeGains takes the dot product with the right vector
	// as the balance, so forward and top should be unit vectors at right angles; a longer right
	// vector would push sounds further to the side.
	const float forward[3] = {forwardX, forwardY, forwardZ};
	const float top[3] = {topX, topY, topZ};
	std::copy(forward, forward + 3, state.listenerForward);
	std::copy(top, top + 3, state.listenerTop);
	// Left-handed: right = top x forward.
	state.listenerRight[0] = top[1] * forward[2] - top[2] * forward[1];
	state.listenerRight[1] = top[2] * forward[0] - top[0] * forward[2];
	state.listenerRight[2] = top[0] * forward[1] - top[1] * forward[0];
	return true;
}

int Render(float *out, int frameCount)
{
	TGuard guard(State().lock);
	if (!State().initialised)
	{
		Fail(ERR_UNINITIALIZED);
		return 0;
	}
	if (out == nullptr || frameCount <= 0)
		return 0;
	// Overwrites out with frameCount interleaved stereo frames, so the buffer needs room for twice
	// that many floats. It also moves the voices on, just as a device callback would.
	MixLocked(out, frameCount);
	return frameCount;
}

// ---- Samples ------------------------------------------------------------------------

TSampleHandle LoadSample(int, const void *data, uint32_t mode, int byteCount)
{
	TGuard guard(State().lock);
	const bool fromMemory = (mode & MODE_LOAD_MEMORY) != 0;
	// The byte count matters only for data in memory; without that flag it is not checked.
	if (data == nullptr || (fromMemory && byteCount <= 0))
	{
		Fail(ERR_INVALID_PARAM);
		return nullptr;
	}
	SSample *sample = new SSample;
	// The sample joins the known set only after it has decoded, so a failed one can be deleted
	// with nothing else pointing to it.
	if (!DecodeIntoSample(sample, data, byteCount, fromMemory))
	{
		delete sample;
		return nullptr;
	}
	sample->mode = mode;
	State().samples.insert(sample);
	return sample;
}

bool FreeSample(TSampleHandle sample)
{
	TGuard guard(State().lock);
	// The handle of a stream goes with the stream.
	if (!IsKnownSample(sample) || sample->stream != nullptr)
		return Fail(ERR_INVALID_PARAM);
	// Voices hold a plain pointer to the sample, so they are stopped before it is deleted; the
	// next mix would otherwise read freed data.
	for (SVoice &voice : State().voices)
		if (voice.active && voice.sample == sample)
			StopVoice(voice);
	State().samples.erase(sample);
	delete sample;
	return true;
}

bool SetSampleDefaults(TSampleHandle sample, int frequency, int volume, int pan, int priority)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return Fail(ERR_INVALID_PARAM);
	// -1 leaves a value as it is. Everything is checked before anything is written, so a failed
	// call changes nothing. Voices already playing keep the values PlaySound copied.
	if ((frequency != -1 && !InRange(frequency, 1, MAX_FREQUENCY)) || (volume != -1 && !InRange(volume, 0, 255)) ||
		(pan != -1 && !InRange(pan, 0, 255)) || (priority != -1 && !InRange(priority, 0, 255)))
		return Fail(ERR_INVALID_PARAM);
	if (frequency != -1)
		sample->frequency = frequency;
	if (volume != -1)
		sample->volume = volume;
	if (pan != -1)
		sample->pan = pan;
	if (priority != -1)
		sample->priority = priority;
	return true;
}

bool GetSampleDefaults(TSampleHandle sample, int *frequency, int *volume, int *pan, int *priority)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return Fail(ERR_INVALID_PARAM);
	if (frequency != nullptr)
		*frequency = sample->frequency;
	if (volume != nullptr)
		*volume = sample->volume;
	if (pan != nullptr)
		*pan = sample->pan;
	if (priority != nullptr)
		*priority = sample->priority;
	return true;
}

bool SetSampleMinMaxDistance(TSampleHandle sample, float minDistance, float maxDistance)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return Fail(ERR_INVALID_PARAM);
	// Written as a negated comparison so that NaN fails too. A maximum below the minimum is
	// accepted; ComputeGains raises it to the minimum.
	if (!(minDistance >= 0) || !(maxDistance >= 0))
		return Fail(ERR_INVALID_PARAM);
	sample->minDistance = minDistance;
	sample->maxDistance = maxDistance;
	return true;
}

bool SetSampleMode(TSampleHandle sample, uint32_t mode)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return Fail(ERR_INVALID_PARAM);
	// Only the loop bits can change after loading; the rest, such as the 2D flag, keep their
	// value. A playing voice has its own loop mode, which SetLoopMode changes.
	const uint32_t loopBits = MODE_LOOP_OFF | MODE_LOOP_NORMAL;
	sample->mode = (sample->mode & ~loopBits) | (mode & loopBits);
	return true;
}

uint32_t GetSampleMode(TSampleHandle sample)
{
	TGuard guard(State().lock);
	return IsKnownSample(sample) ? sample->mode : 0;
}

bool SetSampleLoopPoints(TSampleHandle sample, int loopStart, int loopEnd)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample) || sample->stream != nullptr)
		return Fail(ERR_INVALID_PARAM);
	// The end is the last frame played in the loop, not one past it. It is clamped first and the
	// start then against it, so a loop has at least one frame and the modulo in MixSampleVoice
	// does not divide by zero. With 1000 frames, a start of 2000 and an end of 5000 both become
	// 999.
	sample->loopEnd = std::clamp(loopEnd, 0, sample->length - 1);
	sample->loopStart = std::clamp(loopStart, 0, sample->loopEnd);
	return true;
}

bool GetSampleLoopPoints(TSampleHandle sample, int *loopStart, int *loopEnd)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return Fail(ERR_INVALID_PARAM);
	if (loopStart != nullptr)
		*loopStart = sample->loopStart;
	if (loopEnd != nullptr)
		*loopEnd = sample->loopEnd;
	return true;
}

int GetSampleLength(TSampleHandle sample)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return 0;
	// Stream lengths are 64-bit and are held at INT32_MAX instead of wrapping to a negative
	// length.
	return sample->stream != nullptr ? static_cast<int>(std::min<int64_t>(sample->stream->length, INT32_MAX)) : sample->length;
}

int GetSampleChannels(TSampleHandle sample)
{
	TGuard guard(State().lock);
	if (!IsKnownSample(sample))
		return 0;
	return sample->stream != nullptr ? sample->stream->channels : sample->channels;
}

// ---- Channels -------------------------------------------------------------------------

int PlaySound(int channel, TSampleHandle sample, void *, bool paused)
{
	TGuard guard(State().lock);
	SMixerState &state = State();
	if (!state.initialised)
	{
		Fail(ERR_UNINITIALIZED);
		return -1;
	}
	if (!IsKnownSample(sample))
	{
		Fail(ERR_INVALID_PARAM);
		return -1;
	}
	if (sample->stream != nullptr)
		return PlayStreamLocked(channel, sample->stream, paused);
	// May stop another sound to make room: the one on the requested channel, or one of lower
	// priority when all are busy.
	const int index = AllocateChannel(channel, sample->priority);
	if (index < 0)
		return -1;
	// Resets the voice, so the settings must follow it. The lock is held until they are complete,
	// so no mix sees half of them. Starting paused lets the caller set volume or 3D position
	// before the first frame is heard.
	SVoice &voice = StartVoice(index);
	voice.paused = paused;
	voice.sample = sample;
	voice.frequency = sample->frequency;
	voice.volume = sample->volume;
	voice.pan = sample->pan;
	voice.priority = sample->priority;
	voice.loopMode = (sample->mode & MODE_LOOP_NORMAL) != 0 ? MODE_LOOP_NORMAL : MODE_LOOP_OFF;
	// A sample is 3D unless it was loaded with the 2D flag.
	voice.is3D = (sample->mode & MODE_2D) == 0;
	voice.minDistance = sample->minDistance;
	voice.maxDistance = sample->maxDistance;
	return MakeHandle(index, voice);
}

bool StopSound(int channel)
{
	TGuard guard(State().lock);
	SVoice *voice = VoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// An inactive voice is accepted here, so stopping a sound that has just ended succeeds while
	// its channel has not been reused.
	StopVoice(*voice);
	return true;
}

bool IsPlaying(int channel)
{
	TGuard guard(State().lock);
	// Uses FindVoice directly, so asking about an old handle answers false without touching the
	// last error. A paused sound counts as playing.
	const SVoice *voice = FindVoice(channel);
	return voice != nullptr && voice->active;
}

bool SetPaused(int channel, bool paused)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	voice->paused = paused;
	return true;
}

bool GetPaused(int channel)
{
	TGuard guard(State().lock);
	const SVoice *voice = FindVoice(channel);
	return voice != nullptr && voice->active && voice->paused;
}

bool SetLoopMode(int channel, uint32_t mode)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// Exactly one of the two modes is allowed, not a combination.
	if (mode != MODE_LOOP_OFF && mode != MODE_LOOP_NORMAL)
		return Fail(ERR_INVALID_PARAM);
	voice->loopMode = mode;
	// A stream's decoder is what loops it.
	if (voice->stream != nullptr)
		voice->stream->mode = (voice->stream->mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | mode;
	return true;
}

int GetFrequency(int channel)
{
	TGuard guard(State().lock);
	const SVoice *voice = ActiveVoiceOrFail(channel);
	// 0 can mean failure or a frequency that was set to 0; the last error is not cleared to tell
	// them apart.
	return voice != nullptr ? voice->frequency : 0;
}

bool SetFrequency(int channel, int frequency)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// 0 is allowed and holds the voice at its position: the step becomes 0, so it neither moves
	// nor ends.
	if (!InRange(frequency, 0, MAX_FREQUENCY))
		return Fail(ERR_INVALID_PARAM);
	voice->frequency = frequency;
	return true;
}

bool SetCurrentPosition(int channel, uint32_t position)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// Positions past the end go to the last frame, and an empty voice gives 0. The 64-bit
	// comparison keeps large unsigned positions from turning negative.
	const int64_t last = std::max<int64_t>(VoiceLength(*voice) - 1, 0);
	const int64_t frame = std::min<int64_t>(position, last);
	if (voice->stream != nullptr)
	{
		// The decoded window has to restart at the new frame. The voice then takes its position
		// from windowStart, because MixStreamVoice stops a voice that lies before the window.
		ResetStreamWindow(*voice->stream, frame);
		voice->position = static_cast<uint64_t>(voice->stream->windowStart) << 32;
	}
	else
		voice->position = static_cast<uint64_t>(frame) << 32;
	return true;
}

uint32_t GetCurrentPosition(int channel)
{
	TGuard guard(State().lock);
	const SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return 0;
	// The upper 32 bits of the position are the whole frame, the lower 32 the fraction. A looping
	// stream's frame count runs on through its passes, so the start of the current pass is
	// subtracted: frame 1250 with a pass base of 1000 gives 250. Samples wrap their position
	// themselves.
	const int64_t index = static_cast<int64_t>(voice->position >> 32);
	if (voice->stream != nullptr)
		return static_cast<uint32_t>(std::max<int64_t>(index - voice->stream->passBase, 0));
	return static_cast<uint32_t>(index);
}

bool SetVolume(int channel, int volume) { return SetVoiceVolume(channel, volume, false); }

bool SetVolumeAbsolute(int channel, int volume) { return SetVoiceVolume(channel, volume, true); }

int GetVolume(int channel)
{
	TGuard guard(State().lock);
	const SVoice *voice = ActiveVoiceOrFail(channel);
	return voice != nullptr ? voice->volume : 0;
}

bool SetPan(int channel, int pan)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// STEREO_PAN leaves both sides at full level. A 3D voice ignores the pan, as its balance comes
	// from its position.
	if (pan != STEREO_PAN && !InRange(pan, 0, 255))
		return Fail(ERR_INVALID_PARAM);
	voice->pan = pan;
	return true;
}

int GetPan(int channel)
{
	TGuard guard(State().lock);
	const SVoice *voice = ActiveVoiceOrFail(channel);
	return voice != nullptr ? voice->pan : 0;
}

bool SetSurround(int channel, bool surround)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// Heard only on mono voices, where ComputeGains inverts the right side.
	voice->surround = surround;
	return true;
}

bool Set3DAttributes(int channel, const float *position, const float *velocity)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// A null pointer leaves that vector unchanged. The values count from the next mix on, and only
	// for a 3D voice.
	if (position != nullptr)
		std::copy(position, position + 3, voice->position3D);
	if (velocity != nullptr)
		std::copy(velocity, velocity + 3, voice->velocity3D);
	return true;
}

bool Get3DAttributes(int channel, float *position, float *velocity)
{
	TGuard guard(State().lock);
	const SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	if (position != nullptr)
		std::copy(voice->position3D, voice->position3D + 3, position);
	if (velocity != nullptr)
		std::copy(voice->velocity3D, voice->velocity3D + 3, velocity);
	return true;
}

bool SetPriority(int channel, int priority)
{
	TGuard guard(State().lock);
	SVoice *voice = ActiveVoiceOrFail(channel);
	if (voice == nullptr)
		return false;
	// Compared in AllocateChannel when no channel is free: a voice can be displaced only by a
	// newcomer of higher priority.
	if (!InRange(priority, 0, 255))
		return Fail(ERR_INVALID_PARAM);
	voice->priority = priority;
	return true;
}
} // namespace NMixer
