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

TEST(RandomPick, FromStateZeroTheFirstThreeResults)
{
	SeedRandomLCG(0);
	EXPECT_EQ(RandomLCG(), 38);
	EXPECT_EQ(RandomLCG(), 7719);
	EXPECT_EQ(RandomLCG(), 21238);
	// A user that needs its own pattern saves and restores the state around it.
	const uint32_t saved = GetRandomLCGSeed();
	SeedRandomLCG(0);
	EXPECT_EQ(RandomLCG(), 38);
	SeedRandomLCG(saved);
	EXPECT_NE(RandomLCG(), 38);
}

TEST(PointInPolygon, EvenOddWithLowerEdgesInsideAndUpperOutside)
{
	const nstl::vector<CVec2> square{CVec2(0, 0), CVec2(4, 0), CVec2(4, 4), CVec2(0, 4)};
	// A concave "U": the notch between x 1..3 above y 2 is outside.
	const nstl::vector<CVec2> u{CVec2(0, 0), CVec2(4, 0), CVec2(4, 4), CVec2(3, 4), CVec2(3, 2), CVec2(1, 2), CVec2(1, 4), CVec2(0, 4)};
	const struct
	{
		const nstl::vector<CVec2> *polygon;
		CVec2 point;
		bool inside;
	} cases[] = {
		{&square, CVec2(2, 2), true},
		{&square, CVec2(2, 0), true},   // on the bottom edge
		{&square, CVec2(2, 4), false},  // on the top edge
		{&square, CVec2(5, 2), false},
		{&square, CVec2(-0.1f, 2), false},
		{&u, CVec2(2, 3), false},
		{&u, CVec2(0.5f, 3), true},
		{&u, CVec2(2, 1), true},
	};
	for (const auto &c : cases)
		EXPECT_EQ(PointInPolygon(*c.polygon, c.point), c.inside) << c.point.x << "," << c.point.y;
	EXPECT_FALSE(PointInPolygon(nstl::vector<CVec2>{CVec2(0, 0), CVec2(1, 1)}, CVec2(0.5f, 0.5f)));
	EXPECT_FALSE(PointInPolygon(nstl::vector<CVec2>{}, CVec2(0, 0)));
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
