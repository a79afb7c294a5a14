#pragma once
// The default order of a list column: the texts of the rows' cells in that
// column compared by UTF-16 code units (no case folding, no locale), a
// prefix first. Equal texts are ordered by the cells' addresses, reversed
// between the two directions.
#include <cstdint>

#include "widgets/container_interfaces.h"

namespace NWidgets
{
class CListControlSorterAlphabet : public IWindowSorter
{
	OBJECT_BASIC_METHODS(CListControlSorterAlphabet);

public:
	static constexpr uint32_t CLASS_ID = 0x110772C0;

	bool Compare(NUI::IWindow *a, NUI::IWindow *b) override;
	void SetAscending(bool ascending) override { bAscending = ascending; }
	void SetColumn(int32_t column) override { nColumn = column; }
	bool IsAscending() const override { return bAscending; }
	int32_t GetColumn() const { return nColumn; }

	int Serialize(IBinSaver &saver) override;

private:
	bool bAscending = true;
	int32_t nColumn = 0;
};
} // namespace NWidgets
