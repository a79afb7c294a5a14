/*
 * Keeps one process-wide generator state, which PickRandomIndex overwrites from the clock before
 * drawing; the polygon test does not use it.
 */
#include "misc/geometry_random.h"

#include "misc/random_gen.h"
#include "platform/clock.h"

namespace
{
uint32_t lcgState = 0;
}

void SeedRandomLCG(uint32_t seed)
{
	lcgState = seed;
}

uint32_t GetRandomLCGSeed()
{
	return lcgState;
}

int RandomLCG()
{
	lcgState = static_cast<uint32_t>(LcgRandom::Step(static_cast<int32_t>(lcgState)));
	return int((lcgState >> 16) & 0x7fff);
}

int PickRandomIndex(int count)
{
	SeedRandomLCG(NPlatform::GetTickCountMs());
	return RandomLCG() % count;
}

bool PointInPolygon(const nstl::vector<CVec2> &polygon, const CVec2 &point)
{
	const size_t count = polygon.size();
	if (count < 3)
		return false;
	bool inside = false;
	for (size_t j = 0; j < count; ++j)
	{
		const CVec2 &a = polygon[j];
		const CVec2 &b = polygon[(j + 1) % count];
		const float lhs = (a.x - b.x) * (point.y - b.y);
		const float rhs = (a.y - b.y) * (point.x - b.x);
		if (b.y <= point.y && point.y < a.y)
		{
			// Cross-multiplied to avoid a division: true when the edge passes to the right of the
			// point.
			if (lhs > rhs)
				inside = !inside;
		}
		else if (a.y <= point.y && point.y < b.y)
		{
			// Here a.y - b.y is negative, which reverses the comparison.
			if (lhs < rhs)
				inside = !inside;
		}
	}
	return inside;
}
