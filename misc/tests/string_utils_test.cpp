/*
 * Checks text helpers for number parsing, colour tags, code pages, UTF-8, GUID and hex text,
 * trimming, splitting and formatting. Tests mostly walk tables of literal inputs with their
 * expected results. The Std and Nstl overloads carry text between nstl strings and the std strings
 * used for comparison, and Items does so for whole containers. The active code page outlives a
 * single test, so tests that change it share a fixture that resets it on destruction.
 */
#include "misc/color_tags.h"
#include "misc/string_utils.h"
#include "misc/whole_number.h"

#include "platform/code_page.h"
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NStr;

namespace
{
// Passing the size with the pointer keeps the copy independent of a terminator, so a zero byte
// inside the text would not cut it short.
std::string Std(const nstl::string &s) { return std::string(s.data(), s.size()); }
std::u16string Std(const nstl::wstring &s) { return std::u16string(s.data(), s.size()); }
nstl::string Nstl(const std::string &s) { return nstl::string(s.data(), s.size()); }
nstl::wstring Nstl(const std::u16string &s) { return nstl::wstring(s.data(), s.size()); }

template <class TContainer> std::vector<std::string> Items(const TContainer &c)
{
	std::vector<std::string> result;
	for (const auto &item : c)
		result.push_back(Std(item));
	return result;
}

// Restores the code page a test changed.
class CodePageGuard : public ::testing::Test
{
protected:
	// The fixture is destroyed even when an ASSERT leaves the test body early, so a changed page
	// cannot leak into later tests. It sets the system code page, not whichever page was active
	// before.
	~CodePageGuard() override { SetCodePage(NPlatform::GetSystemCodePage()); }
};
} // namespace

TEST(StringParse, NumbersAsScanfReadsThem)
{
	// The prefix picks the base: "0x1F" is 16 + 15 = 31 and "010" is octal 8. Leading spaces and a
	// sign are accepted, parsing stops at the first unusable character ("  +7x" gives 7), and text
	// without digits gives 0.
	struct
	{
		const char *text;
		int32_t value;
	} ints[] = {{"0x1F", 31}, {"010", 8}, {"abc", 0}, {"-12", -12}, {"  +7x", 7}, {"", 0}, {"0", 0}};
	for (const auto &c : ints)
		EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
	// Above INT32_MAX (2147483647), so this passes only if the full unsigned range is handled.
	EXPECT_EQ(ParseUInt("4000000000"), 4000000000u);
	EXPECT_EQ(ParseUInt("z"), 0u);
	EXPECT_EQ(ParseFloat("1.5"), 1.5f);
	EXPECT_EQ(ParseDouble("2.25e2"), 225.0);
	EXPECT_EQ(ParseDouble("-"), 0.0);
}

TEST(StringParse, IntegerNotationChecks)
{
	// At most one notation matches a text. A lone 0 is decimal, but a leading 0 before more digits
	// means octal, so "08" is neither. Hex needs a lower-case x, while its digits may be of either
	// case.
	struct
	{
		const char *text;
		bool decimal, octal, hex;
	} cases[] = {
		{"0", true, false, false},       {"-0", true, false, false},     {"+123", true, false, false},
		{"0123", false, true, false},    {"-017", false, true, false},   {"08", false, false, false},
		{"0x1aF", false, false, true},   {"-0x0", false, false, true},   {"0X1A", false, false, false},
		{"0x", false, false, false},     {"0x1g", false, false, false},  {"", false, false, false},
		{"+", false, false, false},      {"12a", false, false, false},   {" 1", false, false, false},
	};
	for (const auto &c : cases)
	{
		EXPECT_EQ(IsDecimalInteger(c.text), c.decimal) << c.text;
		EXPECT_EQ(IsOctalInteger(c.text), c.octal) << c.text;
		EXPECT_EQ(IsHexInteger(c.text), c.hex) << c.text;
	}
}

// Numbers typed on command lines: the whole text or nothing.
TEST(StringParse, WholeDecimalIntegers)
{
	// Unlike ParseInt, leading zeros do not mean octal ("007" is 7) and "0x10" is refused. One
	// past INT32_MAX fails instead of wrapping.
	struct
	{
		const char *text;
		bool ok;
		int32_t value;
	} cases[] = {
		{"46", true, 46},        {"-1", true, -1},       {"+7", true, 7},          {"0", true, 0},
		{"007", true, 7},        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
		{"2147483648", false, 0}, {"99999999999999999999", false, 0}, {"abc", false, 0},
		{"12x", false, 0},       {"", false, 0},         {"-", false, 0},          {" 1", false, 0},
		{"1.5", false, 0},       {"0x10", false, 0},
	};
	for (const auto &c : cases)
	{
		// No row expects 12345, so finding it afterwards proves that a failed parse leaves the
		// output untouched.
		int32_t value = 12345;
		EXPECT_EQ(ParseWholeInt(c.text, &value), c.ok) << c.text;
		EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
	}
	EXPECT_FALSE(ParseWholeInt(nullptr, nullptr));
}

TEST(StringEdit, ColorTagsAreRemoved)
{
	// A tag runs from "<color=" to the next '>'. Without the closing '>', or with another spelling
	// such as "<colour>", the text stays as it is.
	struct
	{
		const char *line;
		const char *text;
	} cases[] = {
		{"<color=red>refused", "refused"},
		{"a <color=green>b<color=white> c", "a b c"},
		{"no tags", "no tags"},
		{"<color=red", "<color=red"},
		{"1 < 2 <colour>", "1 < 2 <colour>"},
		{"", ""},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(RemoveColorTags(c.line).c_str(), c.text) << c.line;
}

TEST_F(CodePageGuard, Windows1252IsTheDefaultAndRoundTrips)
{
	EXPECT_EQ(GetCodePage(), 1252);
	// Bytes 0x80 and 0x99 are the euro and trademark signs in Windows-1252 but control characters
	// in Latin-1, so they tell the two pages apart.
	EXPECT_EQ(Std(ToWideString("caf\xE9 \x80\x99")), u"caf\u00E9 \u20AC\u2122");
	// Covers each byte but zero, including those Windows-1252 leaves unassigned, such as 0x81;
	// these must survive the round trip too.
	std::string all;
	for (int b = 1; b < 256; ++b)
		all.push_back(static_cast<char>(b));
	nstl::wstring wide;
	ToWide(wide, Nstl(all));
	ASSERT_EQ(wide.size(), 255u);
	// Old content shows that the conversion replaces its output instead of appending.
	nstl::string back = "stale";
	ToNarrow(back, wide);
	EXPECT_EQ(Std(back), all);
	// Characters the code page lacks become '?'.
	ToNarrow(back, u"\u0100\u0416");
	EXPECT_EQ(Std(back), "??");
}

TEST_F(CodePageGuard, OtherCodePages)
{
	// A refused page must leave the current one active.
	EXPECT_FALSE(SetCodePage(932));
	EXPECT_EQ(GetCodePage(), 1252);

	// Page 28591 is ISO 8859-1, where byte 0x80 maps straight to U+0080 instead of the euro sign.
	ASSERT_TRUE(SetCodePage(28591));
	EXPECT_EQ(Std(ToWideString("\x80\xE9")), u"\u0080\u00E9");

	ASSERT_TRUE(SetCodePage(65001));
	EXPECT_EQ(Std(ToWideString("\xE2\x82\xAC\xF0\x9F\x98\x80")), u"\u20AC\U0001F600");
	// Three bytes per unit: more than twice the length, still converted whole.
	const std::u16string cjk(40, u'\u65E5');
	nstl::string narrow;
	ToNarrow(narrow, Nstl(cjk));
	ASSERT_EQ(narrow.size(), 120u);
	EXPECT_EQ(Std(ToWideString(narrow)), cjk);
}

// Expected bytes from Python's str.encode('utf-8').
TEST(StringUtf8, MatchesReferenceEncoding)
{
	// The row of five characters sits on the length limits: U+07FF is the last two-byte character,
	// U+0800 to U+FFFF take three bytes, and U+10000 to U+10FFFF take four.
	struct
	{
		std::u16string wide;
		std::string bytes;
	} cases[] = {
		{u"\u00E9", "\xC3\xA9"},
		{u"\u20AC", "\xE2\x82\xAC"},
		{u"\U0001F600", "\xF0\x9F\x98\x80"},
		{u"Z\u00FCrich \u65E5\u672C \U0001D11E!", "\x5A\xC3\xBC\x72\x69\x63\x68\x20\xE6\x97\xA5\xE6\x9C\xAC\x20\xF0\x9D\x84\x9E\x21"},
		{u"\u07FF\u0800\uFFFF\U00010000\U0010FFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
		{u"", ""},
	};
	for (const auto &c : cases)
	{
		nstl::string narrow = "stale";
		ToUtf8(narrow, Nstl(c.wide));
		EXPECT_EQ(Std(narrow), c.bytes);
		nstl::wstring wide = u"stale";
		FromUtf8(wide, Nstl(c.bytes));
		EXPECT_EQ(Std(wide), c.wide);
	}
}

TEST(StringUtf8, LoneSurrogatesSurviveARoundTrip)
{
	// The literal is split because 'b' is a hex digit and would otherwise join the \xD800 escape.
	// The 'b' also keeps the two surrogates from forming a pair, so each is encoded as three bytes
	// of its own.
	const std::u16string lone = u"a\xD800" u"b\xDC00";
	nstl::string narrow;
	ToUtf8(narrow, Nstl(lone));
	EXPECT_EQ(Std(narrow), "a\xED\xA0\x80" "b\xED\xB0\x80");
	nstl::wstring wide;
	FromUtf8(wide, narrow);
	EXPECT_EQ(Std(wide), lone);
}

TEST(StringUtf8, MalformedBytesAreSkippedWithoutReadingPastTheEnd)
{
	// Bad sequences produce no replacement character, and decoding resumes at the next usable
	// byte. F4 90 80 80 would decode to 0x110000, one past the last code point.
	struct
	{
		std::string bytes;
		std::u16string wide;
	} cases[] = {
		{"ab\xC3", u"ab"},                  // lone lead at the end
		{"\xE2\x82", u""},                  // cut off three-byte sequence
		{"x\xF0\x9F\x98", u"x"},            // cut off four-byte sequence
		{"\xC3" "A", u"A"},                 // lead without its continuation
		{"\xF0\x9F" "A\xE9", u"A"},         // interrupted, then a stray Latin-1 byte
		{"\x80\xBFz", u"z"},                // stray continuation bytes
		{"\xF8\x88\x80\x80\x80y", u"y"},    // five-byte form
		{"\xF4\x90\x80\x80q", u"q"},        // beyond U+10FFFF
	};
	for (const auto &c : cases)
	{
		// An exact-size heap copy lets the address checker catch any over-read.
		std::unique_ptr<char[]> exact(new char[c.bytes.size()]);
		std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
		nstl::wstring wide;
		FromUtf8(wide, nstl::string(exact.get(), c.bytes.size()));
		EXPECT_EQ(Std(wide), c.wide);
	}
}

TEST(StringGuid, UpperCaseTextWithoutBraces)
{
	// Short fields are zero-padded: 0x4a becomes 004A. The first two bytes of Data4 form the
	// fourth group and the other six the last.
	NPlatform::SGuid guid;
	guid.Data1 = 0x12AB;
	guid.Data2 = 0xbeef;
	guid.Data3 = 0x4a;
	const uint8_t tail[8] = {0x80, 0x0f, 0xde, 0xad, 0x00, 0x01, 0xfe, 0xff};
	std::copy(tail, tail + 8, guid.Data4);
	nstl::string text;
	GuidToText(text, guid);
	EXPECT_EQ(Std(text), "000012AB-BEEF-004A-800F-DEAD0001FEFF");
}

TEST(StringHex, BytesToHexAndBack)
{
	const uint8_t bytes[] = {0x0A, 0xFF};
	// Two bytes fill four characters; the surviving '#' shows that no terminator is written.
	char out[5] = {'#', '#', '#', '#', '#'};
	EXPECT_EQ(BytesToHex(bytes, 2, out), out);
	EXPECT_EQ(std::string(out, 5), "0aff#");

	uint8_t back[2] = {};
	size_t count = 99;
	EXPECT_TRUE(HexToBytes("0AfF", back, &count));
	EXPECT_EQ(count, 2u);
	EXPECT_EQ(back[0], 0x0A);
	EXPECT_EQ(back[1], 0xFF);
	EXPECT_TRUE(HexToBytes("", back, &count));
	EXPECT_EQ(count, 0u);
}

TEST(StringHex, BadTextStopsAtTheLastWholeByte)
{
	// The count covers complete pairs before the fault: "0A1" yields one byte, then a lone digit
	// fails.
	struct
	{
		const char *text;
		size_t count;
	} cases[] = {{"0A1", 1}, {"1", 0}, {"0G", 0}, {"ab cd", 1}, {"x0", 0}};
	for (const auto &c : cases)
	{
		// Exact-size copy: the terminator is the last byte of the block.
		const size_t length = std::char_traits<char>::length(c.text);
		std::unique_ptr<char[]> exact(new char[length + 1]);
		std::copy(c.text, c.text + length + 1, exact.get());
		uint8_t out[4] = {};
		size_t count = 99;
		EXPECT_FALSE(HexToBytes(exact.get(), out, &count)) << c.text;
		EXPECT_EQ(count, c.count) << c.text;
	}
	// The count is optional, and bytes decoded before the failure stay written.
	uint8_t out[2];
	EXPECT_FALSE(HexToBytes("abc", out)); // without a count
	EXPECT_EQ(out[0], 0xAB);
}

TEST(StringEdit, TrimAndRemove)
{
	// TrimRight takes a set of characters and strips only from the end, so the inner quote of
	// "x'y''" stays.
	nstl::string s = "abc\t\n";
	TrimRight(s, "\t\n\r'");
	EXPECT_EQ(Std(s), "abc");
	s = "\t\t";
	TrimRight(s, "\t\n\r'");
	EXPECT_EQ(Std(s), "");
	s = "x'y''";
	TrimRight(s, "'");
	EXPECT_EQ(Std(s), "x'y");

	s = "path\\\\";
	TrimRightChar(s, '\\');
	EXPECT_EQ(Std(s), "path");
	s = "...";
	TrimRightChar(s, '.');
	EXPECT_TRUE(s.empty());

	// RemoveChars drops the listed characters at any position.
	s = "a-b_c-d";
	RemoveChars(s, "-_");
	EXPECT_EQ(Std(s), "abcd");
	s = "keep";
	RemoveChars(s, "");
	EXPECT_EQ(Std(s), "keep");
}

TEST(StringSplit, ItemsBetweenSeparators)
{
	// N separators give N + 1 items, so empty items are kept and empty text gives one empty item.
	struct
	{
		const char *text;
		std::vector<std::string> items;
	} cases[] = {{"a,,b", {"a", "", "b"}}, {"", {""}}, {"abc", {"abc"}}, {",x,", {"", "x", ""}}};
	for (const auto &c : cases)
	{
		// The existing entry shows that splitting appends to the list without clearing it.
		nstl::list<nstl::string> list;
		list.push_back("kept");
		SplitString(c.text, list, ',');
		std::vector<std::string> want = {"kept"};
		want.insert(want.end(), c.items.begin(), c.items.end());
		EXPECT_EQ(Items(list), want) << c.text;

		nstl::vector<nstl::string> vec;
		SplitString(c.text, vec, ',');
		EXPECT_EQ(Items(vec), c.items) << c.text;
	}

	nstl::list<nstl::wstring> wide;
	SplitWString(u"\u00E9;;\U0001F600", wide, u';');
	ASSERT_EQ(wide.size(), 3u);
	EXPECT_EQ(Std(wide.front()), u"\u00E9");
	EXPECT_EQ(Std(wide.back()), u"\U0001F600");
}

TEST(StringSplit, SeparatorsInsideGroupsDoNotSplit)
{
	// Delimiters stay in the items. In "(a,[b),c]" the first ')' ends the group despite the '[',
	// so the next comma splits and "c]" is plain text.
	struct
	{
		const char *text;
		std::vector<std::string> items;
	} cases[] = {
		{"a,\"b,c\",d", {"a", "\"b,c\"", "d"}},
		{"f(x,y),[1,2],{p,q},<r,s>,'t,u'", {"f(x,y)", "[1,2]", "{p,q}", "<r,s>", "'t,u'"}},
		{"(a,[b),c]", {"(a,[b)", "c]"}},      // groups do not nest
		{"(a,\"b),c", {"(a,\"b)", "c"}},      // a quote inside parentheses is plain
		{"\"a,b", {"\"a,b"}},                 // an open group runs to the end
		{"x)y,z", {"x)y", "z"}},              // a closer outside a group is plain
	};
	for (const auto &c : cases)
	{
		nstl::vector<nstl::string> out;
		SplitOutsideGroups(c.text, out, ',');
		EXPECT_EQ(Items(out), c.items) << c.text;
	}
	nstl::list<nstl::wstring> wide;
	SplitOutsideGroups(nstl::wstring(u"say \"\u00E9 x\" now"), wide, u' ');
	ASSERT_EQ(wide.size(), 3u);
	EXPECT_EQ(Std(*++wide.begin()), u"\"\u00E9 x\"");
}

TEST(StringFormat, StaticBufferAndDebugTrace)
{
	// Check this result before formatting again, because the next call overwrites the same buffer.
	const char *first = FormatToStaticBuffer("%d-%s", 7, "x");
	EXPECT_STREQ(first, "7-x");
	const std::string huge(70000, 'q');
	const char *second = FormatToStaticBuffer("%s", huge.c_str());
	EXPECT_EQ(second, first); // one shared buffer
	EXPECT_EQ(std::char_traits<char>::length(second), 65535u);

	// The sink captures this vector by reference, so the previous sink goes back before the vector
	// dies. The trace text and its newline arrive as two separate calls.
	std::vector<std::string> seen;
	auto previous = NPlatform::SetDebugSink([&](const char *text) { seen.push_back(text); });
	DebugTrace("value %u of %s", 5u, "six");
	NPlatform::SetDebugSink(previous);
	EXPECT_EQ(seen, (std::vector<std::string>{"value 5 of six", "\n"}));
}
