#pragma once
// A row of a list control: a window with one cell window per column, and
// the data object the row shows.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/list_interfaces.h"

namespace NWidgets
{
class CWindowListItem : public NUI::CWindow, public IListControlItem
{
	OBJECT_BASIC_METHODS(CWindowListItem);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B85;

	// ---- IListControlItem -------------------------------------------------------------
	NUI::IWindow *GetCell(int32_t column) override;
	CObjectBase *GetData() const override { return pData.GetPtr(); }
	void SetData(CObjectBase *data) override { pData = data; }

	// A negative count makes one cell per cell record, placed by their own
	// records; otherwise the caller places the cells. Counts beyond the
	// records make no cells.
	void CreateCells(int32_t count);
	int32_t GetCellCount() const { return static_cast<int32_t>(cells.size()); }

	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	CObj<NDb::SWindowListItem> pRecordCopy;
	NDb::CRecordRef<NDb::SWindowListItemShared> pShared;
	nstl::vector<CPtr<NUI::CWindow>> cells;
	CPtr<CObjectBase> pData;
};
} // namespace NWidgets
