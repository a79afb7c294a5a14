// Mark-up text measured with the demo fonts the font compiler made: a line's
// width is the sum of the font's advances and kerning at the requested size,
// a character the font lacks takes the default character's advance, and
// windows and icon outliners get their texts from this library.
#include <gtest/gtest.h>

#include <string>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene2d/icon_outliner.h"
#include "scene2d/text_locale_info.h"
#include "ui/ml_parser.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/placed_text.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"

LINK_REGISTRATION_UNIT(UIText)

namespace
{
using namespace NUIText;

class MLDemoFontsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(1024, 768);
		locale = new NGScene::CTextLocaleInfo;
		ASSERT_EQ(locale->GetEntries().size(), 3u);
		table = std::make_unique<CMLFontTable>(locale);
		previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(table.get());
	}
	void TearDown() override
	{
		NUI::SetMLFontTable(previous);
		table.reset();
		locale = nullptr;
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	// The pen advance of one run (a word or a run of spaces) as the font's
	// data gives it: each character's whole advance (FreeType's, as the font
	// compiler stored it) and its kerning against the run's previous character.
	static double RunWidth(const NGScene::CFontFormatInfo &font, const std::u16string &run, double scale)
	{
		double pen = 0;
		char16_t before = 0;
		for (char16_t ch : run)
		{
			const NGScene::SFontGlyph *glyph = font.GetGlyph(ch);
			pen += (font.GetKerning(ch, before) + glyph->fullAdvance) * scale;
			before = ch;
		}
		return pen;
	}

	CObj<NGScene::CTextLocaleInfo> locale;
	std::unique_ptr<CMLFontTable> table;
	NUI::IMLFontTable *previous = nullptr;
};

struct SLineCase
{
	const char *face;
	int32_t size;
	std::u16string words; // runs split at spaces, as the parser splits them
};

TEST_F(MLDemoFontsTest, LineWidthIsTheSumOfAdvancesAndKerning)
{
	const SLineCase cases[] = {
		{"System", 16, u"AVATAR Wave, Today"},
		{"Impact", 24, u"Tower of the Vale"},
		{"Courier", 16, u"spawn hero 7, AVATAR"},
		{"System", 16, u"\u00C5ngstr\u00F6m \u4E00"}, // the last one falls back to the default character
	};
	bool sawKerning = false;
	for (const SLineCase &line : cases)
	{
		NGScene::CFontInfo *info = locale->GetFont(NGScene::SFontKey{line.size, line.face});
		ASSERT_NE(info, nullptr);
		const NGScene::CFontFormatInfo &font = *info->GetFont();
		const double scale = double(line.size) / font.GetLineHeight();
		double expected = 0;
		size_t start = 0;
		while (start < line.words.size())
		{
			const bool space = line.words[start] == u' ';
			size_t end = start;
			while (end < line.words.size() && (line.words[end] == u' ') == space)
				++end;
			const std::u16string run = line.words.substr(start, end - start);
			expected += RunWidth(font, run, scale);
			for (size_t i = 1; i < run.size(); ++i)
				sawKerning |= font.GetKerning(run[i], run[i - 1]) != 0;
			start = end;
		}
		const std::u16string prefix =
			u"<font face=" + std::u16string(line.face, line.face + std::string(line.face).size()) + u" size=" +
			(line.size == 24 ? std::u16string(u"24") : std::u16string(u"16")) + u">";
		CObj<NUI::CML> parser = NUI::CreateCML();
		parser->SetText(nstl::wstring((prefix + line.words).c_str()));
		parser->Parse(2000);
		const CVec2 size = parser->GetLayout()->GetSize();
		EXPECT_NEAR(size.x, expected, 1e-3) << line.face;
		EXPECT_NEAR(size.y, line.size, 1e-3) << line.face;
	}
	EXPECT_TRUE(sawKerning) << "the cases should cross at least one kerning pair";
}

// A character the font lacks, in a font without its default character,
// takes the first glyph of the font's map.
TEST(MLFontAdapterTest, AFontWithoutItsDefaultCharacterFallsBackToItsFirstGlyph)
{
	CObj<NGScene::CFontFormatInfo> font = new NGScene::CFontFormatInfo;
	font->SetMetrics(16, 3, 8, 0, 0, u'?');
	font->SetGlyph(u'A', NGScene::SFontGlyph{4, 0, 14, 19, 1, 11, 12});
	CMLFontAdapter adapter(font);
	NUI::SMLGlyph own;
	ASSERT_TRUE(adapter.GetGlyph(u'A', &own));
	const NUI::SMLGlyph fallback = NUI::GetMLGlyph(adapter, u'Z');
	EXPECT_EQ(fallback.left, 4.0f);
	EXPECT_EQ(fallback.right, 14.0f);
	EXPECT_EQ(fallback.advanceAfter, 11.0f);
	CObj<NGScene::CFontFormatInfo> empty = new NGScene::CFontFormatInfo;
	CMLFontAdapter none(empty);
	EXPECT_EQ(NUI::GetMLGlyph(none, u'Z').advanceAfter, 0.0f);
}

TEST_F(MLDemoFontsTest, ATableOfFacesFindsItsFontsAndTheirTextures)
{
	NUI::SMLFontEntry entry;
	ASSERT_TRUE(table->GetFont(24, "Impact", &entry));
	NUI::SMLFontEntry again;
	ASSERT_TRUE(table->GetFont(24, "Impact", &again));
	EXPECT_EQ(entry.pFont, again.pFont);
	NGScene::CFontInfo *info = dynamic_cast<NGScene::CFontInfo *>(entry.pTextureNode.GetPtr());
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->GetKey().face, nstl::string("Impact"));
	EXPECT_EQ(entry.pFont->GetHeight(), static_cast<float>(info->GetFont()->GetHeight()));
	// An unknown face falls back to the table's System 16.
	ASSERT_TRUE(table->GetFont(30, "NoSuchFace", &entry));
	EXPECT_EQ(dynamic_cast<NGScene::CFontInfo *>(entry.pTextureNode.GetPtr())->GetKey().face, nstl::string("System"));
}

TEST_F(MLDemoFontsTest, WindowsGetPlacedTextsThatLayOutOnlyWhenTheWidthChanges)
{
	CObj<NUI::IPlacedText> made = NUI::CreatePlacedText();
	CPlacedText *text = dynamic_cast<CPlacedText *>(made.GetPtr());
	ASSERT_NE(text, nullptr);
	text->SetText(u"Leave the game");
	EXPECT_EQ(text->GetParser(), nullptr); // no width yet
	text->SetRect(CTRect<float>(10, 10, 210, 50));
	NUI::IML *first = text->GetParser();
	ASSERT_NE(first, nullptr);
	EXPECT_GT(text->GetWidth(), 0.0f);
	text->SetRect(CTRect<float>(40, 70, 240, 90)); // moved, same width
	EXPECT_EQ(text->GetParser(), first);
	text->SetRect(CTRect<float>(40, 70, 300, 90));
	EXPECT_NE(text->GetParser(), first);
	text->SetRect(CTRect<float>(40, 70, 40, 90));
	EXPECT_EQ(text->GetParser(), nullptr);
	EXPECT_EQ(text->GetWidth(), 0.0f);
}

TEST_F(MLDemoFontsTest, OutlinerTextItemsAreLaidOutAsMarkup)
{
	CObj<NGScene::CIconOutliner> outliner = new NGScene::CIconOutliner(0, 2, 0, 0);
	nstl::vector<NGScene::SIconOutlinerItem> items;
	NGScene::SIconOutlinerItems::AddText(&items, u"<font face=Impact size=24>Gold");
	NGScene::SIconOutlinerItems::AddText(&items, u"7");
	items[1].anchor = 5; // no such item: ignored
	outliner->SetItems(items);
	CObj<NUI::CML> parser = NUI::CreateCML();
	parser->SetText(u"<font face=Impact size=24>Gold");
	parser->Parse(448);
	const CTPoint<int32_t> size = parser->GetSize();
	ASSERT_GT(size.x, 0);
	const nstl::vector<NGScene::SIconOutlinerItem> &laidOut = outliner->GetLaidOutItems();
	ASSERT_EQ(laidOut.size(), 2u);
	EXPECT_EQ(laidOut[0].size.x, static_cast<float>(size.x));
	EXPECT_EQ(laidOut[0].size.y, static_cast<float>(size.y));
	EXPECT_EQ(laidOut[1].position.x, 8.0f);
	// No filter of its own: 8 pixels of room on every side.
	EXPECT_EQ(outliner->GetTextureWidth(), size.x + 16);
	EXPECT_EQ(outliner->GetTextureHeight(), size.y + 16);

	// The text layouts are saved with the outliner.
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &outliner);
	}
	stream.Seek(0);
	CObj<NGScene::CIconOutliner> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	ASSERT_NE(loaded->GetTextLayout(0), nullptr);
	EXPECT_EQ(loaded->GetTextLayout(0)->GetSize(), outliner->GetTextLayout(0)->GetSize());
	ASSERT_NE(loaded->GetTextLayout(1), nullptr);
}
} // namespace
