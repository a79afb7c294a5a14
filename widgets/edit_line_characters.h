#pragma once
// The character classes of the edit line, from tables of our own rather than
// the locale's, so that what a player may type and where a word ends are the
// same on every machine.
#include <cstdint>

namespace NWidgets
{
// A character that shows something: no control character (C0, DEL, C1), no
// lone surrogate half and no non-character.
bool IsPrintableCharacter(char32_t c);
// Latin, Greek and Cyrillic letters.
bool IsLetterCharacter(char32_t c);
bool IsWhiteSpaceCharacter(char32_t c);
// Whether the edit line's character filter of that kind lets c through:
// 0 everything, 1 digits, 2 and 4 two sets of letters, digits and
// punctuation, 3 everything but the mark-up characters; other kinds nothing.
bool PassesCharacterFilter(int32_t kind, char32_t c);
} // namespace NWidgets
