#pragma once
// The OpenGL context a device draws with: on the game window (an SDL window
// made for OpenGL gets SDL's context; any other X11 window gets an EGL window
// surface) or, with no window or no display, a headless EGL context without
// any surface (Mesa's surfaceless platform). Contexts are OpenGL 4.5
// compatibility where the driver has it, else 3.3 core; the backend uses
// only what both have.
#include <memory>
#include <string>

namespace NGfxDevice::NGl
{
class CGlContext
{
public:
	CGlContext() = default;
	virtual ~CGlContext();
	CGlContext(const CGlContext &) = delete;
	CGlContext &operator=(const CGlContext &) = delete;
	// Makes the context current unless it already is (the thread's one context is remembered).
	bool Use();
	virtual bool MakeCurrent() = 0;
	// Shows the window's back buffer; nothing for a headless context.
	virtual void SwapBuffers() = 0;
	// 0 swaps at once, 1 waits for the vertical blank.
	virtual void SetSwapInterval(int interval) = 0;
	virtual bool HasWindowSurface() const = 0;
	// Pixel size of the window's drawable; 0 x 0 for a headless context.
	virtual void GetDrawableSize(int *width, int *height) const = 0;
	// "EGL surfaceless", "EGL X11 window" or "SDL".
	virtual const char *GetKind() const = 0;
};

// A context with no surface; null (and the reason in *error) when EGL cannot
// give one here.
std::unique_ptr<CGlContext> CreateHeadlessContext(std::string *error);
// A context on the SDL window `window`; null when the window cannot carry one.
std::unique_ptr<CGlContext> CreateWindowContext(void *window, std::string *error);
} // namespace NGfxDevice::NGl
