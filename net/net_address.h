#pragma once
// Addresses of the network layer: the socket address, the 20-byte block in
// which a machine lists how it can be reached, the 36-byte record of a member
// (where it was seen and what it reported), and address text.
#include <cstdint>

#include "misc/nstl/string.h"
#include "platform/sockets/socket_address.h"

class CDataStream;

namespace NNet
{
class CDatagramReader;

using SSocketAddress = NPlatform::SSocketAddress;

constexpr int LOCAL_ADDRESSES_BYTES = 20;
constexpr int ADDRESS_RECORD_BYTES = 36;
constexpr int LOCAL_ADDRESS_SLOTS = 4;

// The socket's port and up to four IPv4 addresses of the host. On the wire:
// port (network order), two zero bytes, four addresses (network order, 0 for
// none).
struct SLocalAddresses
{
	uint16_t nPort = 0;                          // host byte order
	uint32_t addresses[LOCAL_ADDRESS_SLOTS] = {}; // host byte order, 0 = none

	bool operator==(const SLocalAddresses &other) const = default;
	// Entry i as a socket address with the block's port; false for an index
	// outside 0..3 or an empty entry.
	bool GetAddress(int i, SSocketAddress *address) const;

	void Write(CDataStream &out) const;
	// Reads 20 bytes; false (and the block left empty) when they are not there.
	bool Read(CDatagramReader &in);
};

// A member of a game: the address it was seen at, then the addresses it
// reported itself.
struct SAddressRecord
{
	SSocketAddress address;
	SLocalAddresses local;

	bool operator==(const SAddressRecord &other) const = default;
	void Write(CDataStream &out) const;
	bool Read(CDatagramReader &in);
};

void WriteSocketAddress(CDataStream &out, const SSocketAddress &address);
// Reads 16 bytes as a normalised IPv4 address (family set, trailing bytes
// ignored); false when they are not there.
bool ReadSocketAddress(CDatagramReader &in, SSocketAddress *address);

// "host" or "host:port", host dotted IPv4 or a name. The part after the first
// colon is the port (decimal, no digits give 0), else defaultPort. False only
// when the host cannot be resolved; the address is then cleared to the family.
bool ParseAddress(const char *text, int defaultPort, SSocketAddress *address);
// "a.b.c.d:port" and "a.b.c.d".
nstl::string FormatAddress(const SSocketAddress &address);
nstl::string FormatHost(const SSocketAddress &address);
} // namespace NNet
