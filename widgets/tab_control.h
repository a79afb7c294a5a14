#pragma once
// The tab control: one page window shown at a time out of a set of pages,
// with a row of header buttons (multi-state buttons in one radio group) kept
// in a scrollable container named "HeadersContainer". Pressing a header shows
// its page. A tab is known by its index; its page is the control's direct
// child named as the tab's page was (the index in decimal when that name is
// empty), and its header is the item of that index in the container.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "ui/widget_interfaces.h"
#include "ui/window.h"
#include "widgets/button_interfaces.h"

namespace NWidgets
{
class CWindowScrollableContainer;

class ITabControl : public NUI::ITabControl
{
public:
	virtual int32_t GetTabCount() const = 0;
	// A page made from the record's page record, added with a header of that caption.
	virtual void AddTab(const nstl::wstring &caption) = 0;
	// Adds the window to the tab's page, when the page is there.
	virtual void AddToTab(int32_t index, NUI::IWindow *window) = 0;
};

class CWindowTabControl : public NUI::CWindow, public ITabControl, public IButtonNotify
{
	OBJECT_BASIC_METHODS(CWindowTabControl);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B8B;

	// ---- ITabControl -------------------------------------------------------------
	int32_t GetTabCount() const override { return nTabCount; }
	void SetActiveTab(int32_t index) override;
	int32_t GetActiveTab() const override { return nActiveTab; }
	void AddTab(const nstl::wstring &caption) override;
	void AddToTab(int32_t index, NUI::IWindow *window) override;

	// ---- The window ----------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void AfterLoad() override;
	void Reposition(const CTRect<float> &parentRect) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	// ---- IButtonNotify: a header whose state a press changed shows its tab ----------
	void OnStateChange(NUI::IWindow *button) override;

	CWindowScrollableContainer *GetHeaders() const { return pHeaders.GetPtr(); }
	NUI::IWindow *GetPage(int32_t index);

	int Serialize(IBinSaver &saver) override;

private:
	nstl::string GetTabName(int32_t index) const;
	void AddTabWindow(NUI::CWindow *page, const nstl::wstring &caption);
	void ShowTab(int32_t index, bool show);

	int32_t nActiveTab = -1;
	int32_t nTabCount = 0;
	NDb::CRecordRef<NDb::SWindowTabControlShared> pTabShared;
	CObj<NDb::SWindowTabControl> pRecordCopy;
	nstl::vector<nstl::string> tabNames;
	CObj<CWindowScrollableContainer> pHeaders;
};
} // namespace NWidgets
