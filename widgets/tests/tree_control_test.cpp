// The one-level tree of the demo controls screen, filled as an owner fills
// it and driven by the shell's mouse messages: branches expanding and
// collapsing on a click of their buttons with the leaves in their order,
// leaves added to an expanded branch, the buttons' state following the
// branches, the selection of shown leaves, and the screen saved and loaded.
#include <map>
#include <string>
#include <vector>

#include "widgets/tests/controls_screen_fixture.h"
#include "widgets/tree_control.h"

namespace
{
using namespace NWidgets;
using NControlsTest::ControlsScreenTest;

// The tree lies at (40, 220) in the panel: branch buttons 20 high, leaves
// 18, all 2 apart.
constexpr float TREE_X = 40 + 20;
constexpr float TREE_Y = 220;

class TreeControlTest : public ControlsScreenTest
{
protected:
	void SetUp() override
	{
		ControlsScreenTest::SetUp();
		tree = Find<CWindow1LvlTreeControl>("Tree");
		ASSERT_TRUE(tree);
	}
	// The shown items by the names the test gave them, with their positions.
	std::string Shown()
	{
		std::string shown;
		for (const auto &entry : tree->GetEntries())
		{
			NUI::IWindow *item = tree->GetItem(entry.szName);
			auto found = names.find(item);
			shown += (shown.empty() ? "" : " ") + (found != names.end() ? found->second : "?") + "@" +
				std::to_string(Y(item));
		}
		return shown;
	}
	NUI::IWindow *Branch(const char *name)
	{
		NUI::IWindow *button = tree->AddBranch();
		names[button] = name;
		return button;
	}
	NUI::IWindow *Leaf(NUI::IWindow *branch, const char *name)
	{
		NUI::IWindow *leaf = tree->AddLeaf(branch);
		if (leaf)
			names[leaf] = name;
		return leaf;
	}
	int32_t ButtonState(NUI::IWindow *button) { return dynamic_cast<CWindowMSButton *>(button)->GetButtonState(); }
	void ClickAt(NUI::IWindow *item)
	{
		Click(TREE_X, TREE_Y + static_cast<float>(Y(item)) + 5);
	}

	CWindow1LvlTreeControl *tree = nullptr;
	std::map<NUI::IWindow *, std::string> names;
};

TEST_F(TreeControlTest, ABranchExpandsAndCollapsesWithItsLeavesInOrder)
{
	NUI::IWindow *towns = Branch("Towns");
	NUI::IWindow *heroes = Branch("Heroes");
	for (const char *name : {"L1", "L2", "L3"})
		ASSERT_TRUE(Leaf(towns, name));
	Leaf(heroes, "H1");
	// New branches start collapsed, their buttons in the collapsed state.
	EXPECT_EQ(Shown(), "Towns@0 Heroes@22");
	EXPECT_EQ(ButtonState(towns), CWindow1LvlTreeControl::STATE_COLLAPSED);
	EXPECT_TRUE(tree->FindBranch(towns)->bCollapsed);

	ClickAt(towns);
	EXPECT_EQ(Shown(), "Towns@0 L1@22 L2@42 L3@62 Heroes@82");
	EXPECT_FALSE(tree->FindBranch(towns)->bCollapsed);
	EXPECT_EQ(ButtonState(towns), CWindow1LvlTreeControl::STATE_EXPANDED);
	ClickAt(heroes);
	EXPECT_EQ(Shown(), "Towns@0 L1@22 L2@42 L3@62 Heroes@82 H1@104");
	ClickAt(towns);
	EXPECT_EQ(Shown(), "Towns@0 Heroes@22 H1@44");
	EXPECT_EQ(ButtonState(towns), CWindow1LvlTreeControl::STATE_COLLAPSED);
	ClickAt(towns);
	EXPECT_EQ(Shown(), "Towns@0 L1@22 L2@42 L3@62 Heroes@82 H1@104");
	EXPECT_EQ(tree->GetExtent(), 122);
}

TEST_F(TreeControlTest, ALeafAddedToAnExpandedBranchWaitsForTheLayout)
{
	NUI::IWindow *towns = Branch("Towns");
	Branch("Heroes");
	Leaf(towns, "L1");
	ClickAt(towns);
	NUI::IWindow *added = Leaf(towns, "L2");
	ASSERT_TRUE(added);
	// Listed after the last leaf, but not laid out yet.
	EXPECT_EQ(Shown(), "Towns@0 L1@22 L2@0 Heroes@42");
	tree->Layout();
	EXPECT_EQ(Shown(), "Towns@0 L1@22 L2@42 Heroes@62");
	// A leaf for a window that is no branch button is refused.
	EXPECT_EQ(tree->AddLeaf(added), nullptr);
	EXPECT_EQ(tree->AddLeaf(nullptr), nullptr);
}

TEST_F(TreeControlTest, LeavesShownByExpandingAreSelectableAndButtonsAreNot)
{
	NUI::IWindow *towns = Branch("Towns");
	NUI::IWindow *leaf = Leaf(towns, "L1");
	ClickAt(towns);
	NUI::CWindow *marker = tree->GetSelectionMarker();
	// The button's click made it the selected item, but it is not marked.
	EXPECT_EQ(tree->GetSelectedItem(), towns);
	EXPECT_FALSE(marker->IsVisible());
	ClickAt(leaf);
	EXPECT_EQ(tree->GetSelectedItem(), leaf);
	EXPECT_TRUE(marker->IsVisible());
	EXPECT_EQ(Y(marker), 22);
	// Collapsing the branch removes the selected leaf and its mark.
	ClickAt(towns);
	EXPECT_EQ(tree->GetSelectedItem(), towns);
	EXPECT_FALSE(marker->IsVisible());
}

TEST_F(TreeControlTest, ASavedTreeKeepsItsBranchesAndGoesOnToggling)
{
	NUI::IWindow *towns = Branch("Towns");
	Leaf(towns, "L1");
	Leaf(towns, "L2");
	ClickAt(towns);
	SaveAndLoad();
	tree = Find<CWindow1LvlTreeControl>("Tree");
	ASSERT_TRUE(tree);
	ASSERT_EQ(tree->GetEntryCount(), 3);
	NUI::IWindow *button = tree->GetItemByIndex(0);
	ASSERT_TRUE(tree->FindBranch(button));
	EXPECT_FALSE(tree->FindBranch(button)->bCollapsed);
	Click(TREE_X, TREE_Y + 5);
	EXPECT_EQ(tree->GetEntryCount(), 1);
	EXPECT_TRUE(tree->FindBranch(button)->bCollapsed);
	Click(TREE_X, TREE_Y + 5);
	EXPECT_EQ(tree->GetEntryCount(), 3);
}

TEST_F(TreeControlTest, AResetEmptiesTheTree)
{
	NUI::IWindow *towns = Branch("Towns");
	Leaf(towns, "L1");
	ClickAt(towns);
	tree->ResetState();
	EXPECT_EQ(tree->GetEntryCount(), 0);
	EXPECT_EQ(tree->FindBranch(towns), nullptr);
	EXPECT_EQ(tree->GetContent()->GetChildCount(), 2); // the markers
}
} // namespace
