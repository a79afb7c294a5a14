/*
 * Draws 16 bytes from getrandom, packs them into the four fields and then overwrites six bits with
 * the version and variant marks, which leaves 122 random ones.
 */
#include "platform/guid.h"

#include <cerrno>
#include <cstddef>
#include <sys/random.h>

namespace NPlatform
{
bool FillRandomBytes(uint8_t *buffer, size_t size)
{
	size_t done = 0;
	while (done < size)
	{
		// getrandom may deliver fewer bytes than asked, so each pass requests only the rest; a
		// call interrupted by a signal is simply repeated.
		const ssize_t got = getrandom(buffer + done, size - done, 0);
		if (got < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		done += static_cast<size_t>(got);
	}
	return true;
}

SGuid MakeRandomGuid(const uint8_t (&bytes)[16])
{
	SGuid guid;
	guid.Data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
	             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
	guid.Data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
	guid.Data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
	for (int i = 0; i < 8; ++i)
		guid.Data4[i] = bytes[8 + i];
	// Version 4 (random) and the standard variant, as other generators mark theirs.
	guid.Data3 = static_cast<uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
	// Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF, 0x00 becomes 0x80.
	guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
	return guid;
}

bool CreateGuid(SGuid *guid)
{
	if (!guid)
		return false;
	uint8_t bytes[16];
	if (!FillRandomBytes(bytes, sizeof(bytes)))
		return false;
	*guid = MakeRandomGuid(bytes);
	return true;
}
} // namespace NPlatform
