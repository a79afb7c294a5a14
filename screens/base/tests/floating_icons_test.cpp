// Floating icons: where each is drawn and how opaque over its life.
#include <gtest/gtest.h>

#include "screens/base/base_screen.h"

namespace
{
struct SIconCase
{
	const char *name;
	uint32_t now;
	bool alive;
	CVec2 point;
	int32_t opacity;
};

TEST(FloatingIcons, PointAndOpacityOverTheLife)
{
	NUI::SFloatingIcon icon;
	icon.startTime = 10000;
	icon.duration = 1000;
	icon.drift = CVec2(0.1f, -0.2f);
	const CVec2 projected(300, 200);
	const CVec2 screen(800, 600);
	const SIconCase cases[] = {
		// 200 ms early: e^-2 of full opacity (34.5, to the nearest 35), not moved.
		{"before its start", 9800, true, {300, 200}, 35},
		{"at its start", 10000, true, {300, 200}, 255},
		// Half-way: half the drift, opacity sqrt(0.5).
		{"half-way", 10500, true, {340, 140}, 180},
		{"last millisecond", 10999, true, {379.92f, 80.12f}, 8},
		{"over", 11000, false, {0, 0}, 0},
	};
	for (const SIconCase &entry : cases)
	{
		NUI::SFloatingIconFrame frame;
		ASSERT_EQ(NUI::ComputeFloatingIconFrame(icon, entry.now, projected, screen, &frame), entry.alive) << entry.name;
		if (!entry.alive)
			continue;
		EXPECT_NEAR(frame.point.x, entry.point.x, 0.01f) << entry.name;
		EXPECT_NEAR(frame.point.y, entry.point.y, 0.01f) << entry.name;
		EXPECT_EQ(frame.opacity, entry.opacity) << entry.name;
	}
}

TEST(FloatingIcons, StartTimesAcrossTheClockWrap)
{
	NUI::SFloatingIcon icon;
	icon.startTime = 0xFFFFFF00u;
	icon.duration = 512;
	NUI::SFloatingIconFrame frame;
	// 256 ms after the start, past the wrap of the 32-bit clock: half-way.
	ASSERT_TRUE(NUI::ComputeFloatingIconFrame(icon, 0, CVec2(0, 0), CVec2(100, 100), &frame));
	EXPECT_EQ(frame.opacity, 180);
}

TEST(FloatingIcons, NoneStartedWithinTheSpan)
{
	NUI::CFloatingIconList list;
	EXPECT_TRUE(list.NoneStartedWithin(5000, 1000));
	list.Add(4500, CVec3(0, 0, 0), CVec2(0, 0), 800, nullptr);
	EXPECT_FALSE(list.NoneStartedWithin(5000, 1000));
	EXPECT_TRUE(list.NoneStartedWithin(5000, 500));
	EXPECT_EQ(list.GetCount(), 1);
}
} // namespace
