/*
 * Keeps pages and header buttons in step by index. InitByDesc and AddTab make a page and pass it
 * to AddTabWindow, which adds the header, records the page's name and raises the count. A header's
 * state change arrives at OnStateChange, which turns the button into an index for SetActiveTab,
 * and ShowTab then finds the page by its recorded name. After a load, ResetState counts the pages
 * anew and makes the control the headers' listener again.
 */
#include "widgets/tab_control.h"

#include <cstdio>

#include "misc/string_utils.h"
#include "ui/ui_factory.h"
#include "widgets/button_group.h"
#include "widgets/ms_button.h"
#include "widgets/scrollable_container.h"

namespace NWidgets
{
namespace
{
const char *const HEADERS_NAME = "HeadersContainer";
}

nstl::string CWindowTabControl::GetTabName(int32_t index) const
{
	// With the names "Units" and "", index 0 gives "Units", while index 1 gives "1" and index 2,
	// past the end, gives "2".
	if (index >= 0 && index < static_cast<int32_t>(tabNames.size()) && !tabNames[static_cast<size_t>(index)].empty())
		return tabNames[static_cast<size_t>(index)];
	char text[16];
	snprintf(text, sizeof(text), "%i", index);
	return nstl::string(text);
}

NUI::IWindow *CWindowTabControl::GetPage(int32_t index) { return GetChild(GetTabName(index), false); }

void CWindowTabControl::AddTabWindow(NUI::CWindow *page, const nstl::wstring &caption)
{
	if (pHeaders && pTabShared && pTabShared->headerButton)
	{
		CObj<CWindowMSButton> button = dynamic_cast<CWindowMSButton *>(NUI::CreateWindowByDesc(pTabShared->headerButton.GetPtr()));
		if (button)
		{
			button->ResetState();
			button->SetCaption(caption);
			button->Show(true);
			// The width is measured from the caption, so SetCaption has to come first.
			button->SetPlacement(0, 0, button->GetTextWidth(), 0, 4);
			pHeaders->AddItem(button, false);
			button->SetNotify(this);
			const NDb::SWindowMSButton *desc = dynamic_cast<const NDb::SWindowMSButton *>(button->GetDesc());
			button->JoinGroup(desc ? desc->nGroup : 0);
		}
	}
	// tabNames can be longer than the count once ResetState has stopped at a missing page; the
	// slot is then overwritten. With two tabs and two names it grows to three and slot 2 is
	// filled.
	if (static_cast<int32_t>(tabNames.size()) <= nTabCount)
		tabNames.resize(static_cast<size_t>(nTabCount) + 1);
	tabNames[static_cast<size_t>(nTabCount)] = page->GetName();
	AddChild(page, false);
	++nTabCount;
}

void CWindowTabControl::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowTabControl *desc = dynamic_cast<const NDb::SWindowTabControl *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindowTabControl *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pTabShared = desc ? dynamic_cast<NDb::SWindowTabControlShared *>(desc->shared.GetPtr()) : nullptr;
	pHeaders = nullptr;
	if (pTabShared && pTabShared->headers)
	{
		CObj<NUI::CWindow> made = NUI::CreateWindowByDesc(pTabShared->headers.GetPtr());
		pHeaders = dynamic_cast<CWindowScrollableContainer *>(made.GetPtr());
		if (pHeaders)
			AddChild(pHeaders, false);
	}
	if (!pRecordCopy)
		return;
	bool first = true;
	for (const NDb::STabDesc &tab : pRecordCopy->tabs)
	{
		CObj<NUI::CWindow> page = NUI::CreateWindowByDesc(tab.page.GetPtr());
		// A description without a usable page adds no tab.
		if (!page)
			continue;
		AddTabWindow(page, NStr::ToWideString(tab.szHeader));
		if (!first)
			page->Show(false);
		first = false;
	}
	// On a new control without tabs this still sets nActiveTab to 0, so the first page that AddTab
	// makes counts as active and stays shown.
	SetActiveTab(0);
}

void CWindowTabControl::ShowTab(int32_t index, bool show)
{
	if (NUI::IWindow *page = GetPage(index))
		page->Show(show);
	if (!pHeaders)
		return;
	NUI::IWindow *header = pHeaders->GetItemByIndex(index);
	IButton *button = dynamic_cast<IButton *>(header);
	if (button == nullptr)
		return;
	if (CButtonGroup *group = button->GetGroup())
		group->Select(header);
	pHeaders->ScrollToItem(header);
}

void CWindowTabControl::SetActiveTab(int32_t index)
{
	if (index == nActiveTab)
		return;
	// Hiding has to come before showing, because ShowTab selects and scrolls to the header either
	// way. Going from tab 0 to tab 2 selects header 0, then header 2.
	if (nActiveTab != -1)
		ShowTab(nActiveTab, false);
	// Set before ShowTab, so a notification for this header raised during its selection ends at
	// the equality test above.
	nActiveTab = index;
	ShowTab(nActiveTab, true);
}

void CWindowTabControl::OnStateChange(NUI::IWindow *button)
{
	if (!pHeaders)
		return;
	// Only the control's own headers switch tabs.
	const int32_t index = pHeaders->GetItemIndex(button);
	if (index >= 0)
		SetActiveTab(index);
}

void CWindowTabControl::AddTab(const nstl::wstring &caption)
{
	if (!pTabShared || !pTabShared->window)
		return;
	CObj<NUI::CWindow> page = NUI::CreateWindowByDesc(pTabShared->window.GetPtr());
	if (!page)
		return;
	AddTabWindow(page, caption);
	page->ResetState();
	// Only the active tab's page shows.
	if (nActiveTab != -1 && nActiveTab != nTabCount - 1)
		page->Show(false);
}

void CWindowTabControl::AddToTab(int32_t index, NUI::IWindow *window)
{
	if (NUI::IWindow *page = GetPage(index))
		page->AddChild(window, true);
}

// Counts the tabs whose pages are there and binds their headers again; the
// pages and headers keep their own state.
void CWindowTabControl::ResetState()
{
	nTabCount = 0;
	// Stops at the first index without a page: with pages 0, 1 and 3 the count becomes 2.
	for (int32_t i = 0; GetPage(i) != nullptr; ++i)
	{
		if (pHeaders)
			if (IButton *button = dynamic_cast<IButton *>(pHeaders->GetItemByIndex(i)))
				button->SetNotify(this);
		nTabCount = i + 1;
	}
}

void CWindowTabControl::AfterLoad()
{
	NUI::CWindow::AfterLoad();
	if (pHeaders)
		ResetState();
}

void CWindowTabControl::Reposition(const CTRect<float> &parentRect)
{
	NUI::CWindow::Reposition(parentRect);
	if (!pHeaders)
		pHeaders = dynamic_cast<CWindowScrollableContainer *>(GetChild(HEADERS_NAME, false));
}

int CWindowTabControl::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(4, &pHeaders);
	saver.Add(7, &nActiveTab);
	saver.AddObj(8, &pRecordCopy);
	saver.Add(9, &tabNames);
	saver.AddRecordRef(10, &pTabShared);
	saver.Add(11, &nTabCount);
	// A count of five with three names is cut to three; a negative count also becomes the number
	// of names.
	if (saver.IsReading())
	{
		// A damaged save may count more tabs than it names.
		if (nTabCount < 0 || nTabCount > static_cast<int32_t>(tabNames.size()))
			nTabCount = static_cast<int32_t>(tabNames.size());
	}
	return 0;
}
} // namespace NWidgets
