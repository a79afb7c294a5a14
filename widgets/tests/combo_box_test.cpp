// The combo box of the demo controls screen, filled through an item
// presenter and driven by the shell's mouse messages and by the message
// "window_combo_box_close": the drop-down opened above everything at its
// record's offset and focused, one press acting once, an entry picked in the
// list, closing by message, and selection by index.
#include <string>
#include <vector>

#include "widgets/combo_box.h"
#include "widgets/tests/controls_screen_fixture.h"

namespace
{
using namespace NWidgets;
using NControlsTest::ControlsScreenTest;
using NControlsTest::PANEL_X;
using NControlsTest::PANEL_Y;

// The combo box lies at (300, 260) in the panel, 180 x 20: its shown entry
// on the left, its button the last 20; the list opens 22 below its top with
// rows 20 high.
constexpr float COMBO_X = 300;
constexpr float COMBO_Y = 260;
constexpr float BUTTON_X = COMBO_X + 170;
constexpr float SHOWN_X = COMBO_X + 40;
constexpr float MIDDLE_Y = COMBO_Y + 10;
float EntryY(int entry) { return COMBO_Y + 22 + 20 * static_cast<float>(entry) + 10; }

class CTown : public CObjectBase
{
	OBJECT_BASIC_METHODS(CTown);

public:
	CTown() = default;
	explicit CTown(const char16_t *name) : wszName(name) {}
	nstl::wstring wszName;
};

// Writes the entry's name into the first cell; no data clears it.
class CPresenter : public CObjectBase, public IDataViewer
{
	OBJECT_BASIC_METHODS(CPresenter);

public:
	void ShowData(NUI::IWindow *row, CObjectBase *data) override
	{
		IListControlItem *item = dynamic_cast<IListControlItem *>(row);
		CTown *town = dynamic_cast<CTown *>(data);
		if (item && item->GetCell(0))
			item->GetCell(0)->SetText(town ? town->wszName : nstl::wstring());
		++nCalls;
	}
	int nCalls = 0;
};

class ComboBoxTest : public ControlsScreenTest
{
protected:
	void SetUp() override
	{
		ControlsScreenTest::SetUp();
		combo = Find<CWindowComboBox>("Picker");
		ASSERT_TRUE(combo);
		ASSERT_TRUE(combo->GetList());
		presenter = new CPresenter;
		combo->SetItemPresenter(presenter);
		for (const char16_t *name : {u"Harbour", u"Mill", u"Keep"})
		{
			towns.push_back(new CTown(name));
			combo->AddItem(towns.back());
		}
	}
	std::string Shown()
	{
		const nstl::wstring &text = combo->GetItemWindow()->GetCell(0)->GetText();
		return std::string(text.begin(), text.end());
	}
	bool SendClose()
	{
		return screen->ProcessMessage(NInput::MakeMessage("window_combo_box_close", 0, 0, GMK_KEY_WINDOW_EVENT));
	}

	CWindowComboBox *combo = nullptr;
	CObj<CPresenter> presenter;
	std::vector<CObj<CTown>> towns;
};

TEST_F(ComboBoxTest, TheButtonOpensTheListAboveEverythingAtItsOffset)
{
	CWindowListCtrl *list = combo->GetList();
	EXPECT_FALSE(combo->IsListOpen());
	EXPECT_EQ(list->GetParent(), nullptr);
	Click(BUTTON_X, MIDDLE_Y);
	ASSERT_TRUE(combo->IsListOpen());
	EXPECT_EQ(list->GetParent(), screen.GetPtr());
	EXPECT_EQ(list->GetPriority(), 10);
	EXPECT_TRUE(list->HasFocus());
	const CTRect<float> rect = list->GetAbsoluteRect();
	EXPECT_EQ(rect.left, PANEL_X + COMBO_X);
	EXPECT_EQ(rect.top, PANEL_Y + COMBO_Y + 22);
	// The entries were filled by the presenter.
	EXPECT_EQ(combo->GetItemCount(), 3);
	const nstl::wstring &second = combo->GetItem(1)->GetCell(0)->GetText();
	EXPECT_EQ(std::string(second.begin(), second.end()), "Mill");
	// The button closes it again.
	Click(BUTTON_X, MIDDLE_Y);
	EXPECT_FALSE(combo->IsListOpen());
	EXPECT_EQ(list->GetParent(), nullptr);
}

TEST_F(ComboBoxTest, PressingTheShownEntryTogglesTheListOncePerPress)
{
	Click(SHOWN_X, MIDDLE_Y);
	ASSERT_TRUE(combo->IsListOpen());
	// This press takes the focus from the list, which closes it; the click
	// of the same press does not open it again.
	Click(SHOWN_X, MIDDLE_Y);
	EXPECT_FALSE(combo->IsListOpen());
	Click(SHOWN_X, MIDDLE_Y);
	EXPECT_TRUE(combo->IsListOpen());
	// A press anywhere else closes it through the lost focus.
	Click(20, 20);
	EXPECT_FALSE(combo->IsListOpen());
}

TEST_F(ComboBoxTest, PickingAnEntryInTheListSelectsAndShowsIt)
{
	EXPECT_EQ(combo->GetSelected(), -1);
	Click(BUTTON_X, MIDDLE_Y);
	ASSERT_TRUE(combo->IsListOpen());
	Click(COMBO_X + 40, EntryY(2));
	EXPECT_EQ(combo->GetSelected(), 2);
	EXPECT_EQ(Shown(), "Keep");
	EXPECT_FALSE(combo->IsListOpen());
	Click(BUTTON_X, MIDDLE_Y);
	Click(COMBO_X + 40, EntryY(0));
	EXPECT_EQ(combo->GetSelected(), 0);
	EXPECT_EQ(Shown(), "Harbour");
}

TEST_F(ComboBoxTest, TheCloseMessageClosesAnOpenListOnly)
{
	EXPECT_FALSE(SendClose());
	Click(BUTTON_X, MIDDLE_Y);
	ASSERT_TRUE(combo->IsListOpen());
	EXPECT_TRUE(SendClose());
	EXPECT_FALSE(combo->IsListOpen());
	EXPECT_FALSE(SendClose());
	// A disabled combo box leaves its list alone.
	Click(BUTTON_X, MIDDLE_Y);
	combo->Enable(false);
	EXPECT_FALSE(SendClose());
	EXPECT_TRUE(combo->IsListOpen());
}

TEST_F(ComboBoxTest, SelectingByIndexAndRemovingEntries)
{
	const struct
	{
		int32_t index;
		int32_t selected;
		const char *shown;
	} cases[] = {
		{1, 1, "Mill"},
		{3, 1, "Mill"}, // at the count: nothing changes
		{7, 1, "Mill"},
		{-1, -1, ""},
		{2, 2, "Keep"},
	};
	for (const auto &c : cases)
	{
		combo->Select(c.index);
		EXPECT_EQ(combo->GetSelected(), c.selected) << c.index;
		EXPECT_EQ(Shown(), c.shown) << c.index;
	}
	EXPECT_EQ(combo->GetItem(3), nullptr);
	EXPECT_EQ(combo->GetItem(-1), nullptr);
	// An entry of no combo box changes nothing.
	CObj<CWindowListItem> stray = new CWindowListItem;
	combo->RemoveItem(stray);
	EXPECT_EQ(combo->GetItemCount(), 3);
	// The selection stays on its entry as an earlier one goes.
	combo->RemoveItem(combo->GetItem(0));
	EXPECT_EQ(combo->GetItemCount(), 2);
	EXPECT_EQ(combo->GetSelected(), 1);
	EXPECT_EQ(combo->GetItem(1)->GetData(), towns[2].GetPtr());
	EXPECT_EQ(combo->GetList()->GetItemCount(), 2);
	// Removing the selected entry selects nothing.
	combo->RemoveItem(combo->GetItem(1));
	EXPECT_EQ(combo->GetSelected(), -1);
	EXPECT_EQ(Shown(), "");
}
} // namespace
