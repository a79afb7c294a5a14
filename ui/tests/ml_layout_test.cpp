// Mark-up text laid out with a font of fixed metrics: the line boxes of every
// word for a table of texts (wrapping, alignment and justification, tabs,
// floats, vertical alignment, colours, nested and malformed tags).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/ml_parser.h"
#include "ui/tests/ml_test_font.h"
#include "ui/virtual_screen.h"

namespace
{
using namespace NUI;

// Fixes the global screen at 1024 by 768, where virtual units equal pixels, and installs the
// fixed-metric font table, so that the expected boxes can be worked out by hand from the font's
// numbers.
class MarkupLayoutTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SetScreenSizeGlobal(1024, 768);
		SetScreenOriginGlobal(0, 0);
		SetMLFontTable(&table);
	}
	// The global font table points at a member of this fixture, so it has to be cleared before the
	// fixture is destroyed.
	void TearDown() override { SetMLFontTable(nullptr); }

	NUITest::CFixedFontTable table;
};

// Makes the characters printable for the expected strings: a tab becomes a backslash and t, ASCII
// is copied, and anything from 0x80 up becomes '#'.
std::string Narrow(const nstl::wstring &text)
{
	std::string out;
	for (char16_t c : text)
		out += c == 9 ? std::string("\\t") : std::string(1, c < 0x80 ? static_cast<char>(c) : '#');
	return out;
}

std::string Number(float value)
{
	// %g keeps six significant digits and drops trailing zeros, so 16.0f prints as 16 and 38.4f as
	// 38.4 despite its binary rounding error.
	char buffer[32];
	snprintf(buffer, sizeof(buffer), "%g", value);
	return buffer;
}

// "word@x,y WxH" for every word and tab, "; " between, then "| WxH" of the layout.
std::string Describe(CML &ml, bool withColour = false)
{
	std::string out;
	for (const CMLLayout::SEntry &entry : ml.GetLayout()->GetEntries())
	{
		// Entries of other kinds are not printed, so a line break shows only through the y of the
		// words after it.
		if (entry.nKind != ML_ENTRY_WORD || !entry.pObject)
			continue;
		const IMLObject *object = entry.pObject.GetPtr();
		// The name stays for a word entry whose object is not a text object; a tab character
		// inside a word is part of that word's text instead.
		std::string name = "<tab>";
		if (const CMLTextObject *text = dynamic_cast<const CMLTextObject *>(object))
		{
			nstl::wstring chars;
			// The text object holds only a start and a length, so its characters have to be read
			// from the stream of the same parser.
			ml.GetStream()->Extract(text->GetStart(), text->GetLength(), &chars);
			name = Narrow(chars);
		}
		if (!out.empty())
			out += "; ";
		out += name + "@" + Number(object->GetPosition().x) + "," + Number(object->GetPosition().y) + " " +
			Number(object->GetSize().x) + "x" + Number(object->GetSize().y);
		if (withColour)
		{
			// The colour is that of the word's first glyph; an object without glyphs prints as
			// #00000000.
			const CMLTextObject *text = dynamic_cast<const CMLTextObject *>(object);
			char buffer[16];
			snprintf(buffer, sizeof(buffer), "#%08x", text && !text->GetGlyphQuads().empty() ? text->GetGlyphQuads()[0].colour : 0u);
			out += buffer;
		}
	}
	const CVec2 size = ml.GetLayout()->GetSize();
	return out + " | " + Number(size.x) + "x" + Number(size.y);
}

// One row of the table. The expected string is compared with the output of Describe character for
// character, so a change of format there means changing every row.
struct SLayoutCase
{
	const char *what;
	const char16_t *text;
	int32_t width;
	const char *expected;
	// Last and defaulted, so that rows which do not check colours can leave it out.
	bool colour = false;
};

const SLayoutCase CASES[] = {
	{"a word that does not fit wraps; the space that would start the line is dropped", u"aaa bbb ccc", 60,
		"aaa@0,0 24x16; bbb@32,0 24x16; ccc@0,16 24x16 | 56x32"},
	{"a word wider than the line gets a line of its own", u"abcdefghijkl xy", 40,
		"abcdefghijkl@0,0 96x16; xy@0,16 16x16 | 96x32"},
	{"no wrap ignores the width", u"<nowrap>aaa bbb ccc", 40, "aaa@0,0 24x16; bbb@32,0 24x16; ccc@64,0 24x16 | 88x16"},
	{"right alignment", u"<right>ab cd", 100, "ab@60,0 16x16; cd@84,0 16x16 | 100x16"},
	{"centring", u"<center>ab", 100, "ab@42,0 16x16 | 58x16"},
	{"justification spreads what is left over every object", u"<justify>ab cd ef", 100,
		"ab@0,0 16x16; cd@38.4,0 16x16; ef@76.8,0 16x16 | 92.8x16"},
	{"a tabulator inside a word moves to the next stop of four cells", u"a\tb", 100, "a\\tb@0,0 40x16 | 40x16"},
	{"a tab tag fills to the next stop of four character widths", u"ab<tab>c", 100,
		"ab@0,0 16x16; <tab>@16,8 16x0; c@32,0 8x16 | 40x16"},
	{"a left float narrows the lines until one starts below it", u"<wrapleft>XX<left><br>ab cd<br>ef", 100,
		"XX@0,0 16x16; ab@16,0 16x16; cd@40,0 16x16; ef@16,16 16x16 | 56x32"},
	{"a right float", u"<wrapright>XX<left><br>ab", 100, "XX@84,0 16x16; ab@0,0 16x16 | 100x16"},
	{"vertical alignment inside a taller line", u"<font size=32px>A<font size=16px><bottom>b<top>c<middle>d", 200,
		"A@0,0 16x32; b@16,16 8x16; c@24,0 8x16; d@32,8 8x16 | 40x32"},
	{"kerning pulls a pair together", u"VA", 100, "VA@0,0 14x16 | 14x16"},
	{"a minimum font size raises small text", u"<minfontsize size=24>ab", 100, "ab@0,0 24x24 | 24x24"},
	{"an outline widens every character by twice its size", u"<font outlinesize=1 outlinecolor=black>ab", 100,
		"ab@0,0 20x16 | 20x16"},
	{"two line feeds make one break, two carriage return and line feed pairs two", u"a\n\nb\r\n\r\nc", 100,
		"a@0,0 8x16; b@0,16 8x16; c@0,48 8x16 | 8x64"},
	{"a carriage return after a tag swallows the line feed", u"a<br>\r\nb<br>\nc", 100,
		"a@0,0 8x16; b@0,16 8x16; c@0,48 8x16 | 8x64"},
	{"a carriage return between words ends the word without a space", u"ab\rcd", 100, "ab@0,0 16x16; cd@16,0 16x16 | 32x16"},
	{"colours: eight digits, six digits (alpha 0), a bad value (kept), a name", u"<color=FF00FF00>ab<color=00FF00>cd<color=zz>ef<color=red>gh",
		100, "ab@0,0 16x16#ff00ff00; cd@16,0 16x16#0000ff00; ef@32,0 16x16#0000ff00; gh@48,0 16x16#ffff0000 | 64x16", true},
	{"a colour tag inside a word: the word takes the format in force at its end", u"abc<color=red>de", 100,
		"abc@0,0 24x16#ffffffff; de@24,0 16x16#ffff0000 | 40x16", true},
	{"upper-case and closing tags do nothing", u"ab<BR>cd</center>ef", 100, "ab@0,0 16x16; cd@16,0 16x16; ef@32,0 16x16 | 48x16"},
	{"a stray '>' does not run the last tag again", u"ab<br>>cd", 100, "ab@0,0 16x16; cd@0,16 16x16 | 16x32"},
	{"a tag still open at the end is dropped with what follows", u"ab<br", 100, "ab@0,0 16x16 | 16x16"},
	{"nested formats: each tag changes only its own field", u"<center><color=blue><font size=32px>ab<br><font size=16px>cd", 100,
		"ab@34,0 32x32#ff0000ff; cd@42,32 16x16#ff0000ff | 66x48", true},
	{"a font tag with a bad size applies no size", u"<font size=-2>ab", 100, "ab@0,0 16x16 | 16x16"},
	{"an empty text", u"", 100, " | 0x0"},
};

TEST_F(MarkupLayoutTest, LineBoxesOfTheCases)
{
	for (const SLayoutCase &test : CASES)
	{
		// Each row gets its own parser, so no text, layout or format can carry over from the row
		// before.
		CObj<CML> ml = CreateCML();
		// SetText only stores the text; the layout that Describe reads is made by Parse.
		ml->SetText(nstl::wstring(test.text));
		ml->Parse(test.width);
		EXPECT_EQ(Describe(*ml, test.colour), test.expected) << test.what;
	}
}
} // namespace
