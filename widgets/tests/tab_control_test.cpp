// The tab control of the demo dialog driven through its screen: the pages
// and header buttons the record lists, presses on the headers switching the
// shown page, tabs added and filled at run time, the recount of a reset, and
// the control saved and loaded. The dialog's other controls are the demo
// controls screen's.
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "widgets/ms_button.h"
#include "widgets/scrollable_container.h"
#include "widgets/tab_control.h"
#include "widgets/tests/text_screen_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
using namespace NWidgets;

class TabControlTest : public NWidgetsTest::TextScreenTest
{
protected:
	int32_t GetScreenRecord() const override { return 1711; }
	void SetUp() override
	{
		TextScreenTest::SetUp();
		tabs = Find<CWindowTabControl>("Tabs");
		ASSERT_NE(tabs, nullptr);
		ASSERT_NE(tabs->GetHeaders(), nullptr);
	}
	CWindowMSButton *Header(int32_t index)
	{
		return dynamic_cast<CWindowMSButton *>(tabs->GetHeaders()->GetItemByIndex(index));
	}
	void ClickHeader(int32_t index)
	{
		const CTRect<float> r = Header(index)->GetAbsoluteRect();
		Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
		screen->Segment(40);
	}
	// Which of the pages show and which headers are in their "on" state.
	std::vector<int32_t> Shown()
	{
		std::vector<int32_t> shown;
		for (const char *name : {"PageGeneral", "PageSound", "2"})
			shown.push_back(tabs->GetChild(name, false) && tabs->GetChild(name, false)->IsVisible() ? 1 : 0);
		return shown;
	}
	std::vector<int32_t> HeaderStates()
	{
		std::vector<int32_t> states;
		for (int32_t i = 0; Header(i) != nullptr; ++i)
			states.push_back(Header(i)->GetButtonState());
		return states;
	}

	CWindowTabControl *tabs = nullptr;
};

TEST_F(TabControlTest, TheRecordsTabsAreBuiltWithTheFirstShown)
{
	EXPECT_EQ(tabs->GetTabCount(), 3);
	EXPECT_EQ(tabs->GetActiveTab(), 0);
	EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 0, 0}));
	EXPECT_EQ(HeaderStates(), (std::vector<int32_t>{1, 0, 0}));
	// Each header as wide as its caption (8 units a character), side by side
	// 4 units apart, all in one group under the container's content.
	const char *captions[] = {"General", "Sound", "Other"};
	const int32_t lefts[] = {0, 60, 104};
	for (int32_t i = 0; i < 3; ++i)
	{
		CWindowMSButton *header = Header(i);
		ASSERT_NE(header, nullptr);
		EXPECT_EQ(Narrow(header->GetText()), captions[i]);
		int32_t x = 0, w = 0;
		header->GetPlacement(&x, nullptr, &w, nullptr);
		EXPECT_EQ(x, lefts[i]) << i;
		EXPECT_EQ(w, 8 * static_cast<int32_t>(strlen(captions[i]))) << i;
		EXPECT_EQ(header->GetGroup(), Header(0)->GetGroup());
	}
	EXPECT_EQ(Header(0)->GetGroup()->GetMemberCount(), 3);
}

TEST_F(TabControlTest, PressingAHeaderShowsItsPage)
{
	ClickHeader(2);
	EXPECT_EQ(tabs->GetActiveTab(), 2);
	EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 1}));
	EXPECT_EQ(HeaderStates(), (std::vector<int32_t>{0, 0, 1}));
	// The active header again: the group keeps it, nothing changes.
	ClickHeader(2);
	EXPECT_EQ(tabs->GetActiveTab(), 2);
	EXPECT_EQ(HeaderStates(), (std::vector<int32_t>{0, 0, 1}));
	// From the owner, then back by a press on the first header.
	tabs->SetActiveTab(1);
	EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 1, 0}));
	EXPECT_EQ(HeaderStates(), (std::vector<int32_t>{0, 1, 0}));
	ClickHeader(0);
	EXPECT_EQ(tabs->GetActiveTab(), 0);
	EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 0, 0}));
	EXPECT_EQ(HeaderStates(), (std::vector<int32_t>{1, 0, 0}));
	// Through the presses, hovers and selections the headers keep their captions.
	const char *captions[] = {"General", "Sound", "Other"};
	for (int32_t i = 0; i < 3; ++i)
		EXPECT_EQ(Narrow(Header(i)->GetText()), captions[i]) << i;
}

TEST_F(TabControlTest, TabsAddedAndFilledAtRunTime)
{
	tabs->AddTab(nstl::wstring(u"Added"));
	EXPECT_EQ(tabs->GetTabCount(), 4);
	ASSERT_NE(Header(3), nullptr);
	EXPECT_EQ(Narrow(Header(3)->GetText()), "Added");
	NUI::IWindow *added = tabs->GetPage(3);
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(added->GetName(), nstl::string("PageAdded"));
	// It waits hidden behind the active tab until its header is pressed.
	EXPECT_FALSE(added->IsVisible());
	ClickHeader(3);
	EXPECT_EQ(tabs->GetActiveTab(), 3);
	EXPECT_TRUE(added->IsVisible());
	EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0}));

	// A window added to a tab goes onto its page; a tab without a page takes nothing.
	CObj<NUI::CWindow> extra = NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowStaticText>(1715));
	ASSERT_NE(extra, nullptr);
	extra->SetName("Extra");
	tabs->AddToTab(1, extra);
	EXPECT_EQ(tabs->GetChild("PageSound", false)->GetChild("Extra", false), extra.GetPtr());
	CObj<NUI::CWindow> stray = NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowStaticText>(1715));
	tabs->AddToTab(7, stray);
	EXPECT_EQ(stray->GetParent(), nullptr);
}

TEST_F(TabControlTest, AResetCountsTheTabsWhosePagesAreThere)
{
	tabs->ResetState();
	EXPECT_EQ(tabs->GetTabCount(), 3);
	tabs->RemoveChildByName("PageSound");
	tabs->ResetState();
	EXPECT_EQ(tabs->GetTabCount(), 1);
	EXPECT_EQ(tabs->GetActiveTab(), 0);
}

TEST_F(TabControlTest, TheControlIsSavedAndLoaded)
{
	ClickHeader(1);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &screen);
	}
	stream.Seek(0);
	CObj<NUI::CWindowScreen> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	ASSERT_TRUE(NUI::IsSoundWindowTree(loaded));
	loaded->AfterLoad();
	screen = loaded;
	tabs = Find<CWindowTabControl>("Tabs");
	ASSERT_NE(tabs, nullptr);
	EXPECT_EQ(tabs->GetTabCount(), 3);
	EXPECT_EQ(tabs->GetActiveTab(), 1);
	EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 1, 0}));
	// The loaded headers still switch the tabs.
	ClickHeader(2);
	EXPECT_EQ(tabs->GetActiveTab(), 2);
	EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 1}));
}
} // namespace
