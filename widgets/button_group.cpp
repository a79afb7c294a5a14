/*
 * Remembers one selected button among its members and moves the selection between them. TrySelect
 * resets the old button and records the new one without setting its state; Select and Press also
 * put the selection into state 1. Members that are no longer valid are passed over.
 */
#include "widgets/button_group.h"

#include "widgets/ms_button.h"


namespace NWidgets
{
bool CButtonGroup::TrySelect(NUI::IWindow *member)
{
	CWindowMSButton *button = dynamic_cast<CWindowMSButton *>(member);
	if (button == nullptr || button->GetButtonState() == 1)
		return false;
	if (CWindowMSButton *previous = dynamic_cast<CWindowMSButton *>(GetSelected()))
		previous->SetButtonState(0);
	pSelected = member;
	return true;
}

void CButtonGroup::Select(NUI::IWindow *member)
{
	TrySelect(member);
	// Runs even when TrySelect refuses, so a member that is no button leaves the old selection in
	// state 1.
	if (CWindowMSButton *selected = dynamic_cast<CWindowMSButton *>(GetSelected()))
		selected->SetButtonState(1);
}

void CButtonGroup::Press()
{
	pSelected = FindTopLeft();
	for (const CPtr<CWindowMSButton> &member : members)
		if (IsValid(member))
			member->SetButtonState(member.GetPtr() == pSelected.GetPtr() ? 1 : 0);
}

NUI::IWindow *CButtonGroup::FindTopLeft() const
{
	NUI::IWindow *candidate = nullptr;
	int32_t bestX = 0, bestY = 0;
	for (const CPtr<CWindowMSButton> &member : members)
	{
		if (!IsValid(member))
			continue;
		int32_t x = 0, y = 0, w = 0, h = 0;
		member->GetPlacement(&x, &y, &w, &h);
		// A smaller x or a smaller y alone is enough: after (0, 10), a member at (50, 0) takes
		// over. Strict comparisons keep the earlier member when corners are equal.
		if (candidate == nullptr || x < bestX || y < bestY)
		{
			candidate = member.GetPtr();
			bestX = x;
			bestY = y;
		}
	}
	return candidate;
}

void CButtonGroup::AddButton(CWindowMSButton *button)
{
	for (const CPtr<CWindowMSButton> &member : members)
		if (member.GetPtr() == button)
			return;
	members.push_back(button);
	// A member that comes back selected (after a load) is the selection.
	if (GetSelected() == nullptr && button != nullptr && button->GetButtonState() == 1)
		pSelected = button;
}

NUI::IWindow *CButtonGroup::GetSelected() const { return IsValid(pSelected) ? pSelected.GetPtr() : nullptr; }
} // namespace NWidgets
