/*
 * Turns a quality choice into console variable writes, and picks that choice from the hardware
 * when asked. The tables are the single source: ApplyPreset writes a level's pairs and
 * DetectPreset compares the same pairs with the current values, so an edited row changes both.
 * Autodetect classifies the adapter, takes the first fitting rating, lets index, system memory and
 * video memory limits override it, and only then applies the speed, texture and smoothness groups.
 * Writes go through SetVarKeepLevel. The module's own state is the tick frequency override and the
 * gfx_noshadows flag.
 */
#include "gfx/quality_presets.h"

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "gfx/device_module.h"
#include "misc/hires_timer.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
// The second bound is three pairs plus the null name that ends each list. ApplyPreset and
// DetectPreset walk to that null and know no count, so a new variable needs the bound raised and
// the terminator kept.
const SPresetEntry SMOOTHNESS_LEVELS[PRESET_LEVEL_COUNT][4] = {
	{{"gfx_cl_sky_textures", 0}, {"gfx_cl_use_precise_shadows", 0}, {"gfx_cl_use_bump_always", 1}, {nullptr, 0}},
	{{"gfx_cl_sky_textures", 0}, {"gfx_cl_use_precise_shadows", 1}, {"gfx_cl_use_bump_always", 0}, {nullptr, 0}},
	{{"gfx_cl_sky_textures", 0}, {"gfx_cl_use_precise_shadows", 1}, {"gfx_cl_use_bump_always", 1}, {nullptr, 0}},
	{{"gfx_cl_sky_textures", 4}, {"gfx_cl_use_precise_shadows", 1}, {"gfx_cl_use_bump_always", 0}, {nullptr, 0}},
};

// Fixes the order of the variables, so every level sets the same nine and no value of a former
// level lingers after a switch.
#define SPEED_LEVEL(fog, specular, cl, blurSun, fastest, clUseBump, tnlMode, pointSpecular, clBlur)                      \
	{                                                                                                                    \
		{"gfx_fog", fog}, {"gfx_specular", specular}, {"gfx_cl", cl}, {"gfx_blur_sun", blurSun}, {"gfx_fastest", fastest}, \
			{"gfx_cl_use_bump", clUseBump}, {"gfx_tnl_mode", tnlMode}, {"gfx_point_specular", pointSpecular},            \
			{"gfx_cl_blur", clBlur}, {nullptr, 0},                                                                       \
	}
const SPresetEntry SPEED_LEVELS[PRESET_LEVEL_COUNT][10] = {
	SPEED_LEVEL(2, 1, 1, 1, 0, 1, 0, 1, 1),
	SPEED_LEVEL(1, 1, 1, 0, 0, 0, 0, 0, 1),
	SPEED_LEVEL(0, 0, 0, 0, 0, 0, 0, 0, 0),
	SPEED_LEVEL(0, 0, 0, 0, 1, 0, 1, 0, 0),
};
#undef SPEED_LEVEL

#define TEXTURE_LEVEL(cubeResolution, useDxt, depthResolution, mip, terrain565, textures16)                             \
	{                                                                                                                   \
		{"gfx_cl_cube_resolution", cubeResolution}, {"gfx_texture_usedxt", useDxt}, {"gfx_depth_tex_resolution", depthResolution}, \
			{"gfx_texture_mip", mip}, {"gfx_terrain_565", terrain565}, {"gfx_16bit_textures", textures16}, {nullptr, 0},  \
	}
// Six pairs and the terminator per level. Level 2, for example, gives cube resolution 64, DXT on,
// depth resolution 1024, mip 0, 565 terrain on and 16-bit textures off.
const SPresetEntry TEXTURE_LEVELS[PRESET_LEVEL_COUNT][7] = {
	TEXTURE_LEVEL(32, 1, 512, 1, 1, 1),
	TEXTURE_LEVEL(32, 1, 512, 0, 1, 0),
	TEXTURE_LEVEL(64, 1, 1024, 0, 1, 0),
	TEXTURE_LEVEL(128, 0, 1024, 0, 0, 0),
};
#undef TEXTURE_LEVEL

const SPresetEntry ANTIALIASING_LEVELS[PRESET_LEVEL_COUNT][3] = {
	{{"gfx_fsaa", 0}, {"gfx_register_resolution", 0.5f}, {nullptr, 0}},
	{{"gfx_fsaa", 0}, {"gfx_register_resolution", 1}, {nullptr, 0}},
	{{"gfx_fsaa", 2}, {"gfx_register_resolution", 2}, {nullptr, 0}},
	{{"gfx_fsaa", 4}, {"gfx_register_resolution", 4}, {nullptr, 0}},
};

// A row matches when the vendor is equal and both device ids agree in the bits of the mask. Bits
// outside the mask let one row cover a family of ids.
struct SCardRow
{
	uint32_t vendor;
	uint32_t deviceId;
	uint32_t mask;
	int32_t cardClass;
};

const SCardRow CARD_CLASSES[] = {
	{0x10DE, 0x0100, 0xFF0, 1},
	{0x10DE, 0x0110, 0xFF0, 3},
	{0x10DE, 0x01A0, 0xFF0, 3},
	{0x10DE, 0x0150, 0xFF0, 2},
	{0x10DE, 0x0170, 0xFF0, 6},
	{0x10DE, 0x0200, 0xFF0, 4},
	{0x10DE, 0x0250, 0xFF0, 5},
	{0x10DE, 0x0280, 0xFF0, 5},
	{0x10DE, 0x0300, 0xFF0, 7},
	{0x1002, 0x5159, 0xFFFF, 8},
	{0x1002, 0x5144, 0xFFFF, 8},
	{0x1002, 0x5157, 0xFFFF, 8},
	{0x1002, 0x4900, 0xFF00, 9},
	{0x1002, 0x514C, 0xFFFF, 10},
	{0x1002, 0x4100, 0xFF00, 11},
	{0x1002, 0x4E00, 0xFF00, 12},
};

// One rating: the two conditions come first, then the preset level for each of the three groups
// that Autodetect applies.
struct SCardRating
{
	int32_t cardClass; // 0: any
	int32_t shaderLevel; // -1: any
	int32_t smoothness;
	int32_t speed;
	int32_t texture;
	const char *name;
};

// Order matters, since Autodetect stops at the first fit. Each class from 1 to 12 has its own row
// ahead of the class 0 rows, so those, told apart by shader level, decide only for adapters that
// GetCardClass does not know.
const SCardRating CARD_RATINGS[] = {
	{1, -1, 0, 3, 1, "GeForce 1"},
	{2, -1, 0, 3, 1, "GeForce 2"},
	{4, -1, 0, 2, 1, "GeForce 3"},
	{5, -1, 0, 2, 2, "GeForce 4"},
	{7, -1, 3, 0, 2, "GeForce FX"},
	{3, -1, 0, 3, 0, "GeForce 2MX"},
	{6, -1, 0, 2, 1, "GeForce 4MX"},
	{8, -1, 0, 3, 1, "Radeon 7X00"},
	{9, -1, 0, 3, 1, "Radeon 9000"},
	{10, -1, 0, 3, 2, "Radeon 9100"},
	{11, -1, 3, 1, 2, "Radeon 9500"},
	{12, -1, 3, 0, 2, "Radeon 9700"},
	{0, 3, 3, 1, 2, "Unknown card, Radeon3 class hardware"},
	{0, 2, 0, 2, 2, "Unknown card, Radeon2 class hardware"},
	{0, 1, 0, 2, 2, "Unknown card, GeForce3 class hardware"},
	{0, 0, 0, 3, 1, "Unknown card, TnL class hardware"},
};

// At most this much physical memory counts as a low-memory machine.
constexpr uint64_t LOW_MEMORY_BYTES = 0x10000000ull;
// Compared inclusively: a processor at exactly this many ticks per second still counts as slow.
constexpr double SLOW_PROCESSOR_TICKS = 1.2e9;

// Zero or less means no override, and ApplySpeedPreset then asks the timer.
double tickFrequencyOverride = 0;

// Asks the graphics system when there is one, so its answer wins over a direct reading of the
// machine.
uint64_t GetPhysicalMemory()
{
	IGfxSystem *system = GetSystem();
	return system != nullptr ? system->GetTotalPhysicalMemory() : ReadTotalPhysicalMemory();
}

bool IsLowMemory()
{
	return GetPhysicalMemory() <= LOW_MEMORY_BYTES;
}

void AutodetectCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	Autodetect();
}

// The console gets this variable's address in RegisterQualityPresetCommands, so it needs static
// storage.
bool noShadows = false;
} // namespace

void RegisterQualityPresetCommands()
{
	NGlobal::RegisterCommand("gfx_autodetect", &AutodetectCommand, nullptr);
	NGlobal::RegisterVar("gfx_noshadows", &NGlobal::FloatIsOne, &noShadows, NGlobal::CValue(0), NGlobal::STORE_USER);
}

bool IsNoShadows() { return noShadows; }

// The level is checked before the group is looked up, because it indexes the tables directly.
const SPresetEntry *GetPresetLevel(int32_t group, int32_t level)
{
	// Only levels 0 to 3 exist; 4 is custom and anything else has no meaning.
	if (level < 0 || level >= PRESET_LEVEL_COUNT)
		return nullptr;
	switch (group)
	{
	case PRESET_SMOOTHNESS:
		return SMOOTHNESS_LEVELS[level];
	case PRESET_SPEED:
		return SPEED_LEVELS[level];
	case PRESET_TEXTURE:
		return TEXTURE_LEVELS[level];
	case PRESET_ANTIALIASING:
		return ANTIALIASING_LEVELS[level];
	default:
		return nullptr;
	}
}

void ApplyPreset(int32_t group, int32_t level)
{
	const SPresetEntry *entry = GetPresetLevel(group, level);
	for (; entry != nullptr && entry->name != nullptr; ++entry)
		SetVarKeepLevel(entry->name, NGlobal::CValue(entry->value));
}

// Stops a level at its first differing pair. The comparison is exact, so any other value, however
// close, makes the level fail. When two levels would fit, the lower one is returned.
int32_t DetectPreset(int32_t group)
{
	for (int32_t level = 0; level < PRESET_LEVEL_COUNT; ++level)
	{
		const SPresetEntry *entry = GetPresetLevel(group, level);
		// The loop's levels are all in range, so null here means an unknown group.
		if (entry == nullptr)
			return PRESET_CUSTOM;
		bool matches = true;
		for (; entry->name != nullptr && matches; ++entry)
			matches = NGlobal::GetVar(entry->name, NGlobal::CValue()).GetFloat() == entry->value;
		if (matches)
			return level;
	}
	return PRESET_CUSTOM;
}

// Device id 0x0253 under mask 0xFF0 gives 0x250, which fits the row 0x0250 and returns class 5. A
// missing system or a failed query gives 0, as an unlisted card does.
int32_t GetCardClass()
{
	IGfxSystem *system = GetSystem();
	SAdapterIdentifier identifier;
	if (system == nullptr || system->GetAdapterIdentifier(0, 0, &identifier) != GFX_OK)
		return 0;
	for (const SCardRow &row : CARD_CLASSES)
	{
		if (row.vendor == identifier.vendorId && (row.deviceId & row.mask) == (identifier.deviceId & row.mask))
			return row.cardClass;
	}
	return 0;
}

void SetTickFrequencyOverride(double ticksPerSecond)
{
	tickFrequencyOverride = ticksPerSecond;
}

// gfx_hsr is not in the speed table, so DetectPreset does not look at it. Low memory gives 0
// whatever the level; otherwise level 3 or a slow processor gives 1, and the rest 2. A level
// outside the table writes no speed pairs but still sets gfx_hsr.
void ApplySpeedPreset(int32_t level)
{
	ApplyPreset(PRESET_SPEED, level);
	int32_t hiddenSurfaceRemoval;
	if (IsLowMemory())
		hiddenSurfaceRemoval = 0;
	else
	{
		const double ticks = tickFrequencyOverride > 0 ? tickFrequencyOverride : GetTickFrequency();
		hiddenSurfaceRemoval = level == 3 || ticks <= SLOW_PROCESSOR_TICKS ? 1 : 2;
	}
	SetVarKeepLevel("gfx_hsr", NGlobal::CValue(hiddenSurfaceRemoval));
}

// Later steps override earlier ones, so their order is the priority. A group still at
// PRESET_NOT_RATED at the end keeps its variables, because ApplyPreset finds no such level.
void Autodetect()
{
	const int32_t cardClass = GetCardClass();
	const int32_t shaderLevel = GetShaderLevel();
	int32_t smoothness = PRESET_NOT_RATED;
	int32_t speed = PRESET_NOT_RATED;
	int32_t texture = PRESET_NOT_RATED;
	for (const SCardRating &row : CARD_RATINGS)
	{
		if ((row.cardClass == 0 || row.cardClass == cardClass) && (row.shaderLevel == -1 || row.shaderLevel == shaderLevel))
		{
			smoothness = row.smoothness;
			speed = row.speed;
			texture = row.texture;
			GetConsoleOut() << EConsoleColor::Green << "AUTODETECTED: " << row.name << CConsoleStream::EndLine;
			break;
		}
	}
	// Cards that take only 16-bit index ranges draw in many small batches.
	if (GetCapabilities().smallIndexRange)
		speed = 3;
	const bool lowMemory = IsLowMemory();
	SetVarKeepLevel("gfx_low_ram", NGlobal::CValue(lowMemory ? 1 : 0));
	const SAdapterInfo &adapter = GetAdapterInfo();
	// Set from the desktop width first; the video memory check below may lower it again.
	SetVarKeepLevel("gfx_resolution", NGlobal::CValue(adapter.desktopWidth < 1024 ? "800x600" : "1024x768"));
	if (lowMemory)
	{
		speed = 3;
		texture = 1;
	}
	else
	{
		// Video memory replaces the rated texture level: 64 MB gives 2 whatever the card. From 128
		// MB up the rating stands unless the sum passes 160, so 128 with 40 available gives 168
		// and level 3, while 128 with 20 gives 148 and keeps the rating.
		const float video = adapter.videoMemoryMB;
		const float available = adapter.textureMemoryMB;
		if (video < 32)
		{
			speed = 3;
			texture = 1;
			if (video < 16)
				SetVarKeepLevel("gfx_resolution", NGlobal::CValue("800x600"));
		}
		else if (video < 64)
			texture = 1;
		else if (video < 128)
			texture = 2;
		else if (available + video > 160)
			texture = 3;
	}
	if (shaderLevel == 3)
		SetVarKeepLevel("gfx_anisotropic_filter", NGlobal::CValue(2));
	GetConsoleOut() << EConsoleColor::Green << "AUTODETECTED: Smoothness: " << int(smoothness) << " Speed: " << int(speed) << " Texture: " << int(texture)
					<< CConsoleStream::EndLine;
	ApplySpeedPreset(speed);
	ApplyPreset(PRESET_TEXTURE, texture);
	ApplyPreset(PRESET_SMOOTHNESS, smoothness);
}
} // namespace NGfx
