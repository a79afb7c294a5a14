// The mark-up parser beyond line boxes: font requests, per-character
// rectangles, missing glyphs, sizes in whole pixels, saving a parsed text,
// and the safe form of text that comes from players.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "ui/ml_parser.h"
#include "ui/tests/ml_test_font.h"
#include "ui/virtual_screen.h"

namespace
{
using namespace NUI;

// Parses texts against the fixed-metric font table. The table is a member, so a test can read back
// the last font request from it or ask its font for the glyph it expects.
class MarkupParserTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SetScreenSizeGlobal(1024, 768);
		SetMLFontTable(&table);
	}
	// The screen size and the font table are global and tests here change both, so they are put
	// back even after a failed assertion; the table must not outlive the fixture as a dangling
	// pointer.
	void TearDown() override
	{
		SetScreenSizeGlobal(1024, 768);
		SetMLFontTable(nullptr);
	}
	// The default width is the whole screen, which keeps the short texts on one line.
	CObj<CML> Parse(const char16_t *text, int32_t width = 1024)
	{
		CObj<CML> ml = CreateCML();
		ml->SetText(nstl::wstring(text));
		ml->Parse(width);
		return ml;
	}
	// Finds the index-th word entry, counting from 0; the count moves only on word entries because
	// && tests the kind first. The result is null past the last word, and also when that entry is
	// not a text object.
	const CMLTextObject *Word(CML &ml, size_t index)
	{
		size_t seen = 0;
		for (const CMLLayout::SEntry &entry : ml.GetLayout()->GetEntries())
			if (entry.nKind == ML_ENTRY_WORD && seen++ == index)
				return dynamic_cast<const CMLTextObject *>(entry.pObject.GetPtr());
		return nullptr;
	}

	NUITest::CFixedFontTable table;
};

TEST_F(MarkupParserTest, FontRequestsFollowTheSizeUnitsAndTheScreenWidth)
{
	struct SCase
	{
		const char16_t *text;
		float screenWidth;
		int32_t pixels;
		const char *face;
	};
	// A bare number or pt counts in virtual units and scales by screen width / 1024, so 20 asks
	// for 40 pixels at 2048; px is taken as it stands. A quoted face reaches the table with its
	// quotes, and the last row raises 8 to the minimum of 12.
	const SCase cases[] = {
		{u"ab", 1024, 16, "System"},
		{u"ab", 2048, 32, "System"},        // 16 virtual units on a screen twice as wide
		{u"<font size=20>ab", 2048, 40, "System"},
		{u"<font size=20pt>ab", 2048, 40, "System"},
		{u"<font size=20px>ab", 2048, 20, "System"},
		{u"<font size=20em>ab", 2048, 20, "System"}, // an unknown suffix means pixels
		{u"<font face=Impact size=24>ab", 1024, 24, "Impact"},
		{u"<font face=\"Times New Roman\" size=12px>ab", 1024, 12, "\"Times New Roman\""},
		{u"<minfontsize size=12><font size=8px>ab", 1024, 12, "System"},
	};
	for (const SCase &test : cases)
	{
		// Set before parsing, since the requested pixel size depends on the screen width in force
		// then.
		SetScreenSizeGlobal(test.screenWidth, 768);
		// Cleared so that a row which requests no font fails instead of passing on the previous
		// row's value.
		table.lastPixels = 0;
		Parse(test.text);
		EXPECT_EQ(table.lastPixels, test.pixels) << test.screenWidth;
		EXPECT_STREQ(table.lastFace.c_str(), test.face);
	}
}

TEST_F(MarkupParserTest, CharacterRectanglesFollowTheRightEdges)
{
	// Advances of 8, 12, 8 and 8 from x = 100 put the edges at 108, 120, 128 and 136.
	CObj<CML> ml = Parse(u"xW y");
	nstl::vector<CTRect<float>> rects;
	ml->AddRects(&rects, CVec2(100, 50), CTRect<float>());
	ASSERT_EQ(rects.size(), 4u); // x, W, the space, y
	EXPECT_EQ(rects[0], CTRect<float>(100, 50, 108, 66));
	EXPECT_EQ(rects[1], CTRect<float>(108, 50, 120, 66));
	EXPECT_EQ(rects[2], CTRect<float>(120, 50, 128, 66));
	EXPECT_EQ(rects[3], CTRect<float>(128, 50, 136, 66));
}

TEST_F(MarkupParserTest, AMissingGlyphIsDrawnAsTheDefaultCharacter)
{
	// U+4E00 is past 0xFF, where the test font has no glyph.
	CObj<CML> ml = Parse(u"a\u4E00");
	const CMLTextObject *word = Word(*ml, 0);
	ASSERT_NE(word, nullptr);
	ASSERT_EQ(word->GetGlyphQuads().size(), 2u);
	NUI::SMLGlyph question;
	// '?' is 0x3F, column 15 and row 3 of the font's grid, so the quad should start at 180, 48.
	table.font.GetGlyph(u'?', &question);
	EXPECT_EQ(word->GetGlyphQuads()[1].srcLeft, question.left);
	EXPECT_EQ(word->GetGlyphQuads()[1].srcTop, question.top);
	EXPECT_EQ(word->GetSize().x, 16);
}

TEST_F(MarkupParserTest, WithoutAFontTextKeepsItsUnmeasuredSize)
{
	SetMLFontTable(nullptr);
	CObj<CML> ml = Parse(u"ab");
	const CMLTextObject *word = Word(*ml, 0);
	ASSERT_NE(word, nullptr);
	EXPECT_EQ(word->GetSize(), CVec2(20, 20));
	EXPECT_TRUE(word->GetGlyphQuads().empty());
}

TEST_F(MarkupParserTest, SizeIsRoundedUpFromHalfAPixelTiesToEven)
{
	// Justified lines end at fractional widths: 92.8 + 0.5 rounds to 93.
	CObj<CML> ml = Parse(u"<justify>ab cd ef", 100);
	EXPECT_EQ(ml->GetSize(), CTPoint<int32_t>(93, 16));
	// An empty layout is the tie case: 0 + 0.5 goes to the even neighbour 0, where rounding halves
	// up would give 1.
	CObj<CML> empty = Parse(u"");
	EXPECT_EQ(empty->GetSize(), CTPoint<int32_t>(0, 0));
}

TEST_F(MarkupParserTest, AParsedTextIsSavedAndLoadedWithItsLayout)
{
	CObj<CML> ml = Parse(u"<color=red>ab <center>cd", 100);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &ml);
	}
	// Back to the start, or the reader would begin where the writer stopped.
	stream.Seek(0);
	CObj<CML> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	const CMLTextObject *first = Word(*loaded, 0);
	const CMLTextObject *second = Word(*loaded, 1);
	ASSERT_TRUE(first && second);
	EXPECT_EQ(first->GetGlyphQuads()[0].colour, 0xFFFF0000u);
	EXPECT_EQ(second->GetPosition(), Word(*ml, 1)->GetPosition());
	EXPECT_EQ(loaded->GetLayout()->GetSize(), ml->GetLayout()->GetSize());
	// The handlers came back too: parsing again gives the same layout.
	loaded->Parse(100);
	// SetText was not called on the loaded object, so the text must have been saved as well.
	EXPECT_EQ(Word(*loaded, 1)->GetPosition(), Word(*ml, 1)->GetPosition());
}

TEST_F(MarkupParserTest, PlayerTextLosesTagCharactersAndIsCapped)
{
	// Only the three characters go; the words inside the tags stay as ordinary text.
	EXPECT_TRUE(MakeSafeMarkupText(u"<color=red>Bob\"<br>") == nstl::wstring(u"color=redBobbr"));
	EXPECT_TRUE(MakeSafeMarkupText(u"abcdef", 4) == nstl::wstring(u"abcd"));
	// Shown as mark-up, a safe name adds no tags: one word, white.
	CObj<CML> ml = Parse(MakeSafeMarkupText(u"<color=red><br>Eve").c_str());
	// A surviving break tag would add an entry, and a surviving colour tag would turn the word
	// red.
	EXPECT_EQ(ml->GetLayout()->GetEntries().size(), 2u); // the word and the final break
	EXPECT_EQ(Word(*ml, 0)->GetGlyphQuads()[0].colour, 0xFFFFFFFFu);
}
} // namespace
