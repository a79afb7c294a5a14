#pragma once
// The virtual screen: every window, part and text is placed in units of a
// 1024 x 768 screen, whatever the display's size in pixels. The display size
// and the origin are process-wide values shared by every conversion below.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NUI
{
constexpr float VIRTUAL_WIDTH = 1024.0f;
constexpr float VIRTUAL_HEIGHT = 768.0f;

// The first four floats of every rectangle-list entry are x, y, w, h.
struct SScreenRect
{
	float x = 0, y = 0, w = 0, h = 0;
};

class CVirtualScreenController : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CVirtualScreenController);

public:
	virtual void SetScreenSize(int32_t width, int32_t height);
	virtual void GetScreenSize(int32_t *width, int32_t *height) const;
	virtual void SetScreenOrigin(int32_t x, int32_t y);
	virtual void GetScreenOrigin(int32_t *x, int32_t *y) const;
	virtual void VirtualToScreenRects(nstl::vector<SScreenRect> *rects) const;
	virtual void VirtualToScreenRect(const CTRect<float> &source, CTRect<float> *destination) const;
	virtual void ScreenToVirtualPoint(const CVec2 &source, CVec2 *destination) const;

	// The controller is never cloned.
	CObjectBase *Clone() const override { return nullptr; }
};

// Screen pixels to virtual units.
int32_t ScreenToVirtualX(float x);
int32_t ScreenToVirtualY(float y);
CVec2 ScreenToVirtualPoint(const CVec2 &point);
CTPoint<int32_t> ScreenToVirtualPointInt(const CTPoint<int32_t> &point);
// Virtual units to screen pixels, truncated and as floats.
int32_t VirtualToScreenX(float x);
int32_t VirtualToScreenY(float y);
float VirtualToScreenXF(float x);
float VirtualToScreenYF(float y);
CVec2 VirtualToScreenPoint(const CVec2 &point);
CTRect<float> VirtualToScreenRect(const CTRect<float> &rect);
// Keeps each entry's right and bottom edges exact before forming the new
// width and height.
void VirtualToScreenRects(nstl::vector<SScreenRect> *rects);

// The process-wide values behind the conversions.
void SetScreenSizeGlobal(float width, float height);
CVec2 GetScreenSizeGlobal();
void SetScreenOriginGlobal(float x, float y);
} // namespace NUI
