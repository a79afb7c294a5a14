#pragma once
// What the framework asks of the controls built on it. The controls are
// windows that implement these beside CWindow; the framework reaches them by
// casting a window it found by name. Each interface holds only what the
// framework calls; a control adds its own operations in front of these.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NUI
{
class IScreen;
class IWindow;

class ITabControl
{
public:
	virtual ~ITabControl() = default;
	virtual void SetActiveTab(int32_t index) = 0;
	virtual int32_t GetActiveTab() const = 0;
};

class IButton
{
public:
	virtual ~IButton() = default;
	// Shows the look (or lets the mouse choose it again when on is false).
	virtual void ForceLook(int32_t look, bool on) = 0;
};

// The same signatures as the window's text operations: an edit line
// answers both with its edited text.
class IEditLine
{
public:
	virtual ~IEditLine() = default;
	virtual void SetText(const nstl::wstring &text) = 0;
	virtual const nstl::wstring &GetText() const = 0;
};

// Takes zero-terminated text, so that it does not collide with the window's
// own SetText.
class ITextView
{
public:
	virtual ~ITextView() = default;
	virtual bool SetText(const char16_t *text) = 0;
};

// The tooltip window. Show sizes and places it on the screen; StartShow and
// StartHide play the screen's "show_tooltip" sequence forward or backward.
// Shown tells which was started last; pending stays set until that sequence
// reports its end to the window.
class ITooltip
{
public:
	virtual ~ITooltip() = default;
	virtual void Show(const CVec2 &point, const CTRect<float> &anchor, const nstl::wstring &text, IScreen *screen,
		int32_t maxWidth, float ratio) = 0;
	virtual void StartShow(IScreen *screen) = 0;
	virtual void StartHide(IScreen *screen) = 0;
	virtual bool IsShown() const = 0;
	virtual bool IsPending() const = 0;
};

// A radio group of buttons under one parent; the screen keeps the groups and
// presses them (top-left member selected) whenever it resets its tree.
class IButtonGroup : public CObjectBase
{
public:
	static constexpr uint32_t CLASS_ID = 0x11075AC0;
	virtual void Press() = 0;
};

// The debug service's shared windows that every screen shows (null when the
// service or the window does not exist).
class IDebugWindows
{
public:
	static constexpr int SINGLETON_ID = 0x11095440;
	virtual ~IDebugWindows() = default;
	virtual IWindow *GetConsoleWindow() = 0;
	virtual IWindow *GetDebugContainer() = 0;
	virtual IWindow *GetStatsWindow() = 0;
};
} // namespace NUI
