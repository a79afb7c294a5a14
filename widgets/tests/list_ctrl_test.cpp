// The list control of the demo controls screen filled by an owner through a
// data viewer and driven by the shell's mouse messages: sorting by a header
// column and reversing it, the direction marker in the sorted column's
// button, the alphabetical comparison (code units, a prefix first, equal
// texts by cell), selections and focus told to the owner, rows without a
// viewer, removing and clearing, and the screen saved and loaded.
#include <string>
#include <vector>

#include "widgets/list_ctrl.h"
#include "widgets/list_sorter.h"
#include "widgets/tests/controls_screen_fixture.h"

namespace
{
using namespace NWidgets;
using NControlsTest::ControlsScreenTest;

// The list lies at (300, 80) in the panel: its header's two columns are 120
// and 100 wide, the rows (20 high, 2 apart) start 20 below its top.
constexpr float LIST_X = 300;
constexpr float LIST_Y = 80;
constexpr float NAME_COLUMN_X = LIST_X + 60;
constexpr float LEVEL_COLUMN_X = LIST_X + 170;
constexpr float HEADER_Y = LIST_Y + 10;
float RowY(int row) { return LIST_Y + 20 + 22 * static_cast<float>(row) + 10; }

// A row's data: a name and a level.
class CHero : public CObjectBase
{
	OBJECT_BASIC_METHODS(CHero);

public:
	CHero() = default;
	CHero(const char16_t *name, const char16_t *level) : wszName(name), wszLevel(level) {}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &wszName);
		saver.Add(2, &wszLevel);
		return 0;
	}
	nstl::wstring wszName, wszLevel;
};
} // namespace
// Saved rows keep their data: the test's data class is saved by its own id.
REGISTER_CLASS(0x7E5C0101, CHero)
namespace
{

// The owner: fills rows and logs what the list tells it.
class COwner : public CObjectBase, public IDataViewer, public ISelectNotify, public IFocusNotify
{
	OBJECT_BASIC_METHODS(COwner);

public:
	void ShowData(NUI::IWindow *row, CObjectBase *data) override
	{
		IListControlItem *item = dynamic_cast<IListControlItem *>(row);
		CHero *hero = dynamic_cast<CHero *>(data);
		if (!item || !hero)
			return;
		item->GetCell(0)->SetText(hero->wszName);
		item->GetCell(1)->SetText(hero->wszLevel);
	}
	void OnSelect(CObjectBase *data) override
	{
		CHero *hero = dynamic_cast<CHero *>(data);
		log.push_back(hero ? "select " + std::string(hero->wszName.begin(), hero->wszName.end()) : "select none");
	}
	void OnFocus(bool focus) override { log.push_back(focus ? "focus" : "blur"); }
	std::vector<std::string> log;
};

class ListCtrlTest : public ControlsScreenTest
{
protected:
	void SetUp() override
	{
		ControlsScreenTest::SetUp();
		list = Find<CWindowListCtrl>("Table");
		ASSERT_TRUE(list);
		ASSERT_TRUE(list->GetHeader());
		owner = new COwner;
		list->SetDataViewer(owner);
		list->SetSelectNotify(owner);
		list->SetFocusNotify(owner);
	}
	void Fill(std::initializer_list<std::pair<const char16_t *, const char16_t *>> heroes)
	{
		for (const auto &[name, level] : heroes)
		{
			CObj<CHero> hero = new CHero(name, level);
			data.push_back(hero);
			list->AddItem(hero);
		}
	}
	// The rows' names in display order, each row checked to lie where the
	// layout puts it.
	std::string Order()
	{
		std::string order;
		int32_t expectedY = 0;
		for (const auto &entry : list->GetEntries())
		{
			NUI::IWindow *row = list->GetItem(entry.szName);
			IListControlItem *item = dynamic_cast<IListControlItem *>(row);
			CHero *hero = item ? dynamic_cast<CHero *>(item->GetData()) : nullptr;
			if (!hero)
			{
				ADD_FAILURE() << "a row without its data";
				return order;
			}
			if (!order.empty())
				order += ",";
			order += std::string(hero->wszName.begin(), hero->wszName.end());
			EXPECT_EQ(Y(row), expectedY) << order;
			expectedY += 22;
		}
		return order;
	}
	// Which column's button holds which marker ("" when none is shown).
	std::string Marker()
	{
		CWindowListHeader *header = list->GetHeader();
		for (int32_t column = 0; column < header->GetColumnCount(); ++column)
		{
			NUI::IWindow *button = header->GetColumn(column);
			if (header->GetAscendingMarker()->GetParent() == button)
				return "ascending " + std::to_string(column);
			if (header->GetDescendingMarker()->GetParent() == button)
				return "descending " + std::to_string(column);
		}
		return "";
	}

	CWindowListCtrl *list = nullptr;
	CObj<COwner> owner;
	std::vector<CObj<CHero>> data;
};

TEST_F(ListCtrlTest, HeaderClicksSortByAColumnAndReverseIt)
{
	Fill({{u"b", u"1"}, {u"a", u"3"}, {u"ab", u"2"}});
	EXPECT_EQ(list->GetItemCount(), 3);
	EXPECT_EQ(Order(), "b,a,ab");
	EXPECT_EQ(Marker(), "");
	const struct
	{
		float x;
		const char *order;
		const char *marker;
	} clicks[] = {
		{NAME_COLUMN_X, "a,ab,b", "ascending 0"},
		{NAME_COLUMN_X, "b,ab,a", "descending 0"},
		{LEVEL_COLUMN_X, "b,ab,a", "ascending 1"},
		{LEVEL_COLUMN_X, "a,ab,b", "descending 1"},
		// A column keeps the direction it last had.
		{NAME_COLUMN_X, "b,ab,a", "descending 0"},
		{NAME_COLUMN_X, "a,ab,b", "ascending 0"},
	};
	for (const auto &click : clicks)
	{
		Click(click.x, HEADER_Y);
		EXPECT_EQ(Order(), click.order) << click.marker;
		EXPECT_EQ(Marker(), click.marker);
	}
	// The owner sorts too.
	list->SortByColumn(1, true);
	EXPECT_EQ(Order(), "b,ab,a");
	EXPECT_EQ(Marker(), "ascending 1");
}

TEST_F(ListCtrlTest, TextsCompareByCodeUnitsWithEqualTextsOrderedByCell)
{
	Fill({{u"a", u"x"}, {u"B", u"x"}, {u"\u00e9", u"x"}, {u"A", u"x"}});
	list->SortByColumn(0, true);
	EXPECT_EQ(Order(), "A,B,a,\xe9");
	// Equal levels: the cells' order, reversed between the directions.
	CListControlSorterAlphabet *sorter = dynamic_cast<CListControlSorterAlphabet *>(list->GetHeader()->GetSorter(1));
	ASSERT_TRUE(sorter);
	EXPECT_EQ(sorter->GetColumn(), 1);
	NUI::IWindow *first = list->GetItemByIndex(0);
	NUI::IWindow *second = list->GetItemByIndex(1);
	const bool firstCellLower = dynamic_cast<IListControlItem *>(first)->GetCell(1) <
		dynamic_cast<IListControlItem *>(second)->GetCell(1);
	sorter->SetAscending(true);
	EXPECT_EQ(sorter->Compare(first, second), firstCellLower);
	EXPECT_EQ(sorter->Compare(second, first), !firstCellLower);
	sorter->SetAscending(false);
	EXPECT_EQ(sorter->Compare(first, second), !firstCellLower);
	EXPECT_EQ(sorter->Compare(second, first), firstCellLower);
}

TEST_F(ListCtrlTest, SelectionsAndFocusAreToldToTheOwner)
{
	Fill({{u"Ayla", u"1"}, {u"Bren", u"2"}});
	Click(LIST_X + 40, RowY(1));
	ASSERT_NE(list->GetSelectedListItem(), nullptr);
	EXPECT_EQ(list->GetSelectedListItem()->GetData(), data[1].GetPtr());
	EXPECT_TRUE(list->GetSelectionMarker()->IsVisible());
	EXPECT_EQ(Y(list->GetSelectionMarker()), 22);
	Click(LIST_X + 40, RowY(0));
	// A click on a cell selects its row.
	EXPECT_EQ(list->GetSelectedListItem()->GetData(), data[0].GetPtr());
	list->SelectItem(nullptr);
	EXPECT_EQ(list->GetSelectedListItem(), nullptr);
	list->SetFocus(true);
	// A press elsewhere takes the focus away.
	Click(500, 20);
	EXPECT_FALSE(list->HasFocus());
	EXPECT_EQ(owner->log, (std::vector<std::string>{"select Bren", "select Ayla", "select none", "focus", "blur"}));
}

TEST_F(ListCtrlTest, RowsWithoutAViewerKeepTheirDataAndComeAndGo)
{
	list->SetDataViewer(nullptr);
	CObj<CHero> hero = new CHero(u"Cael", u"4");
	IListControlItem *row = list->AddItem(hero);
	ASSERT_TRUE(row);
	EXPECT_EQ(row->GetData(), hero.GetPtr());
	EXPECT_EQ(row->GetCell(0)->GetText().size(), 0u);
	// One cell per column, at the columns' widths.
	EXPECT_EQ(W(row->GetCell(0)), 120);
	EXPECT_EQ(X(row->GetCell(1)), 120);
	EXPECT_EQ(W(row->GetCell(1)), 100);
	EXPECT_EQ(row->GetCell(2), nullptr);
	IListControlItem *other = list->CreateItem();
	EXPECT_EQ(list->GetItemCount(), 2);
	// Held here: the list lets go of the row it removes.
	CObj<NWidgets::CWindowListItem> held = dynamic_cast<NWidgets::CWindowListItem *>(row);
	list->RemoveItem(row);
	EXPECT_EQ(list->GetItemCount(), 1);
	EXPECT_EQ(Y(dynamic_cast<NUI::IWindow *>(other)), 0);
	// A row of no list changes nothing.
	list->RemoveItem(row);
	EXPECT_EQ(list->GetItemCount(), 1);
	list->Clear();
	EXPECT_EQ(list->GetItemCount(), 0);
	EXPECT_EQ(list->GetEntryCount(), 0);
}

TEST_F(ListCtrlTest, ASavedListKeepsItsRowsAndItsSortState)
{
	Fill({{u"b", u"1"}, {u"a", u"3"}, {u"c", u"2"}});
	Click(NAME_COLUMN_X, HEADER_Y);
	ASSERT_EQ(Order(), "a,b,c");
	SaveAndLoad();
	list = Find<CWindowListCtrl>("Table");
	ASSERT_TRUE(list);
	EXPECT_EQ(list->GetItemCount(), 3);
	EXPECT_EQ(Order(), "a,b,c");
	EXPECT_EQ(Marker(), "ascending 0");
	// The header still reaches the list: a second click reverses the order.
	Click(NAME_COLUMN_X, HEADER_Y);
	EXPECT_EQ(Order(), "c,b,a");
	EXPECT_EQ(Marker(), "descending 0");
}
} // namespace
