#pragma once
// How the screens and the other widgets fill a scrollable container, and the
// comparison a container sorts its items by.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"

namespace NUI
{
class IWindow;
}

namespace NWidgets
{
class IScrollableContainer
{
public:
	virtual ~IScrollableContainer() = default;
	// Inserts after the item named like after (at the end when there is
	// none) without laying out: the caller calls Layout when it is done.
	virtual void InsertItem(NUI::IWindow *after, NUI::IWindow *window, bool selectable) = 0;
	virtual void RemoveItem(NUI::IWindow *window) = 0;
	// Appends the item and lays it out.
	virtual void AddItem(NUI::IWindow *window, bool selectable) = 0;
	virtual void Layout() = 0;
	virtual void SelectItem(NUI::IWindow *item) = 0;
	virtual NUI::IWindow *GetSelectedItem() const = 0;
	virtual NUI::IWindow *GetItem(const nstl::string &name) = 0;
	virtual void ScrollToItem(NUI::IWindow *window) = 0;
	// The item's place in the order of adding (its id minus 1); -1 for a
	// window that is not an item.
	virtual int32_t GetItemIndex(NUI::IWindow *window) = 0;
	virtual void Clear() = 0;
};

// Orders two windows: true when a goes before b.
class IWindowSorter : public CObjectBase
{
public:
	virtual bool Compare(NUI::IWindow *a, NUI::IWindow *b) = 0;
	virtual void SetAscending(bool ascending) = 0;
	virtual void SetColumn(int32_t column) = 0;
	virtual bool IsAscending() const = 0;
};
} // namespace NWidgets
