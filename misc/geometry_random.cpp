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
