#pragma once
// Numbers typed by the user on command lines and console commands, taken
// only when the whole text is one, so that "abc" is refused rather than read as 0.
#include <cstdint>

namespace NStr
{
// The whole text as a decimal integer (optional sign, digits only) that fits
// in 32 bits; false, with value untouched, for anything else ("abc", "12x", "").
bool ParseWholeInt(const char *text, int32_t *value);
} // namespace NStr
