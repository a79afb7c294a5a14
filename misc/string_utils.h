#pragma once
// Free functions on the program's narrow and wide strings: code-page and UTF-8
// conversion, hexadecimal byte blocks, the text form of GUIDs, number parsing,
// trimming, splitting, and printf-style formatting into one static buffer.
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "platform/guid.h"

#include <cstddef>
#include <cstdint>

namespace NStr
{
// Numbers as sscanf reads them: "%i" (decimal, "0x" hex, leading-0 octal,
// optional sign), "%f", "%lf" and "%u". 0 when the text starts with no number.
int32_t ParseInt(const char *text);
// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);
uint32_t ParseUInt(const char *text);
float ParseFloat(const char *text);
double ParseDouble(const char *text);

// Whole-text checks of integer notation.
// Optional sign, then decimal digits without a leading 0 (the single 0 is fine).
bool IsDecimalInteger(const char *text);
// Optional sign, then 0 and at least one more digit, all of them 0-7.
bool IsOctalInteger(const char *text);
// Optional sign, then "0x" and at least one hexadecimal digit of either case.
bool IsHexInteger(const char *text);

// The code page narrow text is in: the system's ANSI code page unless set.
// Setting a code page this program cannot convert is refused (returns false).
bool SetCodePage(int32_t codePage);
int32_t GetCodePage();

// Narrow text in the code page to wide text and back. A failed conversion
// leaves the result empty; characters the code page lacks become '?'.
void ToWide(nstl::wstring &out, const nstl::string &text);
void ToNarrow(nstl::string &out, const nstl::wstring &text);
nstl::wstring ToWideString(const nstl::string &text);

// UTF-8 for XML files. A surrogate pair becomes one 4-byte sequence; a lone
// surrogate half is encoded as it is, in three bytes, so it survives a round trip.
void ToUtf8(nstl::string &out, const nstl::wstring &text);
// Decodes one- to four-byte sequences (four-byte ones into surrogate pairs).
// A lead byte without its continuation bytes, and any other stray byte with
// the top bit set, is skipped; a sequence cut off by the end is dropped.
void FromUtf8(nstl::wstring &out, const nstl::string &text);

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper case, no braces.
void GuidToText(nstl::string &out, const NPlatform::SGuid &guid);

// Writes 2 * count lower-case hex digits, high nibble first, no terminator.
// Returns out.
char *BytesToHex(const void *data, size_t count, char *out);
// Reads pairs of hex digits (either case) up to the terminating zero into
// bytes; out needs room for strlen(text) / 2 bytes. Stops at an odd digit or
// a non-hex character and returns false; count (when asked for) receives the
// number of whole bytes stored either way.
bool HexToBytes(const char *text, void *out, size_t *count = nullptr);

// Removes the trailing characters that belong to the zero-terminated set.
void TrimRight(nstl::string &text, const char *set);
// Removes trailing copies of c.
void TrimRightChar(nstl::string &text, char c);
// Removes every character that belongs to the zero-terminated set.
void RemoveChars(nstl::string &text, const char *set);

// Appends every item between separators, empty items included; a text
// without the separator (also an empty one) gives one item.
void SplitString(const nstl::string &text, nstl::list<nstl::string> &out, char separator);
void SplitString(const nstl::string &text, nstl::vector<nstl::string> &out, char separator);
void SplitWString(const nstl::wstring &text, nstl::list<nstl::wstring> &out, char16_t separator);
void SplitWString(const nstl::wstring &text, nstl::vector<nstl::wstring> &out, char16_t separator);

// Like SplitString, but a separator inside a group does not split. Outside a
// group, " ' ( < [ { open one that only the matching " ' ) > ] } closes;
// groups do not nest, and a group left open runs on into the next items.
void SplitOutsideGroups(const nstl::string &text, nstl::list<nstl::string> &out, char separator);
void SplitOutsideGroups(const nstl::string &text, nstl::vector<nstl::string> &out, char separator);
void SplitOutsideGroups(const nstl::wstring &text, nstl::list<nstl::wstring> &out, char16_t separator);
void SplitOutsideGroups(const nstl::wstring &text, nstl::vector<nstl::wstring> &out, char16_t separator);

// printf-style formatting into one static buffer of 65,536 bytes (at most
// 65,535 characters are kept). The next call overwrites it; main thread only.
const char *FormatToStaticBuffer(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats like FormatToStaticBuffer and sends the text and "\n" to the
// debugger output.
void DebugTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));
} // namespace NStr
