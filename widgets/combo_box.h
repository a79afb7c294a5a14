#pragma once
// The combo box: shows the selected entry in an item window and opens a
// drop-down list under itself, attached to the root of its tree above
// everything else, when its button or item window is pressed; the entry
// picked in the list becomes the selected one. One press acts once: a press
// that takes the focus away from an open list closes it, and the same
// press's click or button notification does not open it again.
#include <cstdint>

#include "main/game_message.h"
#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "ui/window.h"
#include "widgets/button_interfaces.h"
#include "widgets/combo_interfaces.h"
#include "widgets/list_ctrl.h"
#include "widgets/list_interfaces.h"
#include "widgets/list_item.h"
#include "widgets/ms_button.h"

namespace NWidgets
{
class CWindowComboBox : public NUI::CWindow,
						public IComboBox,
						public IButtonNotify,
						public ISelectNotify,
						public NUI::IClickNotify,
						public IFocusNotify
{
	OBJECT_BASIC_METHODS(CWindowComboBox);

public:
	static constexpr uint32_t CLASS_ID = 0x17122340;

	CWindowComboBox();

	// ---- IComboBox ------------------------------------------------------------------
	void AddItem(CObjectBase *data) override;
	void RemoveItem(IListControlItem *item) override;
	int32_t GetItemCount() const override { return static_cast<int32_t>(items.size()); }
	IListControlItem *GetItem(int32_t index) const override;
	int32_t GetSelected() const override { return nSelected; }
	void Select(int32_t index) override;
	void SetItemPresenter(IDataViewer *presenter) override;

	// ---- What the children tell it --------------------------------------------------------
	void OnPress(NUI::IWindow *button) override;
	void OnClick(NUI::IWindow *window, int32_t button) override;
	void OnFocus(bool focus) override;
	void OnSelect(CObjectBase *data) override;

	// ---- The window ------------------------------------------------------------------------------
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	void Reposition(const CTRect<float> &parentRect) override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	bool IsListOpen() const;
	CWindowListCtrl *GetList() const { return pList.GetPtr(); }
	CWindowListItem *GetItemWindow() const { return pItemWindow.GetPtr(); }
	CWindowMSButton *GetButton() const { return pButton.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	bool OnCloseMessage(const SGameMessage &message);
	void Open();
	void Close();
	IDataViewer *GetPresenter() const;

	NDb::CRecordRef<NDb::SWindowComboBoxShared> pShared;
	CObj<NDb::SWindowComboBox> pRecordCopy;
	CObj<CWindowListItem> pItemWindow;
	CObj<CWindowMSButton> pButton;
	CObj<CWindowListCtrl> pList;
	CTPoint<int32_t> listOffset;
	CObj<CObjectBase> pPresenter;
	nstl::vector<CPtr<CWindowListItem>> items;
	int32_t nSelected = -1;
	bool bClosedDuringPress = false;
};
} // namespace NWidgets
