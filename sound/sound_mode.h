#pragma once
// The console variables of sound and the operation that applies them:
//   sound_mode        1 (not saved)   0 = no sound, anything else = sound on
//   sound_sfxvolume   0.75 (profile)  master volume of sounds, 0..1
//   sound_musicvolume 0.75 (profile)  music volume, 0..1
//   sound_update      command: applies them again (restarts the layer)
// Registered before the program's entry.

namespace NSound
{
// Closes the layer when it runs, starts it again (32 channels at 44.1 kHz
// on the kept window) unless sound_mode is 0, and applies both volumes.
// False only when the start fails; sound off is not a failure.
bool SetSoundMode();
// value (0..1) times 255, truncated, to the layer.
void OnSFXVolumeChanged(float value);
void OnMusicVolumeChanged(float value);
// Runs during static initialisation; later calls do nothing.
void RegisterSoundVariables();
} // namespace NSound
