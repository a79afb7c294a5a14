#pragma once
// A radio group: the buttons of one group id under one parent, of which one
// is in state 1. Selecting a member puts the previous one back to state 0.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "ui/widget_interfaces.h"


namespace NWidgets
{
class CWindowMSButton;

class CButtonGroup : public NUI::IButtonGroup
{
	OBJECT_BASIC_METHODS(CButtonGroup);

public:

	// False when the member is the one already in state 1; otherwise the
	// previous selection goes to state 0 and the member becomes the selection.
	bool TrySelect(NUI::IWindow *member);
	// TrySelect, then state 1 on the selection.
	void Select(NUI::IWindow *member);
	// The top-left member becomes the selection in state 1, the others state 0.
	void Press() override;
	// The member with the least x (or y) of its placement; null when empty.
	NUI::IWindow *FindTopLeft() const;
	void AddButton(CWindowMSButton *button);
	int32_t GetMemberCount() const { return static_cast<int32_t>(members.size()); }
	NUI::IWindow *GetSelected() const;

	// Nothing is saved: the buttons join again when their states are reset.
	int Serialize(IBinSaver &) override { return 0; }

private:
	// In joining order, so that the choice among equal corners is the same on every run.
	nstl::vector<CPtr<CWindowMSButton>> members;
	CPtr<NUI::IWindow> pSelected;
};
} // namespace NWidgets
