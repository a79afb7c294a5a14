#pragma once
// Rain: no particle file, but 81 x 81 drop slots of half a unit around the
// point below the camera, each holding at most one falling streak whose
// place, drift and timing come from the slot's coordinates and the clock
// through a small integer hash. The intensity rises over the first second
// after the rain starts. Every recalculation rebuilds all drops.
#include <cstdint>
#include <vector>

#include "effects/particles/standard_particle_effect.h"

namespace NGScene
{
constexpr int32_t RAIN_GRID_REACH = 40;

class CRainParticleEffect : public CTexturedParticleEffect
{
	OBJECT_NOCOPY_METHODS(CRainParticleEffect);

public:
	std::vector<CVec3> positions;
	std::vector<uint8_t> textureIndices;
	// The streak per unit of length.
	std::vector<CVec3> directions;

	bool IsEmpty() override { return false; }
	void EmitQuads(IParticleOutput *output) override;
};

struct SRainDrops
{
	std::vector<CVec3> positions;
	std::vector<uint8_t> textureIndices;
	std::vector<CVec3> directions;
};

// The drops at time now (ms) for a rain started at start, around camera.
void MakeRainDrops(uint32_t now, uint32_t start, const CVec3 &camera, SRainDrops *drops);

// A homogeneous camera position as a point (w = 0: a point far along the direction).
CVec3 CameraPoint(const CVec4 &position);

// The rain animator's Recalc: the start time fixed on the first one, then
// the drops of now, passed through the animator's filter when it has one.
void RecalcRainAnimator(CRainAnimator *animator);
} // namespace NGScene
