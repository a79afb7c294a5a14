// The object list's own rules on lists of text and hero items: scrolling by
// one entry, the cells of each layout, hit testing and the presses reported
// to the owner, filling, rotating, selecting, fixed slots, and a list of no
// item windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/tests/object_list_fixture.h"
#include "widgets/object_lists/text_string_item.h"
#include "widgets/one_line_list.h"
#include "widgets/window_simple.h"
#include "world/state/world_interface.h"

using namespace NObjectListTest;
using NWidgets::CWindowHeroTownList;
using NWidgets::CWindowTextList;
using NWidgets::STextListEntry;

namespace
{
// Entries whose objects are plain records, named by their text.
std::vector<STextListEntry> MakeEntries(int count)
{
	std::vector<STextListEntry> entries;
	for (int i = 0; i < count; ++i)
	{
		STextListEntry entry;
		entry.object = new NDb::SWindowSimple;
		entry.text = nstl::wstring(1, char16_t(u'A' + i));
		entries.push_back(entry);
	}
	return entries;
}

void Fill(CWindowTextList *list, const std::vector<STextListEntry> &entries)
{
	for (const STextListEntry &entry : entries)
		list->AddItem(entry);
}

// What the item windows show, one letter per item ('.' for an empty one).
std::string Shown(CWindowTextList *list)
{
	std::string text;
	for (int32_t i = 0; i < list->GetItemCount(); ++i)
	{
		const nstl::wstring &shown = list->GetItem(i)->GetEntry().text;
		text += shown.empty() ? '.' : char(shown[0]);
	}
	return text;
}

std::string Order(CWindowTextList *list)
{
	std::string text;
	for (int32_t i = 0; i < list->GetEntryCount(); ++i)
		text += char(list->GetEntry(i).text[0]);
	return text;
}

// Entries whose objects are plain records.
void FillWithObjects(CWindowHeroTownList *list, int count)
{
	for (int i = 0; i < count; ++i)
	{
		NWidgets::SObjectListEntry entry;
		entry.object = new NDb::SWindowSimple;
		list->AddItem(entry);
	}
}

std::vector<bool> Marks(CWindowTextList *list)
{
	std::vector<bool> marks;
	for (int32_t i = 0; i < list->GetItemCount(); ++i)
		marks.push_back(list->GetItem(i)->IsSelected());
	return marks;
}
} // namespace

TEST_F(CObjectListTest, ScrollsByOneEntryAndNeverPastTheEnd)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 900, 20, 3, true);
	CObj<CWindowTextList> list = MakeList<CWindowTextList>(record, 0);
	CObj<CFakeButton> previous = new CFakeButton, next = new CFakeButton;
	list->SetScrollButtons(previous.GetPtr(), next.GetPtr());
	Fill(list, MakeEntries(5));
	EXPECT_FALSE(previous->IsEnabled());
	EXPECT_TRUE(next->IsEnabled());
	EXPECT_EQ(Shown(list), "ABC");
	const int32_t expected[] = {1, 2, 2};
	for (int32_t first : expected)
	{
		next->Click();
		EXPECT_EQ(list->GetFirstVisible(), first);
	}
	EXPECT_EQ(Shown(list), "CDE");
	EXPECT_FALSE(next->IsEnabled());
	EXPECT_TRUE(previous->IsEnabled());
	previous->Click();
	EXPECT_EQ(list->GetFirstVisible(), 1);
	EXPECT_EQ(Shown(list), "BCD");
}

TEST_F(CObjectListTest, CellsOfEachLayout)
{
	struct SCase
	{
		int32_t mode;
		bool horizontal;
		float width, height;
		int32_t count;
		std::vector<CTRect<int32_t>> cells; // x, y, width, height
	};
	const SCase cases[] = {
		{0, true, 600, 40, 3, {{0, 0, 200, 40}, {200, 0, 200, 40}, {400, 0, 200, 40}}},
		{0, false, 100, 500, 3, {{0, 0, 100, 166}, {0, 166, 100, 166}, {0, 332, 100, 166}}},
		{1, false, 200, 500, 5, {{0, 0, 200, 200}, {0, 200, 100, 100}, {0, 300, 100, 100}, {0, 400, 100, 100}, {0, 500, 100, 100}}},
		{2, false, 200, 500, 5, {{0, 0, 200, 200}, {100, 200, 100, 100}, {100, 300, 100, 100}, {100, 400, 100, 100}, {100, 500, 100, 100}}},
	};
	for (const SCase &c : cases)
	{
		CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, c.width, c.height, c.count, c.horizontal);
		CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, c.mode);
		ASSERT_EQ(list->GetItemCount(), c.count);
		for (int32_t i = 0; i < c.count; ++i)
		{
			CTRect<int32_t> cell;
			list->GetItem(i)->GetPlacement(&cell.left, &cell.top, &cell.right, &cell.bottom);
			EXPECT_EQ(cell, c.cells[i]) << "mode " << c.mode << " item " << i;
		}
	}
}

TEST_F(CObjectListTest, HitTestClampsTheIndexAndSkipsTheEmptyHalf)
{
	// Stacked, 3 cells of 166 in 500: a press below the last cell is the last item's.
	CObj<NDb::SWindow1LineList> plainRecord = MakeListRecord(10, 20, 100, 500, 3, false);
	CObj<CWindowHeroTownList> plain = MakeList<CWindowHeroTownList>(plainRecord, 0);
	int32_t index = 0, position = 0;
	plain->HitTest(CVec2(50, 20 + 498), &index, &position);
	EXPECT_EQ(index, 2);
	EXPECT_EQ(position, 3);
	plain->HitTest(CVec2(50, 19), &index, &position);
	EXPECT_EQ(index, -1);

	CObj<NDb::SWindow1LineList> featuredRecord = MakeListRecord(0, 0, 200, 500, 5, false);
	CObj<CWindowHeroTownList> featured = MakeList<CWindowHeroTownList>(featuredRecord, 1);
	struct SCase
	{
		CVec2 point;
		int32_t index;
	};
	const SCase cases[] = {
		{CVec2(150, 50), 0},  // the featured cell, first row
		{CVec2(150, 150), 0}, // its second row
		{CVec2(50, 250), 1},  // row 2 on the items' half
		{CVec2(150, 250), -1}, // row 2 on the empty half
		{CVec2(50, 450), 3},
		{CVec2(50, 499), 3},  // the last cell lies below the list: out of reach
	};
	for (const SCase &c : cases)
	{
		featured->HitTest(c.point, &index, &position);
		EXPECT_EQ(index, c.index) << c.point.x << "," << c.point.y;
	}
}

TEST_F(CObjectListTest, PressesAreReportedAndSelectOnlyShownEntries)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 1200, 20, 4, true);
	CObj<CWindowTextList> list = MakeList<CWindowTextList>(record, 0);
	CObj<COwner> owner = new COwner;
	list->SetNotify(owner);
	Fill(list, MakeEntries(3));
	// Cells of 300: item 1 shows entry B; item 3 shows nothing.
	EXPECT_TRUE(list->OnButtonDown(CVec2(350, 10), 1));
	EXPECT_EQ(list->GetSelected(), 1);
	EXPECT_EQ(Marks(list), (std::vector<bool>{false, true, false, false}));
	EXPECT_TRUE(list->OnButtonDown(CVec2(950, 10), 1));
	EXPECT_EQ(list->GetSelected(), 1);
	EXPECT_FALSE(list->OnButtonDown(CVec2(50, 10), 2)); // the right button is not the list's
	EXPECT_TRUE(list->OnDoubleClick(CVec2(650, 10), 1));
	EXPECT_EQ(list->GetSelected(), 2);
	owner->consume = true;
	EXPECT_FALSE(list->OnButtonDown(CVec2(50, 10), 1));
	EXPECT_EQ(list->GetSelected(), 2);
	const std::vector<COwner::SCall> expected = {{1, 1, false}, {-1, 3, false}, {2, 2, true}, {0, 0, false}};
	EXPECT_EQ(owner->calls, expected);
	EXPECT_EQ(list->GetSelectedObject(), list->GetEntry(2).object.GetPtr());
}

TEST_F(CObjectListTest, FillingRotatingAndRemoving)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 900, 20, 3, true);
	CObj<CWindowTextList> list = MakeList<CWindowTextList>(record, 0);
	const std::vector<STextListEntry> entries = MakeEntries(4);
	Fill(list, {entries[0], entries[1], entries[2]});
	list->Rotate(1);
	EXPECT_EQ(Order(list), "BCA");
	EXPECT_EQ(list->GetSelected(), 0);
	list->Rotate(4); // by 4 modulo 3
	EXPECT_EQ(Order(list), "CAB");
	// A plain list does not slide, so it still takes presses.
	EXPECT_EQ(list->GetSlideFrames(), 0);
	list->InsertAt(1, entries[3]);
	EXPECT_EQ(Order(list), "CDAB");
	list->InsertAt(9, entries[3]); // past the end: nothing
	list->InsertAt(-1, entries[3]);
	EXPECT_EQ(Order(list), "CDABD");
	list->SetSelected(1);
	list->RemoveAt(1); // the selection keeps its index
	EXPECT_EQ(list->GetSelected(), 1);
	EXPECT_EQ(Order(list), "CABD");
	list->SetEntryAt(3, entries[1]);
	EXPECT_EQ(Order(list), "CABB");
	EXPECT_TRUE(list->FindAndSelect(entries[0].object));
	EXPECT_EQ(list->GetSelected(), 1);
	EXPECT_EQ(Marks(list), (std::vector<bool>{false, true, false}));
	list->ClearEntries();
	EXPECT_EQ(list->GetEntryCount(), 0);
	EXPECT_EQ(list->GetSelected(), -1);
	EXPECT_EQ(Shown(list), "...");
}

// A list that stands below its parent's top (the adventure panel's hero
// list under the minimap) slides up to its own place and stays there, also
// when a second rotation comes in the middle of the slide.
TEST_F(CObjectListTest, AListBelowItsParentsTopSlidesBackToItsOwnPlace)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(800, 200, 96, 262, 3, false);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 1);
	FillWithObjects(list, 3);
	NUI::IUIVisitor visitor;
	int32_t x = 0, y = 0;
	list->Rotate(1);
	list->Draw(&visitor);
	list->GetPlacement(&x, &y, nullptr, nullptr);
	// t = 0.9 of a cell of 87 units: 78 units below its place.
	EXPECT_EQ(CTPoint<int32_t>(x, y), CTPoint<int32_t>(800, 200 + 78));
	list->Rotate(1);
	for (int i = 0; i < 12; ++i)
		list->Draw(&visitor);
	EXPECT_EQ(list->GetSlideFrames(), 0);
	list->GetPlacement(&x, &y, nullptr, nullptr);
	EXPECT_EQ(CTPoint<int32_t>(x, y), CTPoint<int32_t>(800, 200));
	EXPECT_EQ(list->GetAbsoluteRect().top, 200);
}

TEST_F(CObjectListTest, FeaturedListSlidesForTenFramesAndRefusesPresses)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 200, 500, 5, false);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 1);
	FillWithObjects(list, 3);
	list->Rotate(1);
	EXPECT_EQ(list->GetSlideFrames(), 10);
	EXPECT_FALSE(list->OnButtonDown(CVec2(50, 50), 1));
	NUI::IUIVisitor visitor;
	list->Draw(&visitor);
	// t = 0.9: the list is 90 units down, the featured cell 1.1 times its half
	// size (109.99... units, truncated).
	int32_t x = 0, y = 0, w = 0, h = 0;
	list->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ(y, 90);
	list->GetItem(0)->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ(CTRect<int32_t>(x, y, w, h), CTRect<int32_t>(0, 90, 109, 109));
	EXPECT_FALSE(list->GetItem(2)->IsVisible());
	for (int i = 0; i < 9; ++i)
		list->Draw(&visitor);
	EXPECT_EQ(list->GetSlideFrames(), 0);
	list->GetItem(0)->GetPlacement(&x, &y, &w, &h);
	EXPECT_EQ(CTRect<int32_t>(x, y, w, h), CTRect<int32_t>(0, 0, 200, 200));
	list->Draw(&visitor);
	EXPECT_TRUE(list->GetItem(2)->IsVisible());
	EXPECT_TRUE(list->OnButtonDown(CVec2(50, 50), 1));
}

TEST_F(CObjectListTest, AfterRepositionTheItemsAreEmptyUntilRefresh)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 900, 20, 3, true);
	CObj<CWindowTextList> list = MakeList<CWindowTextList>(record, 0);
	Fill(list, MakeEntries(2));
	list->Reposition(CTRect<float>(0, 0, 1024, 768));
	EXPECT_EQ(Shown(list), "...");
	list->Refresh();
	EXPECT_EQ(Shown(list), "AB.");
}

TEST_F(CObjectListTest, FixedSlotsAreFilledByTheOwner)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 900, 20, 3, true);
	CObj<CWindowTextList> list = MakeList<CWindowTextList>(record, 0);
	list->SetFixedSlots(true);
	const std::vector<STextListEntry> entries = MakeEntries(3);
	list->AddItem(entries[0]); // the entries are not the owner's way here
	EXPECT_EQ(list->GetEntryCount(), 0);
	list->SetEntryAt(0, entries[0]);
	list->SetEntryAt(2, entries[2]);
	EXPECT_EQ(Shown(list), "A.C");
	EXPECT_TRUE(list->FindAndSelect(entries[2].object));
	EXPECT_EQ(list->GetSelected(), 2);
	EXPECT_EQ(Marks(list), (std::vector<bool>{false, false, false})); // not updated here
	EXPECT_EQ(list->GetSelectedObject(), entries[2].object.GetPtr());
	// A press on an item position selects that position when it holds an object.
	EXPECT_TRUE(list->OnButtonDown(CVec2(50, 10), 1));
	EXPECT_EQ(list->GetSelected(), 0);
	EXPECT_EQ(Marks(list), (std::vector<bool>{true, false, false}));
	list->ClearSlot(0);
	EXPECT_EQ(list->GetSelected(), -1);
	EXPECT_EQ(Shown(list), "..C");
}

// A list whose record asks for no item windows.
TEST_F(CObjectListTest, NoItemWindowsShowNothing)
{
	struct SCountingVisitor : NUI::IUIVisitor
	{
		void DrawElement(NDb::CResource *, int32_t, const SRectList &) override { ++calls; }
		void DrawTexture(CPtrFuncBase<NGfx::CTexture> *, int32_t, const SRectList &) override { ++calls; }
		void DrawText(NUI::IML *, const CVec2 &, const CTRect<float> &) override { ++calls; }
		void DrawDepthMask(const SRectList &, const CVec2 &, const CTRect<float> &, float) override { ++calls; }
		int calls = 0;
	};
	for (bool horizontal : {true, false})
		for (int32_t mode : {0, 1, 2})
		{
			CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 300, 300, 0, horizontal);
			CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, mode);
			EXPECT_EQ(list->GetItemCount(), 0);
			NWidgets::SObjectListEntry entry;
			entry.object = new NDb::SWindowSimple;
			list->AddItem(entry);
			list->Rotate(1);
			int32_t index = 0, position = 0;
			list->HitTest(CVec2(10, 10), &index, &position);
			EXPECT_EQ(index, -1);
			SCountingVisitor visitor;
			list->Draw(&visitor);
			const int32_t selected = list->GetSelected();
			list->OnButtonDown(CVec2(10, 10), 1);
			EXPECT_EQ(list->GetSelected(), selected);
			EXPECT_EQ(visitor.calls, 0);
		}
	// A damaged record's count beyond any screen makes no item windows either.
	CObj<NDb::SWindow1LineList> huge = MakeListRecord(0, 0, 900, 20, 1 << 30, true);
	EXPECT_EQ(MakeList<CWindowTextList>(huge, 0)->GetItemCount(), 0);
}

// A list without entries still draws itself: its background, its empty
// cells and its other children.
TEST_F(CObjectListTest, AnEmptyListStillDrawsItsWindows)
{
	class CDrawProbe : public NWidgets::CWindowSimple
	{
		OBJECT_NOCOPY_METHODS(CDrawProbe);

	public:
		void Draw(NUI::IUIVisitor *) override { ++draws; }
		int draws = 0;
	};
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 900, 20, 3, true);
	CObj<CWindowTextList> empty = MakeList<CWindowTextList>(record, 0);
	ASSERT_EQ(empty->GetEntryCount(), 0);
	CObj<CDrawProbe> probe = new CDrawProbe();
	probe->InitByDesc(new NDb::SWindowSimple);
	empty->AddChild(probe, false);
	NUI::IUIVisitor visitor;
	empty->Draw(&visitor);
	EXPECT_EQ(probe->draws, 1);
}

// A screen's way in: the list takes the record and the place of a one-line
// list of its layout, and its scroll buttons are the parent's children named
// by the shared record.
TEST_F(CObjectListTest, InitTakesThePlaceholdersRecordAndFindsItsScrollButtons)
{
	CObj<NDb::SWindowMSButton> previousRecord = new NDb::SWindowMSButton, nextRecord = new NDb::SWindowMSButton;
	previousRecord->szName = "HeroUp";
	nextRecord->szName = "HeroDown";
	CObj<NDb::SWindow1LineListShared> shared = new NDb::SWindow1LineListShared;
	shared->previousButton = previousRecord.GetPtr();
	shared->nextButton = nextRecord.GetPtr();
	CObj<NDb::SWindow1LineList> record = MakeListRecord(20, 30, 600, 20, 2, true);
	record->shared = shared.GetPtr();
	record->nPriority = 4;

	CObj<NDb::SWindowSimple> parentRecord = new NDb::SWindowSimple;
	parentRecord->placement.size.Set(CVec2(1024, 768));
	CObj<NWidgets::CWindowSimple> parent = new NWidgets::CWindowSimple;
	parent->InitByDesc(parentRecord);
	parent->Reposition(CTRect<float>(0, 0, 1024, 768));
	CObj<NWidgets::CWindow1LineList> placeholder = new NWidgets::CWindow1LineList;
	placeholder->InitByDesc(record);
	parent->AddChild(placeholder, true);
	CObj<CFakeButton> previous = new CFakeButton, next = new CFakeButton;
	previous->SetName("HeroUp");
	next->SetName("HeroDown");
	parent->AddChild(previous, false);
	parent->AddChild(next, false);

	CObj<CWindowTextList> list = new CWindowTextList;
	list->Init(placeholder);
	EXPECT_EQ(list->GetParent(), parent.GetPtr());
	EXPECT_EQ(list->GetPriority(), 5);
	EXPECT_EQ(list->GetScreenRect(), CTRect<float>(20, 30, 620, 50));
	ASSERT_EQ(list->GetItemCount(), 2);
	Fill(list, MakeEntries(3));
	EXPECT_FALSE(previous->IsEnabled());
	EXPECT_TRUE(next->IsEnabled());
	next->Click();
	EXPECT_EQ(Shown(list), "BC");
	EXPECT_FALSE(next->IsEnabled());

	// A placeholder with no parent only gives its record.
	CObj<NWidgets::CWindow1LineList> alone = new NWidgets::CWindow1LineList;
	alone->InitByDesc(record);
	CObj<CWindowTextList> unplaced = new CWindowTextList;
	unplaced->Init(alone);
	EXPECT_EQ(unplaced->GetParent(), nullptr);
	EXPECT_EQ(unplaced->GetVisibleCount(), 2);
	EXPECT_EQ(unplaced->GetItemCount(), 0);
}

namespace
{
// A hero object whose hero record is missing.
class CHeroWithoutRecord : public NWorld::IAdvMapHero
{
	OBJECT_NOCOPY_METHODS(CHeroWithoutRecord);

public:
	NWorld::CHero *GetHero() override { return nullptr; }
	NWorld::IPlayer *GetPlayer() override { return nullptr; }
};
} // namespace

TEST_F(CObjectListTest, AHeroWithoutItsRecordShowsAnEmptyItemAndIsReportedOnce)
{
	CObj<NDb::SWindow1LineList> record = MakeListRecord(0, 0, 116, 58, 2, true);
	CObj<CWindowHeroTownList> list = MakeList<CWindowHeroTownList>(record, 0);
	for (int i = 0; i < 2; ++i)
	{
		NWidgets::SObjectListEntry entry;
		entry.object = new CHeroWithoutRecord;
		entry.text = u"lost";
		list->AddItem(entry);
	}
	for (int32_t i = 0; i < 2; ++i)
	{
		EXPECT_FALSE(list->GetItem(i)->HasObject());
		EXPECT_EQ(std::string(list->GetItem(i)->GetName().c_str()), "Empty");
		const nstl::wstring *tooltip = list->GetItem(i)->GetTooltipText();
		EXPECT_TRUE(tooltip == nullptr || tooltip->empty());
	}
	// Both items met the same missing record: it was reported already.
	EXPECT_FALSE(NWidgets::ReportMissingRecordOnce("hero", 0));
	EXPECT_TRUE(NWidgets::ReportMissingRecordOnce("hero", 1));
	EXPECT_FALSE(list->OnButtonDown(CVec2(10, 10), 1) && list->GetSelected() != -1);
}
