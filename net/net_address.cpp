/*
 * Turns addresses into datagram bytes and text, and reads them back. A member record is a 16-byte
 * socket address followed by the 20-byte local block, and SAddressRecord chains the two writers or
 * the two readers in that order, so a layout change has to be made on both sides. The readers take
 * a whole block from CDatagramReader at once and turn a null block into a false result.
 */
#include "net/net_address.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fileio/data_stream.h"
#include "net/datagram_reader.h"
#include "platform/sockets/udp_socket.h"

namespace NNet
{
namespace
{
void WriteNetworkOrder16(CDataStream &out, uint16_t v)
{
	const uint8_t bytes[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
	out.Write(bytes, 2);
}
void WriteNetworkOrder32(CDataStream &out, uint32_t v)
{
	const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
		static_cast<uint8_t>(v)};
	out.Write(bytes, 4);
}
uint32_t FromNetworkOrder32(const uint8_t *b)
{
	// The casts come before the shifts because a byte promotes to signed int, where 192 << 24
	// would overflow. Bytes 192, 168, 0, 1 give 0xC0A80001.
	return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) | (static_cast<uint32_t>(b[2]) << 8) | b[3];
}
} // namespace

bool SLocalAddresses::GetAddress(int i, SSocketAddress *address) const
{
	if (i < 0 || i >= LOCAL_ADDRESS_SLOTS || addresses[i] == 0)
		return false;
	*address = NPlatform::MakeSocketAddress(addresses[i], nPort);
	return true;
}

void SLocalAddresses::Write(CDataStream &out) const
{
	WriteNetworkOrder16(out, nPort);
	out.WriteUInt16(0);
	for (uint32_t a : addresses)
		WriteNetworkOrder32(out, a);
}

bool SLocalAddresses::Read(CDatagramReader &in)
{
	*this = SLocalAddresses();
	const uint8_t *bytes = in.Take(LOCAL_ADDRESSES_BYTES);
	if (bytes == nullptr)
		return false;
	nPort = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
	// Offset 4 skips the port and the two filler bytes, which are not checked. Slot 3 starts at
	// byte 16 and ends with byte 19, the last of the 20.
	for (int i = 0; i < LOCAL_ADDRESS_SLOTS; ++i)
		addresses[i] = FromNetworkOrder32(bytes + 4 + 4 * i);
	return true;
}

void WriteSocketAddress(CDataStream &out, const SSocketAddress &address)
{
	uint8_t bytes[NPlatform::SOCKET_ADDRESS_BYTES];
	NPlatform::WriteSocketAddress(address, bytes);
	out.Write(bytes, sizeof(bytes));
}

bool ReadSocketAddress(CDatagramReader &in, SSocketAddress *address)
{
	const uint8_t *bytes = in.Take(NPlatform::SOCKET_ADDRESS_BYTES);
	if (bytes == nullptr)
		return false;
	*address = NPlatform::ReadSocketAddress(bytes);
	address->nFamily = NPlatform::SOCKET_FAMILY_INET;
	return true;
}

void SAddressRecord::Write(CDataStream &out) const
{
	WriteSocketAddress(out, address);
	local.Write(out);
}

bool SAddressRecord::Read(CDatagramReader &in)
{
	*this = SAddressRecord();
	// If the address is there but the local block is not, the result is false with address already
	// filled in.
	return ReadSocketAddress(in, &address) && local.Read(in);
}

bool ParseAddress(const char *text, int defaultPort, SSocketAddress *address)
{
	*address = SSocketAddress();
	address->nFamily = NPlatform::SOCKET_FAMILY_INET;
	nstl::string host(text != nullptr ? text : "");
	int port = defaultPort;
	if (const char *colon = std::strchr(host.c_str(), ':'))
	{
		port = std::atoi(colon + 1);
		host = nstl::string(host.c_str(), static_cast<size_t>(colon - host.c_str()));
	}
	uint32_t ip = 0;
	if (!NPlatform::ParseDottedAddress(host.c_str(), &ip) && !NPlatform::ResolveHostName(host.c_str(), &ip))
		return false;
	address->nAddress = ip;
	address->nPort = static_cast<uint16_t>(port);
	return true;
}

nstl::string FormatAddress(const SSocketAddress &address)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%i.%i.%i.%i:%i", address.GetOctet(0), address.GetOctet(1), address.GetOctet(2),
		address.GetOctet(3), static_cast<int>(address.nPort));
	return nstl::string(text);
}

nstl::string FormatHost(const SSocketAddress &address)
{
	char text[24];
	std::snprintf(text, sizeof(text), "%i.%i.%i.%i", address.GetOctet(0), address.GetOctet(1), address.GetOctet(2),
		address.GetOctet(3));
	return nstl::string(text);
}
} // namespace NNet
