#pragma once
// The software mixer behind the sound layer: samples decoded into memory,
// music streams decoded from files as they play, a fixed set of channels
// mixed into 32-bit float stereo with volume, pan, surround, loop points,
// pitch and 3D distance attenuation around one listener. The calls are shaped
// after the sample-and-channel library interface the sound layer was written
// against (library version 3.62): channels and streams are addressed by small
// integer handles, samples and streams by opaque pointers, and every failure
// leaves a code that GetError answers.
//
// Output goes to an SDL2 audio device, to nowhere in real time (no device:
// the game goes on silent), or only to buffers that a caller renders itself
// (tests and tools). Decoding uses libsndfile: WAV, OGG, FLAC and MP3.
//
// Every call may be made from any thread; the device's callback thread mixes
// under the same lock. Stream sync callbacks are made from Update, on the
// caller's thread.
#include <cstdint>

namespace NMixer
{
struct SSample;
struct SStream;
using TSampleHandle = SSample *;
using TStreamHandle = SStream *;

// The version this mixer reports.
constexpr float MIXER_VERSION = 3.62f;

// Sample and stream modes (bits).
constexpr uint32_t MODE_LOOP_OFF = 0x0001;
constexpr uint32_t MODE_LOOP_NORMAL = 0x0002;
constexpr uint32_t MODE_HW3D = 0x1000;        // 3D (mixed in software like every other)
constexpr uint32_t MODE_2D = 0x2000;          // no 3D positioning
constexpr uint32_t MODE_LOAD_MEMORY = 0x8000; // the data pointer holds the file's bytes, not its name

// Channel arguments.
constexpr int FREE_CHANNEL = -1;  // play on any free channel
constexpr int STEREO_PAN = -1;    // both speakers at full level, no panning
constexpr int CHANNEL_INDEX_MASK = 0x0FFF;
// A channel handle is index | (generation << 12); a handle whose channel
// was reused since answers false everywhere. A bare index (generation 0)
// addresses whatever plays on that channel.
inline int GetChannelIndex(int channel) { return channel & CHANNEL_INDEX_MASK; }

// Sample defaults.
constexpr int DEFAULT_VOLUME = 255;
constexpr int DEFAULT_PAN = 128;
constexpr int DEFAULT_PRIORITY = 128; // 0 least important, 255 most
constexpr float DEFAULT_MIN_DISTANCE = 1.0f;
constexpr float DEFAULT_MAX_DISTANCE = 1000000000.0f;
constexpr float SPEED_OF_SOUND = 340.0f; // units per second, for the Doppler shift

// Error codes (GetError). Their texts belong to the sound layer.
enum EError
{
	ERR_NONE = 0,
	ERR_BUSY = 1,
	ERR_UNINITIALIZED = 2,
	ERR_INIT = 3,
	ERR_ALLOCATED = 4,
	ERR_PLAY = 5,
	ERR_OUTPUT_FORMAT = 6,
	ERR_COOPERATIVE_LEVEL = 7,
	ERR_CREATE_BUFFER = 8,
	ERR_FILE_NOT_FOUND = 9,
	ERR_FILE_FORMAT = 10,
	ERR_FILE_BAD = 11,
	ERR_MEMORY = 12,
	ERR_VERSION = 13,
	ERR_INVALID_PARAM = 14,
	ERR_NO_EAX = 15,
	ERR_CHANNEL_ALLOC = 16,
	ERR_RECORD = 17,
	ERR_MEDIA_PLAYER = 18,
};

// Where the mix goes (SetOutput, before Init).
enum EOutput
{
	// An SDL2 audio device; when none opens, the failure is reported on the
	// debugger output and the mixer runs as OUTPUT_SILENT.
	OUTPUT_AUTO = 0,
	// No device: Update mixes the time elapsed since the previous Update
	// (at most one second of it) into nothing, so channels end on time.
	OUTPUT_SILENT = 1,
	// No device and no clock: channels move only when a caller renders.
	OUTPUT_OFFLINE = 2,
};

// ---- Library control -------------------------------------------------------
float GetVersion();
// Test hook: the version GetVersion reports (0 restores MIXER_VERSION).
void SetReportedVersion(float version);
// Before Init only; false (ERR_INIT) once initialised.
bool SetOutput(EOutput output);
EOutput GetOutput();
// 0 = the system's default device, n = the n-th device SDL lists. Before Init only.
bool SetDriver(int driver);
// The application window; kept (SDL's devices do not need it).
bool SetWindowHandle(void *window);
// mixRate 8000..192000, maxChannels 1..4095. flags: none defined (0).
bool Init(int mixRate, int maxChannels, uint32_t flags);
// Stops every channel, frees every sample and stream, closes the device.
void Close();
bool IsInitialised();
// Once per frame: tops up the decoded part of playing streams, mixes the
// elapsed time when there is no device, and makes due sync callbacks.
void Update();
// The SDL device id as a pointer; null without a device.
void *GetOutputHandle();
int GetError();
int GetMixRate();
int GetMaxChannels();
// Channels that play (paused ones included).
int GetChannelsPlaying();

// Master volume of every channel not set with SetVolumeAbsolute (0..255, 255 at start).
int GetSFXMasterVolume();
bool SetSFXMasterVolume(int volume);

// Listener: position, velocity, forward and top vectors (unit, orthogonal).
// Left-handed: x right, y up, z forward. At start: origin, facing +z, +y up.
bool SetListener3DAttributes(const float *position, const float *velocity, float forwardX, float forwardY, float forwardZ,
	float topX, float topY, float topZ);

// Renders frameCount frames of interleaved stereo floats into out (mixing
// replaces what was there) and advances every channel. Answers the frames
// rendered: 0 when not initialised. Meant for OUTPUT_OFFLINE; with a device
// it takes audio the device would have played.
int Render(float *out, int frameCount);

// ---- Samples ----------------------------------------------------------------
// index: ignored (every sample is unmanaged). With MODE_LOAD_MEMORY, data and
// byteCount are the file's bytes; otherwise data is a file name. Null on
// failure: ERR_FILE_FORMAT when the decoder refuses the data, ERR_FILE_BAD
// when it holds no audio, ERR_FILE_NOT_FOUND, ERR_INVALID_PARAM, ERR_MEMORY.
TSampleHandle LoadSample(int index, const void *data, uint32_t mode, int byteCount);
// Stops the channels that play it.
bool FreeSample(TSampleHandle sample);
// -1 keeps a value. frequency in Hz, volume 0..255, pan 0..255, priority 0..255.
bool SetSampleDefaults(TSampleHandle sample, int frequency, int volume, int pan, int priority);
// Any pointer may be null.
bool GetSampleDefaults(TSampleHandle sample, int *frequency, int *volume, int *pan, int *priority);
// Applied to channels started afterwards.
bool SetSampleMinMaxDistance(TSampleHandle sample, float minDistance, float maxDistance);
// The loop bits (MODE_LOOP_OFF or MODE_LOOP_NORMAL) take effect on channels
// started afterwards; the other bits are kept as loaded.
bool SetSampleMode(TSampleHandle sample, uint32_t mode);
uint32_t GetSampleMode(TSampleHandle sample);
// The loop runs from start to end inclusive. Both are clamped to the sample
// (end to length - 1, start to 0..end). At load: 0 and length - 1.
bool SetSampleLoopPoints(TSampleHandle sample, int loopStart, int loopEnd);
bool GetSampleLoopPoints(TSampleHandle sample, int *loopStart, int *loopEnd);
// Length in frames (0 for a null or unknown sample).
int GetSampleLength(TSampleHandle sample);
// 1 or 2.
int GetSampleChannels(TSampleHandle sample);

// ---- Channels ----------------------------------------------------------------
// Plays the sample on the channel (FREE_CHANNEL: any free one; another
// channel stops what plays there). Free channels are taken from 1 upwards and
// channel 0, where music plays, last. With none free, the channel of the
// least important sound less important than this one is taken (the oldest
// among equals); else -1 and ERR_CHANNEL_ALLOC. dsp is unused.
int PlaySound(int channel, TSampleHandle sample, void *dsp, bool paused);
bool StopSound(int channel);
bool IsPlaying(int channel);
bool SetPaused(int channel, bool paused);
bool GetPaused(int channel);
// MODE_LOOP_OFF or MODE_LOOP_NORMAL: a channel leaving its loop plays on to
// the end of the sample.
bool SetLoopMode(int channel, uint32_t mode);
int GetFrequency(int channel);
bool SetFrequency(int channel, int frequency);
// In frames of the sample (of the file for a stream), clamped to its length.
bool SetCurrentPosition(int channel, uint32_t position);
uint32_t GetCurrentPosition(int channel);
// 0..255, scaled by the SFX master volume.
bool SetVolume(int channel, int volume);
// 0..255, not scaled by the SFX master volume.
bool SetVolumeAbsolute(int channel, int volume);
int GetVolume(int channel);
// 0 left .. 128 centre .. 255 right, or STEREO_PAN.
bool SetPan(int channel, int pan);
int GetPan(int channel);
// A mono sound in surround plays with its right side phase-inverted (the
// rear channel of a matrix decoder); stereo sounds are not changed.
bool SetSurround(int channel, bool surround);
// Either pointer may be null (that value is kept).
bool Set3DAttributes(int channel, const float *position, const float *velocity);
bool Get3DAttributes(int channel, float *position, float *velocity);
bool SetPriority(int channel, int priority);

// ---- Streams -------------------------------------------------------------------
// A sync point reached: the stream, the point's name, its offset in frames
// and the user data. The answer is ignored.
using TStreamSyncCallback = bool (*)(TStreamHandle stream, const char *name, int offset, void *userData);

// Opens a sound file (a system path) to stream from. mode: MODE_LOOP_NORMAL
// loops, MODE_HW3D positions the stream in 3D; offset and length are unused
// (0). Null on failure (ERR_FILE_NOT_FOUND, ERR_FILE_FORMAT, ERR_FILE_BAD).
TStreamHandle OpenStream(const char *path, uint32_t mode, int offset, int length);
bool CloseStream(TStreamHandle stream);
int GetStreamLengthMs(TStreamHandle stream);
int GetStreamLength(TStreamHandle stream); // frames
// Sync points are the file's cue markers; the callback is made from Update
// each time playback passes one.
bool SetStreamSyncCallback(TStreamHandle stream, TStreamSyncCallback callback, void *userData);
// Plays from the stream's current time (0 after opening) on the channel
// (FREE_CHANNEL for any free one) and answers the channel, or -1. A stream
// plays on one channel at a time: playing it again moves it.
int PlayStream(int channel, TStreamHandle stream);
int PlayStreamEx(int channel, TStreamHandle stream, void *dsp, bool paused);
// Stops the channel and rewinds to 0.
bool StopStream(TStreamHandle stream);
// Moves to the time, clamped to the stream's length.
bool SetStreamTime(TStreamHandle stream, int milliseconds);
int GetStreamTime(TStreamHandle stream);
// A sample handle that stands for the stream: playing it plays the stream.
// Freed with the stream.
TSampleHandle GetStreamSample(TStreamHandle stream);
} // namespace NMixer
