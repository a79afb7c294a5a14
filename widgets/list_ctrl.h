#pragma once
// The list control: a scrollable container of rows under a header of column
// buttons. The owner adds rows for its data objects (a data viewer fills
// them) and hears of selections and of the list's focus; a click on a column
// button sorts the rows by that column's texts.
#include <cstdint>

#include "misc/nstl/list.h"
#include "ui/container_records.h"
#include "widgets/interface_ref.h"
#include "widgets/list_header.h"
#include "widgets/list_interfaces.h"
#include "widgets/list_item.h"
#include "widgets/scrollable_container.h"

namespace NWidgets
{
class CWindowListCtrl : public CWindowScrollableContainerBase, public IListControl, public IHeaderNotify
{
	OBJECT_BASIC_METHODS(CWindowListCtrl);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B86;

	// ---- IListControl -------------------------------------------------------------------
	using CWindowScrollableContainerBase::AddItem;
	using CWindowScrollableContainerBase::RemoveItem;
	IListControlItem *AddItem(CObjectBase *data) override;
	IListControlItem *CreateItem() override;
	void RemoveItem(IListControlItem *row) override;
	void SortByColumn(int32_t column, bool ascending) override;
	void SetSorter(IWindowSorter *sorter, int32_t column) override;
	void SetDataViewer(IDataViewer *viewer) override { dataViewer.Set(viewer); }
	void Clear() override;
	int32_t GetItemCount() const override { return static_cast<int32_t>(rows.size()); }
	IListControlItem *GetSelectedListItem() override;

	// The owner's listeners.
	void SetSelectNotify(ISelectNotify *listener) { selectNotify.Set(listener); }
	void SetFocusNotify(IFocusNotify *listener) { focusNotify.Set(listener); }
	CWindowListHeader *GetHeader() const { return pHeader.GetPtr(); }
	// Rows from then on are made selectable or not.
	void SetRowsSelectable(bool selectable) { bRowsSelectable = selectable; }

	// ---- IHeaderNotify ---------------------------------------------------------------------
	void OnColumnsResized(const nstl::vector<int32_t> &widths) override;
	void OnSort(IWindowSorter *sorter) override { SortItems(sorter); }
	void OnAutoFitColumn(int32_t column) override;

	// ---- The window ----------------------------------------------------------------------------
	void SelectItem(NUI::IWindow *item) override;
	void SetFocus(bool focus) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void AfterLoad() override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	void ApplyWidths(CWindowListItem *row, const nstl::vector<int32_t> &widths);

	CObj<NDb::SWindowListCtrl> pRecordCopy;
	NDb::CRecordRef<NDb::SWindowListSharedData> pListShared;
	CObj<CWindowListHeader> pHeader;
	nstl::list<CObj<CWindowListItem>> rows;
	int32_t nReserved = 0;
	bool bRowsSelectable = true;
	CInterfaceRef<IDataViewer> dataViewer;
	CInterfaceRef<ISelectNotify> selectNotify;
	CInterfaceRef<IFocusNotify> focusNotify;
};
} // namespace NWidgets
