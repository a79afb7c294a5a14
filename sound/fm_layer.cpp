/*
 * Holds the layer's one shared state and drives everything that sounds. Start readies the mixer;
 * from then on Update steps the sounds and streams once per frame, drops those that report their
 * end and finally steps the mixer. Objects get onto the lists through the Register functions,
 * which do not test whether the layer runs, so that test lies with their callers. Close empties
 * the lists while the mixer is still open, because the destructors of the listed objects call into
 * it.
 */
#include "sound/fm_layer.h"

#include "misc/nstl/list.h"
#include "platform/debug_output.h"
#include "platform/sound/sound_mixer.h"
#include "sound/fm_channel.h"
#include "sound/fm_sample.h"
#include "sound/fm_stream.h"

namespace NFMSound
{
namespace
{
constexpr float REQUIRED_VERSION = 3.62f;
// Music plays at this share of the scale sounds use.
constexpr float MUSIC_SHARE = 0.6f;
// Dead list entries are purged when the low bits of the step counter hit this.
constexpr int PURGE_MASK = 0x7F;
constexpr int PURGE_AT = 13;

struct SLayer
{
	bool running = false;
	void *window = nullptr;
	int savedSFXVolume = -1; // the master volume found at the first start
	int musicVolume = DEFAULT_MUSIC_VOLUME;
	// From 34 the low seven bits first reach 13 at 141, so the first purge comes on step 107 and
	// later ones every 128 steps.
	int updateCounter = 34;
	nstl::list<CHeldObj<CSample>> samples;
	nstl::list<CHeldObj<CStream>> streams;
	nstl::list<CHeldObj<CChannel>> channels;
};

// A function-local static is built on first use, so code that runs during static initialisation
// can call in here too.
SLayer &Layer()
{
	static SLayer layer;
	return layer;
}

template <class T> void PurgeList(nstl::list<CHeldObj<T>> &list) { EraseDestroyedObjects(list); }

// Own wording for each of the mixer's error codes.
const char *const ERROR_TEXTS[] = {
	"No errors",
	"The sound system is busy",
	"The sound system is not initialised",
	"The sound system could not be initialised",
	"The sound system is already initialised",
	"The sound could not be played",
	"The sound output does not take this format",
	"The sound output is in use by another program",
	"The sound output buffer could not be made",
	"The sound file was not found",
	"The sound file is of an unknown kind",
	"The sound file is damaged",
	"Out of memory for sound",
	"The sound library is of the wrong version",
	"A sound call was given a wrong value",
	"Environmental effects are not available",
	"No sound channel is free",
	"Sound recording failed",
	"The media player is not available",
};
} // namespace

bool SetWindow(void *window)
{
	// The window is kept even when the version check then fails.
	Layer().window = window;
	NMixer::SetWindowHandle(window);
	return CheckVersion();
}

void *GetWindow() { return Layer().window; }

bool CheckVersion()
{
	if (NMixer::GetVersion() < REQUIRED_VERSION)
	{
		NPlatform::OutputDebugText("Error : You are using FMod DLL with wrong version!\n");
		return false;
	}
	return true;
}

bool Start(const SStartParams &params)
{
	SLayer &layer = Layer();
	if (!CheckVersion())
		return false;
	NMixer::SetDriver(0);
	NMixer::SetWindowHandle(params.window);
	// The value -1 marks a volume not yet read. A later Start must not read it again, or a volume
	// set by the game could replace the one that Close restores.
	if (layer.savedSFXVolume == -1)
		layer.savedSFXVolume = NMixer::GetSFXMasterVolume();
	if (!NMixer::Init(params.mixRate, params.maxSoftwareChannels, 0))
	{
		NPlatform::OutputDebugText("NFMSound::Start():error!\n");
		return false;
	}
	const float origin[3] = {0, 0, 0};
	// The listener rests at the origin, facing along +z with +y up; the same zero vector serves as
	// position and velocity.
	NMixer::SetListener3DAttributes(origin, origin, 0, 0, 1, 0, 1, 0);
	layer.running = true;
	return true;
}

void Close()
{
	SLayer &layer = Layer();
	if (!layer.running)
		return;
	if (layer.savedSFXVolume != -1)
		NMixer::SetSFXMasterVolume(layer.savedSFXVolume);
	// The lists hold the only held references: their objects' contents go
	// here even where an owner still holds them.
	layer.streams.clear();
	layer.samples.clear();
	layer.channels.clear();
	NMixer::Close();
	layer.running = false;
}

bool IsRunning() { return Layer().running; }

void Update()
{
	SLayer &layer = Layer();
	if (!layer.running)
		return;
	// The iterator advances only when an entry stays; erase already returns the next one.
	for (auto it = layer.channels.begin(); it != layer.channels.end();)
	{
		CChannel *channel = it->GetPtr();
		if (!IsValid(channel))
		{
			it = layer.channels.erase(it);
			continue;
		}
		if (channel->Update())
		{
			++it;
			continue;
		}
		// Ended: dropping the list's reference destroys the contents; the
		// mark set afterwards is what its owner reads.
		const CPtr<CChannel> hold = channel;
		// The local reference hold keeps the object's memory across the erase, so MarkFinished
		// still has something to write to.
		it = layer.channels.erase(it);
		channel->MarkFinished();
	}
	// Streams carry no finished flag, so an ended one is simply erased.
	for (auto it = layer.streams.begin(); it != layer.streams.end();)
	{
		CStream *stream = it->GetPtr();
		if (IsValid(stream) && stream->Update())
			++it;
		else
			it = layer.streams.erase(it);
	}
	if ((++layer.updateCounter & PURGE_MASK) == PURGE_AT)
	{
		// Samples are not stepped, so between Start and Close this is where their dead entries go.
		// Channels need no purge, as the loop above drops dead ones on each step.
		PurgeList(layer.samples);
		PurgeList(layer.streams);
	}
	NMixer::Update();
}

void SetSFXVolume(int volume)
{
	if (IsRunning())
		NMixer::SetSFXMasterVolume(volume);
}

void SetMusicVolume(int volume)
{
	SLayer &layer = Layer();
	if (!layer.running)
		return;
	// The fraction is cut off: 255 gives 153 and 101 gives 60.
	const int absolute = static_cast<int>(static_cast<float>(volume) * MUSIC_SHARE);
	for (const CHeldObj<CStream> &stream : layer.streams)
		if (IsValid(stream) && stream->GetChannel() != -1)
			NMixer::SetVolumeAbsolute(stream->GetChannel(), absolute);
	// The scaled value is kept, and CStream::Play applies it to music opened later. GetMusicVolume
	// therefore returns 153 after a call with 255; passing that back in would scale it twice.
	layer.musicVolume = absolute;
}

int GetMusicVolume() { return Layer().musicVolume; }

void *GetOutputHandle() { return IsRunning() ? NMixer::GetOutputHandle() : nullptr; }

const char *GetErrorText(int code)
{
	// The bound follows the table's size, so the texts must stay in the order of the mixer's
	// codes.
	if (code < 0 || code >= static_cast<int>(sizeof(ERROR_TEXTS) / sizeof(ERROR_TEXTS[0])))
		return "Unknown error";
	return ERROR_TEXTS[code];
}

void RegisterSample(CSample *sample) { Layer().samples.push_back(sample); }
void RegisterChannel(CChannel *channel) { Layer().channels.push_back(channel); }
void RegisterStream(CStream *stream) { Layer().streams.push_back(stream); }
// The list sizes include destroyed objects whose entries have not been erased yet.
int GetChannelListSize() { return static_cast<int>(Layer().channels.size()); }
int GetStreamListSize() { return static_cast<int>(Layer().streams.size()); }
int GetSampleListSize() { return static_cast<int>(Layer().samples.size()); }
} // namespace NFMSound
