// The sun's shadow extent: it shrinks only when the needed size falls below
// 70 % of the current one, and grows to whole units (halves to even).
#include <gtest/gtest.h>

#include "scene/light_state.h"

namespace
{
using namespace NGScene;

TEST(ShadowExtentTest, ShrinksLateAndGrowsToWholeUnits)
{
	const struct
	{
		float start, needed, extent;
	} cases[] = {
		{10, 6.9f, 6.9f},  // below 7: shrinks to what is needed
		{10, 7.5f, 10},    // above 70 %: kept
		{10, 12.2f, 13},   // grows to 12.7 rounded
		{10, 11.5f, 12},   // 12.0 exactly
		{0, 1.0f, 2},      // 1.5 rounds half to even
		{0, 0, 0},
	};
	for (const auto &c : cases)
	{
		CObj<CDirectionalLight> sun = new CDirectionalLight;
		if (c.start > 0)
			sun->GetShadowExtent(c.start - 0.5f); // start - 0.5 + 0.5 = start
		ASSERT_EQ(sun->GetShadowExtent(c.start), c.start) << c.start;
		EXPECT_FLOAT_EQ(sun->GetShadowExtent(c.needed), c.extent) << c.start << " " << c.needed;
	}
}
} // namespace
