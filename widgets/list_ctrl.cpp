/*
 * Fills a scrollable container with rows made from a record and lines their cells up with the
 * columns of an optional header. Each new row goes both to the container and into the list's own
 * rows, so removing and clearing must change both. The header's widths are applied when a row is
 * made, and again to all rows when columns are resized or fitted. Data, selection and focus are
 * passed on to listeners where these are set.
 */
#include "widgets/list_ctrl.h"

#include <algorithm>

#include "ui/ui_factory.h"

namespace NWidgets
{
void CWindowListCtrl::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowListCtrl *desc = dynamic_cast<const NDb::SWindowListCtrl *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowListCtrl *>(desc->Clone()) : nullptr;
	pListShared = desc ? dynamic_cast<NDb::SWindowListSharedData *>(desc->shared.GetPtr()) : nullptr;
	InitContainer(desc);
	// Without a usable header the pointer is null and the list works without columns. The header
	// gets its listener later, in ResetState or AfterLoad.
	pHeader = pListShared ? dynamic_cast<CWindowListHeader *>(NUI::CreateWindowByDesc(pListShared->header.GetPtr()))
						  : nullptr;
	if (pHeader)
		AddChild(pHeader, false);
}

// ---- Rows ----------------------------------------------------------------------------------------

IListControlItem *CWindowListCtrl::CreateItem()
{
	if (!pListShared)
		return nullptr;
	CObj<CWindowListItem> row = dynamic_cast<CWindowListItem *>(NUI::CreateWindowByDesc(pListShared->item.GetPtr()));
	if (!row)
		return nullptr;
	CWindowScrollableContainerBase::AddItem(row, bRowsSelectable);
	rows.push_back(row);
	if (pHeader)
	{
		// The cells must exist before ApplyWidths can place them.
		row->CreateCells(pHeader->GetColumnCount());
		ApplyWidths(row, pHeader->GetWidths());
	}
	else
		row->CreateCells(-1);
	return row;
}

IListControlItem *CWindowListCtrl::AddItem(CObjectBase *data)
{
	IListControlItem *row = CreateItem();
	if (!row)
		return nullptr;
	row->SetData(data);
	// Called last, when the row already has its cells, widths and data.
	if (IDataViewer *viewer = dataViewer.Get())
		viewer->ShowData(dynamic_cast<NUI::IWindow *>(row), data);
	return row;
}

// Sets the cells side by side: widths 50 and 30 put them at 0 and 50 and make the row 80 wide. A
// missing cell still takes up its width.
void CWindowListCtrl::ApplyWidths(CWindowListItem *row, const nstl::vector<int32_t> &widths)
{
	int32_t x = 0;
	for (size_t i = 0; i < widths.size(); ++i)
	{
		if (NUI::IWindow *cell = row->GetCell(static_cast<int32_t>(i)))
			cell->SetPlacement(static_cast<float>(x), 0, static_cast<float>(widths[i]), 0, 5);
		x += widths[i];
	}
	row->SetPlacement(0, 0, static_cast<float>(x), 0, 4);
}

void CWindowListCtrl::RemoveItem(IListControlItem *row)
{
	CWindowListItem *window = dynamic_cast<CWindowListItem *>(row);
	if (!window)
		return;
	// Keeps the row alive until both the list and the container have let go of it.
	CObj<CWindowListItem> hold = window;
	const size_t before = rows.size();
	rows.remove(hold);
	// The size shrinks only if the row was in this list, so a foreign row never reaches the
	// container.
	if (rows.size() != before)
		CWindowScrollableContainerBase::RemoveItem(window);
}

void CWindowListCtrl::Clear()
{
	CWindowScrollableContainerBase::Clear();
	rows.clear();
}

IListControlItem *CWindowListCtrl::GetSelectedListItem() { return dynamic_cast<IListControlItem *>(GetSelectedItem()); }

// ---- Sorting and columns ---------------------------------------------------------------------------

void CWindowListCtrl::SortByColumn(int32_t column, bool ascending)
{
	if (pHeader)
		pHeader->SortByColumn(column, ascending);
}

void CWindowListCtrl::SetSorter(IWindowSorter *sorter, int32_t column)
{
	if (pHeader)
		pHeader->SetSorter(sorter, column);
}

void CWindowListCtrl::OnColumnsResized(const nstl::vector<int32_t> &widths)
{
	for (const CObj<CWindowListItem> &row : rows)
		if (row)
			ApplyWidths(row, widths);
}

// The column as wide as its widest laid-out text.
void CWindowListCtrl::OnAutoFitColumn(int32_t column)
{
	// The column indexes the widths below, so it must be in range.
	if (!pHeader || column < 0 || column >= pHeader->GetColumnCount())
		return;
	float widest = 0;
	for (const CObj<CWindowListItem> &row : rows)
		if (NUI::CWindow *cell = row ? dynamic_cast<NUI::CWindow *>(row->GetCell(column)) : nullptr)
			widest = std::max(widest, cell->GetTextWidth());
	nstl::vector<int32_t> widths = pHeader->GetWidths();
	widths[static_cast<size_t>(column)] = static_cast<int32_t>(widest);
	OnColumnsResized(widths);
}

// ---- Selection and focus ------------------------------------------------------------------------------

void CWindowListCtrl::SelectItem(NUI::IWindow *item)
{
	// Comes first so that GetSelectedItem below sees the outcome.
	CWindowScrollableContainerBase::SelectItem(item);
	if (ISelectNotify *notify = selectNotify.Get())
	{
		IListControlItem *row = dynamic_cast<IListControlItem *>(item);
		// The listener is told of every call, with null data when the item is not a row.
		notify->OnSelect(row ? row->GetData() : nullptr);
	}
	if (GetSelectedItem() && pRecordCopy)
		StartUIStates(pRecordCopy->selectionStates, nstl::string(), true, true);
}

void CWindowListCtrl::SetFocus(bool focus)
{
	NUI::CWindow::SetFocus(focus);
	if (IFocusNotify *notify = focusNotify.Get())
		notify->OnFocus(focus);
}

// ---- Reset, loading and saving --------------------------------------------------------------------------

void CWindowListCtrl::ResetState()
{
	CWindowScrollableContainerBase::ResetState();
	if (pHeader)
	{
		pHeader->ResetState();
		pHeader->SetListener(this);
	}
	// Rows added before a reset are forgotten here, so fill the list after it.
	rows.clear();
}

void CWindowListCtrl::AfterLoad()
{
	CWindowScrollableContainerBase::AfterLoad();
	if (pHeader)
		pHeader->SetListener(this);
}

int CWindowListCtrl::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindowScrollableContainerBase>(this);
	saver.AddObj(2, &pHeader);
	saver.Add(6, &rows);
	saver.Add(7, &nReserved);
	uint8_t selectable = bRowsSelectable ? 1 : 0;
	saver.Add(8, &selectable);
	// Runs in both directions: saving writes the same value back, loading takes the one read.
	bRowsSelectable = selectable != 0;
	saver.AddObj(9, &pRecordCopy);
	saver.AddRecordRef(10, &pListShared);
	dataViewer.Serialize(saver, 11);
	selectNotify.Serialize(saver, 12);
	focusNotify.Serialize(saver, 13);
	return 0;
}
} // namespace NWidgets
