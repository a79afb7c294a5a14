// The mixer's stream calls: files opened for decoding as they play.
#include <algorithm>

#include "platform/sound/mixer_state.h"

namespace NMixer
{
namespace
{
using TGuard = std::lock_guard<std::mutex>;

// The handle is looked up by address before anything reads through it, so a pointer that isn't in
// the set is refused without being dereferenced.
SStream *KnownStream(TStreamHandle stream)
{
	if (stream == nullptr || State().streams.count(stream) == 0)
	{
		Fail(ERR_INVALID_PARAM);
		return nullptr;
	}
	return stream;
}

// The voice the stream plays on, or null.
SVoice *StreamVoice(const SStream &stream)
{
	// The stored handle is not cleared when the voice stops, so it can be out of date. It counts
	// only while its voice is active and still plays this very stream.
	if (stream.channel < 0)
		return nullptr;
	SVoice *voice = FindVoice(stream.channel);
	return voice != nullptr && voice->active && voice->stream == &stream ? voice : nullptr;
}

// Multiplies before dividing to keep precision, rounding down: 1500 ms at 44100 Hz is frame 66150.
int64_t MsToFrames(const SStream &stream, int64_t milliseconds) { return milliseconds * stream.rate / 1000; }
} // namespace

// The caller holds the lock and has checked the stream.
int PlayStreamLocked(int channel, SStream *stream, bool paused)
{
	SMixerState &state = State();
	if (!state.initialised)
	{
		Fail(ERR_UNINITIALIZED);
		return -1;
	}
	// A stream has one decoder and one window, so its current voice must end before they are
	// repositioned. If no channel is then found, the stream stays stopped.
	if (SVoice *playing = StreamVoice(*stream))
		StopVoice(*playing);
	const int index = AllocateChannel(channel, GetStreamPriority());
	if (index < 0)
		return -1;
	SVoice &voice = StartVoice(index);
	ResetStreamWindow(*stream, stream->startFrame);
	voice.paused = paused;
	voice.stream = stream;
	// The whole frame sits in the upper 32 bits. It is read back from windowStart because the
	// reset may have clamped startFrame.
	voice.position = static_cast<uint64_t>(stream->windowStart) << 32;
	voice.frequency = stream->rate;
	voice.priority = GetStreamPriority();
	voice.loopMode = (stream->mode & MODE_LOOP_NORMAL) != 0 ? MODE_LOOP_NORMAL : MODE_LOOP_OFF;
	voice.is3D = (stream->mode & MODE_HW3D) != 0;
	// Made after StartVoice, which gives the voice the new generation the handle has to match.
	stream->channel = MakeHandle(index, voice);
	return stream->channel;
}

// The two unnamed parameters are ignored. A stream that opens is entered in the state's set, which
// is what makes its handle valid for the other calls.
TStreamHandle OpenStream(const char *path, uint32_t mode, int, int)
{
	TGuard guard(State().lock);
	if (path == nullptr || *path == 0)
	{
		Fail(ERR_INVALID_PARAM);
		return nullptr;
	}
	SStream *stream = OpenStreamFile(path, mode);
	if (stream != nullptr)
		State().streams.insert(stream);
	return stream;
}

bool CloseStream(TStreamHandle handle)
{
	TGuard guard(State().lock);
	SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return false;
	if (SVoice *voice = StreamVoice(*stream))
		StopVoice(*voice);
	// Voices of the stream's sample handle end too.
	for (SVoice &voice : State().voices)
		if (voice.active && voice.stream == stream)
			StopVoice(voice);
	// Queued events hold plain pointers to the stream, so they have to go before it is freed.
	auto &events = State().syncEvents;
	events.erase(std::remove_if(events.begin(), events.end(), [stream](const SSyncEvent &e) { return e.stream == stream; }), events.end());
	// The view leaves the sample set here, while its pointer can still be read; CloseStreamFile
	// then deletes it.
	if (stream->sampleView != nullptr)
		State().samples.erase(stream->sampleView);
	State().streams.erase(stream);
	CloseStreamFile(stream);
	return true;
}

int GetStreamLengthMs(TStreamHandle handle)
{
	TGuard guard(State().lock);
	const SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return 0;
	// Computed in 64 bits and capped to the int range; 88200 frames at 44100 Hz give 2000.
	return static_cast<int>(std::min<int64_t>(stream->length * 1000 / stream->rate, INT32_MAX));
}

int GetStreamLength(TStreamHandle handle)
{
	TGuard guard(State().lock);
	const SStream *stream = KnownStream(handle);
	return stream != nullptr ? static_cast<int>(std::min<int64_t>(stream->length, INT32_MAX)) : 0;
}

bool SetStreamSyncCallback(TStreamHandle handle, TStreamSyncCallback callback, void *userData)
{
	TGuard guard(State().lock);
	SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return false;
	stream->callback = callback;
	stream->userData = userData;
	return true;
}

int PlayStream(int channel, TStreamHandle stream) { return PlayStreamEx(channel, stream, nullptr, false); }

int PlayStreamEx(int channel, TStreamHandle handle, void *, bool paused)
{
	TGuard guard(State().lock);
	SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return -1;
	return PlayStreamLocked(channel, stream, paused);
}

bool StopStream(TStreamHandle handle)
{
	TGuard guard(State().lock);
	SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return false;
	if (SVoice *voice = StreamVoice(*stream))
		StopVoice(*voice);
	// The next play starts from the beginning, even if SetStreamTime had chosen another place or
	// the stream wasn't playing.
	stream->startFrame = 0;
	return true;
}

bool SetStreamTime(TStreamHandle handle, int milliseconds)
{
	TGuard guard(State().lock);
	SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return false;
	// Negative times become 0 and late ones the last frame: 5000 ms into a 44100-frame stream at
	// 44100 Hz gives frame 44099.
	const int64_t frame = std::clamp<int64_t>(MsToFrames(*stream, std::max(milliseconds, 0)), 0, std::max<int64_t>(stream->length - 1, 0));
	// Kept even while playing, so a later PlayStream also starts here until StopStream clears it.
	stream->startFrame = frame;
	if (SVoice *voice = StreamVoice(*stream))
	{
		// Window and voice position must move together, since the position is an absolute frame on
		// the scale the reset has just restarted.
		ResetStreamWindow(*stream, frame);
		voice->position = static_cast<uint64_t>(stream->windowStart) << 32;
	}
	return true;
}

int GetStreamTime(TStreamHandle handle)
{
	TGuard guard(State().lock);
	const SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return 0;
	int64_t frame = stream->startFrame;
	// Subtracting the pass base turns the absolute position into a place in the file: position
	// 150000 with base 132300 is file frame 17700, or 401 ms at 44100 Hz. A stream that isn't
	// playing reports its start frame.
	if (const SVoice *voice = StreamVoice(*stream))
		frame = std::max<int64_t>(static_cast<int64_t>(voice->position >> 32) - stream->passBase, 0);
	return static_cast<int>(std::min<int64_t>(frame * 1000 / stream->rate, INT32_MAX));
}

TSampleHandle GetStreamSample(TStreamHandle handle)
{
	TGuard guard(State().lock);
	SStream *stream = KnownStream(handle);
	if (stream == nullptr)
		return nullptr;
	// Created on first request and then reused, so repeated calls return the same handle. The
	// stream owns it, and it becomes invalid with CloseStream.
	if (stream->sampleView == nullptr)
	{
		stream->sampleView = new SSample;
		stream->sampleView->stream = stream;
		stream->sampleView->channels = stream->channels;
		stream->sampleView->frequency = stream->rate;
		stream->sampleView->mode = stream->mode;
		stream->sampleView->loopEnd = static_cast<int>(std::clamp<int64_t>(stream->length - 1, 0, INT32_MAX));
		State().samples.insert(stream->sampleView);
	}
	return stream->sampleView;
}
} // namespace NMixer
