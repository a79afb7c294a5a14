// The plain scrollable container of the demo controls screen, filled as an
// owner fills it and driven by the shell's mouse messages: items laid out
// with their spacing, insertion between neighbours, ids taken and given back,
// selection and hover with their markers, clearing, removing, the chain
// sort, scrolling to an item, and the screen saved and loaded.
#include <algorithm>
#include <string>
#include <vector>

#include "widgets/chain_sort.h"
#include "widgets/scrollable_container.h"
#include "widgets/tests/controls_screen_fixture.h"

namespace
{
using namespace NWidgets;
using NControlsTest::ControlsScreenTest;

// The container lies at (40, 80) in the panel, its view 204 x 110.
constexpr float VIEW_X = 40;
constexpr float VIEW_Y = 80;

class ScrollableContainerTest : public ControlsScreenTest
{
protected:
	void SetUp() override
	{
		ControlsScreenTest::SetUp();
		container = Find<CWindowScrollableContainer>("Items");
		ASSERT_TRUE(container);
	}
	// An item of the demo's item record, of that height.
	static CObj<NUI::CWindow> Item(int32_t height)
	{
		CObj<NUI::CWindow> item = NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(1806));
		item->SetPlacement(0, 0, 0, static_cast<float>(height), 8);
		return item;
	}
	std::vector<int32_t> Positions()
	{
		std::vector<int32_t> positions;
		for (const auto &entry : container->GetEntries())
			positions.push_back(Y(container->GetItem(entry.szName)));
		return positions;
	}
	std::vector<std::string> Names()
	{
		std::vector<std::string> names;
		for (const auto &entry : container->GetEntries())
			names.push_back(entry.szName.c_str());
		return names;
	}

	CWindowScrollableContainer *container = nullptr;
};

TEST_F(ScrollableContainerTest, ItemsFollowOneAnotherWithTheRecordSpacing)
{
	for (int32_t height : {20, 30, 25})
		container->AddItem(Item(height), true);
	EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 24, 58}));
	EXPECT_EQ(container->GetExtent(), 83);
	EXPECT_EQ(H(container->GetContent()), 83);
	// The range is 0 to 83 with the view's 110 as the page: nothing scrolls.
	CWindowSlider *slider = container->GetScrollBar()->GetSlider();
	EXPECT_EQ(slider->GetPage(), 83.0f);
	EXPECT_FALSE(slider->IsLeverVisible());
	EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3"}));
	EXPECT_EQ(container->GetItemIndex(container->GetItem("3")), 2);
	EXPECT_EQ(container->GetItemByIndex(1), container->GetItem("2"));
	EXPECT_EQ(container->GetItemByIndex(3), nullptr);
	EXPECT_EQ(container->GetItemIndex(container->GetView()), -1);
	// Items lie in the content, which lies in the clipping view.
	EXPECT_EQ(container->GetItem("1")->GetParent(), container->GetContent());
	EXPECT_EQ(container->GetContent()->GetParent(), container->GetView());
}

TEST_F(ScrollableContainerTest, InsertedItemsTakeTheirPlaceAtTheNextLayout)
{
	CObj<NUI::CWindow> first = Item(20), last = Item(20);
	container->AddItem(first, true);
	container->AddItem(last, true);
	CObj<NUI::CWindow> middle = Item(10);
	container->InsertItem(first, middle, true);
	// Not laid out yet: the inserted item still lies at its own place.
	EXPECT_EQ(Y(middle), 0);
	container->Layout();
	EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 24, 38}));
	EXPECT_EQ(Names(), (std::vector<std::string>{"1", "3", "2"}));
	// An anchor that is no item appends.
	CObj<NUI::CWindow> stray = Item(10), tail = Item(10);
	container->InsertItem(stray, tail, true);
	container->Layout();
	EXPECT_EQ(Names(), (std::vector<std::string>{"1", "3", "2", "4"}));
	EXPECT_EQ(container->GetExtent(), 72);
}

TEST_F(ScrollableContainerTest, ClickingAnItemSelectsItAndMarksItsRow)
{
	for (int i = 0; i < 3; ++i)
		container->AddItem(Item(20), i != 1);
	NUI::CWindow *marker = container->GetSelectionMarker();
	ASSERT_TRUE(marker);
	EXPECT_FALSE(marker->IsVisible());
	Click(VIEW_X + 20, VIEW_Y + 24 * 2 + 5);
	EXPECT_EQ(container->GetSelectedItem(), container->GetItem("3"));
	EXPECT_TRUE(marker->IsVisible());
	EXPECT_EQ(Y(marker), 48);
	EXPECT_EQ(H(marker), 20);
	EXPECT_EQ(W(marker), 204);
	// The record's selection states ran the screen's reaction.
	EXPECT_EQ(Global("DemoItemPicked"), "yes");
	// An item that is not selectable is selected, but the marker stays.
	Click(VIEW_X + 20, VIEW_Y + 24 + 5);
	EXPECT_EQ(container->GetSelectedItem(), container->GetItem("2"));
	EXPECT_EQ(Y(marker), 48);
	// The hover marker follows the mouse over selectable items.
	NUI::CWindow *hover = container->GetHoverMarker();
	Move(VIEW_X + 20, VIEW_Y + 5);
	EXPECT_EQ(container->GetHoveredItem(), container->GetItem("1"));
	EXPECT_TRUE(hover->IsVisible());
	EXPECT_EQ(Y(hover), 0);
	Move(500, 300);
	EXPECT_EQ(container->GetHoveredItem(), nullptr);
	EXPECT_FALSE(hover->IsVisible());
}

TEST_F(ScrollableContainerTest, RemovingGivesTheIdBackAndClearingDoesNot)
{
	for (int i = 0; i < 3; ++i)
		container->AddItem(Item(20), true);
	Click(VIEW_X + 20, VIEW_Y + 24 + 5);
	NUI::IWindow *second = container->GetItem("2");
	ASSERT_EQ(container->GetSelectedItem(), second);
	container->RemoveItem(second);
	EXPECT_EQ(container->GetSelectedItem(), nullptr);
	EXPECT_FALSE(container->GetSelectionMarker()->IsVisible());
	EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 24}));
	// The freed id is the next one given.
	container->AddItem(Item(20), true);
	EXPECT_EQ(Names(), (std::vector<std::string>{"1", "3", "2"}));
	// Removing a window that is no item changes nothing.
	CObj<NUI::CWindow> stray = Item(20);
	container->RemoveItem(stray);
	EXPECT_EQ(container->GetEntryCount(), 3);

	// Clearing forgets the items and the selection; new items go on counting.
	Click(VIEW_X + 20, VIEW_Y + 5);
	ASSERT_NE(container->GetSelectedItem(), nullptr);
	container->Clear();
	EXPECT_EQ(container->GetEntryCount(), 0);
	EXPECT_EQ(container->GetExtent(), 0);
	EXPECT_EQ(container->GetSelectedItem(), nullptr);
	EXPECT_FALSE(container->GetSelectionMarker()->IsVisible());
	EXPECT_EQ(container->GetContent()->GetChildCount(), 2); // the markers
	CObj<NUI::CWindow> fresh = Item(20);
	container->AddItem(fresh, true);
	EXPECT_EQ(container->GetItemIndex(fresh), 3);
}

TEST_F(ScrollableContainerTest, TheBarScrollsTheContentAndScrollsToAnItem)
{
	for (int i = 0; i < 10; ++i)
		container->AddItem(Item(20), true);
	CWindowScrollBar *bar = container->GetScrollBar();
	bar->SetPosition(50);
	EXPECT_EQ(Y(container->GetContent()), -50);
	// The item under a point of the view is the one scrolled there.
	Click(VIEW_X + 20, VIEW_Y + 5);
	EXPECT_EQ(container->GetSelectedItem(), container->GetItem("3"));
	container->ScrollToItem(container->GetItem("5"));
	EXPECT_EQ(bar->GetPosition(), 96.0f);
	EXPECT_EQ(Y(container->GetContent()), -96);
	// The last items clamp to the end of the range.
	container->ScrollToItem(container->GetItem("10"));
	EXPECT_EQ(bar->GetPosition(), 126.0f);
}

TEST_F(ScrollableContainerTest, ASavedScreenKeepsItsItemsAndTheirClicks)
{
	for (int i = 0; i < 4; ++i)
		container->AddItem(Item(20), true);
	container->GetScrollBar()->SetPosition(10);
	SaveAndLoad();
	container = Find<CWindowScrollableContainer>("Items");
	ASSERT_TRUE(container);
	EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "4"}));
	EXPECT_EQ(container->GetExtent(), 92);
	Click(VIEW_X + 20, VIEW_Y + 24 + 5);
	EXPECT_EQ(container->GetSelectedItem(), container->GetItem("2"));
	// The ids in use came along: the next item is the fifth.
	CObj<NUI::CWindow> fresh = Item(20);
	container->AddItem(fresh, true);
	EXPECT_EQ(container->GetItemIndex(fresh), 4);
}

// Sorts names (kept as they are: the chain sort reorders the values).
std::string ChainSorted(std::string items, bool (*compare)(char, char))
{
	nstl::vector<char> values;
	for (char c : items)
		values.push_back(c);
	ChainSort(&values, compare);
	return std::string(values.begin(), values.end());
}

TEST(ChainSort, TheItemOfTheSecondChainComesFirstWhenNeitherGoesBefore)
{
	auto never = [](char, char) { return false; };
	auto less = [](char a, char b) { return a < b; };
	const struct
	{
		const char *items;
		bool (*compare)(char, char);
		const char *sorted;
	} cases[] = {
		{"", never, ""},
		{"a", never, "a"},
		{"abcde", never, "dbcea"},
		{"abc", never, "bca"},
		{"dbeca", less, "abcde"},
		{"zyxwvutsrqponmlkjihgfedcba", less, "abcdefghijklmnopqrstuvwxyz"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(ChainSorted(c.items, c.compare), c.sorted) << c.items;
}

TEST(ChainSort, AStrictOrderSortsAnyInputAsTheStandardSortDoes)
{
	uint32_t state = 12345;
	for (int round = 0; round < 50; ++round)
	{
		std::string items;
		for (int i = 0; i < round; ++i)
		{
			state = state * 1103515245u + 12345u;
			items.push_back(static_cast<char>('a' + (state >> 16) % 26));
		}
		std::string expected = items;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(ChainSorted(items, [](char a, char b) { return a < b; }), expected) << items;
	}
}
} // namespace
