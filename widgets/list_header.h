#pragma once
// The header of a list control: one column button per column, side by side
// at their own widths, a sorter per column, and a marker in the button of
// the sorted column showing the direction. Releasing a column button sorts
// by that column; releasing it again reverses the order.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/button_interfaces.h"
#include "widgets/container_interfaces.h"
#include "widgets/interface_ref.h"
#include "widgets/list_interfaces.h"

namespace NWidgets
{
class CWindowListHeader : public NUI::CWindow, public IButtonNotify
{
	OBJECT_BASIC_METHODS(CWindowListHeader);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B84;

	void SetListener(IHeaderNotify *notify) { listener.Set(notify); }
	int32_t GetColumnCount() const { return static_cast<int32_t>(columns.size()); }
	const nstl::vector<int32_t> &GetWidths() const { return widths; }
	NUI::IWindow *GetColumn(int32_t column) const;
	IWindowSorter *GetSorter(int32_t column) const;
	// Out of range columns are ignored.
	void SetSorter(IWindowSorter *sorter, int32_t column);
	void SortByColumn(int32_t column, bool ascending);
	int32_t GetSortColumn() const { return nSortColumn; }
	NUI::CWindow *GetAscendingMarker() const { return pAscendingMarker.GetPtr(); }
	NUI::CWindow *GetDescendingMarker() const { return pDescendingMarker.GetPtr(); }

	// ---- The column buttons ----------------------------------------------------------
	void OnRelease(NUI::IWindow *button) override;

	// ---- The window -----------------------------------------------------------------------
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void AfterLoad() override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	void Sort(int32_t column);
	void BindColumns();
	void UpdateMarkers();

	CObj<NDb::SWindowListHeader> pRecordCopy;
	NDb::CRecordRef<NDb::SWindowListHeaderShared> pShared;
	nstl::vector<CObj<IWindowSorter>> sorters;
	int32_t nSortColumn = -1;
	// Column resizing is not offered: no gesture sets these.
	int32_t nResizable = 0;
	int32_t nResizingColumn = -1;
	CObj<NUI::CWindow> pAscendingMarker;
	CObj<NUI::CWindow> pDescendingMarker;
	CInterfaceRef<IHeaderNotify> listener;
	nstl::vector<int32_t> widths;
	nstl::vector<CPtr<NUI::CWindow>> columns;
};
} // namespace NWidgets
