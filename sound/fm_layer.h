#pragma once
// The sound layer over the mixer: starting and stopping it, the per-frame
// step of every live sound, music volume and the three lists through which
// the layer reaches its samples, sounds and music streams.
//
// Every sound follows a clock (a time node) of its owner: it starts when the
// clock passes its start time, starts late at the matching position, stops
// as soon as its owner stops updating the clock (the node's version stands
// still between two steps) and starts again, at the right position, when the
// clock moves again.
//
// The lists hold their objects with held references (CHeldObj): either the
// list or the object's owner letting go destroys the contents, which silences
// the sound; the other side then sees the destroyed mark and lets go too.
// Everything here runs on the main thread; while the layer is stopped every
// call does nothing and answers null, 0 or false.
#include <cstdint>

namespace NFMSound
{
class CSample;
class CChannel;
class CStream;

struct SStartParams
{
	int32_t maxSoftwareChannels = 32;
	int32_t mixRate = 44100;
	void *window = nullptr;
};

// The absolute volume of music streams before any setting: 60 % of 255.
constexpr int DEFAULT_MUSIC_VOLUME = 153;

// Keeps the window and checks the mixer's version.
bool SetWindow(void *window);
void *GetWindow();
// The mixer's version against 3.62; below it the debugger output says so.
bool CheckVersion();
bool Start(const SStartParams &params);
// Restores the master volume found at the first start and drops every
// sample, stream and sound (their owners build them again when asked).
void Close();
bool IsRunning();
// Once per frame, after the sound scenes' updates: steps every sound and
// stream, drops the ended ones (sounds are marked finished), purges dead
// entries every 128 steps and lets the mixer do its own step.
void Update();
// 0..255.
void SetSFXVolume(int volume);
// 0..255; streams get 60 % of it as their absolute volume.
void SetMusicVolume(int volume);
int GetMusicVolume();
void *GetOutputHandle();
// The text of a mixer error code; "Unknown error" outside 0..18.
const char *GetErrorText(int code);

// The lists. Each new object is put on its list; the list's reference is
// the only one it carries when returned.
void RegisterSample(CSample *sample);
void RegisterChannel(CChannel *channel);
void RegisterStream(CStream *stream);
int GetChannelListSize();
int GetStreamListSize();
int GetSampleListSize();
} // namespace NFMSound
