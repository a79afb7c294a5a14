#pragma once
// The sun flare pass: after the scene, when the sun is on screen, the flare
// sprites are drawn on a 1024 x 768 virtual screen along the line from the
// sun's screen position through the screen centre, with a glow at the
// sun. A trace towards the sun decides whether it is seen; the flares fade
// in and out over half a second and their visibility is kept (and saved)
// with the scene.
#include <cstdint>
#include <functional>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "gfx/render_context.h"
#include "misc/vectors.h"
#include "scene/sky/sun_flares.h"

namespace NGScene
{
// The virtual screen of the flares and its centre.
constexpr float FLARE_SCREEN_WIDTH = 1024.0f;
constexpr float FLARE_SCREEN_HEIGHT = 768.0f;
// Visibility gained or lost per millisecond: a full fade takes 500 ms.
constexpr float FLARE_FADE_PER_MS = 0.002f;
// How far the visibility trace reaches towards the sun.
constexpr float FLARE_TRACE_LENGTH = 1000.0f;

// What the pass keeps between frames.
struct SSunFlareState
{
	float visibility = 0;
	uint32_t lastTime = 0;
	// Data chunk 1 the visibility, 2 the last time.
	int Serialize(IBinSaver &saver);
};

// One sprite of the pass: four corners in virtual pixels, their ARGB colours.
struct SFlareQuad
{
	CVec2 corners[4];
	uint32_t colours[4] = {};
};

// 1 at the screen centre, falling to 0 at 640 virtual pixels from it.
float FlareFade(const CVec2 &point);
// The sun's screen position (x and y from -1 to 1) from the view-projection
// and the direction the sunlight travels; false when it is off screen or
// behind the camera (an exact edge still counts as on screen).
bool ProjectSun(const SHMatrix &viewProjection, const CVec3 &sunDirection, CVec2 *screen);
// The visibility after dt milliseconds of a seen (or hidden) sun, in 0..1.
float AdvanceFlareVisibility(float visibility, uint32_t dtMs, bool seen);
// The sprite of one flare of a w x h texture for the sun at screen (-1..1).
SFlareQuad MakeFlareQuad(const CVec2 &sunScreen, const SSunFlare &flare, float width, float height, float visibility);
// The glow at the sun: centred on the screen, shrinking as the sun leaves it.
SFlareQuad MakeGlowQuad(const CVec2 &sunScreen, float visibility);

// What one pass reads of the frame.
struct SSunFlareFrame
{
	// The camera's view-projection and the camera position.
	SHMatrix viewProjection;
	CVec3 cameraPosition;
	// The direction the sunlight travels.
	CVec3 sunDirection;
	// True when something solid lies on the segment from one point to the other.
	std::function<bool(const CVec3 &from, const CVec3 &to)> blocked;
};

// Runs the pass: visibility test and fade by the clock, then the sprites
// (each flare whose texture loader is alive, then the glow) through one 2D
// quads renderer on a default render context. Answers the sprites drawn.
int DrawSunFlares(CSunFlares *flares, CFuncBase<uint32_t> *clock, SSunFlareState *state, const SSunFlareFrame &frame);
} // namespace NGScene
