/*
 * Converts text between forms: numbers, UTF-16 and narrow strings, hex, GUIDs, split lists and
 * printf-style messages. ToWide and ToNarrow follow one process-wide code page that SetCodePage
 * changes, while ToUtf8 and FromUtf8 do their own encoding and ignore it. The split functions are
 * thin overloads over two templates, which append to the caller's container without clearing it.
 * FormatToStaticBuffer and DebugTrace write into one shared buffer, so each call replaces the text
 * of the one before.
 */
#include "misc/string_utils.h"

#include "platform/code_page.h"
#include "platform/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace NStr
{
namespace
{
constinit int32_t codePage = NPlatform::GetSystemCodePage();

constexpr size_t FORMAT_BUFFER_SIZE = 65536;
// Shared without a lock, so formatting calls must not overlap between threads, and text already in
// the buffer must not be passed as an argument to the next call.
char formatBuffer[FORMAT_BUFFER_SIZE];

template <class T> T Scan(const char *text, const char *format)
{
	T value{};
	// Text that does not start with a number gives zero, which the caller cannot tell from a real
	// 0. Leading spaces and trailing characters are accepted: "12abc" scans as 12.
	if (std::sscanf(text, format, &value) != 1)
		return T{};
	return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }


const char *SkipSign(const char *text) { return (*text == '+' || *text == '-') ? text + 1 : text; }

// strchr also finds the set's terminator, so a zero character has to be ruled out separately.
bool InSet(char c, const char *set) { return std::strchr(set, c) != nullptr && c != 0; }

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

template <class TString, class TContainer, class TChar>
void Split(const TString &text, TContainer &out, TChar separator)
{
	size_t start = 0;
	for (size_t i = 0; i < text.size(); ++i)
	{
		if (text[i] == separator)
		{
			out.push_back(TString(text.data() + start, i - start));
			start = i + 1;
		}
	}
	// The rest after the last separator is stored even when empty: "a,,b" gives "a", "" and "b",
	// and an empty text gives one empty piece.
	out.push_back(TString(text.data() + start, text.size() - start));
}

template <class TChar> TChar GroupCloser(TChar c)
{
	switch (c)
	{
	case '"': return '"';
	case '\'': return '\'';
	case '(': return ')';
	case '<': return '>';
	case '[': return ']';
	case '{': return '}';
	default: return 0;
	}
}

template <class TString, class TContainer, class TChar>
void SplitGroups(const TString &text, TContainer &out, TChar separator)
{
	size_t start = 0;
	TChar closer = 0; // the character that ends the open group; 0 outside one
	for (size_t i = 0; i < text.size(); ++i)
	{
		const TChar c = text[i];
		// Inside a group only its own closer matters; separators and other openers are plain text.
		// With a comma as separator, "f(a,b),c" gives "f(a,b)" and "c". A group left open runs to
		// the end of the text.
		if (closer != 0)
		{
			if (c == closer)
				closer = 0;
		}
		else if (c == separator)
		{
			out.push_back(TString(text.data() + start, i - start));
			start = i + 1;
		}
		else
			closer = GroupCloser(c);
	}
	out.push_back(TString(text.data() + start, text.size() - start));
}

void FormatArgs(const char *format, va_list args)
{
	// One byte stays for the terminator, so at most 65,535 characters are kept.
	std::vsnprintf(formatBuffer, FORMAT_BUFFER_SIZE, format, args);
}
} // namespace

int HexDigitValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// %i picks the base from the prefix: "0x10" gives 16 and "010" gives 8. ParseUInt reads decimal
// only.
int32_t ParseInt(const char *text) { return Scan<int32_t>(text, "%i"); }
uint32_t ParseUInt(const char *text) { return Scan<uint32_t>(text, "%u"); }
float ParseFloat(const char *text) { return Scan<float>(text, "%f"); }
double ParseDouble(const char *text) { return Scan<double>(text, "%lf"); }

bool IsDecimalInteger(const char *text)
{
	const char *p = SkipSign(text);
	if (!IsDigit(*p))
		return false;
	// A leading zero is decimal only when it stands alone, so "0" and "-0" pass while "012" is
	// left to IsOctalInteger.
	if (*p == '0')
		return p[1] == 0;
	while (IsDigit(*p))
		++p;
	return *p == 0;
}

bool IsOctalInteger(const char *text)
{
	const char *p = SkipSign(text);
	// A lone "0" is refused here because it counts as decimal; no text satisfies both tests.
	if (p[0] != '0' || p[1] == 0)
		return false;
	for (++p; *p != 0; ++p)
	{
		if (*p < '0' || *p > '7')
			return false;
	}
	return true;
}

bool IsHexInteger(const char *text)
{
	const char *p = SkipSign(text);
	// Only a lowercase x is accepted, with at least one character after it. The tests run left to
	// right and stop at the first mismatch, so nothing past the terminator is read.
	if (p[0] != '0' || p[1] != 'x' || p[2] == 0)
		return false;
	for (p += 2; *p != 0; ++p)
	{
		if (HexDigitValue(*p) < 0)
			return false;
	}
	return true;
}

bool SetCodePage(int32_t newCodePage)
{
	// An unsupported page is refused before anything changes, so the conversions go on with the
	// previous one.
	if (!NPlatform::IsCodePageSupported(newCodePage))
		return false;
	codePage = newCodePage;
	return true;
}

int32_t GetCodePage() { return codePage; }

void ToWide(nstl::wstring &out, const nstl::string &text)
{
	// No supported code page makes more UTF-16 units than it has bytes.
	out.resize(text.size() + 3);
	const size_t length = NPlatform::NarrowToWide(codePage, text.data(), text.size(), out.data(), out.size());
	// Cuts the spare units off again; the length is the one the conversion reported.
	out.resize(length);
}

void ToNarrow(nstl::string &out, const nstl::wstring &text)
{
	// Sized exactly: in UTF-8 one unit can take three bytes.
	const size_t need = NPlatform::WideToNarrow(codePage, text.data(), text.size(), nullptr, 0);
	// The measuring call and the converting call must use the same code page and text, or the size
	// would not fit.
	out.resize(need);
	const size_t length = NPlatform::WideToNarrow(codePage, text.data(), text.size(), out.data(), out.size());
	out.resize(length);
}

nstl::wstring ToWideString(const nstl::string &text)
{
	nstl::wstring result;
	ToWide(result, text);
	return result;
}

void ToUtf8(nstl::string &out, const nstl::wstring &text)
{
	out.clear();
	out.reserve(text.size());
	const size_t n = text.size();
	for (size_t i = 0; i < n; ++i)
	{
		uint32_t c = text[i];
		// Joins a high surrogate with the low one after it: D83D DE00 becomes 0x1F600, written as
		// F0 9F 98 80. An unpaired surrogate fails this test and takes the three-byte branch
		// below.
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
		{
			c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
			// The low surrogate is consumed here, or the loop would encode it a second time.
			++i;
			out.push_back(static_cast<char>(0xF0 | c >> 18));
			out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
		else if (c < 0x80)
			out.push_back(static_cast<char>(c));
		else if (c < 0x800)
		{
			out.push_back(static_cast<char>(0xC0 | c >> 6));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
		else
		{
			out.push_back(static_cast<char>(0xE0 | c >> 12));
			out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
	}
}

void FromUtf8(nstl::wstring &out, const nstl::string &text)
{
	out.clear();
	out.reserve(text.size());
	const unsigned char *s = reinterpret_cast<const unsigned char *>(text.data());
	const size_t n = text.size();
	size_t i = 0;
	while (i < n)
	{
		const unsigned char lead = s[i];
		size_t tail;
		if (lead < 0x80)
		{
			out.push_back(lead);
			++i;
			continue;
		}
		if ((lead & 0xE0) == 0xC0)
			tail = 1;
		else if ((lead & 0xF0) == 0xE0)
			tail = 2;
		else if ((lead & 0xF8) == 0xF0)
			tail = 3;
		else
		{
			++i; // a stray continuation byte or an invalid lead
			continue;
		}
		size_t have = 0;
		// Counts the continuation bytes actually present without reading past the end; decoding
		// starts only when all of them are there.
		while (have < tail && i + 1 + have < n && IsContinuation(s[i + 1 + have]))
			++have;
		if (have < tail)
		{
			if (i + 1 + have == n)
				break; // cut off by the end of the text
			// Only the lead is dropped, so the byte that interrupted it still gets its turn: C3 41
			// gives "A".
			++i;   // interrupted: skip the lead and read on from the next byte
			continue;
		}
		const unsigned char *p = s + i;
		i += tail + 1;
		// The mask strips the marker bits of the lead: for C3 A9, 0x30C0 & 0x7FF leaves 0xC0, and
		// adding 0x29 gives 0xE9. In the three-byte form the cast to 16 bits removes them.
		if (tail == 1)
			out.push_back(static_cast<char16_t>(((lead << 6) & 0x7FF) | (p[1] & 0x3F)));
		else if (tail == 2)
			out.push_back(static_cast<char16_t>(lead << 12 | ((p[1] << 6) & 0xFFF) | (p[2] & 0x3F)));
		else
		{
			const uint32_t code = (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
			if (code > 0x10FFFF)
				continue; // beyond Unicode: nothing to show
			if (code < 0x10000)
				out.push_back(static_cast<char16_t>(code)); // overlong, tolerated like the shorter forms
			else
			{
				out.push_back(static_cast<char16_t>(0xD800 | (code - 0x10000) >> 10));
				// The low half needs no subtraction, because 0x10000 has its lower ten bits clear:
				// 0x1F600 gives D83D and DE00.
				out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
			}
		}
	}
}

void GuidToText(nstl::string &out, const NPlatform::SGuid &guid)
{
	// The text takes 36 characters plus the terminator: uppercase digits in groups of 8-4-4-4-12,
	// without braces.
	char text[40];
	const uint8_t *d = guid.Data4;
	std::snprintf(text, sizeof(text), "%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", guid.Data1, guid.Data2,
	              guid.Data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
	out = text;
}

char *BytesToHex(const void *data, size_t count, char *out)
{
	static const char DIGITS[] = "0123456789abcdef";
	const uint8_t *bytes = static_cast<const uint8_t *>(data);
	// Writes exactly 2 * count characters and no terminator; a caller that needs a C string adds
	// it.
	for (size_t i = 0; i < count; ++i)
	{
		out[2 * i] = DIGITS[bytes[i] >> 4];
		out[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
	}
	return out;
}

bool HexToBytes(const char *text, void *out, size_t *count)
{
	uint8_t *bytes = static_cast<uint8_t *>(out);
	size_t stored = 0;
	bool whole = true;
	// The second digit is looked at only after the first proved to be one, so
	// the terminator is never passed.
	for (const char *p = text; *p != 0; p += 2)
	{
		const int high = HexDigitValue(p[0]);
		const int low = high < 0 ? -1 : HexDigitValue(p[1]);
		// Stops at the first incomplete or invalid pair but keeps the bytes before it: "0aF"
		// stores 0x0A, reports a count of 1 and answers false. Empty text answers true with a
		// count of 0.
		if (low < 0)
		{
			whole = false;
			break;
		}
		bytes[stored++] = static_cast<uint8_t>(high << 4 | low);
	}
	if (count)
		*count = stored;
	return whole;
}

void TrimRight(nstl::string &text, const char *set)
{
	size_t keep = text.size();
	while (keep > 0 && InSet(text[keep - 1], set))
		--keep;
	text.resize(keep);
}

void TrimRightChar(nstl::string &text, char c)
{
	size_t keep = text.size();
	while (keep > 0 && text[keep - 1] == c)
		--keep;
	text.resize(keep);
}

void RemoveChars(nstl::string &text, const char *set)
{
	size_t kept = 0;
	for (size_t i = 0; i < text.size(); ++i)
	{
		// Compacts in place: kept never exceeds i, so no character is overwritten before it has
		// been read, and the order is preserved.
		if (!InSet(text[i], set))
			text[kept++] = text[i];
	}
	text.resize(kept);
}

void SplitString(const nstl::string &text, nstl::list<nstl::string> &out, char separator)
{
	Split(text, out, separator);
}
void SplitString(const nstl::string &text, nstl::vector<nstl::string> &out, char separator)
{
	Split(text, out, separator);
}
void SplitWString(const nstl::wstring &text, nstl::list<nstl::wstring> &out, char16_t separator)
{
	Split(text, out, separator);
}
void SplitWString(const nstl::wstring &text, nstl::vector<nstl::wstring> &out, char16_t separator)
{
	Split(text, out, separator);
}

void SplitOutsideGroups(const nstl::string &text, nstl::list<nstl::string> &out, char separator)
{
	SplitGroups(text, out, separator);
}
void SplitOutsideGroups(const nstl::string &text, nstl::vector<nstl::string> &out, char separator)
{
	SplitGroups(text, out, separator);
}
void SplitOutsideGroups(const nstl::wstring &text, nstl::list<nstl::wstring> &out, char16_t separator)
{
	SplitGroups(text, out, separator);
}
void SplitOutsideGroups(const nstl::wstring &text, nstl::vector<nstl::wstring> &out, char16_t separator)
{
	SplitGroups(text, out, separator);
}

const char *FormatToStaticBuffer(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	FormatArgs(format, args);
	va_end(args);
	// The pointer stays the same for every call; copy the text if it must outlive the next
	// FormatToStaticBuffer or DebugTrace.
	return formatBuffer;
}

void DebugTrace(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	FormatArgs(format, args);
	va_end(args);
	NPlatform::OutputDebugText(formatBuffer);
	// Sent separately, so a message cut at the buffer's limit still ends its line.
	NPlatform::OutputDebugText("\n");
}
} // namespace NStr
