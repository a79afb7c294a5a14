/*
 * Builds console values so that number and text agree: a number gets its printed text, and a text
 * gets the number at its start. The narrow and wide text constructors both parse with atof, the
 * wide one after copying its leading ASCII characters.
 */
#include "console/console_value.h"

#include <cstdio>
#include <cstdlib>

namespace NGlobal
{
namespace
{
nstl::wstring WidenBytes(const char *value)
{
	nstl::wstring result;
	for (const char *c = value; *c != 0; ++c)
		result.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
	return result;
}

nstl::wstring WidenAscii(const nstl::string &value)
{
	nstl::wstring result;
	for (char c : value)
		result.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
	return result;
}
} // namespace

nstl::string FormatNumber(float value)
{
	char buffer[64];
	// "%g" keeps six significant digits, so 1234567 becomes "1.23457e+06" while the number itself
	// stays exact.
	std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
	return nstl::string(buffer);
}

float ParseWideFloat(const nstl::wstring &text)
{
	// Only ASCII characters can be part of a number; anything else ends it.
	nstl::string ascii;
	for (char16_t c : text)
	{
		if (c == 0 || c > 0x7F)
			break;
		ascii.push_back(static_cast<char>(c));
	}
	return static_cast<float>(std::atof(ascii.c_str()));
}

CValue::CValue(int value) : CValue(static_cast<float>(value)) {}

CValue::CValue(float value) : number(value), text(WidenAscii(FormatNumber(value))) {}

CValue::CValue(double value) : CValue(static_cast<float>(value)) {}

CValue::CValue(const char *value)
{
	// Null leaves the member defaults: 0 and no text.
	if (value == nullptr)
		return;
	number = static_cast<float>(std::atof(value));
	text = WidenBytes(value);
}

CValue::CValue(const nstl::string &value) : CValue(value.c_str()) {}

CValue::CValue(const char16_t *value) : CValue(nstl::wstring(value ? value : u"")) {}

CValue::CValue(const nstl::wstring &value) : number(ParseWideFloat(value)), text(value) {}
} // namespace NGlobal
