#pragma once
// Writes a particle file from lists of keys: what the particle compiler
// and the tests make files with. Keys are written after the records, track
// by track, in the order given.
#include <cstdint>
#include <utility>
#include <vector>

#include "misc/vectors.h"

namespace NGScene
{
struct SParticleSource
{
	int16_t birth = 0;
	int16_t death = 0;
	std::vector<std::pair<int16_t, CVec3>> positions;
	std::vector<std::pair<int16_t, float>> rotations;
	std::vector<std::pair<int16_t, CVec2>> sizes;
	std::vector<std::pair<int16_t, uint32_t>> colours;
	std::vector<std::pair<int16_t, int16_t>> frames;
};

struct SParticleFileSource
{
	int32_t headerWord = 0;
	float duration = 0;
	float ticksPerSecond = 0;
	std::vector<SParticleSource> particles;
};

std::vector<uint8_t> WriteParticleFile(const SParticleFileSource &source);
} // namespace NGScene
