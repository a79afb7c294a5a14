#pragma once
// Reading a particle's tracks at an age in ticks: the two keys around the
// age found by a binary search over the keys' ticks, linear interpolation
// (and extrapolation past the ends) of positions, angles and sizes, the
// frame of the key below, and colours mixed in 16-bit fixed point with a
// lighting factor. Also the table sine and cosine the quads turn by.
#include <cstdint>

#include "effects/particles/particle_file.h"

namespace NGScene
{
// Where age a falls in a track: the keys below and above and how far
// between them (not clamped). With one key both are 0 and f is 0.
struct STrackPlace
{
	uint32_t lo = 0;
	uint32_t hi = 0;
	float f = 0;
	bool single = true;
};
STrackPlace FindTrackPlace(const CParticleFile &file, const SParticleRecord &record, int32_t kind, float a);

CVec3 EvaluatePosition(const CParticleFile &file, const SParticleRecord &record, float a);
float EvaluateRotation(const CParticleFile &file, const SParticleRecord &record, float a);
CVec2 EvaluateSize(const CParticleFile &file, const SParticleRecord &record, float a);
int16_t EvaluateFrame(const CParticleFile &file, const SParticleRecord &record, float a);
// The colour at age a under lighting factor light (0 <= light < 2).
uint32_t EvaluateColour(const CParticleFile &file, const SParticleRecord &record, float a, float light);

// Two packed ARGB colours mixed: (1 - f) of lo and f of hi, both scaled by
// light; with single only lo counts, at full weight.
uint32_t MixParticleColours(uint32_t lo, uint32_t hi, float f, float light, bool single);

// Sine and cosine from the 512-step table with linear interpolation.
void TableSinCos(float radians, float *sine, float *cosine);
} // namespace NGScene
