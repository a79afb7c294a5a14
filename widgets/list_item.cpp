/*
 * Builds a list row from its record and then its cell windows, which is why InitByDesc must run
 * before CreateCells: the cell records come from the shared record it sets.
 */
#include "widgets/list_item.h"

#include "ui/ui_factory.h"

namespace NWidgets
{
void CWindowListItem::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowListItem *desc = dynamic_cast<const NDb::SWindowListItem *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowListItem *>(desc->Clone()) : nullptr;
	pShared = desc ? dynamic_cast<NDb::SWindowListItemShared *>(desc->shared.GetPtr()) : nullptr;
	InitWindowByDesc(desc);
}

void CWindowListItem::CreateCells(int32_t count)
{
	const bool ownPlacement = count < 0;
	const int32_t records = pShared ? static_cast<int32_t>(pShared->cells.size()) : 0;
	if (ownPlacement)
		count = records;
	cells.clear();
	// Asking for 5 cells with 3 records makes 3. A cell that cannot be created is stored as null,
	// so the cells after it keep their column number and GetCell returns null for it.
	for (int32_t i = 0; i < count && i < records; ++i)
	{
		CObj<NUI::CWindow> cell = NUI::CreateWindowByDesc(pShared->cells[static_cast<size_t>(i)].GetPtr());
		cells.push_back(cell.GetPtr());
		if (!cell)
			continue;
		AddChild(cell, ownPlacement);
		cell->Show(true);
	}
}

NUI::IWindow *CWindowListItem::GetCell(int32_t column)
{
	if (column < 0 || static_cast<size_t>(column) >= cells.size() || !IsValidObject(cells[static_cast<size_t>(column)]))
		return nullptr;
	return cells[static_cast<size_t>(column)].GetPtr();
}

int CWindowListItem::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pRecordCopy);
	saver.AddRecordRef(3, &pShared);
	saver.Add(4, &cells);
	saver.AddPtr(5, &pData);
	return 0;
}
} // namespace NWidgets
