#pragma once
// Scene engine registration and console variables: the "gfx_"
// variables with their flags, the processor's SSE flag and the start-up of
// the engine's global tables. The classes register themselves next to their
// definitions (REGISTER_CLASS); this unit keeps the list of what exists.
#include <cstdint>

namespace NGScene
{
// The flags the scene's console variables set. Registering a variable does not
// run its handler, so every flag keeps its start value until a configuration
// line or a console command first sets the variable.
struct SSceneFlags
{
	int hsrMode = 0;          // gfx_hsr: 1 when exactly 1.0, 2 above 1.0, else 0
	bool fog = true;          // gfx_fog: value not 0 (starts on although the variable reads 0)
	bool particles = true;    // gfx_particles: exactly 1.0
	bool showCache2D = false; // gfx_showcache_2d
	bool showCacheTransp = false;
	bool showCacheTranspLM = false;
	int showCacheLinear = 0; // 0 when 0, 2 when exactly 1.0, else 1
	bool textureUseDXT = true;
	int textureMip = 0; // nearest integer, ties to even
	bool lowRam = false;
};
SSceneFlags &GetSceneFlags();

// Registers the eleven "gfx_" variables (once; later calls do nothing).
void RegisterSceneVariables();

// Bit 25 of the processor's feature word: the packed-float paths may run.
bool HasSSE();

// Nearest integer with ties to even; NaN gives 0 and the ends clamp.
int32_t RoundToNearestEven(float value);

// Everything of the start-up that is not a static registration: the
// variables and the lighting tables. Idempotent.
void InitSceneEngine();
} // namespace NGScene
