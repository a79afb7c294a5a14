/*
 * Sorts single characters into classes by fixed ranges and sets; no state is kept, so a result
 * depends on the arguments alone.
 */
#include "widgets/edit_line_characters.h"

#include <string_view>

namespace NWidgets
{
namespace
{
constexpr std::u32string_view DIGITS = U"0123456789";
constexpr std::u32string_view NAME_CHARACTERS =
	U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789[]\\`_^{|}-";
constexpr std::u32string_view LOGIN_CHARACTERS =
	U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789[]`_^{}-!@#$%^&()+=~";
constexpr std::u32string_view MARKUP_CHARACTERS = U"&'\"<>";

bool InSet(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
bool InRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }
} // namespace

bool IsPrintableCharacter(char32_t c)
{
	if (c < 0x20 || InRange(c, 0x7F, 0x9F) || InRange(c, 0xD800, 0xDFFF) || c > 0x10FFFF)
		return false;
	// The mask catches the last two codes of every plane, for example 0x1FFFF & 0xFFFE = 0xFFFE.
	return (c & 0xFFFE) != 0xFFFE && !InRange(c, 0xFDD0, 0xFDEF);
}

bool IsLetterCharacter(char32_t c)
{
	// The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs, which lie among
	// the Latin letters.
	return InRange(c, U'A', U'Z') || InRange(c, U'a', U'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
		InRange(c, 0xC0, 0xD6) || InRange(c, 0xD8, 0xF6) || InRange(c, 0xF8, 0x24F) || InRange(c, 0x386, 0x386) ||
		InRange(c, 0x388, 0x3FF) || InRange(c, 0x400, 0x481) || InRange(c, 0x48A, 0x52F) || InRange(c, 0x1E00, 0x1EFF);
}

bool IsWhiteSpaceCharacter(char32_t c)
{
	return c == 0x20 || InRange(c, 0x09, 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || InRange(c, 0x2000, 0x200A) ||
		c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Does not test for printable characters: kind 0 lets control codes through, so callers ask
// IsPrintableCharacter as well. Kinds 1, 2 and 4 refuse the space.
bool PassesCharacterFilter(int32_t kind, char32_t c)
{
	switch (kind)
	{
	case 0:
		return true;
	case 1:
		return InSet(DIGITS, c);
	case 2:
		return InSet(NAME_CHARACTERS, c);
	case 3:
		return !InSet(MARKUP_CHARACTERS, c);
	case 4:
		return InSet(LOGIN_CHARACTERS, c);
	default:
		return false;
	}
}
} // namespace NWidgets
