#pragma once
// An IPv4 socket address as the network layer keeps and exchanges it. The
// fields are held in host byte order; WriteSocketAddress and ReadSocketAddress
// give the 16-byte form that travels between machines: family (uint16
// little-endian, always 2), port and address in network byte order, eight zero
// bytes. Two addresses are equal exactly when their 16-byte forms are.
#include <cstdint>

namespace NPlatform
{
constexpr uint16_t SOCKET_FAMILY_INET = 2;
constexpr int SOCKET_ADDRESS_BYTES = 16;

struct SSocketAddress
{
	uint16_t nFamily = 0;
	uint16_t nPort = 0;    // host byte order
	uint32_t nAddress = 0; // host byte order: 10.0.0.5 is 0x0A000005

	bool operator==(const SSocketAddress &other) const = default;
	// Octet i (0 is the first one written in dotted text).
	int GetOctet(int i) const { return static_cast<int>((nAddress >> (24 - 8 * i)) & 0xFF); }
};

inline SSocketAddress MakeSocketAddress(uint32_t address, int port)
{
	SSocketAddress result;
	result.nFamily = SOCKET_FAMILY_INET;
	result.nPort = static_cast<uint16_t>(port);
	result.nAddress = address;
	return result;
}
inline uint32_t MakeIPv4(int a, int b, int c, int d)
{
	return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(b & 0xFF) << 16) |
		(static_cast<uint32_t>(c & 0xFF) << 8) | static_cast<uint32_t>(d & 0xFF);
}

// The 16-byte form, into / from exactly SOCKET_ADDRESS_BYTES bytes.
void WriteSocketAddress(const SSocketAddress &address, uint8_t *bytes);
// Takes family, port and address as they stand; the trailing bytes are not
// looked at (received addresses are normalised).
SSocketAddress ReadSocketAddress(const uint8_t *bytes);
} // namespace NPlatform
