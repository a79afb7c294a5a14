#pragma once
// How an object list tells its owner of presses and double clicks on its
// items. The owner is a screen (or any object) that implements it beside its
// own object base; the list keeps it through that object.
#include <cstdint>

namespace NUI
{
class IWindow;
}

namespace NWidgets
{
class IChildNotify
{
public:
	virtual ~IChildNotify() = default;
	// The entry index (-1 for none) and the item position pressed; true when
	// the owner consumed the event (the list then leaves its selection).
	virtual bool OnChildClick(NUI::IWindow *list, int32_t index, int32_t position) = 0;
	virtual bool OnChildDoubleClick(NUI::IWindow *list, int32_t index, int32_t position) = 0;
};
} // namespace NWidgets
