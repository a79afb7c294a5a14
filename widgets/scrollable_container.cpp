/*
 * Keeps item windows one after another inside a content window and scrolls that content against a
 * clipped view. The entries vector holds the order and the names, while the windows hang under the
 * content and are found there by name. AddItem, RemoveItem and Layout lead to UpdateExtent, which
 * sizes the content and gives the scroll bar its range; slider moves come back through
 * OnSliderMoved and shift the content the other way. Clicks and mouse moves choose the selected
 * and hovered items. InitByDesc builds the parts and Reposition then nests them.
 */
#include "widgets/scrollable_container.h"

#include <cstdio>

#include "ui/ui_factory.h"
#include "widgets/chain_sort.h"

namespace NWidgets
{
namespace
{
NUI::CWindow *AsWindow(NUI::IWindow *window) { return dynamic_cast<NUI::CWindow *>(window); }

// The child under parent, added (and placed) once: placing the container
// again must not list a child twice.
void Nest(NUI::CWindow *parent, NUI::CWindow *child)
{
	if (!parent || !child)
		return;
	if (child->GetParent() == parent)
		parent->RepositionChildren(child);
	else
		parent->AddChild(child, true);
}
} // namespace

int CWindowScrollableContainerBase::SItemEntry::Serialize(IBinSaver &saver)
{
	saver.Add(1, &szName);
	// The flag passes through a byte; when saving, the copy back changes nothing.
	uint8_t selectable = bSelectable ? 1 : 0;
	saver.Add(2, &selectable);
	bSelectable = selectable != 0;
	saver.Add(3, &nPosition);
	return 0;
}

// ---- Creation and placement ----------------------------------------------------------------

void CWindowScrollableContainerBase::InitByDesc(const NDb::SUIDesc *record)
{
	InitContainer(dynamic_cast<const NDb::SWindowScrollableContainerBase *>(record));
}

void CWindowScrollableContainerBase::InitContainer(const NDb::SWindowScrollableContainerBase *record)
{
	InitWindowByDesc(record);
	pContainerShared =
		record ? dynamic_cast<NDb::SWindowScrollableContainerBaseShared *>(record->shared.GetPtr()) : nullptr;
	if (!pContainerShared)
		return;
	// Only the bar and the view become children here. The content and the markers are created but
	// stay outside the tree until Reposition nests them.
	pScrollBar = dynamic_cast<CWindowScrollBar *>(NUI::CreateWindowByDesc(pContainerShared->scrollBar.GetPtr()));
	if (pScrollBar)
		AddChild(pScrollBar, false);
	pView = dynamic_cast<CWindowSimple *>(NUI::CreateWindowByDesc(pContainerShared->view.GetPtr()));
	if (pView)
		AddChild(pView, false);
	pSelectionMarker = NUI::CreateWindowByDesc(pContainerShared->selectionMarker.GetPtr());
	pHoverMarker = NUI::CreateWindowByDesc(pContainerShared->hoverMarker.GetPtr());
	// A second window from the view's own record: the view stays put, this one carries the items
	// and moves.
	pContent = dynamic_cast<CWindowSimple *>(NUI::CreateWindowByDesc(pContainerShared->view.GetPtr()));
}

void CWindowScrollableContainerBase::Reposition(const CTRect<float> &parentRect)
{
	if (!pView || !pContent)
		return;
	NUI::CWindow::Reposition(parentRect);
	if (pScrollBar)
		pScrollBar->SetNotify(this);
	// The view's size is read after the base placement above; the content then starts again from
	// that size and from position 0.
	int32_t w = 0, h = 0;
	pView->GetPlacement(nullptr, nullptr, &w, &h);
	pContent->SetPlacement(0, 0, static_cast<float>(w), static_cast<float>(h), 12);
	if (NDb::SWindow *copy = pContent->GetInstanceDesc())
	{
		copy->placement.horizontal.Set(0);
		copy->placement.vertical.Set(0);
	}
	// The content goes under the view, then the markers under the content. As its children they
	// share the items' coordinates and move with them.
	Nest(pView, pContent);
	Nest(pContent, pSelectionMarker);
	Nest(pContent, pHoverMarker);
	// The content went back to the view's size: the items keep their length.
	if (!entries.empty())
		UpdateExtent();
}

// ---- Items -------------------------------------------------------------------------------------

CWindowScrollableContainerBase::SItemEntry *CWindowScrollableContainerBase::FindEntry(const nstl::string &name)
{
	for (SItemEntry &entry : entries)
		if (entry.szName == name)
			return &entry;
	return nullptr;
}

NUI::IWindow *CWindowScrollableContainerBase::GetItem(const nstl::string &name)
{
	return pContent ? pContent->GetChild(name, false) : nullptr;
}

NUI::IWindow *CWindowScrollableContainerBase::GetItemByIndex(int32_t index)
{
	if (index < 0 || static_cast<size_t>(index) >= entries.size())
		return nullptr;
	// The index counts places in the current order, so an insertion or a sort can change which
	// item it gives.
	return GetItem(entries[static_cast<size_t>(index)].szName);
}

int32_t CWindowScrollableContainerBase::LengthOf(NUI::IWindow *window) const
{
	int32_t w = 0, h = 0;
	if (window)
		window->GetPlacement(nullptr, nullptr, &w, &h);
	return IsHorizontal() ? w : h;
}

void CWindowScrollableContainerBase::Attach(NUI::CWindow *window)
{
	// The id becomes the window's name, the one link between an entry and its window, so callers
	// build the entry only after this method. They also check pContent, which is used here
	// untested.
	char name[16];
	snprintf(name, sizeof(name), "%i", idPool.Allocate());
	window->SetName(name);
	pContent->AddChild(window, false);
	window->SetClickListener(this);
	window->Show(true);
}

void CWindowScrollableContainerBase::AddItem(NUI::IWindow *item, bool selectable)
{
	NUI::CWindow *window = AsWindow(item);
	if (!window || !pContent)
		return;
	// Spacing goes between items, not before the first. With a spacing of 5 and items 20 long, the
	// first lies at 0 and leaves an extent of 20; the second lies at 25 and leaves 45.
	if (!entries.empty() && pContainerShared)
		nExtent += pContainerShared->nItemSpacing;
	Attach(window);
	entries.push_back(SItemEntry{window->GetName(), selectable, nExtent});
	if (NDb::SWindow *copy = window->GetInstanceDesc())
	{
		NDb::SUIPlacement &placement = copy->placement;
		if (IsHorizontal())
		{
			placement.horizontal.Set(0);
			placement.vertical.Set(placement.vertical.value);
		}
		else
		{
			placement.vertical.Set(0);
			placement.horizontal.Set(placement.horizontal.value);
		}
	}
	if (IsHorizontal())
		window->SetPlacement(static_cast<float>(nExtent), 0, 0, 0, 1);
	else
		window->SetPlacement(0, static_cast<float>(nExtent), 0, 0, 2);
	pContent->RepositionChildren(window);
	nExtent += LengthOf(window);
	UpdateExtent();
}

void CWindowScrollableContainerBase::InsertItem(NUI::IWindow *after, NUI::IWindow *item, bool selectable)
{
	NUI::CWindow *window = AsWindow(item);
	if (!window || !pContent)
		return;
	// Without a known predecessor the item goes to the end. A match at index 1 gives 2, just
	// behind it.
	size_t at = entries.size();
	if (after)
		for (size_t i = 0; i < entries.size(); ++i)
			if (entries[i].szName == after->GetName())
			{
				at = i + 1;
				break;
			}
	Attach(window);
	// The item is listed but not positioned, and the extent is unchanged, until Layout runs.
	// Several items can be inserted and laid out once.
	entries.insert(entries.begin() + static_cast<ptrdiff_t>(at), SItemEntry{window->GetName(), selectable, 0});
}

void CWindowScrollableContainerBase::Layout()
{
	if (entries.empty())
		nExtent = 0;
	else
	{
		// LayoutFrom reads its start from this entry and indexes it unchecked, hence the test for
		// an empty list.
		entries[0].nPosition = 0;
		LayoutFrom(0);
	}
	UpdateExtent();
}

void CWindowScrollableContainerBase::LayoutFrom(size_t first)
{
	// Lengths 20, 30 and 10 with a spacing of 5 give positions 0, 25 and 60 and an extent of 70.
	int32_t position = entries[first].nPosition;
	const int32_t spacing = pContainerShared ? pContainerShared->nItemSpacing : 0;
	for (size_t i = first; i < entries.size(); ++i)
	{
		NUI::IWindow *window = GetItem(entries[i].szName);
		if (window)
		{
			if (IsHorizontal())
				window->SetPlacement(static_cast<float>(position), 0, 0, 0, 1);
			else
				window->SetPlacement(0, static_cast<float>(position), 0, 0, 2);
			position += LengthOf(window);
		}
		// An entry whose window is not found adds no length but still its spacing; the last entry
		// adds no spacing.
		if (i + 1 < entries.size())
			position += spacing;
	}
	nExtent = position;
	Place(pSelectionMarker, pSelectedItem);
	Place(pHoverMarker, pHoveredItem);
}

// The scroll position runs from 0 to the extent less the view's length.
void CWindowScrollableContainerBase::UpdateExtent()
{
	if (!pView || !pContent)
		return;
	int32_t vw = 0, vh = 0;
	pView->GetPlacement(nullptr, nullptr, &vw, &vh);
	const float extent = static_cast<float>(nExtent);
	if (IsHorizontal())
		pContent->SetPlacement(0, 0, extent, 0, 4);
	else
		pContent->SetPlacement(0, 0, 0, extent, 8);
	// The bar gets the whole extent, with the view's length as its page. With an extent of 500 and
	// a view of 200 the content can move by up to 300.
	if (pScrollBar)
		pScrollBar->SetRange(0, extent, static_cast<float>(IsHorizontal() ? vw : vh));
	RepositionChildren(nullptr);
}

void CWindowScrollableContainerBase::RemoveItem(NUI::IWindow *item)
{
	NUI::CWindow *window = AsWindow(item);
	if (!window || !pContent)
		return;
	// Keeps the window alive past RemoveChild, since its listener is cleared and it is compared
	// with the selection afterwards.
	CObj<NUI::CWindow> hold = window;
	size_t at = entries.size();
	for (size_t i = 0; i < entries.size(); ++i)
		if (entries[i].szName == window->GetName())
			at = i;
	if (at == entries.size())
		return;
	int id = 0;
	if (sscanf(window->GetName().c_str(), "%i", &id) == 1)
		idPool.Release(id);
	pContent->RemoveChild(window);
	entries.erase(entries.begin() + static_cast<ptrdiff_t>(at));
	Layout();
	window->SetClickListener(nullptr);
	if (pSelectedItem.GetPtr() == window)
	{
		pSelectedItem = nullptr;
		Place(pSelectionMarker, nullptr);
	}
	if (pHoveredItem.GetPtr() == window)
	{
		pHoveredItem = nullptr;
		Place(pHoverMarker, nullptr);
	}
}

// The cleared ids stay taken: new items go on counting. Nothing stays
// selected or hovered, and the removed windows no longer report clicks.
void CWindowScrollableContainerBase::Clear()
{
	while (!entries.empty() && pContent)
	{
		if (NUI::CWindow *window = AsWindow(GetItem(entries[0].szName)))
		{
			window->SetClickListener(nullptr);
			pContent->RemoveChild(window);
		}
		entries.erase(entries.begin());
	}
	entries.clear();
	pSelectedItem = nullptr;
	pHoveredItem = nullptr;
	Place(pSelectionMarker, nullptr);
	Place(pHoverMarker, nullptr);
	Layout();
}

int32_t CWindowScrollableContainerBase::GetItemIndex(NUI::IWindow *window)
{
	if (!window || !pContent || window->GetParent() != static_cast<NUI::IWindow *>(pContent.GetPtr()))
		return -1;
	int id = 0;
	sscanf(window->GetName().c_str(), "%i", &id);
	return id - 1;
}

void CWindowScrollableContainerBase::SortItems(IWindowSorter *sorter)
{
	CPtr<IWindowSorter> hold = sorter;
	if (!sorter)
		return;
	// The sorter judges windows, so each comparison looks both up by name. Only the entries change
	// order here; Layout then moves the windows to match.
	ChainSort(&entries,
		[&](const SItemEntry &a, const SItemEntry &b) { return sorter->Compare(GetItem(a.szName), GetItem(b.szName)); });
	Layout();
}

// ---- Scrolling ------------------------------------------------------------------------------------

void CWindowScrollableContainerBase::OnSliderMoved(float position, NUI::IWindow *)
{
	if (!pContent)
		return;
	// A position of 120 puts the content at -120, so what lies 120 along it shows at the view's
	// start.
	if (IsHorizontal())
		pContent->SetPlacement(-position, 0, 0, 0, 1);
	else
		pContent->SetPlacement(0, -position, 0, 0, 2);
}

void CWindowScrollableContainerBase::ScrollToItem(NUI::IWindow *window)
{
	if (!window || !pScrollBar)
		return;
	int32_t x = 0, y = 0;
	window->GetPlacement(&x, &y, nullptr, nullptr);
	pScrollBar->SetPosition(static_cast<float>(IsHorizontal() ? x : y));
}

// ---- Selection, hover and the markers ------------------------------------------------------------

void CWindowScrollableContainerBase::SelectItem(NUI::IWindow *item)
{
	// Stored before Mark tests whether the item is selectable, so GetSelectedItem can return an
	// item the marker is not on. Null clears the selection and hides the marker.
	pSelectedItem = AsWindow(item);
	Mark(pSelectedItem, pSelectionMarker);
}

void CWindowScrollableContainerBase::Hover(NUI::IWindow *window)
{
	pHoveredItem = AsWindow(window);
	Mark(pHoveredItem, pHoverMarker);
}

// An item whose entry is not selectable leaves the marker where it was.
void CWindowScrollableContainerBase::Mark(NUI::IWindow *item, NUI::CWindow *marker)
{
	if (!marker)
		return;
	if (!item)
	{
		Place(marker, nullptr);
		return;
	}
	const SItemEntry *entry = FindEntry(item->GetName());
	if (entry && entry->bSelectable)
		Place(marker, item);
}

// The marker spans the content's width at the item's row.
void CWindowScrollableContainerBase::Place(NUI::CWindow *marker, NUI::IWindow *item)
{
	if (!marker)
		return;
	if (!item)
	{
		marker->Show(false);
		return;
	}
	int32_t x = 0, y = 0, h = 0, contentWidth = 0;
	item->GetPlacement(&x, &y, nullptr, &h);
	if (pContent)
		pContent->GetPlacement(nullptr, nullptr, &contentWidth, nullptr);
	marker->SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(contentWidth),
		static_cast<float>(h), 0xFFFF);
	marker->Show(true);
}

void CWindowScrollableContainerBase::OnClick(NUI::IWindow *window, int32_t button)
{
	// SelectItem is virtual, so in the plain container a click also starts the selection states.
	if (button & 1)
		SelectItem(window);
}

bool CWindowScrollableContainerBase::OnMouseMove(const CVec2 &point, int32_t mask)
{
	// The wheel is given to the bar while the pointer is inside; the first move seen outside takes
	// it away.
	if (pScrollBar)
		pScrollBar->SetWheelScroll(IsInside(point));
	// The hovered item changes only while no button is held, so a drag leaves the marker in place.
	if (mask == 0 && pContent)
		Hover(pContent->FindChildAt(point, true));
	return NUI::CWindow::OnMouseMove(point, mask);
}

void CWindowScrollableContainerBase::Draw(NUI::IUIVisitor *visitor) { DrawClipped(this, visitor); }

// ---- Reset, loading and saving ----------------------------------------------------------------------

void CWindowScrollableContainerBase::ResetState()
{
	entries.clear();
	NUI::CWindow::ResetState();
	Place(pSelectionMarker, pSelectedItem);
	Place(pHoverMarker, pHoveredItem);
}

void CWindowScrollableContainerBase::AfterLoad()
{
	NUI::CWindow::AfterLoad();
	if (pScrollBar)
		pScrollBar->SetNotify(this);
	// Click listeners are not saved with the windows.
	for (const SItemEntry &entry : entries)
		if (NUI::CWindow *window = AsWindow(GetItem(entry.szName)))
			window->SetClickListener(this);
}

int CWindowScrollableContainerBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pSelectedItem);
	saver.AddRecordRef(3, &pContainerShared);
	saver.AddStruct(4, &idPool);
	saver.Add(5, &nExtent);
	saver.AddObj(6, &pScrollBar);
	saver.AddObj(7, &pView);
	saver.AddObj(8, &pContent);
	saver.Add(9, &entries);
	saver.AddObj(10, &pSelectionMarker);
	saver.AddObj(11, &pHoverMarker);
	saver.AddObj(12, &pHoveredItem);
	return 0;
}

// ---- The plain container ------------------------------------------------------------------------------

void CWindowScrollableContainer::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowScrollableContainer *desc = dynamic_cast<const NDb::SWindowScrollableContainer *>(record);
	// GetInstanceDesc answers with this copy, so it is in place before InitContainer sets the
	// window up.
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowScrollableContainer *>(desc->Clone()) : nullptr;
	InitContainer(desc);
}

void CWindowScrollableContainer::SelectItem(NUI::IWindow *item)
{
	// The base sets the selection first, so the test below sees the new item. Clearing the
	// selection starts no states.
	CWindowScrollableContainerBase::SelectItem(item);
	if (GetSelectedItem() && pRecordCopy)
		StartUIStates(pRecordCopy->selectionStates, nstl::string(), true, true);
}

int CWindowScrollableContainer::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindowScrollableContainerBase>(this);
	saver.AddObj(2, &pRecordCopy);
	return 0;
}
} // namespace NWidgets
