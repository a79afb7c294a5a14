/*
 * Converts positions and rectangles between screen pixels and the 1024 x 768 virtual screen. The
 * free functions do the arithmetic on one shared size and origin, and the controller class
 * forwards to them, so a change made through either is seen by both. Integer results are made by
 * truncating the float conversion as the last step.
 */
#include "ui/virtual_screen.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0x110B5CC0, NUI::CVirtualScreenController)

namespace NUI
{
namespace
{
// With these starting values both directions leave coordinates unchanged, apart from float
// rounding.
float screenWidth = 1024.0f;
float screenHeight = 768.0f;
float originX = 0.0f;
float originY = 0.0f;

constexpr float X_FACTOR = 0.0009765625f; // 1 / 1024
constexpr float Y_FACTOR = 0.0013020834f; // 1 / 768 as the float it is stored as

// A float to an integer toward zero; values no integer holds give 0 rather
// than undefined behaviour.
int32_t Truncate(float value)
{
	// The test is negated so that NaN, which fails every comparison, also gives 0. Both bounds are
	// exclusive.
	if (!(value > -2147483648.0f && value < 2147483648.0f))
		return 0;
	return static_cast<int32_t>(value);
}

float ToVirtualX(float x)
{
	// The origin is in virtual units, so it is added after scaling. On a screen 2048 wide with
	// origin 10, pixel 100 becomes 0.5 * 100 + 10 = 60.
	const float factor = VIRTUAL_WIDTH / screenWidth;
	return factor * x + originX;
}
float ToVirtualY(float y)
{
	const float factor = VIRTUAL_HEIGHT / screenHeight;
	return factor * y + originY;
}
} // namespace

// Both values serve as divisors in the screen-to-virtual direction, so they must not be zero.
void SetScreenSizeGlobal(float width, float height)
{
	screenWidth = width;
	screenHeight = height;
}
CVec2 GetScreenSizeGlobal() { return CVec2(screenWidth, screenHeight); }
void SetScreenOriginGlobal(float x, float y)
{
	originX = x;
	originY = y;
}

int32_t ScreenToVirtualX(float x) { return Truncate(ToVirtualX(x)); }
int32_t ScreenToVirtualY(float y) { return Truncate(ToVirtualY(y)); }
CVec2 ScreenToVirtualPoint(const CVec2 &point) { return CVec2(ToVirtualX(point.x), ToVirtualY(point.y)); }
CTPoint<int32_t> ScreenToVirtualPointInt(const CTPoint<int32_t> &point)
{
	return CTPoint<int32_t>(ScreenToVirtualX(static_cast<float>(point.x)), ScreenToVirtualY(static_cast<float>(point.y)));
}

float VirtualToScreenXF(float x)
{
	// The inverse of ToVirtualX: the origin comes off before scaling. With width 2048 and origin
	// 10, virtual 60 gives (60 - 10) * 2 = 100.
	const float factor = screenWidth * X_FACTOR;
	return (x - originX) * factor;
}
float VirtualToScreenYF(float y)
{
	const float factor = screenHeight * Y_FACTOR;
	return (y - originY) * factor;
}
int32_t VirtualToScreenX(float x) { return Truncate(VirtualToScreenXF(x)); }
int32_t VirtualToScreenY(float y) { return Truncate(VirtualToScreenYF(y)); }
CVec2 VirtualToScreenPoint(const CVec2 &point) { return CVec2(VirtualToScreenXF(point.x), VirtualToScreenYF(point.y)); }
CTRect<float> VirtualToScreenRect(const CTRect<float> &rect)
{
	return CTRect<float>(
		VirtualToScreenXF(rect.left), VirtualToScreenYF(rect.top), VirtualToScreenXF(rect.right), VirtualToScreenYF(rect.bottom));
}
void VirtualToScreenRects(nstl::vector<SScreenRect> *rects)
{
	for (SScreenRect &entry : *rects)
	{
		// Both far edges are computed first, because they need the virtual x and y that the next
		// lines overwrite. With width 2048 and origin 10, x 60 and w 20 give right 140, x 100 and
		// w 40.
		const float right = VirtualToScreenXF(entry.x + entry.w);
		const float bottom = VirtualToScreenYF(entry.y + entry.h);
		entry.x = VirtualToScreenXF(entry.x);
		entry.y = VirtualToScreenYF(entry.y);
		entry.w = right - entry.x;
		entry.h = bottom - entry.y;
	}
}

void CVirtualScreenController::SetScreenSize(int32_t width, int32_t height)
{
	SetScreenSizeGlobal(static_cast<float>(width), static_cast<float>(height));
}
void CVirtualScreenController::GetScreenSize(int32_t *width, int32_t *height) const
{
	// Either pointer may be null when the caller wants only one value.
	if (width)
		*width = Truncate(screenWidth);
	if (height)
		*height = Truncate(screenHeight);
}
void CVirtualScreenController::SetScreenOrigin(int32_t x, int32_t y)
{
	SetScreenOriginGlobal(static_cast<float>(x), static_cast<float>(y));
}
void CVirtualScreenController::GetScreenOrigin(int32_t *x, int32_t *y) const
{
	if (x)
		*x = Truncate(originX);
	if (y)
		*y = Truncate(originY);
}
// The NUI:: prefix is needed: the member hides the free function of the same name, and an
// unqualified call would call itself without end.
void CVirtualScreenController::VirtualToScreenRects(nstl::vector<SScreenRect> *rects) const { NUI::VirtualToScreenRects(rects); }
void CVirtualScreenController::VirtualToScreenRect(const CTRect<float> &source, CTRect<float> *destination) const
{
	*destination = NUI::VirtualToScreenRect(source);
}
void CVirtualScreenController::ScreenToVirtualPoint(const CVec2 &source, CVec2 *destination) const
{
	*destination = NUI::ScreenToVirtualPoint(source);
}
} // namespace NUI
