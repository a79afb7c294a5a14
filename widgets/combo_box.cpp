/*
 * Runs a combo box out of three windows: one showing the selected entry, a button, and a list that
 * opens and closes. Clicks, presses and focus changes come back through listeners and decide when
 * it does so. AddItem and RemoveItem keep items in step with the list, and nSelected is an index
 * into items, or -1 for no selection. A choice in the list arrives at OnSelect, which finds its
 * index and lets Select show the data through the presenter.
 */
#include "widgets/combo_box.h"

#include "ui/ui_factory.h"

namespace NWidgets
{
CWindowComboBox::CWindowComboBox()
{
	AddMemFunObserver<CWindowComboBox>("window_combo_box_close", &CWindowComboBox::OnCloseMessage);
}

// ---- Creation and placement ----------------------------------------------------------------

void CWindowComboBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowComboBox *desc = dynamic_cast<const NDb::SWindowComboBox *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowComboBox *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowComboBoxShared *>(desc->shared.GetPtr()) : nullptr;
	if (!pShared)
		return;
	pItemWindow = dynamic_cast<CWindowListItem *>(NUI::CreateWindowByDesc(pShared->itemWindow.GetPtr()));
	if (pItemWindow)
	{
		pItemWindow->CreateCells(-1);
		pItemWindow->SetClickListener(this);
		AddChild(pItemWindow, false);
	}
	pButton = dynamic_cast<CWindowMSButton *>(NUI::CreateWindowByDesc(pShared->button.GetPtr()));
	if (pButton)
	{
		AddChild(pButton, false);
		pButton->SetNotify(this);
	}
	pList = dynamic_cast<CWindowListCtrl *>(NUI::CreateWindowByDesc(pShared->list.GetPtr()));
	// The list starts hidden and without a parent; the place read below is kept for Reposition.
	Close();
	if (pList)
	{
		pList->GetPlacement(&listOffset.x, &listOffset.y, nullptr, nullptr);
		pList->SetSelectNotify(this);
		pList->SetClickListener(this);
		pList->SetFocusNotify(this);
	}
}

// The list keeps, against the combo box, the place its record gives it.
void CWindowComboBox::Reposition(const CTRect<float> &parentRect)
{
	NUI::CWindow::Reposition(parentRect);
	if (!pList)
		return;
	const CVec2 corner = GetAbsolutePosition();
	// The list is not a child of the combo box, so it gets an absolute place: a corner at (100,
	// 50) and an offset of (0, 20) put it at (100, 70).
	pList->SetPlacement(corner.x + static_cast<float>(listOffset.x), corner.y + static_cast<float>(listOffset.y), 0, 0, 3);
}

void CWindowComboBox::ResetState()
{
	NUI::CWindow::ResetState();
	if (pList)
		pList->ResetState();
}

// ---- Opening and closing ------------------------------------------------------------------------

bool CWindowComboBox::IsListOpen() const
{
	// The list's own visible flag tells whether it is open, so there is no second flag to keep in
	// step.
	const NDb::SWindow *copy = pList ? pList->GetInstanceDesc() : nullptr;
	return copy && copy->bVisible;
}

void CWindowComboBox::Open()
{
	if (!pList)
		return;
	pList->Show(true);
	if (pRecordCopy)
		pList->SetPriority(pRecordCopy->nListPriority);
	// While open the list hangs under the root, and it takes the focus so that losing it can close
	// it through OnFocus.
	GetRoot()->AddChild(pList, true);
	pList->SetFocus(true);
}

void CWindowComboBox::Close()
{
	if (!pList)
		return;
	pList->Show(false);
	pList->SetParent(nullptr);
}

bool CWindowComboBox::OnCloseMessage(const SGameMessage &)
{
	if (!IsEnabled() || !IsListOpen())
		return false;
	Close();
	return true;
}

bool CWindowComboBox::OnButtonDown(const CVec2 &point, int32_t button)
{
	// One press can reach several of the handlers below while the base class deals with it. The
	// flag marks that one has acted: if the lost focus closes the list, the button's OnPress does
	// not open it again.
	bClosedDuringPress = false;
	const bool handled = NUI::CWindow::OnButtonDown(point, button);
	bClosedDuringPress = false;
	return handled;
}

void CWindowComboBox::OnPress(NUI::IWindow *)
{
	if (bClosedDuringPress)
		return;
	if (IsListOpen())
		Close();
	else
		Open();
	// Set after opening too, despite the name: it means that the press has been used.
	bClosedDuringPress = true;
}

void CWindowComboBox::OnClick(NUI::IWindow *, int32_t button)
{
	if (button == 1)
	{
		// An open list closes whatever the flag says; only opening is held back by it.
		if (IsListOpen())
			Close();
		else if (!bClosedDuringPress)
			Open();
	}
	bClosedDuringPress = true;
}

void CWindowComboBox::OnFocus(bool focus)
{
	if (focus || !IsListOpen() || bClosedDuringPress)
		return;
	bClosedDuringPress = true;
	Close();
}

// ---- Entries ----------------------------------------------------------------------------------------

void CWindowComboBox::AddItem(CObjectBase *data)
{
	if (!pList)
		return;
	if (CWindowListItem *row = dynamic_cast<CWindowListItem *>(static_cast<IListControl *>(pList.GetPtr())->AddItem(data)))
		items.push_back(row);
}

// The selection stays on the entry it named: it moves down with the later
// entries, and a removed selected entry leaves nothing selected.
void CWindowComboBox::RemoveItem(IListControlItem *item)
{
	if (!pList || !item)
		return;
	for (size_t i = 0; i < items.size(); ++i)
		if (static_cast<IListControlItem *>(items[i].GetPtr()) == item)
		{
			pList->RemoveItem(item);
			items.erase(items.begin() + static_cast<ptrdiff_t>(i));
			// With entry 3 selected, removing entry 1 moves the index to 2, and removing entry 3
			// clears it. A moved index still names the same entry, so its data need not be shown
			// again.
			const int32_t removed = static_cast<int32_t>(i);
			if (nSelected == removed)
				Select(-1);
			else if (nSelected > removed)
				--nSelected;
			return;
		}
}

IListControlItem *CWindowComboBox::GetItem(int32_t index) const
{
	if (index < 0 || static_cast<size_t>(index) >= items.size())
		return nullptr;
	return items[static_cast<size_t>(index)].GetPtr();
}

IDataViewer *CWindowComboBox::GetPresenter() const
{
	return IsValidObject(pPresenter.GetPtr()) ? dynamic_cast<IDataViewer *>(pPresenter.GetPtr()) : nullptr;
}

void CWindowComboBox::Select(int32_t index)
{
	// Too large an index is ignored, while a negative one clears the selection. The index is
	// stored even when there is no presenter to show it.
	if (index >= GetItemCount())
		return;
	nSelected = index < 0 ? -1 : index;
	IDataViewer *presenter = GetPresenter();
	if (!presenter || !pItemWindow)
		return;
	IListControlItem *entry = GetItem(nSelected);
	presenter->ShowData(pItemWindow, entry ? entry->GetData() : nullptr);
}

void CWindowComboBox::SetItemPresenter(IDataViewer *presenter)
{
	pPresenter = dynamic_cast<CObjectBase *>(presenter);
	if (pList)
		pList->SetDataViewer(presenter);
}

void CWindowComboBox::OnSelect(CObjectBase *data)
{
	int32_t index = -1;
	// Entries are matched by their data pointer: the first match wins, and null or unknown data
	// clears the selection.
	for (size_t i = 0; i < items.size() && index < 0; ++i)
		if (items[i] && data != nullptr && items[i]->GetData() == data)
			index = static_cast<int32_t>(i);
	Select(index);
}

// ---- Saving ----------------------------------------------------------------------------------------------

int CWindowComboBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	saver.AddObj(3, &pRecordCopy);
	saver.AddObj(4, &pItemWindow);
	saver.AddObj(5, &pButton);
	saver.AddObj(6, &pList);
	saver.DataChunk(7, &listOffset, sizeof(listOffset), 1);
	saver.AddObj(8, &pPresenter);
	saver.Add(9, &items);
	saver.Add(10, &nSelected);
	if (saver.IsReading())
	{
		bClosedDuringPress = false;
		// A damaged save may name an entry it does not have.
		if (nSelected < -1 || nSelected >= GetItemCount())
			nSelected = -1;
	}
	return 0;
}
} // namespace NWidgets
