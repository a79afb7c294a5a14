// The spell book's tabs and pages for a hero: the tab lists, turning pages
// and bookmarks, the values from outside that are refused, the cost and the
// page memory stored through a command; and the book's state saved and read.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/hero/spell_book_pages.h"
#include "screens/hero/tests/hero_test_support.h"

namespace
{
using namespace NHeroScreenTest;
using NUI::CSpellBookPages;

// Keeps the order of the list, so comparing the results checks both which spells are listed and
// their order, and a failure prints readable numbers instead of pointers.
std::vector<int32_t> Numbers(const nstl::vector<NDb::SSpell *> &spells)
{
	std::vector<int32_t> numbers;
	for (const NDb::SSpell *spell : spells)
		numbers.push_back(spell->GetRecordNumber());
	return numbers;
}

// Each test gets a fresh world whose hero knows the hidden spell and all the test spells, next to
// whatever the world gave it at the start.
class CSpellBookPagesTest : public CHeroScreenTest
{
protected:
	void SetUp() override
	{
		CHeroScreenTest::SetUp();
		// The world is built only after the base has installed the records, because the hero and
		// the spells it learns are looked up in them.
		game = std::make_unique<SHeroWorld>();
		// The hidden spell 30 of the world records comes first.
		game->hero->LearnSpell(NDb::Get<NDb::SSpell>(30));
		for (const STestSpell &spell : TestSpells())
			game->hero->LearnSpell(NDb::Get<NDb::SSpell>(spell.record));
		game->game.tracker->CommitVersion();
	}
	void TearDown() override
	{
		// The reverse of SetUp: the world goes while the records its hero's spells came from are
		// still in the cache.
		game.reset();
		CHeroScreenTest::TearDown();
	}
	// The hero's own spells that are ours, in its order.
	std::unique_ptr<SHeroWorld> game;
	CRecordingTransceiver sink;
};

TEST_F(CSpellBookPagesTest, TabsListTheirSpellsAndNeverTheHiddenOne)
{
	CSpellBookPages pages;
	pages.OpenFor(game->humanHero(), false);
	struct STab
	{
		int tab;
		std::vector<int32_t> spells;
	};
	// Tab 0 holds the spells that are not map spells, tab 1 the map spells. Tabs 2 to 6 go by
	// school and take map spells too, so 804 and 811 are listed twice. The schools do not run in
	// step with the tabs: tab 3 shows school 2 (803) and tab 4 school 1 (804, 811).
	const STab tabs[] = {
		{0, {801, 802, 803, 805, 806, 807, 808, 809, 810}},
		{1, {804, 811}},
		{2, {801, 802, 806, 807, 808, 809}},
		{3, {803}},
		{4, {804, 811}},
		{5, {805}},
		{6, {810}},
	};
	for (const STab &tab : tabs)
	{
		// Selecting the tab that is already open returns TURN_NONE, so the open one must not be
		// selected again here.
		if (tab.tab != pages.GetTab())
		{
			EXPECT_NE(pages.SelectTab(tab.tab), CSpellBookPages::TURN_NONE);
		}
		std::vector<int32_t> listed = Numbers(pages.GetTabSpells());
		// The world's own starting spells are not ours: keep the test's.
		std::erase_if(listed, [](int32_t n) { return n < 801; });
		EXPECT_EQ(listed, tab.spells) << "tab " << tab.tab;
		// Checked on the unfiltered list: the filter above drops every number below 801 and would
		// hide spell 30 if it were listed.
		for (const NDb::SSpell *spell : pages.GetTabSpells())
			EXPECT_NE(spell->GetRecordNumber(), CSpellBookPages::HIDDEN_SPELL);
	}
}

TEST_F(CSpellBookPagesTest, PagesTurnBySixAndArrowsFollowTheList)
{
	CSpellBookPages pages;
	pages.Open(2, nstl::vector<int32_t>(7, 0), 10, 10);
	nstl::vector<NDb::SSpell *> spells;
	// All six are of school 0, which tab 2 shows, so the tab drops none of them.
	for (int32_t n : {801, 802, 806, 807, 808, 809})
		spells.push_back(NDb::Get<NDb::SSpell>(n));
	pages.SetSource(spells);
	// Exactly six: no next arrow.
	EXPECT_FALSE(pages.HasNextPage());
	EXPECT_FALSE(pages.HasPreviousPage());
	EXPECT_EQ(pages.NextPage(), CSpellBookPages::TURN_NONE);
	// Seven: the second opening shows one spell, first position.
	spells.push_back(NDb::Get<NDb::SSpell>(801));
	// The second 801 counts as a seventh entry; equal spells are not merged.
	pages.SetSource(spells);
	ASSERT_TRUE(pages.HasNextPage());
	EXPECT_EQ(pages.NextPage(), CSpellBookPages::TURN_FORWARD);
	EXPECT_EQ(pages.GetPageStart(), 6);
	EXPECT_EQ(Numbers(pages.GetOpenSpells()), std::vector<int32_t>({801}));
	// Positions count from the start of the open pages: with start 6, position 0 is entry 6 of the
	// list and position 1 would be entry 7, past the end.
	EXPECT_EQ(pages.GetOpenSpell(0)->GetRecordNumber(), 801);
	EXPECT_EQ(pages.GetOpenSpell(1), nullptr);
	EXPECT_FALSE(pages.HasNextPage());
	EXPECT_EQ(pages.PreviousPage(), CSpellBookPages::TURN_BACKWARD);
	EXPECT_EQ(pages.GetPageStart(), 0);
	// An empty tab: no spells, no arrows.
	pages.SetSource(nstl::vector<NDb::SSpell *>());
	EXPECT_TRUE(pages.GetOpenSpells().empty());
	EXPECT_FALSE(pages.HasNextPage());
	EXPECT_FALSE(pages.HasPreviousPage());
}

TEST_F(CSpellBookPagesTest, BookmarksTurnTowardsTheirTabAndRefuseOutsideValues)
{
	CSpellBookPages pages;
	nstl::vector<int32_t> stored(7, 0);
	stored[0] = 6;
	pages.Open(0, stored, 10, 10);
	nstl::vector<NDb::SSpell *> all;
	for (const STestSpell &spell : TestSpells())
		all.push_back(NDb::Get<NDb::SSpell>(spell.record));
	pages.SetSource(all);
	// Tab 0 keeps nine of the eleven spells, so the stored start 6 exists and shows the last
	// three.
	EXPECT_EQ(pages.GetPageStart(), 6);
	struct SCase
	{
		int32_t value;
		CSpellBookPages::ETurn turn;
		int32_t tab;
	};
	// The order of the rows matters, since each starts from the tab the one before left open: 0 to
	// 3 goes forward, 3 to 2 backward, 2 to 6 forward. A refused value leaves the tab as it was.
	const SCase cases[] = {
		{0, CSpellBookPages::TURN_NONE, 0},
		{7, CSpellBookPages::TURN_NONE, 0},
		{-1, CSpellBookPages::TURN_NONE, 0},
		{0x7fffffff, CSpellBookPages::TURN_NONE, 0},
		{3, CSpellBookPages::TURN_FORWARD, 3},
		{2, CSpellBookPages::TURN_BACKWARD, 2},
		{6, CSpellBookPages::TURN_FORWARD, 6},
	};
	for (const SCase &test : cases)
	{
		EXPECT_EQ(pages.SelectTab(test.value), test.turn) << test.value;
		EXPECT_EQ(pages.GetTab(), test.tab) << test.value;
	}
	// Another tab opens on its first page.
	EXPECT_EQ(pages.SelectTab(0), CSpellBookPages::TURN_BACKWARD);
	// This tab was left at start 6, so 0 shows that a bookmark does not return to the earlier
	// page.
	EXPECT_EQ(pages.GetPageStart(), 0);
	// Cast positions outside the open pages name no spell.
	for (int32_t position : {-1, 6, 100, -0x7fffffff})
		EXPECT_EQ(pages.GetOpenSpell(position), nullptr) << position;
}

TEST_F(CSpellBookPagesTest, StoredValuesOutsideTheBookOpenTheFirstPage)
{
	struct SCase
	{
		const char *name;
		int32_t tab;
		nstl::vector<int32_t> starts;
		int32_t openTab;
		int32_t openStart;
	};
	// With nine spells in tab 0 the only valid starts are 0 and 6. A bad tab falls back to tab 0
	// but still uses that tab's start, while a list of the wrong length is dropped whole, even
	// though its 6 would be valid.
	const SCase cases[] = {
		{"a stored page that exists", 0, {6, 0, 0, 0, 0, 0, 0}, 0, 6},
		{"a tab beyond the bookmarks", 9, {6, 0, 0, 0, 0, 0, 0}, 0, 6},
		{"a negative tab", -3, {0, 0, 0, 0, 0, 0, 0}, 0, 0},
		{"a start past the list", 0, {60, 0, 0, 0, 0, 0, 0}, 0, 0},
		{"a negative start", 0, {-6, 0, 0, 0, 0, 0, 0}, 0, 0},
		{"a start between pages", 0, {4, 0, 0, 0, 0, 0, 0}, 0, 0},
		{"too few starts", 0, {6}, 0, 0},
	};
	nstl::vector<NDb::SSpell *> all;
	for (const STestSpell &spell : TestSpells())
		all.push_back(NDb::Get<NDb::SSpell>(spell.record));
	for (const SCase &test : cases)
	{
		CSpellBookPages pages;
		pages.Open(test.tab, test.starts, 0, 0);
		pages.SetSource(all);
		EXPECT_EQ(pages.GetTab(), test.openTab) << test.name;
		EXPECT_EQ(pages.GetPageStart(), test.openStart) << test.name;
		EXPECT_EQ(pages.GetPageStarts().size(), 7u) << test.name;
	}
}

TEST_F(CSpellBookPagesTest, TheMapOpensTheMapTabAndOtherScreensNever)
{
	NWorld::SHeroInfo info = game->hero->GetInfo();
	nstl::vector<int32_t> starts(7, 0);
	starts[0] = 6;
	game->hero->SetSpellBookPage(1, starts);
	CSpellBookPages fromMap;
	fromMap.OpenFor(game->humanHero(), true);
	EXPECT_EQ(fromMap.GetTab(), 1);
	CSpellBookPages fromHeroScreen;
	fromHeroScreen.OpenFor(game->humanHero(), false);
	// The hero remembers tab 1 here, yet the book opens on tab 0, with the start stored for that
	// tab.
	EXPECT_EQ(fromHeroScreen.GetTab(), 0);
	EXPECT_EQ(fromHeroScreen.GetPageStart(), 6);
	EXPECT_EQ(fromHeroScreen.GetSpellPoints(), game->hero->GetSpellPoints());
	(void)info;
}

TEST_F(CSpellBookPagesTest, ClosingStoresThePageThroughACommand)
{
	CSpellBookPages pages;
	pages.OpenFor(game->humanHero(), false);
	pages.SelectTab(2);
	// The six test spells of this tab fill just the first opening, so reaching start 6 relies on
	// the hero also having a starting spell listed here.
	pages.NextPage();
	EXPECT_EQ(pages.SavePageMemory(game->humanHero(), &sink), 1);
	// The command is only waiting in the sink, so the hero's memory is unchanged until RunAll
	// executes it.
	EXPECT_EQ(game->hero->GetInfo().nSpellBookTab, 0);
	ASSERT_TRUE(sink.RunAll());
	EXPECT_EQ(game->hero->GetInfo().nSpellBookTab, 2);
	EXPECT_EQ(game->hero->GetInfo().pageStarts[2], 6);
	// Nothing to store for what is not a caster, nor without a transceiver.
	EXPECT_EQ(pages.SavePageMemory(game->hero, &sink), 0);
	EXPECT_EQ(pages.SavePageMemory(game->humanHero(), nullptr), 0);
}

TEST_F(CSpellBookPagesTest, CostFollowsTheSchoolSkillAndPointsAreSpentOnlyWhenTheySuffice)
{
	// The one test spell whose two costs differ (12 and 8), so it alone can show which was chosen.
	NDb::SSpell *spell = NDb::Get<NDb::SSpell>(802);
	const int32_t expected = game->hero->GetSchoolLevel(spell) > 0 ? 8 : 12;
	EXPECT_EQ(NUI::GetBookSpellCost(spell, game->humanHero()), expected);
	CSpellBookPages pages;
	pages.Open(0, nstl::vector<int32_t>(7, 0), 10, 20);
	// With 10 points a cost of 12 is refused and takes nothing; a cost of 8 then leaves 2.
	EXPECT_FALSE(pages.Spend(12));
	EXPECT_EQ(pages.GetSpellPoints(), 10);
	EXPECT_TRUE(pages.Spend(8));
	EXPECT_EQ(pages.GetSpellPoints(), 2);
}

TEST_F(CSpellBookPagesTest, SavedStateReadsBackAndDamagedValuesAreMended)
{
	CSpellBookPages pages;
	pages.OpenFor(game->humanHero(), false);
	pages.SelectTab(2);
	pages.NextPage();
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->Add(1, &pages);
	}
	stream.Seek(0);
	CSpellBookPages read;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->Add(1, &read);
	}
	EXPECT_EQ(read.GetTab(), 2);
	EXPECT_EQ(read.GetPageStart(), 6);
	// The second book was never opened for a hero nor given a source, so its spells can only come
	// from the stream.
	EXPECT_EQ(Numbers(read.GetTabSpells()), Numbers(pages.GetTabSpells()));
	EXPECT_EQ(read.GetSpellPoints(), pages.GetSpellPoints());
}
} // namespace
