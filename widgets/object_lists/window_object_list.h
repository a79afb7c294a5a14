#pragma once
// The object list: a row or a column of a fixed number of equal item windows
// showing the owner's entries (heroes, towns, artifacts, creature stacks,
// names) from a first visible index on. It marks the selected entry, scrolls
// by one entry with a pair of buttons, and reports left presses and double
// clicks on its items to its owner. The screens make it in the place of a
// one-line-list placeholder of their layout.
//
// Layout mode 0 gives plain cells; modes 1 and 2 (stacked lists) a featured
// first cell twice the size, the others half as wide on the left (1) or the
// right (2) half, with a slide animation when the list rotates.
//
// Fixed-slot mode: the owner gives each item window its entry directly; the
// entries are not shown and indexes are item positions.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "ui/widget_records.h"
#include "ui/window.h"
#include "widgets/button_interfaces.h"
#include "widgets/interface_ref.h"
#include "widgets/object_lists/child_notify.h"

namespace NWidgets
{
template <class TItem> class CWindowObjectList : public NUI::CWindow, public IButtonNotify
{
	OBJECT_NOCOPY_METHODS(CWindowObjectList);

public:
	using TEntry = typename TItem::TEntry;
	// Each item class names the class id of its list.
	static constexpr uint32_t CLASS_ID = TItem::LIST_CLASS_ID;
	// The shared look of the list until a record gives it its own.
	static constexpr int32_t SHARED_RECORD = 27;
	// More item windows than this are never made (no screen has room for them).
	static constexpr int32_t MAX_ITEMS = 256;

	explicit CWindowObjectList(int32_t layoutMode = 0);
	CObjectBase *Clone() const override { return nullptr; }

	// Takes the placeholder's record and its place among its parent's children.
	void Init(NUI::IWindow *placeholder);
	void SetNotify(IChildNotify *owner) { notify.Set(owner); }
	void SetFixedSlots(bool on) { fixedSlots = on; }
	bool IsFixedSlots() const { return fixedSlots; }
	void SetScrollButtons(IButton *previous, IButton *next);

	// ---- Filling ------------------------------------------------------------
	void ClearEntries();
	void AddItem(const TEntry &entry);
	void InsertAt(int32_t index, const TEntry &entry);
	void RemoveAt(int32_t index);
	void SetEntryAt(int32_t index, const TEntry &entry);
	void ClearSlot(int32_t position);
	// Moves the first count entries to the end and starts the slide.
	void Rotate(int32_t count);

	// ---- Selection and reading ------------------------------------------------
	bool FindAndSelect(const CObjectBase *object);
	int32_t GetSelected() const { return selected; }
	void SetSelected(int32_t value) { selected = value; }
	const TEntry *GetSelectedEntry() const;
	CObjectBase *GetSelectedObject() const;
	// The index must be valid (an item position in fixed-slot mode).
	const TEntry &GetEntry(int32_t index) const;
	int32_t GetEntryCount() const { return static_cast<int32_t>(entries.size()); }
	int32_t GetFirstVisible() const { return firstVisible; }
	int32_t GetVisibleCount() const { return visibleCount; }
	int32_t GetItemCount() const { return static_cast<int32_t>(items.size()); }
	TItem *GetItem(int32_t position) const { return items[position].GetPtr(); }
	int32_t GetLayoutMode() const { return layoutMode; }
	int32_t GetSlideFrames() const { return slideFrames; }
	bool IsHorizontal() const { return horizontal; }

	void Refresh();
	void UpdateSelection();
	void UpdateScrollButtons();
	// The entry index (-1 for none) and the item position under a point in
	// virtual units.
	void HitTest(const CVec2 &point, int32_t *index, int32_t *position);

	// ---- Window -------------------------------------------------------------------
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnDoubleClick(const CVec2 &point, int32_t button) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return instanceDesc.GetPtr(); }
	void Reposition(const CTRect<float> &parentRect) override;

	// ---- Scroll buttons ---------------------------------------------------------
	void OnRelease(NUI::IWindow *button) override;

	int Serialize(IBinSaver &saver) override;

private:
	// A press or a double click; double selects the owner's operation.
	bool HandlePress(const CVec2 &point, int32_t button, bool twice);
	void RebuildItems();
	IButton *GetButton(const CObj<CObjectBase> &button) const;
	// The entry an item window at a position shows in fixed-slot mode.
	const TEntry &GetItemEntry(int32_t position) const { return items[position]->GetEntry(); }

	int32_t firstVisible = 0;
	int32_t selected = -1;
	CObj<CObjectBase> prevButton;
	CObj<CObjectBase> nextButton;
	CObj<NDb::SWindow1LineList> instanceDesc;
	nstl::vector<TEntry> entries;
	nstl::vector<CObj<TItem>> items;
	int32_t visibleCount = -1;
	bool horizontal = true;
	CInterfaceRef<IChildNotify> notify;
	int32_t itemWidth = 0;
	int32_t itemHeight = 0;
	bool fixedSlots = false;
	int32_t layoutMode = 0;
	int32_t slideFrames = 0;
	// The list's own y in its parent, where a slide ends.
	int32_t slideHomeY = 0;
};

class CWindowAdvHeroInfo;
class CWindowArtifact;
class CWindowTextString;
class CWindowTownCreature;
class CWindowTownHero;
using CWindowHeroTownList = CWindowObjectList<CWindowAdvHeroInfo>;
using CWindowArtifactList = CWindowObjectList<CWindowArtifact>;
using CWindowTextList = CWindowObjectList<CWindowTextString>;
using CWindowCreatureList = CWindowObjectList<CWindowTownCreature>;
using CWindowTownHeroList = CWindowObjectList<CWindowTownHero>;
} // namespace NWidgets
