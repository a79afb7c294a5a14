// The statistics window: the mark-up of a line (colour tag, name, ": ",
// value), lines replaced in place and added per exact name, the width the
// lines are laid out at, the drawing order of the hash map with lines 20
// units apart and clipped to the window, a hidden window, clones sharing the
// parsers, and a saved window coming back without lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "ui/virtual_screen.h"
#include "widgets/window_stats_system.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
using namespace NWidgets;

struct STextDraw
{
	// Borrowed address, compared only for identity with the parsers the window's lines hold, so
	// the window has to stay alive while the draws are checked.
	NUI::IML *pText;
	CVec2 position;
	CTRect<float> clip;
};

class CTextVisitor : public NUI::IUIVisitor
{
public:
	void DrawText(NUI::IML *text, const CVec2 &position, const CTRect<float> &clip) override
	{
		draws.push_back(STextDraw{text, position, clip});
	}
	std::vector<STextDraw> draws;
};

// Cuts each UTF-16 unit down to one char, which is exact only for ASCII; the names and values used
// here stay within that.
std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }

class StatsWindowTest : public ::testing::Test
{
protected:
	// At 1024 x 768 a virtual unit is one pixel; tests that check scaling set a smaller screen
	// first. The record cache is cleared because MakeWindow rewrites records under fixed ids.
	void SetUp() override
	{
		NDb::ClearCache();
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
	}
	void TearDown() override { NDb::ClearCache(); }

	// The placement goes into the record before InitByDesc reads it. The parent rectangle stays
	// 1024 x 768 on a smaller screen too, because it is in virtual units.
	static CObj<CWindowStatsSystem> MakeWindow(CVec2 position, CVec2 size)
	{
		NDb::SWindowStatsSystem *record = NDb::GetOrCreate<NDb::SWindowStatsSystem>(7101);
		record->placement.position.Set(position);
		record->placement.size.Set(size);
		record->shared = NDb::GetOrCreate<NDb::SWindowStatsSystemShared>(7102);
		CObj<CWindowStatsSystem> window = new CWindowStatsSystem;
		window->InitByDesc(record);
		window->Reposition(CTRect<float>(0, 0, 1024, 768));
		return window;
	}
	static std::string Markup(CWindowStatsSystem *window, const char16_t *name)
	{
		// A missing name gives "(none)", so a lost line shows up as a failed comparison instead of
		// dereferencing end().
		auto it = window->GetLines().find(nstl::wstring(name));
		return it == window->GetLines().end() ? "(none)" : Narrow(it->second.wszMarkup);
	}
};

TEST_F(StatsWindowTest, ALineIsTheColourTagNameAndValue)
{
	CObj<CWindowStatsSystem> window = MakeWindow(CVec2(0, 0), CVec2(300, 200));
	struct SCase
	{
		const char16_t *name, *value;
		uint32_t colour;
		const char *markup;
	};
	// Five calls leave four keys: "fps", "tris", the empty name and "FPS". The colour 0x80 shows
	// the padding to eight hex digits, and the empty name shows that it is a key like another.
	const SCase cases[] = {{u"fps", u"60", 0xFF00FF00, "<color=FF00FF00>fps: 60"},
		{u"tris", u"1200", 0x80, "<color=00000080>tris: 1200"}, {u"", u"lonely", 0xFFFFFFFF, "<color=FFFFFFFF>: lonely"},
		{u"fps", u"59", 0xFFFF0000, "<color=FFFF0000>fps: 59"}, {u"FPS", u"1", 0xFFABCDEF, "<color=FFABCDEF>FPS: 1"}};
	for (const SCase &c : cases)
	{
		// Checked straight after each call, since the second "fps" overwrites the mark-up of the
		// first.
		window->SetStat(c.name, c.value, c.colour);
		EXPECT_EQ(Markup(window, c.name), c.markup);
	}
	EXPECT_EQ(window->GetLines().size(), 4u) << "the same name replaces its line; another case adds one";
}

TEST_F(StatsWindowTest, LinesAreLaidOutAtTheWindowsWidthInPixelsWhenSet)
{
	NUI::SetScreenSizeGlobal(800, 600);
	CObj<CWindowStatsSystem> window = MakeWindow(CVec2(0, 0), CVec2(300, 200));
	window->SetStat(u"a", u"1", 0xFFFFFFFF);
	EXPECT_EQ(window->GetLines().find(u"a")->second.nWidth, 234); // 300 x 800 / 1024 = 234.375
	// Mask 4 applies the width, so the window grows from 300 to 600 units while the line keeps its
	// old layout.
	window->SetPlacement(0, 0, 600, 200, 4);
	EXPECT_EQ(window->GetLines().find(u"a")->second.nWidth, 234) << "a later size does not lay the line out again";
	window->SetStat(u"a", u"2", 0xFFFFFFFF);
	// 600 x 800 / 1024 = 468.75, so the width is cut down to whole pixels; rounding would give
	// 469.
	EXPECT_EQ(window->GetLines().find(u"a")->second.nWidth, 468);
}

TEST_F(StatsWindowTest, LinesAreDrawnInTheMapsOrderTwentyUnitsApart)
{
	NUI::SetScreenSizeGlobal(512, 384);
	// At half size the corner (100, 40) lands on (50, 20), and the far corner (400, 240) on (200,
	// 120), which is the clip expected below.
	CObj<CWindowStatsSystem> window = MakeWindow(CVec2(100, 40), CVec2(300, 200));
	// "a" (97) and "n" (110) share bucket 6 of 13; "b" (98) is bucket 7.
	window->SetStat(u"b", u"x", 0xFFFFFFFF);
	// Within a bucket the later entry comes first: "n" is set after "a" and is drawn before it.
	window->SetStat(u"a", u"y", 0xFFFFFFFF);
	window->SetStat(u"n", u"z", 0xFFFFFFFF);
	CTextVisitor visitor;
	window->Draw(&visitor);
	ASSERT_EQ(visitor.draws.size(), 3u);
	const char16_t *order[] = {u"n", u"a", u"b"};
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_EQ(visitor.draws[i].pText, window->GetLines().find(order[i])->second.pParser.GetPtr()) << i;
		EXPECT_FLOAT_EQ(visitor.draws[i].position.x, 50);
		EXPECT_FLOAT_EQ(visitor.draws[i].position.y, 20 + 10 * float(i)) << "half of 20 units at half the size";
		EXPECT_EQ(visitor.draws[i].clip, CTRect<float>(50, 20, 200, 120));
	}
	// Hidden: no lines drawn, but setting still lays them out.
	window->Show(false);
	window->SetStat(u"c", u"w", 0xFF000000);
	// The visitor only appends, so the three earlier draws have to go before an empty list proves
	// anything.
	visitor.draws.clear();
	window->Draw(&visitor);
	EXPECT_TRUE(visitor.draws.empty());
	EXPECT_EQ(Markup(window, u"c"), "<color=FF000000>c: w");
}

TEST_F(StatsWindowTest, TheOrderChangesWhenTheMapGrows)
{
	CObj<CWindowStatsSystem> window = MakeWindow(CVec2(0, 0), CVec2(300, 200));
	std::vector<nstl::wstring> names;
	for (char16_t c = u'A'; c < u'A' + 14; ++c)
		names.push_back(nstl::wstring(1, c));
	// Sets 13 of the 14 names: one entry per bucket on average still does not grow the map, and
	// the next one does.
	for (size_t i = 0; i + 1 < names.size(); ++i)
		window->SetStat(names[i], u"v", 0xFFFFFFFF);
	EXPECT_EQ(window->GetLines().bucket_count(), 13u);
	window->SetStat(names.back(), u"v", 0xFFFFFFFF);
	EXPECT_EQ(window->GetLines().bucket_count(), 29u);
	// 29 buckets: the codes 65 to 78 fall into buckets 7 to 20 in order.
	CTextVisitor visitor;
	// With 13 buckets "N" (78) would share bucket 0 with "A" (65) and come out ahead of it as the
	// newer entry. After the growth it is last, so the alphabetical order checked here depends on
	// the rehash.
	window->Draw(&visitor);
	ASSERT_EQ(visitor.draws.size(), 14u);
	for (size_t i = 0; i < names.size(); ++i)
		EXPECT_EQ(visitor.draws[i].pText, window->GetLines().find(names[i])->second.pParser.GetPtr()) << i;
}

TEST_F(StatsWindowTest, ClonesShareParsersAndSavesKeepNoLines)
{
	CObj<CWindowStatsSystem> window = MakeWindow(CVec2(10, 10), CVec2(300, 200));
	window->SetStat(u"fps", u"60", 0xFF00FF00);
	CObj<CWindowStatsSystem> clone = dynamic_cast<CWindowStatsSystem *>(window->Clone());
	ASSERT_TRUE(clone);
	ASSERT_EQ(clone->GetLines().size(), 1u);
	EXPECT_EQ(clone->GetLines().find(u"fps")->second.pParser.GetPtr(), window->GetLines().find(u"fps")->second.pParser.GetPtr());

	CMemoryStream stream;
	{
		// The inner block destroys the writing saver before the stream is rewound and read.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &window);
	}
	stream.Seek(0);
	CObj<CWindowStatsSystem> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		// The number has to match the one the window was written under.
		saver.Add(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(loaded->GetLines().empty());
	EXPECT_EQ(loaded->GetInstanceDesc()->placement.size.value, CVec2(300, 200));
	// Compares addresses: the loaded window points at the cached shared record, not at a copy, so
	// the cache must not be cleared between saving and this check.
	EXPECT_EQ(loaded->GetSharedDesc(), NDb::GetOrCreate<NDb::SWindowStatsSystemShared>(7102));
}
} // namespace
