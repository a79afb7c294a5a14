#pragma once
// How the screens fill and read a combo box.
#include <cstdint>

#include "misc/object_base.h"
#include "widgets/list_interfaces.h"

namespace NWidgets
{
class IComboBox
{
public:
	virtual ~IComboBox() = default;
	// A new entry of the drop-down list for the data.
	virtual void AddItem(CObjectBase *data) = 0;
	// Entries that are not the combo box's change nothing.
	virtual void RemoveItem(IListControlItem *item) = 0;
	virtual int32_t GetItemCount() const = 0;
	// Null outside 0 to count - 1.
	virtual IListControlItem *GetItem(int32_t index) const = 0;
	// -1 for none.
	virtual int32_t GetSelected() const = 0;
	// A negative index selects nothing; an index at or beyond the count
	// changes nothing.
	virtual void Select(int32_t index) = 0;
	// Fills the shown entry and the list's rows from the entries' data.
	virtual void SetItemPresenter(IDataViewer *presenter) = 0;
};
} // namespace NWidgets
