// Fonts and the locale table on small fonts made here: the search with its
// ties and fallback, kerning keys, glyph fallback, the pen walk at a scale,
// the saved form, and damaged font files refused.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene2d/font.h"
#include "scene2d/text_locale_info.h"

namespace
{
using namespace NGScene;

CObj<CFontFormatInfo> MakeFont(int32_t height, int32_t lineGap)
{
	CObj<CFontFormatInfo> font = new CFontFormatInfo;
	font->SetMetrics(height, lineGap, 7, 12, 0, u'?');
	font->SetGlyph(u'A', SFontGlyph{0, 0, 10, 20, 1, 12, 13});
	font->SetGlyph(u'V', SFontGlyph{10, 0, 18, 20, 0, 9, 9});
	font->SetGlyph(u'?', SFontGlyph{18, 0, 24, 20, 1, 7, 8});
	font->SetKerning(u'V', u'A', -3);
	return font;
}

// An entry for the table with a font of the given size (nothing loaded from files).
class CTestFontLoader : public CFileFont
{
	OBJECT_NOCOPY_METHODS(CTestFontLoader);

public:
	CTestFontLoader() = default;
	explicit CTestFontLoader(CFontFormatInfo *font) { pValue = font; }
	void Recalc() override {}
};

REGISTER_CLASS(0x7E5A0001, CTestFontLoader)

CFontInfo *MakeEntry(const char *face, int32_t size)
{
	return new CFontInfo(SFontKey{size, face}, nullptr, new CTestFontLoader(MakeFont(size, 0)));
}

struct SSearchCase
{
	std::vector<std::pair<const char *, int32_t>> table;
	const char *face;
	int32_t size;
	int expected; // index into table, -1 for none
};

TEST(FontTest, TheTableFindsTheNearestSizeOfTheSameFace)
{
	const SSearchCase cases[] = {
		{{{"Impact", 22}, {"Impact", 26}}, "Impact", 24, 0},                   // a tie keeps the earlier
		{{{"Impact", 22}, {"Impact", 25}}, "Impact", 24, 1},                   // nearer wins
		{{{"Impact", 22}, {"System", 16}}, "impact", 24, 1},                   // faces are case-sensitive: fallback
		{{{"Impact", 22}, {"System", 12}, {"System", 18}}, "Arial", 10, 2},     // fallback is System 16
		{{{"Impact", 22}}, "Arial", 16, -1},                                   // no face, no System
		{{{"Impac", 24}, {"Impact", 40}}, "Impact", 24, 1},                    // same length and bytes only
	};
	for (const SSearchCase &test : cases)
	{
		CObj<CTextLocaleInfo> table = new CTextLocaleInfo;
		std::vector<CFontInfo *> entries;
		for (const auto &entry : test.table)
		{
			entries.push_back(MakeEntry(entry.first, entry.second));
			table->AddEntry(entries.back());
		}
		CFontInfo *found = table->GetFont(SFontKey{test.size, test.face});
		EXPECT_EQ(found, test.expected < 0 ? nullptr : entries[size_t(test.expected)]) << test.face << " " << test.size;
	}
}

TEST(FontTest, KerningKeyHasThePreviousCharacterOnTop)
{
	CObj<CFontFormatInfo> font = MakeFont(20, 0);
	EXPECT_EQ(FontKerningKey(0x56, 0x41), 0x00410056);
	EXPECT_EQ(font->GetKerningPairs().find(0x00410056)->second, -3);
	EXPECT_EQ(font->GetKerning(u'V', u'A'), -3);
	EXPECT_EQ(font->GetKerning(u'A', u'V'), 0);
}

TEST(FontTest, GlyphFallsBackToDefaultThenFirst)
{
	CObj<CFontFormatInfo> font = MakeFont(20, 0);
	EXPECT_EQ(font->GetGlyph(u'Z'), font->GetGlyph(u'?'));
	CObj<CFontFormatInfo> noDefault = new CFontFormatInfo;
	noDefault->SetGlyph(u'B', SFontGlyph{1, 2, 3, 4, 5, 6, 7});
	EXPECT_EQ(noDefault->GetGlyph(u'Z')->left, 1);
	CObj<CFontFormatInfo> empty = new CFontFormatInfo;
	EXPECT_EQ(empty->GetGlyph(u'A'), nullptr);
}

TEST(FontTest, PenWalksKerningAndAdvancesAtTheScale)
{
	// Height 16 + gap 4: drawn at 10 pixels the scale is one half.
	CObj<CFontFormatInfo> font = MakeFont(16, 4);
	EXPECT_FLOAT_EQ(font->GetScale(10), 0.5f);
	SRectList quads;
	const char16_t text[] = u"AV";
	const float end = AddGlyphQuads(*font, text, 2, 10, 100, 50, 0xFF00FF00u, &quads);
	ASSERT_EQ(quads.rects.size(), 2u);
	// A: pen 100 + 1 x 0.5, cell 10 x 20 texels -> 5 x 10 pixels, then + 12 x 0.5.
	EXPECT_FLOAT_EQ(quads.rects[0].x, 100.5f);
	EXPECT_FLOAT_EQ(quads.rects[0].w, 5.0f);
	EXPECT_FLOAT_EQ(quads.rects[0].h, 10.0f);
	EXPECT_FLOAT_EQ(quads.rects[0].y, 50.0f);
	// V after A: kerning -3 and advance before 0.
	EXPECT_FLOAT_EQ(quads.rects[1].x, 106.5f - 1.5f);
	EXPECT_FLOAT_EQ(quads.rects[1].srcLeft, 10.0f);
	EXPECT_FLOAT_EQ(quads.rects[1].srcRight, 18.0f);
	EXPECT_EQ(quads.rects[1].color, 0xFF00FF00u);
	EXPECT_FLOAT_EQ(end, 105.0f + 4.0f + 0.5f);
	EXPECT_FLOAT_EQ(MeasureText(*font, text, 2, 10), end - 100);
}

TEST(FontTest, FontFileReadsBack)
{
	CObj<CFontFormatInfo> font = MakeFont(16, 4);
	nstl::vector<uint8_t> image;
	WriteFontImage(font.GetPtr(), &image);
	nstl::string reason;
	CObj<CFontFormatInfo> read = ReadFontImage(image.data(), int(image.size()), &reason);
	ASSERT_TRUE(IsValid(read)) << reason.c_str();
	EXPECT_EQ(read->GetLineHeight(), 20);
	EXPECT_EQ(read->GetCharWidth(), 7);
	EXPECT_EQ(read->GetDefaultChar(), u'?');
	ASSERT_EQ(read->GetGlyphs().size(), 3u);
	EXPECT_EQ(*read->GetGlyph(u'A'), (SFontGlyph{0, 0, 10, 20, 1, 12, 13}));
	EXPECT_EQ(read->GetKerning(u'V', u'A'), -3);
	// The same iteration order as the written map.
	auto a = font->GetGlyphs().begin();
	for (auto b = read->GetGlyphs().begin(); b != read->GetGlyphs().end(); ++a, ++b)
		EXPECT_EQ(a->first, b->first);
}

TEST(FontTest, DamagedFontFilesAreRefused)
{
	CObj<CFontFormatInfo> font = MakeFont(16, 4);
	nstl::vector<uint8_t> image;
	WriteFontImage(font.GetPtr(), &image);
	nstl::string reason;
	// Every truncation, and a font without glyphs.
	for (size_t length = 0; length < image.size(); ++length)
	{
		CObj<CFontFormatInfo> read = ReadFontImage(image.data(), int(length), &reason);
		if (IsValid(read))
		{
			EXPECT_FALSE(read->GetGlyphs().empty());
		}
	}
	CObj<CFontFormatInfo> empty = new CFontFormatInfo;
	WriteFontImage(empty.GetPtr(), &image);
	EXPECT_FALSE(IsValid(ReadFontImage(image.data(), int(image.size()), &reason)));
	EXPECT_EQ(reason, nstl::string("font without glyphs"));
	const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	EXPECT_FALSE(IsValid(ReadFontImage(junk, sizeof(junk), &reason)));
}

// A kerning, advance or line of 2^31 - 1 texels would make a text measure
// wider than any screen: such a font is refused when it is read.
TEST(FontTest, FontsWithMetricsFarBeyondAnyScreenAreRefused)
{
	const int32_t huge = 0x7FFFFFFF;
	const std::vector<std::pair<const char *, void (*)(CFontFormatInfo *, int32_t)>> cases = {
		{"kerning", [](CFontFormatInfo *f, int32_t v) { f->SetKerning(u'A', u'V', v); }},
		{"advance", [](CFontFormatInfo *f, int32_t v) { f->SetGlyph(u'B', SFontGlyph{0, 0, 10, 20, 0, v, 13}); }},
		{"cell", [](CFontFormatInfo *f, int32_t v) { f->SetGlyph(u'B', SFontGlyph{0, 0, v, 20, 0, 1, 13}); }},
		{"line gap", [](CFontFormatInfo *f, int32_t v) { f->SetMetrics(16, v, 7, 12, 0, u'?'); }},
	};
	for (const auto &[name, damage] : cases)
		for (const int32_t value : {huge, -huge, 100})
		{
			CObj<CFontFormatInfo> font = MakeFont(16, 4);
			damage(font.GetPtr(), value);
			nstl::vector<uint8_t> image;
			WriteFontImage(font.GetPtr(), &image);
			nstl::string reason;
			const bool read = IsValid(ReadFontImage(image.data(), int(image.size()), &reason));
			EXPECT_EQ(read, value == 100) << name << " " << value;
			if (!read)
			{
				EXPECT_EQ(reason, nstl::string("font metrics out of range")) << name;
			}
		}
}

TEST(FontTest, TableEntriesSaveAndLoad)
{
	CObj<CTextLocaleInfo> table = new CTextLocaleInfo;
	table->AddEntry(MakeEntry("Impact", 24));
	table->Update(CVec2(800, 600));
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &table);
	}
	stream.Seek(0);
	CObj<CTextLocaleInfo> read;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &read);
	}
	ASSERT_TRUE(IsValid(read));
	EXPECT_EQ(read->GetScreenSize(), CVec2(800, 600));
	ASSERT_EQ(read->GetEntries().size(), 1u);
	EXPECT_EQ(read->GetEntries()[0]->GetKey().face, nstl::string("Impact"));
	EXPECT_EQ(read->GetEntries()[0]->GetKey().size, 24);
}
} // namespace
