#pragma once
// Quality presets and hardware autodetection. Graphics quality is a set of
// console variables owned by many systems; a preset group has four levels
// (0 to 3), each a list of (variable, value) pairs written through the
// console. Level 4 means custom settings (no preset), -1 not rated. The
// "gfx_autodetect" command rates the adapter and applies three presets.
#include <cstdint>

namespace NGfx
{
enum EPresetGroup : int32_t
{
	PRESET_SMOOTHNESS = 0,
	PRESET_SPEED = 1,
	PRESET_TEXTURE = 2,
	// gfx_fsaa and gfx_register_resolution; autodetection leaves it alone.
	PRESET_ANTIALIASING = 3,
	PRESET_GROUP_COUNT = 4,
};

constexpr int32_t PRESET_LEVEL_COUNT = 4;
constexpr int32_t PRESET_CUSTOM = 4;
constexpr int32_t PRESET_NOT_RATED = -1;

struct SPresetEntry
{
	const char *name;
	float value;
};

// The entries of a level, ended by a null name; null for a group or level
// outside the table.
const SPresetEntry *GetPresetLevel(int32_t group, int32_t level);
// Writes every pair of the level (0 to 3), keeping each variable's store
// level; any other level does nothing.
void ApplyPreset(int32_t group, int32_t level);
// The first level whose every pair equals the variable's value, else 4.
int32_t DetectPreset(int32_t group);
// The adapter's card class from its vendor and device ids (0: unknown).
int32_t GetCardClass();
// The speed group, then gfx_hsr from the machine's memory and speed.
void ApplySpeedPreset(int32_t level);
// The handler of "gfx_autodetect": rates the adapter and applies the presets.
void Autodetect();

// Tests fix the processor's tick frequency (ticks per second); 0 reads the timer.
void SetTickFrequencyOverride(double ticksPerSecond);
// The flag of gfx_noshadows: the light pass draws without the sun's shadow map.
bool IsNoShadows();
} // namespace NGfx
