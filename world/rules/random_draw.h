#pragma once
// The world's scaled draws: trunc(u * k / (2^32 - 1)) for an unsigned random
// number u of the version tracker, in 64-bit integers so that every build
// and machine picks the same value (a float or double form rounds some u
// onto the next integer). The result is 0 .. k - 1, and k itself only for
// the largest u.
#include <cstdint>

namespace NWorld
{
constexpr uint32_t RANDOM_DRAW_DIVISOR = 0xFFFFFFFFu;

constexpr int32_t ScaleRandomDraw(uint32_t u, int32_t k)
{
	return static_cast<int32_t>(static_cast<int64_t>(u) * k / static_cast<int64_t>(RANDOM_DRAW_DIVISOR));
}
} // namespace NWorld
