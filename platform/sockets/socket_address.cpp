/*
 * Packs and unpacks the 16-byte address form one byte at a time with shifts, so the machine's own
 * byte order does not matter.
 */
#include "platform/sockets/socket_address.h"

#include <cstring>

namespace NPlatform
{
void WriteSocketAddress(const SSocketAddress &address, uint8_t *bytes)
{
	std::memset(bytes, 0, SOCKET_ADDRESS_BYTES);
	bytes[0] = static_cast<uint8_t>(address.nFamily);
	bytes[1] = static_cast<uint8_t>(address.nFamily >> 8);
	// High byte first, unlike the family: port 8080 (0x1F90) is stored as 1F 90, family 2 as 02
	// 00.
	bytes[2] = static_cast<uint8_t>(address.nPort >> 8);
	bytes[3] = static_cast<uint8_t>(address.nPort);
	for (int i = 0; i < 4; ++i)
		bytes[4 + i] = static_cast<uint8_t>(address.GetOctet(i));
}

SSocketAddress ReadSocketAddress(const uint8_t *bytes)
{
	SSocketAddress address;
	address.nFamily = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
	address.nPort = static_cast<uint16_t>((bytes[2] << 8) | bytes[3]);
	address.nAddress = MakeIPv4(bytes[4], bytes[5], bytes[6], bytes[7]);
	return address;
}
} // namespace NPlatform
