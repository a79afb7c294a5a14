/*
 * Parses text as a signed 32-bit decimal, building the magnitude in 64 bits and storing it only
 * once the whole text has passed.
 */
#include "misc/whole_number.h"

namespace NStr
{
bool ParseWholeInt(const char *text, int32_t *value)
{
	if (text == nullptr)
		return false;
	const char *digits = (*text == '-' || *text == '+') ? text + 1 : text;
	if (*digits == 0)
		return false;
	int64_t magnitude = 0;
	for (const char *c = digits; *c != 0; ++c)
	{
		if (*c < '0' || *c > '9')
			return false;
		magnitude = magnitude * 10 + (*c - '0');
		// Lets 2147483648 through for the negative limit; the check after the loop refuses it when
		// positive.
		if (magnitude > int64_t(INT32_MAX) + 1)
			return false;
	}
	const int64_t result = *text == '-' ? -magnitude : magnitude;
	if (result > INT32_MAX)
		return false;
	*value = int32_t(result);
	return true;
}
} // namespace NStr
