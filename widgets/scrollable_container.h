#pragma once
// The scrollable containers: a run of item windows one after another along
// one axis inside a clipped view, scrolled by a scroll bar and the mouse
// wheel, with a marker over the selected item and one over the item under
// the mouse. The view is a plain window; the content window inside it holds
// the items and the markers and moves against the view as the bar scrolls.
// Each item is named by an id from the container's pool.
#include <cstdint>

#include "misc/id_pool.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/container_interfaces.h"
#include "widgets/scroll_bar.h"
#include "widgets/slider_interfaces.h"
#include "widgets/window_simple.h"

namespace NWidgets
{
class CWindowScrollableContainerBase : public NUI::CWindow,
									   public IScrollableContainer,
									   public ISliderNotify,
									   public NUI::IClickNotify
{
public:
	static constexpr int32_t ID_RESERVE = 200;

	struct SItemEntry
	{
		nstl::string szName;
		bool bSelectable = false;
		int32_t nPosition = 0; // along the axis when added; 0 for inserted items

		int Serialize(IBinSaver &saver);
	};

	CWindowScrollableContainerBase() : idPool(ID_RESERVE) {}

	// ---- IScrollableContainer -------------------------------------------------------
	void InsertItem(NUI::IWindow *after, NUI::IWindow *window, bool selectable) override;
	void RemoveItem(NUI::IWindow *window) override;
	void AddItem(NUI::IWindow *window, bool selectable) override;
	void Layout() override;
	void SelectItem(NUI::IWindow *item) override;
	NUI::IWindow *GetSelectedItem() const override { return pSelectedItem.GetPtr(); }
	NUI::IWindow *GetItem(const nstl::string &name) override;
	void ScrollToItem(NUI::IWindow *window) override;
	int32_t GetItemIndex(NUI::IWindow *window) override;
	void Clear() override;

	// Null at or beyond the number of items.
	virtual NUI::IWindow *GetItemByIndex(int32_t index);
	void SortItems(IWindowSorter *sorter);

	void OnSliderMoved(float position, NUI::IWindow *slider) override;
	void OnClick(NUI::IWindow *window, int32_t button) override;

	// ---- The window -----------------------------------------------------------------------
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void AfterLoad() override;
	void Reposition(const CTRect<float> &parentRect) override;

	bool IsHorizontal() const { return pScrollBar && pScrollBar->IsHorizontal(); }
	int32_t GetExtent() const { return nExtent; }
	int32_t GetEntryCount() const { return static_cast<int32_t>(entries.size()); }
	const nstl::vector<SItemEntry> &GetEntries() const { return entries; }
	NUI::IWindow *GetHoveredItem() const { return pHoveredItem.GetPtr(); }
	CWindowScrollBar *GetScrollBar() const { return pScrollBar.GetPtr(); }
	CWindowSimple *GetView() const { return pView.GetPtr(); }
	CWindowSimple *GetContent() const { return pContent.GetPtr(); }
	NUI::CWindow *GetSelectionMarker() const { return pSelectionMarker.GetPtr(); }
	NUI::CWindow *GetHoverMarker() const { return pHoverMarker.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

protected:
	// Builds the bar, view, content and markers; derived classes keep their
	// record copy first.
	void InitContainer(const NDb::SWindowScrollableContainerBase *record);

private:
	SItemEntry *FindEntry(const nstl::string &name);
	void Attach(NUI::CWindow *window);
	void LayoutFrom(size_t first);
	void UpdateExtent();
	void Mark(NUI::IWindow *item, NUI::CWindow *marker);
	void Place(NUI::CWindow *marker, NUI::IWindow *item);
	void Hover(NUI::IWindow *window);
	int32_t LengthOf(NUI::IWindow *window) const;

	CObj<NUI::CWindow> pSelectedItem;
	CObj<NUI::CWindow> pHoveredItem;
	CObj<NUI::CWindow> pSelectionMarker;
	CObj<NUI::CWindow> pHoverMarker;
	NDb::CRecordRef<NDb::SWindowScrollableContainerBaseShared> pContainerShared;
	CIdPool idPool;
	int32_t nExtent = 0;
	CObj<CWindowScrollBar> pScrollBar;
	CObj<CWindowSimple> pView;
	CObj<CWindowSimple> pContent;
	nstl::vector<SItemEntry> entries;
};

// The plain container, used by the screens and by the tab control's row of
// headers; a selection starts the record's selection states.
class CWindowScrollableContainer : public CWindowScrollableContainerBase
{
	OBJECT_BASIC_METHODS(CWindowScrollableContainer);

public:
	static constexpr uint32_t CLASS_ID = 0x170AF301;

	void InitByDesc(const NDb::SUIDesc *record) override;
	void SelectItem(NUI::IWindow *item) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	CObj<NDb::SWindowScrollableContainer> pRecordCopy;
};
} // namespace NWidgets
