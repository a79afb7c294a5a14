#pragma once
// How the screens and the other widgets talk to a multi-state button, and how
// a button tells its owner what the mouse did to it.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "ui/widget_interfaces.h"


namespace NWidgets
{
class CButtonGroup;

// Told by a button of presses, releases, the mouse entering and leaving, and
// state changes made by a click. Listeners implement what they need; windows
// implement it beside CWindow, so it has no object base of its own (a button
// keeps its listener through the listener's object).
class IButtonNotify
{
public:
	virtual ~IButtonNotify() = default;
	virtual void OnRelease(NUI::IWindow *) {}
	virtual void OnPress(NUI::IWindow *) {}
	virtual void OnMouseEnter(NUI::IWindow *) {}
	virtual void OnMouseLeave(NUI::IWindow *) {}
	virtual void OnStateChange(NUI::IWindow *) {}
};

// A button window, reached from its IWindow by a cast; the framework's part
// of it (the forced look) is NUI::IButton.
class IButton : public NUI::IButton
{
public:
	virtual void SetNotify(IButtonNotify *listener) = 0;
	// Whether the current state last showed the pressed look.
	virtual bool IsPressedState() const = 0;
	virtual void NextState() = 0;
	// The state index modulo the number of states, with no effects.
	virtual void SetButtonState(int32_t state) = 0;
	// As SetButtonState, running the new state's effects.
	virtual void SwitchState(int32_t state) = 0;
	// -1 when no state has that exact name.
	virtual int32_t GetStateByName(const nstl::string &name) const = 0;
	virtual int32_t GetButtonState() const = 0;
	virtual CButtonGroup *GetGroup() const = 0;
	virtual void JoinGroup(int32_t group) = 0;
};
} // namespace NWidgets
