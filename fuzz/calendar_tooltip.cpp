// Feeds the bytes as the calendar tooltip's format text (a text record of the
// resource database): the first four bytes are the day number, the rest
// UTF-16 characters, little-endian. The text made must hold no conversion
// but those left as written, and grow by at most the three numbers.
// Seeds: the demo's format, stray and doubled percent signs.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "screens/adventure/calendar_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 4)
		return 0;
	int32_t day = 0;
	memcpy(&day, data, 4);
	nstl::wstring format;
	for (size_t i = 4; i + 1 < size; i += 2)
		format += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
	const nstl::wstring text = NUI::FormatCalendarTooltip(format, day);
	// Three numbers of at most 11 characters each replace two characters each.
	if (text.size() > format.size() + 3 * 9)
		abort();
	return 0;
}
