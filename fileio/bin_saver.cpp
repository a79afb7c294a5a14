#include "fileio/bin_saver.h"

// A flag is stored as one byte.
static_assert(sizeof(bool) == 1);

void IBinSaver::SettleLoadedFlags(bool *flags, int64_t count)
{
	if (!IsReading())
		return;
	// Only character access may look at a byte that is not yet a valid bool.
	unsigned char *bytes = reinterpret_cast<unsigned char *>(flags);
	for (int64_t i = 0; i < count; ++i)
		bytes[i] = bytes[i] != 0 ? 1 : 0;
}
