#pragma once
// How particle effects hand their quads to the transparent renderer: the
// camera frame they orient their quads by, one call per quad, and the light
// factors of points under the scene's shade maps. Depth keys are
// dot(depth direction, position): larger is nearer. The key 1e10 marks an
// element drawn last, without depth test.
#include <cstdint>
#include <vector>

#include "misc/vectors.h"

namespace NGScene
{
constexpr float OVERLAY_DEPTH_KEY = 1e10f;

// The view-to-world axes of the camera (right, up, forward), its position,
// and the direction along which depth keys grow towards the camera.
struct SCameraFrame
{
	CVec3 right;
	CVec3 up;
	CVec3 forward;
	CVec3 position;
	CVec3 depthDirection;
};

// Texture coordinates of a corner: two int16 with 11 fractional bits.
struct SQuadUV
{
	int16_t u = 0;
	int16_t v = 0;
};

class IParticleOutput
{
public:
	virtual const SCameraFrame *GetCameraFrame() = 0;
	// corners 0-3 in world space, colour 32-bit ARGB.
	virtual void AddQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4], float key) = 0;
	// One light factor (0..1) per point; empty when there is no shade map.
	virtual void GetPointLighting(const std::vector<CVec3> &points, std::vector<float> *out) = 0;

protected:
	~IParticleOutput() = default;
};

// Where the quads of a particle system read their light in the particle
// light texture: light-texture coordinates are signed 16-bit values that the
// vertex program maps to s / 65536 + 0.5.
struct SParticleLightCursor
{
	float blockWidth = 1;
	float blockHeight = 1;
	int16_t x = 0;
	int16_t y = 0;
	int16_t du = 0;
	int16_t dv = 0;
	int16_t stepX = 0;
	int16_t stepY = 0;
	int16_t blockStepX = 0;
	int16_t blockStepY = 0;
	int16_t wrapX = 0;

	// After each quad (16-bit arithmetic): a full row of blocks moves on a row.
	void Step()
	{
		x = static_cast<int16_t>(x + stepX);
		if (x == wrapX)
			y = static_cast<int16_t>(y + stepY);
	}
};

// Sets up blocks of a x b texels over a light texture of w x h: fixed is the
// cursor right after set-up, running the same advanced by one block. Without
// stepping both stay where they are.
void SetupLightCursors(float a, float b, int32_t w, int32_t h, bool stepping, SParticleLightCursor *running, SParticleLightCursor *fixed);
} // namespace NGScene
