/*
 * Orders two list rows by the text of their cells in one column, where a row that is no list item
 * or has no such cell counts as empty text.
 */
#include "widgets/list_sorter.h"

#include <functional>

#include "ui/window.h"
#include "widgets/list_interfaces.h"

namespace NWidgets
{
namespace
{
// Negative, 0 or positive as a goes before, with or after b.
int CompareTexts(const nstl::wstring &a, const nstl::wstring &b)
{
	const size_t shorter = a.size() < b.size() ? a.size() : b.size();
	for (size_t i = 0; i < shorter; ++i)
		if (a[i] != b[i])
			return static_cast<uint16_t>(a[i]) < static_cast<uint16_t>(b[i]) ? -1 : 1;
	// With an equal start the shorter text goes first: "ab" against "abc" gives -1.
	return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

NUI::IWindow *CellOf(NUI::IWindow *row, int32_t column)
{
	IListControlItem *item = dynamic_cast<IListControlItem *>(row);
	return item ? item->GetCell(column) : nullptr;
}

const nstl::wstring &TextOf(NUI::IWindow *cell)
{
	static const nstl::wstring empty;
	return cell ? cell->GetText() : empty;
}
} // namespace

bool CListControlSorterAlphabet::Compare(NUI::IWindow *a, NUI::IWindow *b)
{
	NUI::IWindow *cellA = CellOf(a, nColumn);
	NUI::IWindow *cellB = CellOf(b, nColumn);
	const int order = CompareTexts(TextOf(cellA), TextOf(cellB));
	// The address decides ties so that two different cells never count as equal, and descending
	// swaps the operands so that a cell is still never before itself. The built-in < guarantees no
	// order for unrelated pointers; std::less does.
	const std::less<const NUI::IWindow *> lower;
	if (bAscending)
		return order < 0 || (order == 0 && lower(cellA, cellB));
	return order > 0 || (order == 0 && lower(cellB, cellA));
}

int CListControlSorterAlphabet::Serialize(IBinSaver &saver)
{
	uint8_t ascending = bAscending ? 1 : 0;
	saver.Add(1, &ascending);
	bAscending = ascending != 0;
	saver.Add(2, &nColumn);
	return 0;
}
} // namespace NWidgets
