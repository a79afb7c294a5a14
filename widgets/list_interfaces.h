#pragma once
// How an owner fills and reads a list control and its rows, what it gives
// the list to fill rows and to hear of selections and focus, and how the
// list's header tells the list to sort.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NUI
{
class IWindow;
}

namespace NWidgets
{
class IWindowSorter;

// A row: one cell window per column and the data object it shows.
class IListControlItem
{
public:
	virtual ~IListControlItem() = default;
	virtual NUI::IWindow *GetCell(int32_t column) = 0;
	virtual CObjectBase *GetData() const = 0;
	virtual void SetData(CObjectBase *data) = 0;
};

// Fills a row's windows from a data object (null: no data).
class IDataViewer
{
public:
	virtual ~IDataViewer() = default;
	virtual void ShowData(NUI::IWindow *row, CObjectBase *data) = 0;
};

// Told the data of the newly selected row, or null.
class ISelectNotify
{
public:
	virtual ~ISelectNotify() = default;
	virtual void OnSelect(CObjectBase *data) = 0;
};

class IFocusNotify
{
public:
	virtual ~IFocusNotify() = default;
	virtual void OnFocus(bool focus) = 0;
};

// What the header tells its list.
class IHeaderNotify
{
public:
	virtual ~IHeaderNotify() = default;
	virtual void OnColumnsResized(const nstl::vector<int32_t> &widths) = 0;
	virtual void OnSort(IWindowSorter *sorter) = 0;
	virtual void OnAutoFitColumn(int32_t column) = 0;
};

class IListControl
{
public:
	virtual ~IListControl() = default;
	// A new row holding data, filled by the data viewer when there is one.
	virtual IListControlItem *AddItem(CObjectBase *data) = 0;
	virtual IListControlItem *CreateItem() = 0;
	virtual void RemoveItem(IListControlItem *row) = 0;
	virtual void SortByColumn(int32_t column, bool ascending) = 0;
	virtual void SetSorter(IWindowSorter *sorter, int32_t column) = 0;
	virtual void SetDataViewer(IDataViewer *viewer) = 0;
	virtual void Clear() = 0;
	virtual int32_t GetItemCount() const = 0;
	// The selected row, or null (named apart from the container's selected
	// window, which may be no row).
	virtual IListControlItem *GetSelectedListItem() = 0;
};
} // namespace NWidgets
