/*
 * Checks IPv4 address handling: deriving a broadcast address from the class of a host address,
 * matching an address against a network, converting addresses to and from text, and the byte
 * layout of address blocks. The layout test writes a record to a memory stream, compares it with
 * fixed bytes and then reads it back, so a change that altered writing and reading alike would
 * still show.
 */
#include "net/datagram_reader.h"
#include "net/links_manager.h"
#include "net/net_address.h"

#include <gtest/gtest.h>

#include "fileio/data_stream.h"

using namespace NNet;
using NPlatform::MakeIPv4;
using NPlatform::MakeSocketAddress;

// The first octet decides how many trailing octets become 255: three up to 126, two up to 191, one
// up to 223. The rows with 0, 127 and 224 come back unchanged.
TEST(Broadcast, ByAddressClass)
{
	struct SCase
	{
		uint32_t host;
		uint32_t broadcast;
	} cases[] = {
		{MakeIPv4(10, 1, 2, 3), MakeIPv4(10, 255, 255, 255)},
		{MakeIPv4(172, 16, 5, 9), MakeIPv4(172, 16, 255, 255)},
		{MakeIPv4(192, 168, 0, 7), MakeIPv4(192, 168, 0, 255)},
		{MakeIPv4(127, 0, 0, 1), MakeIPv4(127, 0, 0, 1)},
		{MakeIPv4(0, 1, 2, 3), MakeIPv4(0, 1, 2, 3)},
		{MakeIPv4(224, 0, 0, 5), MakeIPv4(224, 0, 0, 5)},
		{MakeIPv4(126, 9, 9, 9), MakeIPv4(126, 255, 255, 255)},
		{MakeIPv4(191, 1, 2, 3), MakeIPv4(191, 1, 255, 255)},
		{MakeIPv4(223, 1, 2, 3), MakeIPv4(223, 1, 2, 255)},
	};
	for (const SCase &c : cases)
	{
		const SSocketAddress b = ComputeBroadcastAddress(c.host);
		EXPECT_EQ(b.nAddress, c.broadcast) << FormatHost(b).c_str();
		EXPECT_EQ(b.nPort, 0);
		EXPECT_EQ(b.nFamily, NPlatform::SOCKET_FAMILY_INET);
	}
}

TEST(Broadcast, LocalAddressesShareTheNetworkPart)
{
	const SSocketAddress classC = MakeSocketAddress(MakeIPv4(192, 168, 0, 255), 0);
	EXPECT_TRUE(IsAddressInNetwork(classC, MakeSocketAddress(MakeIPv4(192, 168, 0, 42), 9)));
	EXPECT_TRUE(IsAddressInNetwork(classC, MakeSocketAddress(MakeIPv4(127, 0, 0, 1), 9)));
	EXPECT_FALSE(IsAddressInNetwork(classC, MakeSocketAddress(MakeIPv4(192, 168, 1, 42), 9)));
	const SSocketAddress classA = MakeSocketAddress(MakeIPv4(10, 255, 255, 255), 0);
	EXPECT_TRUE(IsAddressInNetwork(classA, MakeSocketAddress(MakeIPv4(10, 200, 1, 2), 0)));
	EXPECT_FALSE(IsAddressInNetwork(classA, MakeSocketAddress(MakeIPv4(11, 0, 0, 1), 0)));
	// No 255 octets: the whole address must match.
	const SSocketAddress loop = MakeSocketAddress(MakeIPv4(127, 0, 0, 1), 0);
	EXPECT_FALSE(IsAddressInNetwork(loop, MakeSocketAddress(MakeIPv4(127, 0, 0, 2), 0)));
}

TEST(AddressText, Parse)
{
	struct SCase
	{
		const char *text;
		// Used only when the text has no colon. After a colon the port comes from the text, and an
		// empty or non-numeric one gives 0, not 8888.
		int defaultPort;
		bool ok;
		uint32_t address;
		int port;
	} cases[] = {
		{"10.0.0.5", 8888, true, MakeIPv4(10, 0, 0, 5), 8888},
		{"10.0.0.5:9000", 8888, true, MakeIPv4(10, 0, 0, 5), 9000},
		{"10.0.0.5:", 8888, true, MakeIPv4(10, 0, 0, 5), 0},
		{"10.0.0.5:abc", 8888, true, MakeIPv4(10, 0, 0, 5), 0},
		{"localhost:77", 8888, true, MakeIPv4(127, 0, 0, 1), 77},
		{":9000", 8888, false, 0, 0}, // no host to resolve (no name server is asked)
		{"", 8888, false, 0, 0},
	};
	for (const SCase &c : cases)
	{
		// Starts from values no row expects, so a successful parse that left a field unwritten
		// would fail the comparison.
		SSocketAddress address = MakeSocketAddress(MakeIPv4(1, 2, 3, 4), 5);
		EXPECT_EQ(ParseAddress(c.text, c.defaultPort, &address), c.ok) << c.text;
		EXPECT_EQ(address.nFamily, NPlatform::SOCKET_FAMILY_INET) << c.text;
		// After a failed parse only the family is checked; address and port are left open.
		if (c.ok)
		{
			EXPECT_EQ(address.nAddress, c.address) << c.text;
			EXPECT_EQ(address.nPort, c.port) << c.text;
		}
	}
}

TEST(AddressText, Format)
{
	const SSocketAddress address = MakeSocketAddress(MakeIPv4(10, 0, 0, 5), 9000);
	EXPECT_STREQ(FormatAddress(address).c_str(), "10.0.0.5:9000");
	EXPECT_STREQ(FormatHost(address).c_str(), "10.0.0.5");
	EXPECT_STREQ(FormatAddress(MakeSocketAddress(MakeIPv4(255, 255, 255, 255), 65535)).c_str(), "255.255.255.255:65535");
}

TEST(AddressBlocks, WireLayout)
{
	SAddressRecord record;
	record.address = MakeSocketAddress(MakeIPv4(10, 0, 0, 5), 0x1234);
	record.local.nPort = 0x2238; // 8760
	record.local.addresses[0] = MakeIPv4(192, 168, 0, 7);
	record.local.addresses[1] = MakeIPv4(10, 0, 0, 5);
	CMemoryStream out;
	record.Write(out);
	// Must hold before the comparison below, which reads the full 36 bytes: 16 for the socket
	// address and 20 for the local block.
	ASSERT_EQ(out.GetSize(), ADDRESS_RECORD_BYTES);
	const uint8_t expected[ADDRESS_RECORD_BYTES] = {
		2, 0, 0x12, 0x34, 10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, // socket address
		0x22, 0x38, 0, 0, 192, 168, 0, 7, 10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, // local addresses
	};
	EXPECT_EQ(0, std::memcmp(out.GetBuffer(), expected, sizeof(expected)));

	CDatagramReader in(out);
	SAddressRecord back;
	ASSERT_TRUE(back.Read(in));
	EXPECT_EQ(back, record);
	// One byte short is refused.
	CDatagramReader shortIn(expected, ADDRESS_RECORD_BYTES - 1);
	EXPECT_FALSE(back.Read(shortIn));
}

TEST(AddressBlocks, Entries)
{
	SLocalAddresses block;
	block.nPort = 8888;
	block.addresses[0] = MakeIPv4(10, 0, 0, 1);
	// Entry 1 stays zero, which marks it as empty. GetAddress refuses it but still finds entry 2,
	// so a gap does not end the list.
	block.addresses[2] = MakeIPv4(10, 0, 0, 3);
	SSocketAddress address;
	ASSERT_TRUE(block.GetAddress(0, &address));
	EXPECT_EQ(address, MakeSocketAddress(MakeIPv4(10, 0, 0, 1), 8888));
	EXPECT_FALSE(block.GetAddress(1, &address));
	EXPECT_TRUE(block.GetAddress(2, &address));
	EXPECT_FALSE(block.GetAddress(-1, &address));
	// Valid indices are 0 to 3.
	EXPECT_FALSE(block.GetAddress(4, &address));
}
