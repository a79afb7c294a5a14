/*
 * Opens OpenGL contexts by three routes and puts them behind one interface: SDL for windows made
 * with its OpenGL flag, EGL on other X11 windows, and EGL without a surface for headless use. The
 * two factory functions at the end choose the route; on failure they return null with a reason in
 * *error. The EGL routes take a counted display from CEglDisplays, which a finished context gives
 * back when it is destroyed and a failed attempt gives back before it returns. Use() compares
 * against a per-thread pointer, so the driver is asked to switch only when that thread last used
 * something else.
 */
#include "platform/gfxdevice/gl/gl_context.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <map>

namespace NGfxDevice::NGl
{
namespace
{
// Per thread because EGL and SDL bind contexts per thread. Switch through Use(): a direct
// MakeCurrent() does not update this pointer, and a later Use() could then skip a switch that is
// needed.
thread_local CGlContext *currentContext = nullptr;

// eglGetError also clears the error it returns, so this has to run straight after the failing call
// and before any clean-up. EGL_BAD_ALLOC, for example, ends the text with "(EGL error 0x3003)".
std::string EglErrorText(const char *what)
{
	char text[128];
	std::snprintf(text, sizeof(text), "%s (EGL error 0x%04x)", what, unsigned(eglGetError()));
	return text;
}

// EGL displays are opened once per native display and closed when the last
// context on them goes. Sanitizer builds never close them: Mesa's
// eglTerminate unloads the driver, and the leak checker then reports the
// driver's still-held blocks in a module it can no longer name.
class CEglDisplays
{
public:
	// Success adds one user, which the caller must give back with Close. Failure stores no entry,
	// so there is then nothing to close.
	static EGLDisplay Open(EGLenum platform, void *nativeDisplay, std::string *error)
	{
		const SKey key{platform, nativeDisplay};
		auto found = Entries().find(key);
		if (found != Entries().end())
		{
			// EGL does not count initialisations: a single eglTerminate ends the display for
			// everyone on it, hence this separate count.
			++found->second.users;
			return found->second.display;
		}
		EGLDisplay display = EGL_NO_DISPLAY;
		// Asking with EGL_NO_DISPLAY reads the client extensions, the ones that can be queried
		// before a display exists.
		if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base"))
			display = eglGetPlatformDisplayEXT(platform, nativeDisplay, nullptr);
		// eglGetDisplay takes no platform argument, so the surfaceless case skips this fallback:
		// it could get a display of another platform.
		if (display == EGL_NO_DISPLAY && platform != EGL_PLATFORM_SURFACELESS_MESA)
			display = eglGetDisplay(static_cast<EGLNativeDisplayType>(nativeDisplay));
		if (display == EGL_NO_DISPLAY)
		{
			*error = EglErrorText("No EGL display");
			return EGL_NO_DISPLAY;
		}
		EGLint major = 0;
		EGLint minor = 0;
		if (!eglInitialize(display, &major, &minor))
		{
			*error = EglErrorText("eglInitialize failed");
			return EGL_NO_DISPLAY;
		}
		Entries()[key] = SEntry{display, 1};
		return display;
	}

	// Searches by display handle because contexts keep that and not the key. An unknown display is
	// ignored.
	static void Close(EGLDisplay display)
	{
		for (auto it = Entries().begin(); it != Entries().end(); ++it)
		{
			if (it->second.display != display)
				continue;
			if (--it->second.users > 0)
				return;
			Entries().erase(it);
#ifndef ENGINE_SANITIZE
			eglTerminate(display);
#endif
			return;
		}
	}

private:
	// The platform belongs to the key because one native pointer, such as the null
	// EGL_DEFAULT_DISPLAY, can stand for different displays on different platforms.
	struct SKey
	{
		EGLenum platform;
		void *nativeDisplay;
		bool operator<(const SKey &other) const
		{
			return platform != other.platform ? platform < other.platform : nativeDisplay < other.nativeDisplay;
		}
	};
	struct SEntry
	{
		EGLDisplay display = EGL_NO_DISPLAY;
		int users = 0;
	};
	// Never destroyed: a device held by a static object is released by the
	// exit handlers, which run this map's destructor before that object's
	// when the map was made later (a test combat run from the start-up file
	// ends the program with exit()); its context then closed its display in
	// a freed map.
	static std::map<SKey, SEntry> &Entries()
	{
		static auto *entries = new std::map<SKey, SEntry>;
		return *entries;
	}
};

// 4.5 compatibility first, then 3.3 core.
EGLContext CreateEglGlContext(EGLDisplay display, EGLConfig config)
{
	// The bound API is a per-thread setting that starts as OpenGL ES; without this call
	// eglCreateContext would not make a desktop OpenGL context.
	if (!eglBindAPI(EGL_OPENGL_API))
		return EGL_NO_CONTEXT;
	const EGLint compatibility[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
		EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
	if (context != EGL_NO_CONTEXT)
		return context;
	// If this attempt fails as well, the EGL error that callers report belongs to it and not to
	// the 4.5 attempt.
	const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
		EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
	return eglCreateContext(display, config, EGL_NO_CONTEXT, core);
}

// Owns the context, the surface and one use of the display. A surface of EGL_NO_SURFACE marks the
// headless form and turns swapping and the swap interval into no-ops.
class CEglContext : public CGlContext
{
public:
	CEglContext(EGLDisplay eglDisplay, EGLContext eglContext, EGLSurface eglSurface, const char *contextKind)
		: display(eglDisplay), context(eglContext), surface(eglSurface), kind(contextKind)
	{
	}
	~CEglContext() override
	{
		// Unbound first, because EGL puts off destroying a context or surface for as long as it is
		// current.
		eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		if (surface != EGL_NO_SURFACE)
			eglDestroySurface(display, surface);
		eglDestroyContext(display, context);
		// Comes last: it may terminate the display that the calls above still use.
		CEglDisplays::Close(display);
	}
	CEglContext(const CEglContext &) = delete;
	CEglContext &operator=(const CEglContext &) = delete;

	bool MakeCurrent() override { return eglMakeCurrent(display, surface, surface, context) == EGL_TRUE; }
	void SwapBuffers() override
	{
		if (surface != EGL_NO_SURFACE)
			eglSwapBuffers(display, surface);
	}
	void SetSwapInterval(int interval) override
	{
		// EGL applies the interval to the surface of the current context, so the context must be
		// current before this call.
		if (surface != EGL_NO_SURFACE)
			eglSwapInterval(display, interval);
	}
	bool HasWindowSurface() const override { return surface != EGL_NO_SURFACE; }
	void GetDrawableSize(int *width, int *height) const override
	{
		EGLint w = 0;
		EGLint h = 0;
		if (surface != EGL_NO_SURFACE)
		{
			eglQuerySurface(display, surface, EGL_WIDTH, &w);
			eglQuerySurface(display, surface, EGL_HEIGHT, &h);
		}
		*width = w;
		*height = h;
	}
	const char *GetKind() const override { return kind; }

private:
	EGLDisplay display;
	EGLContext context;
	EGLSurface surface;
	// Kept as a pointer without a copy; both creators pass string literals.
	const char *kind;
};

// Owns the SDL context but not the window, which must outlive it because the destructor still
// hands the window to SDL.
class CSdlContext : public CGlContext
{
public:
	CSdlContext(SDL_Window *sdlWindow, SDL_GLContext sdlContext) : window(sdlWindow), context(sdlContext) {}
	~CSdlContext() override
	{
		SDL_GL_MakeCurrent(window, nullptr);
		SDL_GL_DeleteContext(context);
	}
	CSdlContext(const CSdlContext &) = delete;
	CSdlContext &operator=(const CSdlContext &) = delete;

	bool MakeCurrent() override { return SDL_GL_MakeCurrent(window, context) == 0; }
	void SwapBuffers() override { SDL_GL_SwapWindow(window); }
	void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
	bool HasWindowSurface() const override { return true; }
	void GetDrawableSize(int *width, int *height) const override { SDL_GL_GetDrawableSize(window, width, height); }
	const char *GetKind() const override { return "SDL"; }

private:
	SDL_Window *window;
	SDL_GLContext context;
};

std::unique_ptr<CGlContext> CreateSdlContext(SDL_Window *window, std::string *error)
{
	// SDL keeps these attributes globally and reads them when it creates a context, so the second
	// attempt replaces all three.
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
	SDL_GLContext context = SDL_GL_CreateContext(window);
	if (context == nullptr)
	{
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		context = SDL_GL_CreateContext(window);
	}
	if (context == nullptr)
	{
		*error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
		return nullptr;
	}
	return std::make_unique<CSdlContext>(window, context);
}

std::unique_ptr<CGlContext> CreateX11EglContext(Display *x11Display, Window x11Window, std::string *error)
{
	EGLDisplay display = CEglDisplays::Open(EGL_PLATFORM_X11_KHR, x11Display, error);
	if (display == EGL_NO_DISPLAY)
		return nullptr;
	const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
		EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
	EGLConfig config = nullptr;
	EGLint configCount = 0;
	// eglChooseConfig succeeds even when nothing matches, so the count is tested as well. The
	// colour sizes are minimums.
	if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0)
	{
		*error = EglErrorText("No EGL window configuration");
		CEglDisplays::Close(display);
		return nullptr;
	}
	EGLSurface surface = eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(x11Window), nullptr);
	if (surface == EGL_NO_SURFACE)
	{
		*error = EglErrorText("eglCreateWindowSurface failed");
		CEglDisplays::Close(display);
		return nullptr;
	}
	EGLContext context = CreateEglGlContext(display, config);
	if (context == EGL_NO_CONTEXT)
	{
		*error = EglErrorText("eglCreateContext failed");
		// Undone in reverse order, the surface before the display it belongs to.
		eglDestroySurface(display, surface);
		CEglDisplays::Close(display);
		return nullptr;
	}
	return std::make_unique<CEglContext>(display, context, surface, "EGL X11 window");
}
} // namespace

// A later context could be allocated at the same address, and a pointer left behind would make
// Use() take it for current. This clears the pointer of the destroying thread only.
CGlContext::~CGlContext()
{
	if (currentContext == this)
		currentContext = nullptr;
}

bool CGlContext::Use()
{
	if (currentContext == this)
		return true;
	if (!MakeCurrent())
		return false;
	// Set only after success, so a failed switch is tried again at the next Use().
	currentContext = this;
	return true;
}

std::unique_ptr<CGlContext> CreateHeadlessContext(std::string *error)
{
	EGLDisplay display = EGL_NO_DISPLAY;
	if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
		display = CEglDisplays::Open(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, error);
	if (display == EGL_NO_DISPLAY)
	{
		*error = "EGL has no surfaceless platform";
		return nullptr;
	}
	// The first extension allows a context to be current without surfaces, the second allows one
	// to be created without a configuration, as EGL_NO_CONFIG_KHR below needs.
	if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") || !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context"))
	{
		*error = "EGL cannot make a context without a surface";
		CEglDisplays::Close(display);
		return nullptr;
	}
	EGLContext context = CreateEglGlContext(display, EGL_NO_CONFIG_KHR);
	if (context == EGL_NO_CONTEXT)
	{
		*error = EglErrorText("eglCreateContext failed");
		CEglDisplays::Close(display);
		return nullptr;
	}
	return std::make_unique<CEglContext>(display, context, EGL_NO_SURFACE, "EGL surfaceless");
}

std::unique_ptr<CGlContext> CreateWindowContext(void *window, std::string *error)
{
	SDL_Window *sdlWindow = static_cast<SDL_Window *>(window);
	if (sdlWindow == nullptr)
	{
		*error = "No window";
		return nullptr;
	}
	if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL) != 0)
		return CreateSdlContext(sdlWindow, error);
	SDL_SysWMinfo info;
	// SDL reads the version to learn which layout of the struct the caller was built with, and
	// refuses the query if it is not filled in.
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(sdlWindow, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
		return CreateX11EglContext(info.info.x11.display, info.info.x11.window, error);
	const char *driver = SDL_GetCurrentVideoDriver();
	*error = std::string("The window (video driver ") + (driver != nullptr ? driver : "none") + ") cannot carry an OpenGL surface";
	return nullptr;
}
} // namespace NGfxDevice::NGl
