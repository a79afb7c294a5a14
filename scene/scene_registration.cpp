/*
 * Turns the "gfx_" console variables into plain engine flags and runs the scene engine's start-up.
 * A variable that changes reaches its handler, which converts the float value and stores it in the
 * one shared record that GetSceneFlags hands out by reference. InitSceneEngine runs during static
 * initialisation through the constant startedUp; it registers the variables, asks for SSE support
 * and builds the lighting tables. Guards inside the functions make later calls harmless.
 */
#include "scene/scene_registration.h"

#include <cmath>

#include "console/console_registry.h"
#include "misc/class_registry.h"
#include "scene/vertex_lighting.h"

// Every unit of scene classes is linked with the engine's start-up.
LINK_REGISTRATION_UNIT(SceneNodes)
LINK_REGISTRATION_UNIT(SceneLightState)
LINK_REGISTRATION_UNIT(SceneVolumeNode)
LINK_REGISTRATION_UNIT(SceneParticleAnimators)
LINK_REGISTRATION_UNIT(SceneResourcePrecaches)
LINK_REGISTRATION_UNIT(SceneFBTransform)

namespace NGScene
{
namespace
{
// The start values are all constants, so the record is ready before any dynamic initialiser runs,
// including startedUp below.
SSceneFlags flags;

float Number(const NGlobal::CValue &value) { return value.GetFloat(); }

void OnHsr(const nstl::string &, const NGlobal::CValue &value, void *)
{
	// Values below 1, negative ones and NaN fail both comparisons and give 0: 0.5 gives 0, 1 gives
	// 1, 1.5 gives 2.
	const float f = Number(value);
	flags.hsrMode = f == 1.0f ? 1 : (f > 1.0f ? 2 : 0);
}
void OnFog(const nstl::string &, const NGlobal::CValue &value, void *) { flags.fog = Number(value) != 0; }
// Only exactly 1 switches particles on, so 2 switches them off, whereas fog takes any value but 0
// as on.
void OnParticles(const nstl::string &, const NGlobal::CValue &value, void *) { flags.particles = Number(value) == 1.0f; }
void OnShowCache2D(const nstl::string &, const NGlobal::CValue &value, void *) { flags.showCache2D = Number(value) != 0; }
void OnShowCacheTransp(const nstl::string &, const NGlobal::CValue &value, void *) { flags.showCacheTransp = Number(value) != 0; }
void OnShowCacheTranspLM(const nstl::string &, const NGlobal::CValue &value, void *) { flags.showCacheTranspLM = Number(value) != 0; }
void OnShowCacheLinear(const nstl::string &, const NGlobal::CValue &value, void *)
{
	// The results do not rise with the value: 0.5, 2 and -1 all give 1, while 1 gives 2.
	const float f = Number(value);
	flags.showCacheLinear = f == 0 ? 0 : (f == 1.0f ? 2 : 1);
}
void OnUseDXT(const nstl::string &, const NGlobal::CValue &value, void *) { flags.textureUseDXT = Number(value) == 1.0f; }
void OnTextureMip(const nstl::string &, const NGlobal::CValue &value, void *) { flags.textureMip = RoundToNearestEven(Number(value)); }
void OnLowRam(const nstl::string &, const NGlobal::CValue &value, void *) { flags.lowRam = Number(value) == 1.0f; }

const bool startedUp = (InitSceneEngine(), true);
} // namespace

SSceneFlags &GetSceneFlags() { return flags; }

int32_t RoundToNearestEven(float value)
{
	// NaN is the one value unequal to itself; converting it to an integer would be undefined.
	if (!(value == value))
		return 0;
	// This bound is the largest float below 2^31, so whatever reaches the cast fits an int32_t.
	if (value >= 2147483520.0f)
		return INT32_MAX;
	if (value <= -2147483648.0f)
		return INT32_MIN;
	// The default rounding mode is to nearest, ties to even.
	return static_cast<int32_t>(std::nearbyint(value));
}

bool HasSSE()
{
#if defined(__x86_64__) || defined(__i386__)
	// The processor is asked on the first call and the answer kept.
	static const bool sse = __builtin_cpu_supports("sse");
	return sse;
#else
	return false;
#endif
}

void RegisterSceneVariables()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	using NGlobal::CValue;
	NGlobal::RegisterVar("gfx_hsr", OnHsr, nullptr, CValue(0), NGlobal::STORE_USER);
	NGlobal::RegisterVar("gfx_fog", OnFog, nullptr, CValue(0), NGlobal::STORE_USER);
	// Without a handler this value reaches no flag here.
	NGlobal::RegisterVar("gfx_hqshot_mag", nullptr, nullptr, CValue(4), NGlobal::STORE_NONE);
	NGlobal::RegisterVar("gfx_particles", OnParticles, nullptr, CValue(1), NGlobal::STORE_USER);
	NGlobal::RegisterVar("gfx_showcache_2d", OnShowCache2D, nullptr, CValue(0), NGlobal::STORE_NONE);
	NGlobal::RegisterVar("gfx_showcache_transp", OnShowCacheTransp, nullptr, CValue(0), NGlobal::STORE_NONE);
	NGlobal::RegisterVar("gfx_showcache_transplm", OnShowCacheTranspLM, nullptr, CValue(0), NGlobal::STORE_NONE);
	NGlobal::RegisterVar("gfx_showcache_linear", OnShowCacheLinear, nullptr, CValue(0), NGlobal::STORE_NONE);
	NGlobal::RegisterVar("gfx_texture_usedxt", OnUseDXT, nullptr, CValue(1), NGlobal::STORE_USER);
	NGlobal::RegisterVar("gfx_texture_mip", OnTextureMip, nullptr, CValue(0), NGlobal::STORE_USER);
	NGlobal::RegisterVar("gfx_low_ram", OnLowRam, nullptr, CValue(0), NGlobal::STORE_NONE);
}

void InitSceneEngine()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	RegisterSceneVariables();
	HasSSE();
	BuildLightingTables();
}
} // namespace NGScene
