/*
 * Converts text between 8-bit code pages and UTF-16, one character at a time. Both public
 * conversions check the code page and the text pointer, then feed units into a COutput, which
 * either stores them or just counts them. UTF-8 goes through its own decoder and encoder, which
 * handle sequences and surrogate pairs; the single-byte code pages map each byte to one unit.
 * Running the same conversion with a null buffer first therefore gives the size for the second
 * run.
 */
#include "platform/code_page.h"

namespace NPlatform
{
namespace
{
constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined
// map to the control character of the same number, so every byte round-trips.
constexpr char16_t WINDOWS_1252_HIGH[32] = {
	0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
	0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
	0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
	0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Collects output units, or only counts them when there is no buffer.
template <class TUnit> class COutput
{
public:
	COutput(TUnit *out, size_t room) : out(out), room(room) {}
	void Put(uint32_t unit)
	{
		if (out)
		{
			if (count < room)
				out[count] = static_cast<TUnit>(unit);
			else
				overflow = true;
		}
		// Counted even when nothing is stored, so a null buffer yields the full length needed.
		++count;
	}
	// Zero stands for overflow as well as for an empty result. After an overflow the units that
	// did fit are already in the buffer.
	size_t Result() const { return overflow ? 0 : count; }

private:
	TUnit *out;
	size_t room;
	size_t count = 0;
	bool overflow = false;
};

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

void DecodeUtf8(const uint8_t *text, size_t length, COutput<char16_t> &output)
{
	size_t i = 0;
	while (i < length)
	{
		const uint8_t lead = text[i];
		if (lead < 0x80)
		{
			output.Put(lead);
			++i;
			continue;
		}
		size_t tail;
		uint32_t code;
		uint32_t smallest;
		// C0 and C1 could only begin overlong forms, and leads above F4 only values past U+10FFFF,
		// so these fall through to the replacement along with stray continuation bytes.
		if (lead >= 0xC2 && lead <= 0xDF)
			tail = 1, code = lead & 0x1F, smallest = 0x80;
		else if (lead >= 0xE0 && lead <= 0xEF)
			tail = 2, code = lead & 0x0F, smallest = 0x800;
		else if (lead >= 0xF0 && lead <= 0xF4)
			tail = 3, code = lead & 0x07, smallest = 0x10000;
		else
		{
			output.Put(REPLACEMENT_CHARACTER);
			++i;
			continue;
		}
		size_t taken = 1;
		// Stops at the first byte that is no continuation and leaves it to be read as a new lead:
		// E2 82 41 gives one U+FFFD, then 'A'.
		while (taken <= tail && i + taken < length && IsContinuation(text[i + taken]))
		{
			// Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
			code = code << 6 | (text[i + taken] & 0x3F);
			++taken;
		}
		i += taken;
		if (taken <= tail || code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
		{
			// Truncated, overlong, or not a character: one replacement for the lot.
			output.Put(REPLACEMENT_CHARACTER);
			continue;
		}
		if (code >= 0x10000)
		{
			// U+1F600 leaves 0xF600, whose upper bits give D83D and whose low ten bits give DE00.
			code -= 0x10000;
			output.Put(0xD800 | code >> 10);
			output.Put(0xDC00 | (code & 0x3FF));
		}
		else
			output.Put(code);
	}
}

void EncodeUtf8(const char16_t *text, size_t length, COutput<char> &output)
{
	for (size_t i = 0; i < length; ++i)
	{
		uint32_t c = text[i];
		if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1]))
		{
			// Joins the two ten-bit halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
			// U+1F600.
			c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
			++i;
		}
		else if (IsHighSurrogate(c) || IsLowSurrogate(c))
			c = REPLACEMENT_CHARACTER;

		if (c < 0x80)
			output.Put(c);
		else if (c < 0x800)
		{
			output.Put(0xC0 | c >> 6);
			output.Put(0x80 | (c & 0x3F));
		}
		else if (c < 0x10000)
		{
			// U+20AC is split into 4, 6 and 6 bits and becomes E2 82 AC.
			output.Put(0xE0 | c >> 12);
			output.Put(0x80 | (c >> 6 & 0x3F));
			output.Put(0x80 | (c & 0x3F));
		}
		else
		{
			output.Put(0xF0 | c >> 18);
			output.Put(0x80 | (c >> 12 & 0x3F));
			output.Put(0x80 | (c >> 6 & 0x3F));
			output.Put(0x80 | (c & 0x3F));
		}
	}
}

uint32_t DecodeSingleByte(int32_t codePage, uint8_t b)
{
	if (codePage == CODE_PAGE_WINDOWS_1252 && b >= 0x80 && b < 0xA0)
		return WINDOWS_1252_HIGH[b - 0x80];
	return b;
}

uint32_t EncodeSingleByte(int32_t codePage, char16_t c)
{
	if (codePage == CODE_PAGE_WINDOWS_1252)
	{
		if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
			return c;
		// Searches the table backwards from character to byte: U+20AC is found at index 0 and
		// becomes 0x80.
		for (uint32_t i = 0; i < 32; ++i)
		{
			if (WINDOWS_1252_HIGH[i] == c)
				return 0x80 + i;
		}
		return '?';
	}
	return c <= 0xFF ? c : '?';
}
} // namespace

bool IsCodePageSupported(int32_t codePage)
{
	return codePage == CODE_PAGE_WINDOWS_1252 || codePage == CODE_PAGE_LATIN_1 || codePage == CODE_PAGE_UTF8;
}

size_t NarrowToWide(int32_t codePage, const char *text, size_t length, char16_t *out, size_t room)
{
	// A null text is accepted only with length 0.
	if (!IsCodePageSupported(codePage) || (!text && length > 0))
		return 0;
	COutput<char16_t> output(out, room);
	// Read as unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
	if (codePage == CODE_PAGE_UTF8)
		DecodeUtf8(bytes, length, output);
	else
	{
		for (size_t i = 0; i < length; ++i)
			output.Put(DecodeSingleByte(codePage, bytes[i]));
	}
	return output.Result();
}

size_t WideToNarrow(int32_t codePage, const char16_t *text, size_t length, char *out, size_t room)
{
	if (!IsCodePageSupported(codePage) || (!text && length > 0))
		return 0;
	COutput<char> output(out, room);
	if (codePage == CODE_PAGE_UTF8)
		EncodeUtf8(text, length, output);
	else
	{
		for (size_t i = 0; i < length; ++i)
		{
			// A surrogate pair is one character, shown as one '?'.
			if (IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1]))
				++i;
			// After a pair, i stands on the low surrogate, which no single-byte code page here can
			// hold, so it comes out as '?'.
			output.Put(EncodeSingleByte(codePage, text[i]));
		}
	}
	return output.Result();
}
} // namespace NPlatform
