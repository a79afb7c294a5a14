#pragma once
// The mixer's own records: decoded samples, streams with their decoded
// window, the channels (voices) and the one state they all live in. Every
// function here expects the state's lock to be held by the caller.
#include <sndfile.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/sound/sound_mixer.h"

namespace NMixer
{
// Interleaved float frames of one or two channels.
struct SSample
{
	std::vector<float> data;
	int channels = 1;
	int length = 0; // frames
	uint32_t mode = 0;
	int frequency = 44100;
	int volume = DEFAULT_VOLUME;
	int pan = DEFAULT_PAN;
	int priority = DEFAULT_PRIORITY;
	float minDistance = DEFAULT_MIN_DISTANCE;
	float maxDistance = DEFAULT_MAX_DISTANCE;
	int loopStart = 0;
	int loopEnd = 0; // inclusive
	// Set on the handle that stands for a stream (GetStreamSample); it has no data.
	SStream *stream = nullptr;
};

struct SSyncPoint
{
	int64_t frame = 0;
	std::string name;
};

// A file decoded as it plays. Frames are counted on an absolute scale that
// starts at the file frame the stream was last positioned at and keeps
// growing across loops; the window holds the decoded frames
// [windowStart, decodedEnd) of that scale.
struct SStream
{
	SNDFILE *file = nullptr;
	int fileChannels = 1;
	int channels = 1; // 1 or 2 kept
	int rate = 44100;
	int64_t length = 0; // frames of the file
	uint32_t mode = 0;
	std::vector<SSyncPoint> syncPoints; // in frame order
	TStreamSyncCallback callback = nullptr;
	void *userData = nullptr;

	std::vector<float> window;
	int64_t windowStart = 0;
	int64_t decodedEnd = 0;
	int64_t decodeFileFrame = 0; // file frame the decoder reads next
	bool atEnd = false;          // nothing more to decode

	int64_t startFrame = 0; // where the next PlayStream starts
	int64_t passBase = 0;   // absolute frame of file frame 0 in the pass that plays
	std::deque<int64_t> pendingPasses;                  // absolute starts of passes decoded ahead
	std::deque<std::pair<int64_t, int>> pendingSyncs; // (absolute frame, sync point) decoded ahead

	int channel = -1; // the handle it plays on
	SSample *sampleView = nullptr;
};

struct SVoice
{
	uint32_t generation = 0;
	bool active = false;
	bool paused = false;
	SSample *sample = nullptr; // exactly one of sample and stream while active
	SStream *stream = nullptr;
	uint64_t position = 0; // frames in 32.32 fixed point (absolute frames for a stream)
	int frequency = 44100;
	int volume = DEFAULT_VOLUME;
	bool absoluteVolume = false;
	int pan = DEFAULT_PAN;
	bool surround = false;
	uint32_t loopMode = MODE_LOOP_OFF;
	int priority = DEFAULT_PRIORITY;
	uint64_t order = 0; // when it started, for stealing the oldest
	bool is3D = false;
	float position3D[3] = {};
	float velocity3D[3] = {};
	float minDistance = DEFAULT_MIN_DISTANCE;
	float maxDistance = DEFAULT_MAX_DISTANCE;
};

// A sync point passed during a mix, called back from Update.
struct SSyncEvent
{
	SStream *stream = nullptr;
	int point = 0;
};

struct SMixerState
{
	std::mutex lock;

	bool initialised = false;
	EOutput output = OUTPUT_AUTO;
	bool silent = false; // no device: Update mixes by the clock
	int driver = 0;
	void *window = nullptr;
	float reportedVersion = 0;
	int lastError = ERR_NONE;
	int sfxMasterVolume = 255;

	int mixRate = 44100;
	std::vector<SVoice> voices;
	uint64_t playCounter = 0;
	uint32_t nextGeneration = 1;

	float listenerPosition[3] = {};
	float listenerVelocity[3] = {};
	float listenerForward[3] = {0, 0, 1};
	float listenerTop[3] = {0, 1, 0};
	float listenerRight[3] = {1, 0, 0};

	std::unordered_set<SSample *> samples;
	std::unordered_set<SStream *> streams;
	std::vector<SSyncEvent> syncEvents;

	uint32_t device = 0; // SDL device id, 0 = none
	// Silent output: performance counter at Init and frames mixed since.
	int64_t silentStart = 0;
	int64_t silentMixed = 0;
	std::vector<float> scratch;
};

// The one state; never destroyed, so objects released during exit may still call in.
SMixerState &State();

// ---- With the lock held -------------------------------------------------------
bool Fail(int error);
SVoice *FindVoice(int channel);
int MakeHandle(int index, const SVoice &voice);
void StopVoice(SVoice &voice);
// A channel index for a new sound of that priority, stopping what played
// there; -1 (with the error set) when there is none.
int AllocateChannel(int requested, int priority);
// Marks the voice as a new sound: a new generation, the start order, defaults.
SVoice &StartVoice(int index);
// The priority of stream channels: above every sound's.
int GetStreamPriority();
// Plays the stream on the channel (mixer_streams.cpp); -1 with the error set.
int PlayStreamLocked(int channel, SStream *stream, bool paused);
// Mixes frameCount frames into out (replacing it) and advances every voice.
void MixLocked(float *out, int frameCount);

// Decoding (mixer_decode.cpp).
// Fills the sample's data, channels, length and frequency; false with the error set.
bool DecodeIntoSample(SSample *sample, const void *data, int byteCount, bool fromMemory);
// Opens the file and reads its sync points; null with the error set.
SStream *OpenStreamFile(const char *path, uint32_t mode);
void CloseStreamFile(SStream *stream);
// Repositions the decoder at a file frame (clamped) and empties the window;
// absolute frames restart at that frame.
void ResetStreamWindow(SStream &stream, int64_t fileFrame);
// Decodes until the window reaches absolute frame needEnd or the file ends.
void FillStreamWindow(SStream &stream, int64_t needEnd);
// Drops decoded frames before the absolute frame keepFrom.
void TrimStreamWindow(SStream &stream, int64_t keepFrom);

// Output (mixer_output.cpp).
// Opens the SDL device (paused); false when none opens.
bool OpenDevice(std::string *reason);
void StartDevice();
// Without the lock: the device's callback takes it.
void CloseDevice(uint32_t device);
void MixSilentOutput();
} // namespace NMixer
