#pragma once
// The value of a console variable: a 32-bit float and a wide text kept
// together, so a variable can be read as a number or as the text it was set to.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NGlobal
{
class CValue
{
	float number = 0;
	nstl::wstring text;

public:
	// 0 and empty text.
	CValue() = default;
	// The number, and its text printed with "%g".
	CValue(int value);
	CValue(float value);
	CValue(double value);
	// The number read from the text (as atof reads it); the text widened byte
	// by byte, without a code-page conversion.
	CValue(const char *value);
	CValue(const nstl::string &value);
	// The number read from the text; the text as it is.
	CValue(const char16_t *value);
	CValue(const nstl::wstring &value);
	// A number and a text that are set independently.
	CValue(float value, const nstl::wstring &valueText) : number(value), text(valueText) {}

	float GetFloat() const { return number; }
	const nstl::wstring &GetString() const { return text; }
};

// Reads a number from the start of wide text as atof reads narrow text:
// leading white space, a sign, digits, a fraction and an exponent; 0 when
// the text starts with no number.
float ParseWideFloat(const nstl::wstring &text);
// The number printed with "%g".
nstl::string FormatNumber(float value);
} // namespace NGlobal
