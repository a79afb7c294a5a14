/*
 * Checks conversion between narrow text and UTF-16 for Windows-1252, Latin-1 and UTF-8, including
 * input that has no exact counterpart. Most cases go through Decode and Encode, which ask for the
 * length first and then convert into a string of exactly that size. The cases for an unsupported
 * code page and for too little room call the conversion functions directly, because there the
 * result must be 0.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

using namespace NPlatform;

namespace
{
// The call without a buffer returns the length in UTF-16 units; the second call must report the
// same length, so every use also checks that the two passes agree.
std::u16string Decode(int32_t codePage, const std::string &text)
{
	const size_t need = NarrowToWide(codePage, text.data(), text.size(), nullptr, 0);
	std::u16string out(need, u'\0');
	EXPECT_EQ(NarrowToWide(codePage, text.data(), text.size(), out.data(), out.size()), need);
	return out;
}

std::string Encode(int32_t codePage, const std::u16string &text)
{
	const size_t need = WideToNarrow(codePage, text.data(), text.size(), nullptr, 0);
	std::string out(need, '\0');
	EXPECT_EQ(WideToNarrow(codePage, text.data(), text.size(), out.data(), out.size()), need);
	return out;
}
} // namespace

TEST(CodePage, SystemCodePageIsWindows1252)
{
	EXPECT_EQ(GetSystemCodePage(), CODE_PAGE_WINDOWS_1252);
	EXPECT_TRUE(IsCodePageSupported(CODE_PAGE_LATIN_1));
	EXPECT_TRUE(IsCodePageSupported(CODE_PAGE_UTF8));
	EXPECT_FALSE(IsCodePageSupported(932));
	char16_t out[4];
	EXPECT_EQ(NarrowToWide(932, "ab", 2, out, 4), 0u);
}

// Every Windows-1252 byte decodes as the published table says and encodes back.
TEST(CodePage, Windows1252HighHalf)
{
	const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
	                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
	                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
	                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
	// Starts at 1, so the zero byte is left out and byte b ends up at index b - 1.
	std::string all;
	for (int b = 1; b < 256; ++b)
		all.push_back(static_cast<char>(b));
	const std::u16string wide = Decode(CODE_PAGE_WINDOWS_1252, all);
	ASSERT_EQ(wide.size(), 255u);
	for (int b = 1; b < 256; ++b)
	{
		// Outside 0x80 to 0x9F a byte is its own code point: 0xE9 gives U+00E9, while 0x80 takes
		// expected[0], U+20AC.
		const char16_t want = (b >= 0x80 && b < 0xA0) ? expected[b - 0x80] : static_cast<char16_t>(b);
		EXPECT_EQ(wide[b - 1], want) << "byte " << b;
	}
	EXPECT_EQ(Encode(CODE_PAGE_WINDOWS_1252, wide), all);
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
	EXPECT_EQ(Encode(CODE_PAGE_WINDOWS_1252, u"a\u0100\u20AC"), "a?\x80");
	// Latin-1 has no euro sign, so U+20AC is lost here although Windows-1252 holds it as 0x80.
	EXPECT_EQ(Encode(CODE_PAGE_LATIN_1, u"a\u00FF\u20AC"), "a\xFF?");
	// A surrogate pair is one character.
	EXPECT_EQ(Encode(CODE_PAGE_WINDOWS_1252, u"x\U0001F600y"), "x?y");
	EXPECT_EQ(Decode(CODE_PAGE_LATIN_1, "\x80\xFF"), u"\u0080\u00FF");
}

TEST(CodePage, Utf8MatchesReferenceBytes)
{
	// Bytes from Python: 'aé€😀'.encode('utf-8').
	const std::string bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
	// The characters take 1, 2, 3 and 4 bytes, but five UTF-16 units, as the last one is a
	// surrogate pair.
	const std::u16string wide = u"a\u00E9\u20AC\U0001F600";
	EXPECT_EQ(Encode(CODE_PAGE_UTF8, wide), bytes);
	EXPECT_EQ(Decode(CODE_PAGE_UTF8, bytes), wide);
}

TEST(CodePage, MalformedUtf8BecomesReplacementCharacters)
{
	// The count of U+FFFD matters too: C0 cannot start a sequence, so C0 and AF give one each,
	// while a complete three- or four-byte form with a forbidden value gives one for the whole.
	struct SCase
	{
		std::string bytes;
		std::u16string wide;
	} cases[] = {
		{"a\xC3", u"a\uFFFD"},                 // cut off by the end
		{"\xC3" "A", u"\uFFFDA"},              // lead without continuation
		{"\x80" "b", u"\uFFFDb"},              // stray continuation
		{"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong lead
		{"\xED\xA0\x80", u"\uFFFD"},           // encoded surrogate
		{"\xF4\x90\x80\x80", u"\uFFFD"},       // beyond U+10FFFF
		{"\xF0\x9F\x98", u"\uFFFD"},           // cut off four-byte sequence
	};
	for (const SCase &c : cases)
		EXPECT_EQ(Decode(CODE_PAGE_UTF8, c.bytes), c.wide);
	// A lone surrogate cannot be encoded.
	EXPECT_EQ(Encode(CODE_PAGE_UTF8, u"\xD800z"), "\xEF\xBF\xBDz");
}

TEST(CodePage, TooSmallRoomFailsWithoutWritingPastIt)
{
	// The marks reveal a write past the room given. U+20AC needs three bytes, so room for two must
	// yield 0 and leave out[2] alone.
	char out[4] = {'#', '#', '#', '#'};
	EXPECT_EQ(WideToNarrow(CODE_PAGE_UTF8, u"\u20AC", 1, out, 2), 0u);
	EXPECT_EQ(out[2], '#');
	EXPECT_EQ(WideToNarrow(CODE_PAGE_UTF8, u"\u20AC", 1, out, 3), 3u);
}
