#pragma once
// How the screens and the containers talk to a slider or a scroll bar, and
// how a slider tells its listener where its lever went.
#include <cstdint>

namespace NUI
{
class IWindow;
}

namespace NWidgets
{
// Told of every placement of a slider's lever, also when the position did
// not change. Windows implement it beside CWindow.
class ISliderNotify
{
public:
	virtual ~ISliderNotify() = default;
	virtual void OnSliderMoved(float position, NUI::IWindow *slider) = 0;
};

// A float position within a range; the page is the visible part of the
// range, so the position runs from the minimum to the maximum minus the page.
class ISlider
{
public:
	virtual ~ISlider() = default;
	virtual bool IsLeverVisible() const = 0;
	virtual void SetRange(float first, float second, float page) = 0;
	// first := the largest position, second := the smallest.
	virtual void GetRange(float *first, float *second) const = 0;
	virtual void SetPosition(float position) = 0;
	virtual float GetPosition() const = 0;
	virtual void SetNotify(ISliderNotify *listener) = 0;
	virtual bool IsHorizontal() const = 0;
	// Whether the mouse wheel moves this slider.
	virtual void SetWheelScroll(bool on) = 0;
};
} // namespace NWidgets
