/*
 * Turns frame figures and camera placement into mark-up text ready for display. Both formatters
 * print into a fixed wide buffer and pass it through Widen to get the 16-bit string type. The
 * statistics text then grows by one red line for each warning that applies.
 */
#include "screens/base/screen_overlays.h"

#include <cwchar>

namespace NUI
{
namespace
{
constexpr float RADIANS_TO_DEGREES = 57.2957763671875f;

// wchar_t differs in size between platforms, so the text is copied unit by unit into char16_t.
// This suits the plain characters printed here; a value above 0xFFFF would be cut.
nstl::wstring Widen(const wchar_t *text)
{
	nstl::wstring out;
	for (const wchar_t *at = text; *at != 0; ++at)
		out.push_back(static_cast<char16_t>(*at));
	return out;
}
} // namespace

nstl::wstring FormatStatisticsOverlay(const SFrameStatistics &stats, double textureBytes)
{
	const bool geometryTrashing = stats.staticGeometryTrashing || stats.dynamicGeometryTrashing;
	// Both formats take the same arguments in the same order and differ only in the red vertex
	// line. A change to one has to be made in the other and in the argument list.
	const wchar_t *format = geometryTrashing
		? L"<font face=Courier size=16><left>FPS = %4.1f<br>DIPs = %d<br><color=red>Vertices = %d<color=white><br>Tris = "
		  L"%d<br>Particles = %d(%d)<br>TexMem = %.1f MB<br>PointLights = %d"
		: L"<font face=Courier size=16><left>FPS = %4.1f<br>DIPs = %d<br>Vertices = %d<br>Tris = %d<br>Particles = "
		  L"%d(%d)<br>TexMem = %.1f MB<br>PointLights = %d";
	const int drawCalls = stats.counters[0];
	// A frame time of 0.02 s shows as 50.0, and zero, as before the first measured frame, shows
	// 0.0 instead of dividing by zero.
	const double fps = stats.frameTime > 0 ? 1.0 / stats.frameTime : 0.0;
	wchar_t text[512];
	std::swprintf(text, sizeof(text) / sizeof(text[0]), format, fps, drawCalls, stats.vertices, stats.triangles,
		stats.counters[1], stats.counters[2], textureBytes * 0.000001, stats.pointLights);
	nstl::wstring out = Widen(text);
	if (stats.textureCacheTrashing)
		out += u"<br><color=red>2D texture cache trashing<color=white>";
	if (stats.transparentCacheTrashing)
		out += u"<br><color=red>transparent texture cache trashing<color=white>";
	if (stats.lightmapBufferTrashing)
		out += u"<br><color=red>lightmap buffer is trashing<color=white>";
	if (stats.staticGeometryTrashing)
		out += u"<br><color=red>static geometry trashing<color=white>";
	if (stats.dynamicGeometryTrashing)
		out += u"<br><color=red>dynamic geometry trashing<color=white>";
	if (stats.pointLights > MAX_SHADOWED_POINT_LIGHTS)
		out += u"<br><color=red>too many point lights with shadows<color=white>";
	return out;
}

nstl::wstring FormatCameraReadout(const float placement[8])
{
	wchar_t text[512];
	// Only the three angles are converted, so 0.5 radians prints as 28.6. The field of view is
	// printed as it comes.
	std::swprintf(text, sizeof(text) / sizeof(text[0]),
		L"<font face=Courier size=16><left>Rod = %1.1f<br>Pitch = %1.1f<br>Yaw = %1.1f<br>Roll = %1.1f<br>FOV = "
		L"%1.1f<br>x = %1.1f<br>y = %1.1f<br>z = %1.1f",
		placement[0], placement[1] * RADIANS_TO_DEGREES, placement[2] * RADIANS_TO_DEGREES,
		placement[3] * RADIANS_TO_DEGREES, placement[4], placement[5], placement[6], placement[7]);
	return Widen(text);
}
} // namespace NUI
