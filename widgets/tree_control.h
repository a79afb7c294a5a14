#pragma once
// The one-level tree: a scrollable container of branches, each a
// multi-state button followed, while the branch is expanded, by its leaf
// windows. Releasing the left button on a branch button expands or
// collapses it. A new branch starts collapsed; the button's state shows the
// branch's (0 collapsed, 1 expanded).
#include <cstdint>

#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "ui/container_records.h"
#include "widgets/button_interfaces.h"
#include "widgets/ms_button.h"
#include "widgets/scrollable_container.h"

namespace NWidgets
{
class I1LvlTreeControl
{
public:
	virtual ~I1LvlTreeControl() = default;
	// The new branch's button.
	virtual NUI::IWindow *AddBranch() = 0;
	// The new leaf, or null when the window is no branch button of this
	// tree. A leaf added to an expanded branch is laid out by the next Layout.
	virtual NUI::IWindow *AddLeaf(NUI::IWindow *branchButton) = 0;
};

class CWindow1LvlTreeControl : public CWindowScrollableContainerBase, public IButtonNotify, public I1LvlTreeControl
{
	OBJECT_BASIC_METHODS(CWindow1LvlTreeControl);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B81;
	static constexpr int32_t STATE_COLLAPSED = 0;
	static constexpr int32_t STATE_EXPANDED = 1;

	struct SBranch
	{
		CObj<CWindowMSButton> pButton;
		nstl::list<CObj<NUI::CWindow>> leaves;
		bool bCollapsed = true;

		int Serialize(IBinSaver &saver);
	};

	// ---- I1LvlTreeControl ---------------------------------------------------------------
	NUI::IWindow *AddBranch() override;
	NUI::IWindow *AddLeaf(NUI::IWindow *branchButton) override;

	// ---- The branch buttons ----------------------------------------------------------------
	void OnRelease(NUI::IWindow *button) override;

	// ---- The window --------------------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	NDb::SWindow *GetInstanceDesc() const override { return pRecordCopy.GetPtr(); }

	// Null when the window is no branch button of this tree.
	const SBranch *FindBranch(const NUI::IWindow *button) const;

	int Serialize(IBinSaver &saver) override;

private:
	SBranch *FindOwnBranch(const NUI::IWindow *button);
	void ShowBranchState(const SBranch &branch);

	nstl::vector<SBranch> branches;
	CObj<NDb::SWindow1LvlTreeControl> pRecordCopy;
	NDb::CRecordRef<NDb::SWindow1LvlTreeControlShared> pShared;
};
} // namespace NWidgets
