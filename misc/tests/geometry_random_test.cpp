// The geometry utilities' random routine and the random pick from a list.
#include <gtest/gtest.h>

#include "misc/geometry_random.h"
#include "platform/clock.h"

TEST(RandomPick, GeneratorFollowsTheClassicLinearCongruentialSequence)
{
	// The well-known sequence of this generator seeded with 1.
	SeedRandomLCG(1);
	EXPECT_EQ(RandomLCG(), 41);
	EXPECT_EQ(RandomLCG(), 18467);
	EXPECT_EQ(RandomLCG(), 6334);
	EXPECT_EQ(RandomLCG(), 26500);
}

namespace
{
struct SView
{
	int chosen = -1;
	float time = 0;
	void SetAmbientLight(int light, float when)
	{
		chosen = light;
		time = when;
	}
};
} // namespace

TEST(RandomPick, CallWithRandomElementSeedsFromTheTickCount)
{
	NPlatform::CFakeClock clock(3000000000ull, 1);
	NPlatform::CScopedClock scoped(&clock);
	nstl::vector<int> lights;
	SView view;
	CallWithRandomElement(lights, 2.0f, &view, &SView::SetAmbientLight);
	EXPECT_EQ(view.chosen, -1) << "nothing for an empty list";

	for (int i = 0; i < 5; ++i)
		lights.push_back(10 + i);
	CallWithRandomElement(lights, 2.0f, &view, &SView::SetAmbientLight);
	EXPECT_EQ(view.chosen, 10 + 41 % 5); // seed 1 draws 41 first
	EXPECT_EQ(view.time, 2.0f);
	EXPECT_EQ(GetRandomLCGSeed(), 1u * 214013u + 2531011u);
}
