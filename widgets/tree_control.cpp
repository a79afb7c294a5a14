/*
 * Presents a flat scrollable container as a tree of one level. The branches vector owns every
 * button and leaf, while the container gets the buttons and only the leaves of expanded branches.
 * AddBranch makes this tree the button's listener, so a release reaches OnRelease, which flips the
 * branch, inserts or removes its leaves, lays the container out and updates the button's state.
 * New windows are made from the shared record, so InitByDesc has to come before filling.
 */
#include "widgets/tree_control.h"

#include "ui/ui_factory.h"

namespace NWidgets
{
int CWindow1LvlTreeControl::SBranch::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pButton);
	saver.Add(2, &leaves);
	uint8_t collapsed = bCollapsed ? 1 : 0;
	saver.Add(3, &collapsed);
	bCollapsed = collapsed != 0;
	return 0;
}

void CWindow1LvlTreeControl::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindow1LvlTreeControl *desc = dynamic_cast<const NDb::SWindow1LvlTreeControl *>(record);
	pRecordCopy = desc ? dynamic_cast<NDb::SWindow1LvlTreeControl *>(desc->Clone()) : nullptr;
	InitContainer(desc);
	// A record of another type leaves this null, and AddBranch and AddLeaf then return null.
	pShared = desc ? dynamic_cast<NDb::SWindow1LvlTreeControlShared *>(desc->shared.GetPtr()) : nullptr;
}

// Compares addresses as IWindow pointers, and a null button matches nothing, even a branch whose
// own button is null. The result points into the branches vector, so don't keep it across
// AddBranch or ResetState.
const CWindow1LvlTreeControl::SBranch *CWindow1LvlTreeControl::FindBranch(const NUI::IWindow *button) const
{
	for (const SBranch &branch : branches)
		if (button != nullptr && static_cast<const NUI::IWindow *>(branch.pButton.GetPtr()) == button)
			return &branch;
	return nullptr;
}

CWindow1LvlTreeControl::SBranch *CWindow1LvlTreeControl::FindOwnBranch(const NUI::IWindow *button)
{
	return const_cast<SBranch *>(static_cast<const CWindow1LvlTreeControl *>(this)->FindBranch(button));
}

void CWindow1LvlTreeControl::ShowBranchState(const SBranch &branch)
{
	if (branch.pButton)
		branch.pButton->SetButtonState(branch.bCollapsed ? STATE_COLLAPSED : STATE_EXPANDED);
}

// ---- Filling ----------------------------------------------------------------------------------

NUI::IWindow *CWindow1LvlTreeControl::AddBranch()
{
	CObj<CWindowMSButton> button =
		pShared ? dynamic_cast<CWindowMSButton *>(NUI::CreateWindowByDesc(pShared->window5.GetPtr())) : nullptr;
	if (!button)
		return nullptr;
	button->ResetState();
	button->SetNotify(this);
	button->Show(true);
	SBranch branch;
	branch.pButton = button;
	// A new SBranch is collapsed by default, so the ShowBranchState call that follows puts the
	// button into state 0.
	branches.push_back(branch);
	ShowBranchState(branches.back());
	AddItem(button, false);
	return branches.back().pButton.GetPtr();
}

NUI::IWindow *CWindow1LvlTreeControl::AddLeaf(NUI::IWindow *branchButton)
{
	SBranch *branch = FindOwnBranch(branchButton);
	if (!branch || !pShared)
		return nullptr;
	// Chosen before the new leaf joins the list; afterwards back() would be the new leaf itself.
	// With leaves A and B the anchor is B, and with none it is the button.
	NUI::IWindow *anchor = branch->leaves.empty() ? static_cast<NUI::IWindow *>(branch->pButton.GetPtr())
												  : static_cast<NUI::IWindow *>(branch->leaves.back().GetPtr());
	CObj<NUI::CWindow> leaf = NUI::CreateWindowByDesc(pShared->window4.GetPtr());
	if (!leaf)
		return nullptr;
	leaf->ResetState();
	// The leaf is recorded even in a collapsed branch; OnRelease puts it into the container when
	// the branch is expanded.
	branch->leaves.push_back(leaf);
	leaf->Show(true);
	if (!branch->bCollapsed)
		InsertItem(anchor, leaf, false);
	return leaf.GetPtr();
}

// ---- Expanding and collapsing ------------------------------------------------------------------

void CWindow1LvlTreeControl::OnRelease(NUI::IWindow *button)
{
	SBranch *branch = FindOwnBranch(button);
	if (!branch)
		return;
	// Held: removing the leaves may release the last other references.
	const nstl::list<CObj<NUI::CWindow>> leaves = branch->leaves;
	// Each leaf is inserted directly after the button, so the last must go first: inserting C, B,
	// A yields button, A, B, C.
	nstl::vector<NUI::CWindow *> reversed;
	for (const CObj<NUI::CWindow> &leaf : leaves)
		reversed.insert(reversed.begin(), leaf.GetPtr());
	// Flipped before the loop, which reads the new value to decide between removing and inserting.
	branch->bCollapsed = !branch->bCollapsed;
	for (NUI::CWindow *leaf : reversed)
		if (branch->bCollapsed)
			RemoveItem(leaf);
		else
			InsertItem(branch->pButton, leaf, true);
	Layout();
	ShowBranchState(*branch);
}

// Empties the tree completely: buttons and leaves go, not just their expanded state, so the owner
// has to fill it again. The container is cleared while the branches still hold their windows.
void CWindow1LvlTreeControl::ResetState()
{
	NUI::CWindow::ResetState();
	Clear();
	branches.clear();
}

int CWindow1LvlTreeControl::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindowScrollableContainerBase>(this);
	saver.Add(2, &branches);
	saver.AddObj(5, &pRecordCopy);
	saver.AddRecordRef(6, &pShared);
	return 0;
}
} // namespace NWidgets
