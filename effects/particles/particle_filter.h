#pragma once
// An optional rejection of particle positions, given by whoever creates an
// effect (for example to keep rain out of a building): one output byte per
// position, non-zero to drop it. The flags are the hidden flags of the
// positions' records, handed through unchanged.
#include <cstdint>
#include <vector>

#include "misc/vectors.h"

namespace NGScene
{
class IParticleFilter
{
public:
	virtual void Filter(const std::vector<CVec3> &positions, const std::vector<uint8_t> &flags, std::vector<uint8_t> *drop) = 0;

protected:
	~IParticleFilter() = default;
};
} // namespace NGScene
