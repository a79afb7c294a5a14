// Tagged text measurement with a font of round numbers (line height 22, 8
// pixels a letter, 4 a space, "A" then "V" kerned by -3): empty texts, line
// breaks by tag, by width and by the end of the text, leading and trailing
// spaces, words wider than the limit, tabs, unclosed tags, the bracket
// tags, no wrapping, sizes and faces by tag, the screen size, the words of
// a tag, and the formatter saved and loaded.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene2d/font.h"
#include "scene2d/text_formater.h"

namespace NTextFormaterTest
{
namespace
{
using namespace NGScene;

template <class T, uint32_t ID> class CSetNode : public CFuncBase<T>
{
	OBJECT_BASIC_METHODS(CSetNode);

public:
	static constexpr uint32_t CLASS_ID = ID;
	void Set(const T &newValue)
	{
		this->value = newValue;
		this->IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &this->value);
		return 0;
	}
};
using CTextNode = CSetNode<nstl::wstring, 0x7E5A0101>;
using CLimitNode = CSetNode<CTPoint<int32_t>, 0x7E5A0102>;
using CScreenNode = CSetNode<CVec2, 0x7E5A0103>;
REGISTER_CLASS(CTextNode::CLASS_ID, CTextNode)
REGISTER_CLASS(CLimitNode::CLASS_ID, CLimitNode)
REGISTER_CLASS(CScreenNode::CLASS_ID, CScreenNode)

class CHeldFont : public CFileFont
{
	OBJECT_NOCOPY_METHODS(CHeldFont);

public:
	CHeldFont() = default;
	explicit CHeldFont(CFontFormatInfo *font) { pValue = font; }
	void Recalc() override {}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddObj(1, &pValue);
		return 0;
	}
};
REGISTER_CLASS(0x7E5A0104, CHeldFont)

// Height 18 and gap 4: at 22 pixels one texel is one pixel.
CFontFormatInfo *MakeFont(int32_t letter)
{
	CFontFormatInfo *font = new CFontFormatInfo;
	font->SetMetrics(18, 4, 8, 0, 0, u'?');
	for (char16_t c = 33; c < 127; ++c)
		font->SetGlyph(c, SFontGlyph{0, 0, 8, 18, 1, letter - 1, letter});
	font->SetGlyph(u' ', SFontGlyph{0, 0, 4, 18, 0, 4, 4});
	font->SetGlyph(u'<', SFontGlyph{0, 0, 8, 18, 1, 7, 10});
	font->SetGlyph(u'>', SFontGlyph{0, 0, 8, 18, 1, 7, 12});
	font->SetKerning(u'V', u'A', -3);
	return font;
}

class TextFormaterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		table = new CTextLocaleInfo;
		table->AddEntry(new CFontInfo(SFontKey{22, "System"}, nullptr, new CHeldFont(MakeFont(8))));
		table->AddEntry(new CFontInfo(SFontKey{22, "Courier"}, nullptr, new CHeldFont(MakeFont(10))));
		screen = new CScreenNode;
		screen->Set(CVec2(1024, 768));
		text = new CTextNode;
		limit = new CLimitNode;
		limit->Set(CTPoint<int32_t>(-1, 0));
		formater = CreateTextFormater(table, screen, text, limit, true);
	}
	void TearDown() override { ClearFrameRing(); }
	// The measured size after the next frame's refresh.
	std::pair<int32_t, int32_t> Measure(const char16_t *value, int32_t width)
	{
		text->Set(value);
		limit->Set(CTPoint<int32_t>(width, 0));
		AdvanceFrameRing();
		formater->Refresh();
		return {formater->GetValue().nWidth, formater->GetValue().nHeight};
	}

	CObj<CTextLocaleInfo> table;
	CObj<CScreenNode> screen;
	CObj<CTextNode> text;
	CObj<CLimitNode> limit;
	CObj<CTextFormater> formater;
};

TEST_F(TextFormaterTest, MeasuresLinesByTheRulesOfTheTagLanguage)
{
	struct SCase
	{
		const char16_t *text;
		int32_t limit;
		int32_t width, height;
	};
	const SCase cases[] = {
		{u"", 100, 0, 0},
		{u"abc", -1, 24, 22},
		{u"abc<br>de", -1, 24, 44},           // two lines, the wider counts
		{u"de<br>abc", -1, 24, 44},
		{u"  abc", -1, 24, 22},               // leading spaces do not count
		{u"ab cd", 30, 20, 44},               // the space before the wrap counts on its line
		{u"ab cd", 36, 36, 22},
		{u"abcdef", 20, 24, 66},              // an empty line, "abc" wider than the limit, "def"
		{u"x<br>abcdef", 20, 24, 110},        // the empty line takes the previous line's height
		{u"AV", -1, 13, 22},                  // kerning
		{u"a\tb", -1, 40, 22},                // the tab runs to the next stop of 32
		{u"a<b", -1, 16, 22},                 // "<" without ">" has no width
		{u"<lb>x<rb>", -1, 30, 22},           // full advances of "<" and ">"
		{u"aaaa aaaa aaaa", -1, 104, 22},     // no limit: no wrap
		{u"aaaa aaaa aaaa", 40, 36, 66},
		{u"<nowrap>aaaa aaaa aaaa", 40, 104, 22},
		{u"<center>aaaa aaaa aaaa", 40, 36, 66}, // other alignments change nothing
		{u"a\nb", -1, 8, 44},
		{u"<unknown>ab<color=red>c", -1, 24, 22},
		{u"<font size=44px>ab", -1, 32, 44},  // 44 pixels: twice the font
		{u"<font size=11pt>abcd", -1, 16, 11}, // 11 virtual units on a 1024-wide screen
		{u"<font size=11>abcd", -1, 16, 11},
		{u"<font size=11em>abcd", -1, 16, 11}, // an unknown unit: 11 as it stands
		{u"<font size=large>ab", -1, 23, 32},  // 32 virtual units: 2 x 8 x 32 / 22
		{u"<font size=small face=Courier>ab", -1, 14, 16},
		{u"<font face=Courier>ab<font face=System>ab", -1, 36, 22},
		{u"<font face=\"Courier\">ab", -1, 16, 22}, // a quoted face is not taken
		{u"<font size = 44px>ab", -1, 32, 44},
	};
	for (const SCase &c : cases)
	{
		const auto size = Measure(c.text, c.limit);
		EXPECT_EQ(size.first, c.width) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
		EXPECT_EQ(size.second, c.height) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
	}
}
TEST_F(TextFormaterTest, MeasuresAgainWhenTheScreenSizeChanges)
{
	EXPECT_EQ(Measure(u"ab<font size=22px>ab", -1), std::make_pair(32, 22));
	EXPECT_FALSE(formater->NeedUpdate());
	// Twice as wide a screen: sizes in virtual units double, pixel sizes stay.
	screen->Set(CVec2(2048, 1536));
	const int version = formater->GetVersion();
	AdvanceFrameRing();
	formater->Refresh();
	EXPECT_EQ(formater->GetVersion(), version + 1);
	EXPECT_EQ(formater->GetValue().nWidth, 48);
	EXPECT_EQ(formater->GetValue().nHeight, 44);
	AdvanceFrameRing();
	formater->Refresh();
	EXPECT_EQ(formater->GetVersion(), version + 1) << "nothing changed";
	// Without tags "<" is a letter like any other.
	CObj<CTextFormater> plain = CreateTextFormater(table, screen, text, limit, false);
	text->Set(u"<br>");
	AdvanceFrameRing();
	plain->Refresh();
	EXPECT_EQ(plain->GetValue().nWidth, 4 * 16);
	EXPECT_EQ(plain->GetValue().nHeight, 44);
}

TEST_F(TextFormaterTest, TagWordsArePlainAndPunctuationWithQuotesKept)
{
	struct SCase
	{
		const char16_t *tag;
		std::vector<std::string> words;
	};
	const SCase cases[] = {{u"font size=12px face=Arial", {"font", "size", "=", "12px", "face", "=", "Arial"}},
		{u"font face=\"Times New\" size=12", {"font", "face", "=\"", "Times New\"", "size", "=", "12"}},
		{u"color=#ff00ff", {"color", "=#", "ff00ff"}}, {u"a\nb", {"a", "b"}}, {u"", {}}};
	for (const SCase &c : cases)
	{
		std::vector<std::string> words;
		for (const STagWord &word : SplitTagWords(c.tag))
			words.push_back(std::string(word.wszText.begin(), word.wszText.end()));
		EXPECT_EQ(words, c.words);
	}
}

TEST_F(TextFormaterTest, ColoursAndAlignmentsAreKeptInTheStyle)
{
	struct SCase
	{
		const char16_t *text;
		uint32_t colour;
		int32_t alignment;
	};
	const SCase cases[] = {{u"<color=orange>", 0xFFFF8040, 0}, {u"<color=80FF0000><right>", 0x80FF0000, 1},
		{u"<color=beige><justify>", 0xFFD1B7A7, 3}, {u"<color = red>", 0xFFFF0000, 0}, {u"<colorful>", 0xFFFFFFFF, 0}, {u"<color=lightblue><nowrap>", 0xFF0065D5, 4}};
	for (const SCase &c : cases)
	{
		Measure(c.text, -1);
		EXPECT_EQ(formater->GetStyle().nColour, c.colour);
		EXPECT_EQ(formater->GetAlignment(), c.alignment);
	}
	// Runs of the value: one per size word and font, made on demand.
	STextRun *run = formater->FindRun(formater->GetStyle());
	EXPECT_EQ(formater->FindRun(formater->GetStyle()), run);
	EXPECT_EQ(formater->GetValue().runs.size(), 1u);
}

TEST_F(TextFormaterTest, ASavedFormaterMeasuresTheSameAfterLoading)
{
	Measure(u"aaaa aaaa<font size=44px>b", 40);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &formater);
		saver.Add(2, &table);
	}
	stream.Seek(0);
	CObj<CTextFormater> loaded;
	CObj<CTextLocaleInfo> loadedTable;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &loaded);
		saver.Add(2, &loadedTable);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetStyle().nSizeWord, 44 | TEXT_SIZE_PIXELS);
	loaded->Recalc();
	EXPECT_EQ(loaded->GetValue().nWidth, formater->GetValue().nWidth);
	EXPECT_EQ(loaded->GetValue().nHeight, formater->GetValue().nHeight);
}
// The demo's own System font as the font compiler made it: a word measures
// what the 2D font's pen walks over it, its advances and kerning.
TEST(TextFormaterDemoFont, AWordMeasuresThePenAdvanceOfTheFont)
{
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	CObj<CTextLocaleInfo> locale = new CTextLocaleInfo;
	CFontInfo *entry = locale->GetFont(SFontKey{16, "System"});
	ASSERT_NE(entry, nullptr);
	ASSERT_NE(entry->GetFont(), nullptr);
	const CFontFormatInfo &font = *entry->GetFont();
	const int32_t pixels = font.GetLineHeight(); // drawn unscaled
	const float pen = MeasureText(font, u"Wood", 4, float(pixels));
	EXPECT_GT(pen, 30.0f);

	CObj<CScreenNode> screen = new CScreenNode;
	screen->Set(CVec2(1024, 768));
	CObj<CTextNode> text = new CTextNode;
	CObj<CLimitNode> limit = new CLimitNode;
	limit->Set(CTPoint<int32_t>(-1, 0));
	CObj<CTextFormater> formater = CreateTextFormater(locale, screen, text, limit, true);
	const std::string tag = "<font face=System size=" + std::to_string(pixels) + "px>Wood";
	text->Set(nstl::wstring(std::u16string(tag.begin(), tag.end()).c_str()));
	AdvanceFrameRing();
	formater->Refresh();
	EXPECT_NEAR(float(formater->GetValue().nWidth), pen, 1.0f);
	EXPECT_EQ(formater->GetValue().nHeight, pixels);
	formater = nullptr;
	locale = nullptr;
	ClearFrameRing();
	NDataStorage::Shutdown();
	NDb::ClearCache();
}
} // namespace
} // namespace NTextFormaterTest
