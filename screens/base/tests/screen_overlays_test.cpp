// The texts of the statistics overlay (the draw calls of the frame as its
// DIPs) and the camera readout.
#include <gtest/gtest.h>

#include <string>

#include "screens/base/screen_overlays.h"

namespace
{
// Copies by length, not up to a terminator, so a stray null character inside the text would fail
// the comparison as well.
std::u16string Text(const nstl::wstring &text)
{
	return std::u16string(text.c_str(), text.size());
}
// Stops just before the number of point lights, so a case appends its count and then its warnings.
// The figures follow from the inputs: 1 / 0.02 s gives 50.0 FPS, and 2500000 bytes give 2.5 MB,
// counted in millions and not in 1048576s.
const std::u16string PLAIN_HEAD = u"<font face=Courier size=16><left>FPS = 50.0<br>DIPs = 5<br>Vertices = 1200<br>Tris = 400<br>"
								  u"Particles = 7(9)<br>TexMem = 2.5 MB<br>PointLights = ";
// The same head with the vertex line in red, expected by the two cases that set a geometry
// trashing flag.
const std::u16string RED_HEAD = u"<font face=Courier size=16><left>FPS = 50.0<br>DIPs = 5<br><color=red>Vertices = "
								u"1200<color=white><br>Tris = 400<br>Particles = 7(9)<br>TexMem = 2.5 MB<br>PointLights = ";

NUI::SFrameStatistics Figures()
{
	NUI::SFrameStatistics stats;
	stats.vertices = 1200;
	stats.triangles = 400;
	// The three counters in order are the DIPs, then the two particle figures shown as 7(9).
	stats.counters[0] = 5;
	stats.counters[1] = 7;
	stats.counters[2] = 9;
	stats.frameTime = 0.02f;
	return stats;
}

struct SStatsCase
{
	const char *name;
	// A plain function pointer is enough because the lambdas in the table capture nothing.
	void (*change)(NUI::SFrameStatistics &);
	std::u16string expected;
};

TEST(ScreenOverlays, StatisticsTextByCase)
{
	// The light warning is pinned from both sides of its limit: 148 adds nothing, 149 adds the
	// line.
	const SStatsCase cases[] = {
		{"quiet", [](NUI::SFrameStatistics &s) { s.pointLights = 3; }, PLAIN_HEAD + u"3"},
		{"148 lights warn not", [](NUI::SFrameStatistics &s) { s.pointLights = 148; }, PLAIN_HEAD + u"148"},
		{"149 lights warn", [](NUI::SFrameStatistics &s) { s.pointLights = 149; },
			PLAIN_HEAD + u"149<br><color=red>too many point lights with shadows<color=white>"},
		{"static geometry", [](NUI::SFrameStatistics &s) { s.staticGeometryTrashing = true; },
			RED_HEAD + u"0<br><color=red>static geometry trashing<color=white>"},
		{"every cache in order",
			[](NUI::SFrameStatistics &s) {
				s.textureCacheTrashing = s.transparentCacheTrashing = s.lightmapBufferTrashing = true;
				s.dynamicGeometryTrashing = true;
			},
			RED_HEAD + u"0<br><color=red>2D texture cache trashing<color=white><br><color=red>transparent texture cache "
					   u"trashing<color=white><br><color=red>lightmap buffer is trashing<color=white><br><color=red>dynamic "
					   u"geometry trashing<color=white>"},
	};
	for (const SStatsCase &entry : cases)
	{
		// Starts from fresh figures each time, so a flag set by one case can't leak into the next.
		NUI::SFrameStatistics stats = Figures();
		entry.change(stats);
		EXPECT_EQ(Text(NUI::FormatStatisticsOverlay(stats, 2500000.0)), entry.expected) << entry.name;
	}
}

TEST(ScreenOverlays, CameraReadoutTurnsTheThreeAnglesIntoDegrees)
{
	// In the order of the readout: rod, pitch, yaw, roll, FOV, x, y, z. Only the entries at 1 to 3
	// are radians: -1.0 becomes -57.3, while the FOV of 60 passes unchanged.
	const float placement[8] = {30.0f, 0.5f, -1.0f, 3.14159274f, 60.0f, 10.25f, -4.0f, 12.96f};
	EXPECT_EQ(Text(NUI::FormatCameraReadout(placement)),
		u"<font face=Courier size=16><left>Rod = 30.0<br>Pitch = 28.6<br>Yaw = -57.3<br>Roll = 180.0<br>FOV = 60.0<br>"
		u"x = 10.2<br>y = -4.0<br>z = 13.0");
}
} // namespace
