/*
 * Shows a window's entries through a small set of item windows, scrolled by two buttons and
 * selected by mouse. RebuildItems cuts the rectangle into item windows; Refresh then hands them
 * entries starting at firstVisible, so entry n sits in item n - firstVisible. With fixedSlots set
 * nothing scrolls through entries: the item windows hold the entries themselves and an index is a
 * slot position. A press goes through HitTest to the owner first, and moves the selection if the
 * owner does not consume it. Rotate starts a slide in the featured layouts that Draw plays out
 * frame by frame, and presses are refused until it ends.
 */
#pragma once
// The operations of the object list, instantiated once for every item class
// in window_object_list.cpp.
#include <algorithm>

#include "misc/string_utils.h"
#include "widgets/object_lists/window_object_list.h"

namespace NWidgets
{
// Cell sizes and positions in whole units. A damaged record or save can give
// a rectangle no screen has, so the value is held to what an int can take
// (and a value that is not a number counts as 0).
inline int32_t ToCellUnits(float value)
{
	// 2 to the 24th: a float holds it exactly and an int32_t has room for it, so the casts of
	// LIMIT lose nothing.
	constexpr float LIMIT = 16777216.0f;
	// The test is negated because comparisons with NaN are false: NaN enters this branch, fails
	// value < 0 too and gives 0.
	if (!(value > -LIMIT))
		return value < 0 ? -int32_t(LIMIT) : 0;
	return value < LIMIT ? static_cast<int32_t>(value) : int32_t(LIMIT);
}

// The list starts with a record of its own, so instanceDesc is set even if InitByDesc is not
// called or gets null.
template <class TItem> CWindowObjectList<TItem>::CWindowObjectList(int32_t mode) : layoutMode(mode)
{
	SetSharedDesc(NDb::Get<NDb::SWindowSimpleShared>(SHARED_RECORD));
	instanceDesc = new NDb::SWindow1LineList;
	instanceDesc->szName = "ObjectList";
}

template <class TItem> void CWindowObjectList<TItem>::InitByDesc(const NDb::SUIDesc *record)
{
	if (record == nullptr)
		return;
	const NDb::SWindow1LineList *desc = dynamic_cast<const NDb::SWindow1LineList *>(record);
	// The list keeps a clone, not the record itself. A record of another kind leaves instanceDesc
	// null, and HandlePress then refuses presses.
	instanceDesc = desc ? dynamic_cast<NDb::SWindow1LineList *>(desc->Clone()) : nullptr;
	InitWindowByDesc(dynamic_cast<const NDb::SWindow *>(record));
	if (!instanceDesc)
		return;
	// The list lies one above its record's priority and RebuildItems puts the items one above the
	// list: a record with 5 gives 6 and 7.
	SetPriority(instanceDesc->nPriority + 1);
	visibleCount = instanceDesc->nVisibleItems;
	horizontal = instanceDesc->bHorizontal != 0;
}

// Puts the list beside a placeholder window: takes over its record, joins its parent and finds the
// scroll buttons among the parent's children by the names in the shared record. A missing parent,
// shared record or button record ends the setup there, without touching the scroll buttons.
template <class TItem> void CWindowObjectList<TItem>::Init(NUI::IWindow *placeholder)
{
	if (placeholder == nullptr)
		return;
	InitByDesc(dynamic_cast<const NDb::SWindow1LineList *>(placeholder->GetDesc()));
	NUI::IWindow *parent = placeholder->GetParent();
	if (parent == nullptr)
		return;
	parent->AddChild(this, true);
	const NDb::SWindow1LineListShared *shared = dynamic_cast<const NDb::SWindow1LineListShared *>(GetSharedDesc());
	if (shared == nullptr || !shared->previousButton || !shared->nextButton)
		return;
	NUI::IWindow *previous = parent->GetChild(shared->previousButton->szName, false);
	NUI::IWindow *next = parent->GetChild(shared->nextButton->szName, false);
	SetScrollButtons(dynamic_cast<IButton *>(previous), dynamic_cast<IButton *>(next));
}

template <class TItem> IButton *CWindowObjectList<TItem>::GetButton(const CObj<CObjectBase> &button) const
{
	return IsValid(button) ? dynamic_cast<IButton *>(button.GetPtr()) : nullptr;
}

template <class TItem> void CWindowObjectList<TItem>::SetScrollButtons(IButton *previous, IButton *next)
{
	// The buttons are stored as CObjectBase and cast back by GetButton on use. Null is allowed and
	// leaves that side without a button.
	prevButton = dynamic_cast<CObjectBase *>(previous);
	nextButton = dynamic_cast<CObjectBase *>(next);
	if (IButton *button = GetButton(prevButton))
		button->SetNotify(this);
	if (IButton *button = GetButton(nextButton))
		button->SetNotify(this);
	UpdateScrollButtons();
}

template <class TItem> void CWindowObjectList<TItem>::Reposition(const CTRect<float> &parentRect)
{
	// The base call comes first because RebuildItems measures the window's new screen rectangle.
	NUI::CWindow::Reposition(parentRect);
	RebuildItems();
}

template <class TItem> void CWindowObjectList<TItem>::RebuildItems()
{
	// The old items leave the child list before the vector drops them; otherwise they would remain
	// children beside the new ones.
	for (CObj<TItem> &item : items)
		RemoveChild(item.GetPtr());
	items.clear();
	const CTRect<float> R = GetScreenRect();
	const float width = R.right - R.left;
	const float height = R.bottom - R.top;
	// A list of no items has no cells to divide its rectangle into; a count
	// beyond any screen's (a damaged record or save) makes none either.
	const int32_t count = visibleCount <= MAX_ITEMS ? visibleCount : 0;
	for (int32_t i = 0; i < count; ++i)
	{
		int32_t x = 0, y = 0, W = 0, H = 0;
		if (horizontal)
		{
			H = ToCellUnits(height);
			// The share is cut to whole units: a width of 403 over 4 cells gives 100, and the last
			// 3 units stay uncovered.
			W = ToCellUnits(width / visibleCount);
			x = W * i;
		}
		else
		{
			H = ToCellUnits(height / visibleCount);
			W = ToCellUnits(width);
			// Layout 0 stacks equal rows. In the others item 0 is the featured one, two rows high
			// and full width, and the rest are half as wide, on the right in layout 2. With H =
			// 100, item 0 covers 0 to 200, item 1 starts at 200 and item 2 at 300. x is taken
			// before W is halved.
			if (layoutMode == 0)
				y = H * i;
			else if (i == 0)
				H *= 2;
			else
			{
				x = layoutMode == 2 ? W / 2 : 0;
				y = H * (i + 1);
				W /= 2;
			}
		}
		// Kept for HitTest. The last pass wins, so with two or more items itemHeight is the plain
		// row height, not the doubled one of the featured item.
		itemWidth = W;
		itemHeight = H;
		CObj<TItem> item = new TItem;
		item->SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(W), static_cast<float>(H), 15);
		item->SetPriority(GetPriority() + 1);
		items.push_back(item);
		AddChild(item.GetPtr(), true);
		item->Show(true);
		item->Clear();
	}
}

template <class TItem> void CWindowObjectList<TItem>::Refresh()
{
	// Fixed slots hold their own entries, so the clearing below would wipe them; here just the
	// highlight is brought up to date.
	if (fixedSlots)
	{
		UpdateSelection();
		return;
	}
	for (int32_t i = 0; i < GetItemCount(); ++i)
	{
		TItem *item = items[i].GetPtr();
		item->Clear();
		const int32_t index = firstVisible + i;
		// Items past the last entry stay cleared.
		if (index < GetEntryCount())
		{
			item->SetEntry(entries[index]);
			if (index == selected)
				item->SetSelected(true);
		}
	}
	UpdateScrollButtons();
}

template <class TItem> void CWindowObjectList<TItem>::UpdateSelection()
{
	for (int32_t i = 0; i < GetItemCount(); ++i)
		items[i]->SetSelected(firstVisible + i == selected);
}

template <class TItem> void CWindowObjectList<TItem>::UpdateScrollButtons()
{
	if (NUI::IWindow *next = dynamic_cast<NUI::IWindow *>(GetButton(nextButton)))
		next->Enable(firstVisible + visibleCount < GetEntryCount());
	if (NUI::IWindow *previous = dynamic_cast<NUI::IWindow *>(GetButton(prevButton)))
		previous->Enable(firstVisible > 0);
}

template <class TItem> void CWindowObjectList<TItem>::OnRelease(NUI::IWindow *window)
{
	IButton *button = dynamic_cast<IButton *>(window);
	if (button == nullptr)
		return;
	if (button == GetButton(prevButton) && firstVisible > 0)
		--firstVisible;
	else if (button == GetButton(nextButton) && firstVisible + visibleCount < GetEntryCount())
		++firstVisible;
	Refresh();
	// Refresh returns early for fixed slots, before its own button update, so the buttons are
	// updated here as well.
	UpdateScrollButtons();
}

template <class TItem> void CWindowObjectList<TItem>::HitTest(const CVec2 &point, int32_t *index, int32_t *position)
{
	*index = -1;
	*position = -1;
	if (!IsInside(point))
		return;
	const CTRect<float> R = GetScreenRect();
	if (point.x < R.left || point.x > R.right || point.y < R.top || point.y > R.bottom)
		return;
	const int32_t cell = horizontal ? itemWidth : itemHeight;
	if (cell <= 0 || visibleCount <= 0)
		return;
	// The rectangle's edges count as inside, so p can be one past the last cell: with 4 cells of
	// 100, an offset of 400 gives 4. The index is then held to 3, while the position is reported
	// as 4.
	int32_t p = ToCellUnits((horizontal ? point.x - R.left : point.y - R.top) / cell);
	// The featured item covers rows 0 and 1, so a row p above 0 belongs to item p - 1: with rows
	// of 100, an offset of 250 is row 2 and item 1. IsInside turns away the empty half beside an
	// item.
	if (!horizontal && (layoutMode == 1 || layoutMode == 2) && p > 0)
	{
		// Below the featured cell's first row: only on an item's half.
		if (p - 1 >= GetItemCount() || !items[p - 1]->IsInside(point))
			return;
		--p;
	}
	*position = p;
	*index = std::min(p, visibleCount - 1) + (fixedSlots ? 0 : firstVisible);
}

// Returns true when the list itself dealt with the press, and false when it was refused or the
// owner consumed it.
template <class TItem> bool CWindowObjectList<TItem>::HandlePress(const CVec2 &point, int32_t button, bool twice)
{
	if (!instanceDesc || !instanceDesc->bEnabled || slideFrames != 0 || button != 1)
		return false;
	int32_t index = -1, position = -1;
	HitTest(point, &index, &position);
	if (fixedSlots)
	{
		if (index < 0 || index >= GetItemCount())
			return false;
	}
	else if (index < 0 || index >= GetEntryCount())
		index = -1;
	// The owner hears of the press before the selection moves. In a scrolled list it is also told
	// of a press on no entry, with index -1.
	if (IChildNotify *owner = notify.Get())
	{
		const bool consumed = twice ? owner->OnChildDoubleClick(this, index, position) : owner->OnChildClick(this, index, position);
		if (consumed)
		{
			UpdateSelection();
			return false;
		}
	}
	if (!fixedSlots && index == -1)
	{
		UpdateSelection();
		return true;
	}
	// Turns an entry index back into an item position: index 5 with firstVisible 3 is item 2. The
	// range is checked after the owner's callback, which may have changed the list. An item
	// without an object leaves the selection as it was.
	const int32_t shown = fixedSlots ? index : index - firstVisible;
	if (shown >= 0 && shown < GetItemCount() && items[shown]->HasObject())
		selected = index;
	UpdateSelection();
	return true;
}

template <class TItem> bool CWindowObjectList<TItem>::OnButtonDown(const CVec2 &point, int32_t button)
{
	return HandlePress(point, button, false);
}

template <class TItem> bool CWindowObjectList<TItem>::OnDoubleClick(const CVec2 &point, int32_t button)
{
	return HandlePress(point, button, true);
}

template <class TItem> void CWindowObjectList<TItem>::Draw(NUI::IUIVisitor *visitor)
{
	if (!entries.empty() && !items.empty() && layoutMode != 0)
	{
		// The item window at the last entry's position exists only while the
		// entries fit into the item windows.
		const int32_t last = GetEntryCount() - 1;
		// Shown again on each draw and hidden below during a slide, so the entry that was moved to
		// the end reappears once the slide is over.
		TItem *lastItem = last < GetItemCount() ? items[last].GetPtr() : nullptr;
		if (lastItem)
			lastItem->Show(true);
		if (slideFrames > 0 && visibleCount > 0)
		{
			// Counting down first makes t run from 0.9 to 0 over ten draws, so the last step lands
			// exactly on slideHomeY.
			--slideFrames;
			const float t = slideFrames * 0.1f;
			const CTRect<float> R = GetScreenRect();
			const int32_t cellH = ToCellUnits((R.bottom - R.top) / visibleCount);
			const int32_t halfW = ToCellUnits((R.right - R.left) * 0.5f);
			const int32_t dy = ToCellUnits(cellH * t);
			int32_t x = 0, y = 0, w = 0, h = 0;
			GetPlacement(&x, &y, &w, &h);
			// The slide ends where the list stood: a list placed below its
			// parent's top must not end over what lies above it.
			SetPlacement(static_cast<float>(x), static_cast<float>(slideHomeY + dy), static_cast<float>(w), static_cast<float>(h), 15);
			int32_t x0 = 0;
			items[0]->GetPlacement(&x0, nullptr, nullptr, nullptr);
			// The first item grows from 1.1 to 2 cells in height and from 1.1 to 2 half widths,
			// which ends at its featured size.
			const float s = (1.0f - t) + 1.0f;
			// The sum is compared with 0 as a whole. In layout 2 the item comes in from the right
			// half, in layout 1 its x stays 0.
			const int32_t itemX = x0 + (layoutMode == 2 ? 1 : 0) != 0 ? ToCellUnits(halfW * t) : 0;
			items[0]->SetPlacement(static_cast<float>(itemX), static_cast<float>(dy), static_cast<float>(ToCellUnits(halfW * s)),
				static_cast<float>(ToCellUnits(cellH * s)), 15);
			if (lastItem)
				lastItem->Show(false);
		}
	}
	NUI::CWindow::Draw(visitor);
}

template <class TItem> void CWindowObjectList<TItem>::ClearEntries()
{
	// Refresh does not clear fixed slots, so they are cleared here.
	if (fixedSlots)
		for (CObj<TItem> &item : items)
			item->Clear();
	entries.clear();
	firstVisible = 0;
	selected = -1;
	Refresh();
}

template <class TItem> void CWindowObjectList<TItem>::AddItem(const TEntry &entry)
{
	if (fixedSlots)
		return;
	entries.push_back(entry);
	Refresh();
	UpdateScrollButtons();
}

template <class TItem> void CWindowObjectList<TItem>::InsertAt(int32_t index, const TEntry &entry)
{
	// An index past the end names no place to insert at.
	if (fixedSlots || index > GetEntryCount())
		return;
	// A negative index appends, as does an index equal to the count.
	if (index < 0)
		entries.push_back(entry);
	else
		entries.insert(entries.begin() + index, entry);
	Refresh();
}

template <class TItem> void CWindowObjectList<TItem>::RemoveAt(int32_t index)
{
	if (fixedSlots || index < 0 || index >= GetEntryCount())
		return;
	entries.erase(entries.begin() + index);
	Refresh();
}

template <class TItem> void CWindowObjectList<TItem>::SetEntryAt(int32_t index, const TEntry &entry)
{
	if (!fixedSlots)
	{
		// The refresh shows the new entry where it is visible; the item window
		// at the index's position shows another entry while scrolled.
		if (index < 0 || index >= GetEntryCount())
			return;
		entries[index] = entry;
		Refresh();
		return;
	}
	if (index >= 0 && index < GetItemCount())
		items[index]->SetEntry(entry);
}

template <class TItem> void CWindowObjectList<TItem>::ClearSlot(int32_t position)
{
	// The selection is dropped so that it does not stay on a slot that has been cleared.
	if (selected == position)
		selected = -1;
	if (fixedSlots && position >= 0 && position < GetItemCount())
		items[position]->Clear();
}

template <class TItem> void CWindowObjectList<TItem>::Rotate(int32_t count)
{
	// Nothing to rotate without entries, or by a count below one.
	if (count <= 0 || entries.empty())
		return;
	// Only the featured layouts slide; a plain list would refuse presses for good.
	if (layoutMode != 0)
	{
		// A slide started again before its end keeps the place the first began from.
		if (slideFrames == 0)
			GetPlacement(nullptr, &slideHomeY, nullptr, nullptr);
		slideFrames = 10;
	}
	// The front entries are appended first and erased together afterwards. A count above the size
	// also works, since the copies are read in turn: A, B rotated by 3 becomes A, B, A, B, A and
	// then B, A.
	for (int32_t i = 0; i < count; ++i)
	{
		// A copy, because push_back may move the storage that entries[i] lies in.
		const TEntry copy = entries[i];
		entries.push_back(copy);
	}
	entries.erase(entries.begin(), entries.begin() + count);
	selected = 0;
	Refresh();
}

// Compares object pointers and takes the first match. It does not scroll, so the match may lie
// outside the items shown; without a match the selection stays.
template <class TItem> bool CWindowObjectList<TItem>::FindAndSelect(const CObjectBase *object)
{
	if (fixedSlots)
	{
		for (int32_t i = 0; i < GetItemCount(); ++i)
			if (items[i]->GetEntry().object.GetPtr() == object)
			{
				selected = i;
				return true;
			}
		return false;
	}
	for (int32_t i = 0; i < GetEntryCount(); ++i)
		if (entries[i].object.GetPtr() == object)
		{
			selected = i;
			UpdateSelection();
			return true;
		}
	return false;
}

template <class TItem> auto CWindowObjectList<TItem>::GetSelectedEntry() const -> const TEntry *
{
	if (fixedSlots && selected >= 0 && selected < GetItemCount())
		return &GetItemEntry(selected);
	// The pointer leads into the entries themselves, so adding or removing entries can make it
	// invalid.
	if (selected >= 0 && selected < GetEntryCount())
		return &entries[selected];
	return nullptr;
}

template <class TItem> CObjectBase *CWindowObjectList<TItem>::GetSelectedObject() const
{
	const TEntry *entry = GetSelectedEntry();
	return entry ? entry->object.GetPtr() : nullptr;
}

// The index is not checked here; the caller must keep it in range.
template <class TItem> auto CWindowObjectList<TItem>::GetEntry(int32_t index) const -> const TEntry &
{
	return fixedSlots ? GetItemEntry(index) : entries[index];
}

template <class TItem> int CWindowObjectList<TItem>::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.Add(2, &firstVisible);
	saver.Add(3, &selected);
	saver.AddObj(4, &prevButton);
	saver.AddObj(5, &nextButton);
	saver.AddObj(6, &instanceDesc);
	saver.Add(7, &entries);
	saver.AddObjVector(8, &items);
	saver.Add(9, &visibleCount);
	saver.Add(10, &horizontal);
	notify.Serialize(saver, 11);
	// The same call writes or reads the pair, so the values go through a local array and are
	// copied back in both directions.
	int32_t cell[2] = {itemWidth, itemHeight};
	saver.DataChunk(12, cell, sizeof(cell), 1);
	itemWidth = cell[0];
	itemHeight = cell[1];
	saver.Add(13, &fixedSlots);
	saver.Add(14, &layoutMode);
	saver.Add(15, &slideFrames);
	saver.Add(16, &slideHomeY);
	if (saver.IsReading())
	{
		// A slide runs ten frames at most; a damaged count would refuse presses for good.
		slideFrames = std::clamp(slideFrames, 0, 10);
		// A damaged save may hold empty item slots; the list keeps only real ones.
		items.erase(std::remove_if(items.begin(), items.end(), [](const CObj<TItem> &item) { return !IsValid(item); }), items.end());
	}
	return 0;
}
} // namespace NWidgets
