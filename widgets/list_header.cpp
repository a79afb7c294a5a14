/*
 * Builds a row of column buttons with one sorter each and turns button releases into sort
 * requests. A release, or a call to SortByColumn, sets the direction on the column's sorter and
 * then goes through Sort, which remembers the column, moves the direction marker and hands the
 * sorter to the listener; ordering the rows is left to the listener. Columns, widths and sorters
 * share one index. The buttons report here only once ResetState or AfterLoad has bound them.
 */
#include "widgets/list_header.h"

#include "misc/class_registry.h"
#include "ui/ui_factory.h"
#include "widgets/list_sorter.h"

namespace NWidgets
{
void CWindowListHeader::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowListHeader *desc = dynamic_cast<const NDb::SWindowListHeader *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowListHeader *>(desc->Clone()) : nullptr;
	pShared = desc ? dynamic_cast<NDb::SWindowListHeaderShared *>(desc->shared.GetPtr()) : nullptr;
	InitWindowByDesc(desc);
	if (!pShared)
		return;
	pAscendingMarker = NUI::CreateWindowByDesc(pShared->window7.GetPtr());
	pDescendingMarker = NUI::CreateWindowByDesc(pShared->window6.GetPtr());
	const size_t count = pShared->columns.size();
	widths = nstl::vector<int32_t>(count, 0);
	columns = nstl::vector<CPtr<NUI::CWindow>>(count);
	int32_t x = 0;
	// A button that cannot be made leaves a null column of width 0, so later columns keep their
	// index and no gap opens. Widths 50 and 70 put the buttons at 0 and 50 and give the header a
	// width of 120.
	for (size_t i = 0; i < count; ++i)
	{
		CObj<NUI::CWindow> button = NUI::CreateWindowByDesc(pShared->columns[i].GetPtr());
		if (!button)
			continue;
		button->GetPlacement(nullptr, nullptr, &widths[i], nullptr);
		columns[i] = button.GetPtr();
		AddChild(button, false);
		button->Show(true);
		button->SetPlacement(static_cast<float>(x), 0, 0, 0, 1);
		x += widths[i];
	}
	SetPlacement(0, 0, static_cast<float>(x), 0, 4);
	sorters.resize(count);
	// Sorters already in place are kept; only empty slots get the alphabetical one, told which
	// column to read.
	for (size_t i = 0; i < count; ++i)
		if (!sorters[i])
		{
			CObj<CObjectBase> made = NClassRegistry::CreateObjectById(CListControlSorterAlphabet::CLASS_ID);
			sorters[i] = dynamic_cast<IWindowSorter *>(made.GetPtr());
			if (sorters[i])
				sorters[i]->SetColumn(static_cast<int32_t>(i));
		}
}

NUI::IWindow *CWindowListHeader::GetColumn(int32_t column) const
{
	if (column < 0 || static_cast<size_t>(column) >= columns.size())
		return nullptr;
	NUI::CWindow *button = columns[static_cast<size_t>(column)].GetPtr();
	return IsValidObject(button) ? button : nullptr;
}

IWindowSorter *CWindowListHeader::GetSorter(int32_t column) const
{
	if (column < 0 || static_cast<size_t>(column) >= sorters.size())
		return nullptr;
	return sorters[static_cast<size_t>(column)].GetPtr();
}

void CWindowListHeader::SetSorter(IWindowSorter *sorter, int32_t column)
{
	if (column >= 0 && static_cast<size_t>(column) < sorters.size())
		sorters[static_cast<size_t>(column)] = sorter;
}

// ---- Sorting ---------------------------------------------------------------------------------

void CWindowListHeader::OnRelease(NUI::IWindow *button)
{
	int32_t column = 0;
	for (size_t i = 0; i < columns.size(); ++i)
		if (button != nullptr && columns[i].GetPtr() == button)
			column = static_cast<int32_t>(i);
	// Only a repeated release flips the direction. The first one on a fresh header finds
	// nSortColumn at -1 and sorts in the direction the sorter already has, ascending for a default
	// one.
	if (column == nSortColumn)
		if (IWindowSorter *sorter = GetSorter(column))
			sorter->SetAscending(!sorter->IsAscending());
	Sort(column);
}

// The direction is set before Sort because UpdateMarkers reads it from the sorter. Without a
// sorter nothing changes, not even the remembered column.
void CWindowListHeader::SortByColumn(int32_t column, bool ascending)
{
	IWindowSorter *sorter = GetSorter(column);
	if (!sorter)
		return;
	sorter->SetAscending(ascending);
	Sort(column);
}

void CWindowListHeader::Sort(int32_t column)
{
	nSortColumn = column;
	UpdateMarkers();
	IHeaderNotify *notify = listener.Get();
	if (IWindowSorter *sorter = GetSorter(column); notify && sorter)
		notify->OnSort(sorter);
}

// The marker of the direction sits in the sorted column's button, placed by
// its own record.
void CWindowListHeader::UpdateMarkers()
{
	// Both markers come out first, so the one from the former column or direction cannot stay
	// behind when the column has no button or sorter.
	for (NUI::CWindow *marker : {pAscendingMarker.GetPtr(), pDescendingMarker.GetPtr()})
		if (marker)
			marker->SetParent(nullptr);
	NUI::CWindow *button = dynamic_cast<NUI::CWindow *>(GetColumn(nSortColumn));
	IWindowSorter *sorter = GetSorter(nSortColumn);
	if (!button || !sorter)
		return;
	NUI::CWindow *marker = sorter->IsAscending() ? pAscendingMarker.GetPtr() : pDescendingMarker.GetPtr();
	if (!marker)
		return;
	button->AddChild(marker, false);
	RepositionChildren(button);
}

// ---- The window ---------------------------------------------------------------------------------

bool CWindowListHeader::OnMouseMove(const CVec2 &point, int32_t mask)
{
	NUI::CWindow::OnMouseMove(point, mask);
	return false;
}

void CWindowListHeader::BindColumns()
{
	for (const CPtr<NUI::CWindow> &column : columns)
		if (IButton *button = dynamic_cast<IButton *>(column.GetPtr()); button && IsValidObject(column.GetPtr()))
			button->SetNotify(this);
}

void CWindowListHeader::ResetState()
{
	NUI::CWindow::ResetState();
	BindColumns();
	UpdateMarkers();
}

void CWindowListHeader::AfterLoad()
{
	NUI::CWindow::AfterLoad();
	BindColumns();
	UpdateMarkers();
}

int CWindowListHeader::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.Add(4, &sorters);
	saver.Add(5, &nSortColumn);
	saver.Add(6, &nResizable);
	saver.Add(7, &nResizingColumn);
	saver.AddObj(8, &pAscendingMarker);
	saver.AddObj(9, &pDescendingMarker);
	saver.AddObj(10, &pRecordCopy);
	saver.AddRecordRef(11, &pShared);
	saver.Add(12, &widths);
	saver.Add(13, &columns);
	listener.Serialize(saver, 14);
	// Keeps one width per column after loading: 3 columns with 2 saved widths get a third width of
	// 0.
	if (saver.IsReading() && columns.size() != widths.size())
		widths.resize(columns.size(), 0);
	return 0;
}
} // namespace NWidgets
