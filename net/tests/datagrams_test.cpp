// The layouts of the handshake, search and notice datagrams, and their
// refusal of every cut-off or lying datagram.
#include "net/datagrams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/datagram_reader.h"
#include "net/peer.h"

using namespace NNet;

namespace
{
// Returns a copy, so the stream can be rewritten while the earlier bytes are still in use.
std::string Bytes(CMemoryStream &stream) { return std::string(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()); }

// The pointer belongs to the string and is good only while that string lives unchanged.
const uint8_t *Data(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// Fills two of the four entries; the other two travel as zeros.
SLocalAddresses SomeAddresses()
{
	SLocalAddresses a;
	a.nPort = 8888;
	a.addresses[0] = NPlatform::MakeIPv4(10, 0, 0, 5);
	a.addresses[1] = NPlatform::MakeIPv4(192, 168, 1, 2);
	return a;
}
} // namespace

TEST(Datagrams, JoinRequestLayoutAndRoundTrip)
{
	CMemoryStream payload;
	payload.Write("xyz", 3);
	CMemoryStream datagram;
	WriteJoinRequest(datagram, 0x0105, -7, SomeAddresses(), payload);
	const std::string bytes = Bytes(datagram);
	// 34 = 1 kind byte + 4 version + 4 stamp + 20 address block + 2 payload length + 3 payload.
	ASSERT_EQ(bytes.size(), 34u);
	// Version and stamp are little-endian: 0x0105 gives 05 01 00 00 and -7 gives F9 FF FF FF. The
	// length 9 is passed because the literal contains zero bytes, at which a plain conversion
	// would stop.
	EXPECT_EQ(bytes.substr(0, 9), std::string("\x01\x05\x01\x00\x00\xF9\xFF\xFF\xFF", 9));
	EXPECT_EQ(bytes.substr(9, 4), std::string("\x22\xB8\x00\x00", 4)); // port 8888 in network order, two zeros
	EXPECT_EQ(bytes.substr(13, 4), std::string("\x0A\x00\x00\x05", 4));
	EXPECT_EQ(bytes.substr(29), std::string("\x03\x00xyz", 5));

	SJoinRequest request;
	ASSERT_TRUE(ParseJoinRequest(Data(bytes), static_cast<int>(bytes.size()), &request));
	EXPECT_EQ(request.nVersion, 0x0105);
	EXPECT_EQ(request.nStamp, -7);
	EXPECT_EQ(request.addresses, SomeAddresses());
	ASSERT_EQ(request.nPayloadBytes, 3);
	// The payload is a pointer with a count, so the length must be given when making a string of
	// it.
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(request.pPayload), 3), "xyz");
}

TEST(Datagrams, AcceptRefusalSearchAdvertAndNoticesRoundTrip)
{
	// One stream serves all the writers. The exact comparisons below hold only because each writer
	// replaces the previous content instead of appending to it.
	CMemoryStream datagram;
	SJoinAccept accept;
	accept.nStamp = 1234;
	accept.nClientId = 3;
	accept.hostAddresses = SomeAddresses();
	accept.nGameKey = 0x7A5B3C2D;
	WriteJoinAccept(datagram, accept);
	std::string bytes = Bytes(datagram);
	ASSERT_EQ(bytes.size(), 33u);
	SJoinAccept readAccept;
	ASSERT_TRUE(ParseJoinAccept(Data(bytes), 33, &readAccept));
	EXPECT_EQ(readAccept.nClientId, 3);
	EXPECT_EQ(readAccept.nGameKey, 0x7A5B3C2D);
	EXPECT_EQ(readAccept.hostAddresses, SomeAddresses());

	WriteJoinRefusal(datagram, 1234, JOIN_RESULT_JOINS_CLOSED);
	bytes = Bytes(datagram);
	// Kind 5, then the stamp 1234 = 0x04D2 as D2 04 00 00, then the reason 7 in four bytes.
	EXPECT_EQ(bytes, std::string("\x05\xD2\x04\x00\x00\x07\x00\x00\x00", 9));

	WriteGameSearch(datagram, 1.5f);
	bytes = Bytes(datagram);
	// The time goes out as a raw little-endian float: 1.5 is 0x3FC00000, so 00 00 C0 3F.
	EXPECT_EQ(bytes, std::string("\x02\x00\x00\xC0\x3F", 5));

	CMemoryStream description;
	description.Write("desc", 4);
	// The advert returns these four bytes just as the search carried them. They need not be a
	// valid time for the host, since only the searcher interprets them.
	const uint8_t search[4] = {1, 2, 3, 4};
	ASSERT_TRUE(WriteGameAdvert(datagram, search, 0x0105, description));
	bytes = Bytes(datagram);
	// The literal is split before "desc" because d and e are hex digits and would otherwise be
	// read as part of the \x00 escape.
	EXPECT_EQ(bytes, std::string("\x03\x01\x02\x03\x04\x05\x01\x00\x00\x04\x00" "desc", 15));
	SGameAdvert advert;
	ASSERT_TRUE(ParseGameAdvert(Data(bytes), 15, &advert));
	EXPECT_EQ(advert.nDescriptionBytes, 4);
	EXPECT_EQ(std::memcmp(advert.search, search, 4), 0);

	WriteClientIdNotice(datagram, DATAGRAM_LEAVE_NOTICE, -1);
	// An id of -1 is written like any other number, as four FF bytes.
	EXPECT_EQ(Bytes(datagram), std::string("\x06\xFF\xFF\xFF\xFF", 5));
	WriteEmptyHello(datagram);
	EXPECT_EQ(Bytes(datagram), std::string("\x08", 1));
}

TEST(Datagrams, DescriptionTooLongForOneDatagramIsNotAdvertised)
{
	CMemoryStream datagram;
	const uint8_t search[4] = {};
	CMemoryStream description;
	// The largest description that still fits: header and description together fill the datagram
	// exactly. One byte more makes the writer return false.
	description.SetSize(MAX_DATAGRAM_BYTES - GAME_ADVERT_HEADER_BYTES);
	EXPECT_TRUE(WriteGameAdvert(datagram, search, 1, description));
	EXPECT_EQ(datagram.GetSize(), MAX_DATAGRAM_BYTES);
	description.SetSize(MAX_DATAGRAM_BYTES - GAME_ADVERT_HEADER_BYTES + 1);
	EXPECT_FALSE(WriteGameAdvert(datagram, search, 1, description));
}

// Every prefix of a valid datagram shorter than the whole is refused, and so
// is the datagram under another kind byte.
TEST(Datagrams, EveryCutOffOrMislabelledDatagramIsRefused)
{
	CMemoryStream datagram;
	CMemoryStream payload;
	payload.Write("pp", 2);
	struct SCase
	{
		const char *name;
		// Captures the shared stream by reference, so each call leaves its datagram there for the
		// loop to copy out.
		std::function<void()> write;
		std::function<bool(const uint8_t *, int)> parse;
	};
	const uint8_t search[4] = {9, 9, 9, 9};
	CMemoryStream description;
	description.Write("abc", 3);
	const SCase cases[] = {
		{"join request", [&] { WriteJoinRequest(datagram, 1, 2, SomeAddresses(), payload); },
			[](const uint8_t *d, int n) { SJoinRequest r; return ParseJoinRequest(d, n, &r); }},
		{"accept", [&] { WriteJoinAccept(datagram, SJoinAccept()); },
			[](const uint8_t *d, int n) { SJoinAccept r; return ParseJoinAccept(d, n, &r); }},
		{"refusal", [&] { WriteJoinRefusal(datagram, 1, 3); },
			[](const uint8_t *d, int n) { SJoinRefusal r; return ParseJoinRefusal(d, n, &r); }},
		{"search", [&] { WriteGameSearch(datagram, 2.0f); },
			[](const uint8_t *d, int n) { uint8_t s[4]; return ParseGameSearch(d, n, s); }},
		{"advert", [&] { WriteGameAdvert(datagram, search, 1, description); },
			[](const uint8_t *d, int n) { SGameAdvert r; return ParseGameAdvert(d, n, &r); }},
		{"leave", [&] { WriteClientIdNotice(datagram, DATAGRAM_LEAVE_NOTICE, 4); },
			[](const uint8_t *d, int n) { int32_t id; return ParseClientIdNotice(d, n, DATAGRAM_LEAVE_NOTICE, &id); }},
		{"drop", [&] { WriteClientIdNotice(datagram, DATAGRAM_DROP_NOTICE, 4); },
			[](const uint8_t *d, int n) { int32_t id; return ParseClientIdNotice(d, n, DATAGRAM_DROP_NOTICE, &id); }},
		{"probe", [&] { WriteAddressProbe(datagram, 4, 5); },
			[](const uint8_t *d, int n) { int32_t id, key; return ParseAddressProbe(d, n, &id, &key); }},
	};
	for (const SCase &c : cases)
	{
		c.write();
		std::string bytes = Bytes(datagram);
		// The whole datagram must parse first; otherwise the refusals below would prove nothing
		// about the cuts.
		EXPECT_TRUE(c.parse(Data(bytes), static_cast<int>(bytes.size()))) << c.name;
		for (size_t cut = 0; cut < bytes.size(); ++cut)
		{
			// A copy of exactly the prefix, so that a reader running past it is caught by ASan.
			std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
			// The first cut is the empty prefix, whose data pointer may be null, so a parser has
			// to check the size before it reads the kind byte.
			EXPECT_FALSE(c.parse(prefix.data(), static_cast<int>(cut))) << c.name << " cut at " << cut;
		}
		// Only the kind changes, while size and content stay valid. A leave notice, kind 6,
		// becomes 7 here and must not pass as a leave notice.
		bytes[0] = static_cast<char>(bytes[0] + 1);
		EXPECT_FALSE(c.parse(Data(bytes), static_cast<int>(bytes.size()))) << c.name << " other kind";
	}
}

TEST(Datagrams, LyingLengthsAreRefused)
{
	CMemoryStream datagram;
	// A join request whose payload length says 499 but carries 2 bytes, and
	// one whose payload is 500 bytes long.
	CMemoryStream payload;
	payload.Write("pp", 2);
	WriteJoinRequest(datagram, 1, 2, SomeAddresses(), payload);
	std::string bytes = Bytes(datagram);
	// The payload length sits at offset 29, after kind, version, stamp and address block, low byte
	// first: 499 = 0x01F3 is stored as F3 01. As 499 is still an allowed length, the refusal must
	// come from the missing bytes.
	bytes[29] = static_cast<char>(499 & 0xFF);
	bytes[30] = static_cast<char>(499 >> 8);
	SJoinRequest request;
	EXPECT_FALSE(ParseJoinRequest(Data(bytes), static_cast<int>(bytes.size()), &request));
	CMemoryStream big;
	// Here the length is truthful and the bytes are present, so it is the limit that refuses it.
	// The limit is exclusive: 500 fails and 499, tried next, passes.
	big.SetSize(MAX_JOIN_PAYLOAD_BYTES);
	WriteJoinRequest(datagram, 1, 2, SomeAddresses(), big);
	bytes = Bytes(datagram);
	EXPECT_FALSE(ParseJoinRequest(Data(bytes), static_cast<int>(bytes.size()), &request));
	big.SetSize(MAX_JOIN_PAYLOAD_BYTES - 1);
	WriteJoinRequest(datagram, 1, 2, SomeAddresses(), big);
	bytes = Bytes(datagram);
	EXPECT_TRUE(ParseJoinRequest(Data(bytes), static_cast<int>(bytes.size()), &request));

	// Adverts with a negative length and with one past the end.
	const std::string negative("\x03\x00\x00\x00\x00\x01\x00\x00\x00\xFF\xFF", 11);
	SGameAdvert advert;
	// The length field FF FF is -1 as a signed 16-bit number. A check only against the bytes
	// remaining would let a negative value through.
	EXPECT_FALSE(ParseGameAdvert(Data(negative), 11, &advert));
	const std::string longer("\x03\x00\x00\x00\x00\x01\x00\x00\x00\x05\x00" "abcd", 15);
	// The header takes 11 of the 15 bytes, leaving 4, while the length field claims 5.
	EXPECT_FALSE(ParseGameAdvert(Data(longer), 15, &advert));
}
