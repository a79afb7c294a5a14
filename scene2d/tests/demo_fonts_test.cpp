// The demo fonts the font compiler made, read back by the game's font reader
// and checked against FreeType for the same DejaVu face and pixel size:
// advances and kerning rounded to the nearest integer (ties to even).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene2d/font.h"
#include "scene/records/surface_records.h"
#include "scene2d/text_locale_info.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)

namespace
{
using namespace NGScene;

struct SDemoFont
{
	int32_t record;
	const char *face;
	int32_t size;
	const char *file; // the DejaVu face that draws it
};
const SDemoFont DEMO_FONTS[] = {
	{1, "System", 16, "DejaVuSans.ttf"},
	{2, "Impact", 24, "DejaVuSansCondensed-Bold.ttf"},
	{3, "Courier", 16, "DejaVuSansMono.ttf"},
};

std::vector<uint8_t> ReadBytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t Round(FT_Pos value) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(value) / 64.0)); }

class CFreeTypeFace
{
public:
	CFreeTypeFace(const char *file, int32_t size)
	{
		EXPECT_EQ(FT_Init_FreeType(&library), 0);
		const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + file;
		EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
		EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
	}
	~CFreeTypeFace()
	{
		FT_Done_Face(face);
		FT_Done_FreeType(library);
	}
	FT_Face face = nullptr;

private:
	FT_Library library = nullptr;
};

CObj<CFontFormatInfo> ReadDemoFont(int32_t record)
{
	const std::vector<uint8_t> bytes = ReadBytes(std::string(ENGINE_BINARY_DIR) + "/data/bin/Fonts/" + std::to_string(record));
	nstl::string reason;
	CObj<CFontFormatInfo> font = ReadFontImage(bytes.data(), static_cast<int>(bytes.size()), &reason);
	EXPECT_TRUE(IsValid(font)) << reason.c_str();
	return font;
}

TEST(DemoFontsTest, AdvancesAndMetricsAreFreeTypes)
{
	for (const SDemoFont &demo : DEMO_FONTS)
	{
		SCOPED_TRACE(demo.face);
		CObj<CFontFormatInfo> font = ReadDemoFont(demo.record);
		ASSERT_TRUE(IsValid(font));
		CFreeTypeFace ft(demo.file, demo.size);
		EXPECT_EQ(font->GetHeight(), demo.size);
		EXPECT_EQ(font->GetLineHeight(), Round(ft.face->size->metrics.height));
		EXPECT_EQ(font->GetDefaultChar(), u'?');
		int checked = 0;
		for (const auto &entry : font->GetGlyphs())
		{
			const char16_t ch = static_cast<char16_t>(entry.first);
			const SFontGlyph &glyph = entry.second;
			ASSERT_EQ(FT_Load_Char(ft.face, ch, FT_LOAD_DEFAULT), 0);
			const int32_t advance = Round(ft.face->glyph->advance.x);
			EXPECT_EQ(glyph.fullAdvance, advance) << int(ch);
			// The pen walks the whole advance: before the cell, then after it
			// from the cell's left edge.
			EXPECT_EQ(glyph.advanceBefore + glyph.advanceAfter, advance) << int(ch);
			EXPECT_EQ(glyph.bottom - glyph.top, font->GetLineHeight()) << int(ch);
			++checked;
		}
		EXPECT_GE(checked, 95 + 96);
		// At its own line height a font draws unscaled: "Hello" measures its advances.
		const char16_t hello[] = u"Hello";
		int32_t expected = 0;
		FT_UInt previous = 0;
		for (char16_t ch : std::u16string(hello))
		{
			const FT_UInt index = FT_Get_Char_Index(ft.face, ch);
			FT_Vector kerning{};
			if (previous != 0 && FT_HAS_KERNING(ft.face))
				FT_Get_Kerning(ft.face, previous, index, FT_KERNING_UNFITTED, &kerning);
			FT_Load_Glyph(ft.face, index, FT_LOAD_DEFAULT);
			expected += Round(kerning.x) + Round(ft.face->glyph->advance.x);
			previous = index;
		}
		EXPECT_FLOAT_EQ(MeasureText(*font, hello, 5, static_cast<float>(font->GetLineHeight())), static_cast<float>(expected));
	}
}

TEST(DemoFontsTest, KerningIsFreeTypes)
{
	const std::u16string letters = u"AVWTYLPFkoeyrv.,'\"-AaTo";
	for (const SDemoFont &demo : DEMO_FONTS)
	{
		SCOPED_TRACE(demo.face);
		CObj<CFontFormatInfo> font = ReadDemoFont(demo.record);
		ASSERT_TRUE(IsValid(font));
		CFreeTypeFace ft(demo.file, demo.size);
		int nonZero = 0;
		for (char16_t previous : letters)
			for (char16_t current : letters)
			{
				FT_Vector kerning{};
				if (FT_HAS_KERNING(ft.face))
					FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, previous), FT_Get_Char_Index(ft.face, current), FT_KERNING_UNFITTED, &kerning);
				EXPECT_EQ(font->GetKerning(current, previous), Round(kerning.x)) << int(previous) << " " << int(current);
				nonZero += Round(kerning.x) != 0;
			}
		// The proportional faces kern pairs like "AV"; the monospaced one does not.
		if (std::string(demo.face) != "Courier")
		{
			EXPECT_GT(nonZero, 0);
		}
	}
}

TEST(DemoFontsTest, MissingGlyphsDrawTheDefaultCharacter)
{
	CObj<CFontFormatInfo> font = ReadDemoFont(2);
	ASSERT_TRUE(IsValid(font));
	const SFontGlyph *question = font->GetGlyph(u'?');
	ASSERT_NE(question, nullptr);
	for (char16_t missing : {u'\u4E00', u'\u0007', u'\uFFFF'})
	{
		EXPECT_FALSE(font->HasGlyph(missing));
		EXPECT_EQ(font->GetGlyph(missing), question);
	}
	// A quad per drawn character, the missing one drawn as '?'.
	SRectList quads;
	const char16_t text[] = u"A\u4E00B";
	AddGlyphQuads(*font, text, 3, static_cast<float>(font->GetLineHeight()), 0, 0, 0xFFFFFFFFu, &quads);
	ASSERT_EQ(quads.rects.size(), 3u);
	EXPECT_EQ(quads.rects[1].srcLeft, static_cast<float>(question->left));
	EXPECT_EQ(quads.rects[1].srcTop, static_cast<float>(question->top));
}

// The demo data mounted as the game mounts it: the locale table finds every
// demo font under its face and size.
TEST(DemoFontsTest, TheLocaleTableHoldsTheDemoFonts)
{
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	{
		CObj<CTextLocaleInfo> table = new CTextLocaleInfo;
		ASSERT_EQ(table->GetEntries().size(), 3u);
		for (const SDemoFont &demo : DEMO_FONTS)
		{
			CFontInfo *found = table->GetFont(SFontKey{demo.size, demo.face});
			ASSERT_NE(found, nullptr) << demo.face;
			EXPECT_EQ(found->GetKey().face, nstl::string(demo.face));
			ASSERT_NE(found->GetFont(), nullptr);
			EXPECT_EQ(found->GetFont()->GetHeight(), demo.size);
			EXPECT_NE(found->GetTextureNode(), nullptr);
		}
		// An unknown face falls back to System 16.
		EXPECT_EQ(table->GetFont(SFontKey{30, "Wingdings"})->GetKey().face, nstl::string("System"));
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();
}
} // namespace
