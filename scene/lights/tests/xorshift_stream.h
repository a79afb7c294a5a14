#pragma once
// A fixed xorshift stream for the photon tests: the same photons on every run.
#include <cstdint>

namespace NLightsTest
{
inline uint32_t &XorshiftState()
{
	static uint32_t state = 1;
	return state;
}

inline uint32_t NextXorshift()
{
	uint32_t &state = XorshiftState();
	state ^= state << 13;
	state ^= state >> 17;
	state ^= state << 5;
	return state;
}
} // namespace NLightsTest
