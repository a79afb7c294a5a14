/*
 * Turns the console's sound variables into calls on the sound layer. The two volume variables have
 * callbacks that pass a new value on at once. The variable sound_mode has none, so a change to it
 * takes effect only when SetSoundMode runs, as it does for the sound_update command.
 */
#include "sound/sound_mode.h"

#include "console/console_registry.h"
#include "sound/fm_layer.h"

namespace NSound
{
namespace
{
constexpr int CHANNELS = 32;
constexpr int MIX_RATE = 44100;
constexpr float DEFAULT_VOLUME = 0.75f;

// Truncates rather than rounds: the default 0.75 gives 191.25, so the layer gets 191.
int ToVolume(float value) { return static_cast<int>(value * 255.0f); }

float GetNumber(const char *name, float defaultValue) { return NGlobal::GetVar(name, NGlobal::CValue(defaultValue)).GetFloat(); }

void OnSoundUpdate(const nstl::string &, const nstl::vector<nstl::wstring> &, void *) { SetSoundMode(); }

void OnSFXVolumeVar(const nstl::string &, const NGlobal::CValue &value, void *) { OnSFXVolumeChanged(value.GetFloat()); }

void OnMusicVolumeVar(const nstl::string &, const NGlobal::CValue &value, void *) { OnMusicVolumeChanged(value.GetFloat()); }

// The comma expression yields a bool to initialise, so the registration runs together with this
// constant.
[[maybe_unused]] const bool registered = (RegisterSoundVariables(), true);
} // namespace

bool SetSoundMode()
{
	// Closing first is also what switches sound off: with sound_mode 0 nothing below starts the
	// layer again.
	if (NFMSound::IsRunning())
		NFMSound::Close();
	if (GetNumber("sound_mode", 1.0f) != 0)
	{
		NFMSound::SStartParams params;
		params.maxSoftwareChannels = CHANNELS;
		params.mixRate = MIX_RATE;
		params.window = NFMSound::GetWindow();
		if (!NFMSound::Start(params))
			return false;
	}
	// With sound off the layer is stopped and ignores both volumes; the next successful call reads
	// them from the variables again.
	NFMSound::SetSFXVolume(ToVolume(GetNumber("sound_sfxvolume", DEFAULT_VOLUME)));
	NFMSound::SetMusicVolume(ToVolume(GetNumber("sound_musicvolume", DEFAULT_VOLUME)));
	return true;
}

void OnSFXVolumeChanged(float value) { NFMSound::SetSFXVolume(ToVolume(value)); }

void OnMusicVolumeChanged(float value) { NFMSound::SetMusicVolume(ToVolume(value)); }

void RegisterSoundVariables()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	NGlobal::RegisterCommand("sound_update", OnSoundUpdate, nullptr);
	NGlobal::RegisterVar("sound_mode", nullptr, nullptr, NGlobal::CValue(1), NGlobal::STORE_NONE);
	NGlobal::RegisterVar("sound_sfxvolume", OnSFXVolumeVar, nullptr, NGlobal::CValue(DEFAULT_VOLUME), NGlobal::STORE_USER);
	NGlobal::RegisterVar("sound_musicvolume", OnMusicVolumeVar, nullptr, NGlobal::CValue(DEFAULT_VOLUME), NGlobal::STORE_USER);
}
} // namespace NSound
