#pragma once
// Conversion between narrow text in a code page and wide (UTF-16) text.
// Narrow text of the program is in the system's ANSI code page, which here is
// Windows-1252; Latin-1 and UTF-8 are supported as well.
#include <cstddef>
#include <cstdint>

namespace NPlatform
{
constexpr int32_t CODE_PAGE_WINDOWS_1252 = 1252;
constexpr int32_t CODE_PAGE_LATIN_1 = 28591;
constexpr int32_t CODE_PAGE_UTF8 = 65001;

// The code page narrow text is in unless the program chooses another. A
// constant, so that code running during static initialisation sees it too.
constexpr int32_t GetSystemCodePage() { return CODE_PAGE_WINDOWS_1252; }
bool IsCodePageSupported(int32_t codePage);

// Both conversions take a length (no terminator needed) and write no terminator.
// With a null output they return the length the result needs. Otherwise they
// return the number of units written, or 0 when the result does not fit in
// room or the code page is not supported.
//
// Bytes that have no character (malformed UTF-8) become U+FFFD; characters the
// code page cannot show become '?'.
size_t NarrowToWide(int32_t codePage, const char *text, size_t length, char16_t *out, size_t room);
size_t WideToNarrow(int32_t codePage, const char16_t *text, size_t length, char *out, size_t room);
} // namespace NPlatform
