/*
 * Builds and takes apart the small datagrams of the join handshake, the game search and the client
 * notices. A writer puts the kind byte first and then the fields in a fixed order, and the
 * matching parser reads them back in that order through a bounds-checked reader. Parsers store
 * fields as they go and test the reader's failure flag at the end, so after a false answer the
 * output may be partly filled and must not be used. Payload and description pointers lead into the
 * caller's buffer, which has to outlive them.
 */
#include "net/datagrams.h"

#include <cstring>

#include "net/datagram_reader.h"
#include "net/links_manager.h"

namespace NNet
{
namespace
{
void Begin(CMemoryStream &datagram, uint8_t kind)
{
	// The kind byte has to be the first byte of the datagram, because Open reads it before
	// anything else.
	datagram.SetSizeKeepContents(0);
	datagram.WriteUInt8(kind);
}

// A reader past the kind byte, or false when the datagram is of another kind.
bool Open(CDatagramReader &in, uint8_t kind) { return in.ReadUInt8() == kind && !in.IsFailed(); }
} // namespace

void WriteJoinRequest(CMemoryStream &datagram, int32_t version, int32_t stamp, const SLocalAddresses &addresses,
	CMemoryStream &payload)
{
	Begin(datagram, DATAGRAM_JOIN_REQUEST);
	datagram.WriteInt32(version);
	datagram.WriteInt32(stamp);
	addresses.Write(datagram);
	// The caller keeps the payload shorter than MAX_JOIN_PAYLOAD_BYTES, since ParseJoinRequest
	// refuses a longer one.
	const int size = payload.GetSize();
	datagram.WriteUInt16(static_cast<uint16_t>(size));
	if (size > 0)
		datagram.Write(payload.GetBuffer(), size);
}

void WriteJoinAccept(CMemoryStream &datagram, const SJoinAccept &accept)
{
	Begin(datagram, DATAGRAM_JOIN_ACCEPT);
	datagram.WriteInt32(accept.nStamp);
	datagram.WriteInt32(accept.nClientId);
	accept.hostAddresses.Write(datagram);
	datagram.WriteInt32(accept.nGameKey);
}

void WriteJoinRefusal(CMemoryStream &datagram, int32_t stamp, int32_t reason)
{
	Begin(datagram, DATAGRAM_JOIN_REFUSAL);
	datagram.WriteInt32(stamp);
	datagram.WriteInt32(reason);
}

void WriteGameSearch(CMemoryStream &datagram, float clock)
{
	Begin(datagram, DATAGRAM_GAME_SEARCH);
	// The float's bit pattern travels unchanged, so 1.0f goes out as 0x3F800000; converting the
	// value to an integer would lose the fraction that the ping needs.
	uint32_t bits;
	std::memcpy(&bits, &clock, sizeof(bits));
	datagram.WriteUInt32(bits);
}

bool WriteGameAdvert(CMemoryStream &datagram, const uint8_t search[4], int32_t version, CMemoryStream &description)
{
	// The size is tested before Begin, so a refusal leaves the stream's earlier contents alone.
	// The header's 11 bytes are 1 for the kind, 4 for the search, 4 for the version and 2 for the
	// length.
	const int size = description.GetSize();
	if (size > MAX_DATAGRAM_BYTES - GAME_ADVERT_HEADER_BYTES)
		return false;
	Begin(datagram, DATAGRAM_GAME_ADVERT);
	datagram.Write(search, 4);
	datagram.WriteInt32(version);
	datagram.WriteUInt16(static_cast<uint16_t>(size));
	if (size > 0)
		datagram.Write(description.GetBuffer(), size);
	return true;
}

void WriteClientIdNotice(CMemoryStream &datagram, uint8_t kind, int32_t clientId)
{
	Begin(datagram, kind);
	datagram.WriteInt32(clientId);
}

void WriteEmptyHello(CMemoryStream &datagram) { Begin(datagram, DATAGRAM_EMPTY_HELLO); }

bool ParseJoinRequest(const uint8_t *datagram, int size, SJoinRequest *request)
{
	CDatagramReader in(datagram, size);
	if (!Open(in, DATAGRAM_JOIN_REQUEST))
		return false;
	request->nVersion = in.ReadInt32();
	request->nStamp = in.ReadInt32();
	request->addresses.Read(in);
	request->nPayloadBytes = in.ReadUInt16();
	// The length is tested before the payload is taken: 499 passes, 500 is refused.
	if (in.IsFailed() || request->nPayloadBytes >= MAX_JOIN_PAYLOAD_BYTES)
		return false;
	// A length of 0 succeeds and still gives a pointer, to the place just after the fields, so
	// users go by nPayloadBytes.
	request->pPayload = in.Take(request->nPayloadBytes);
	return !in.IsFailed();
}

bool ParseJoinAccept(const uint8_t *datagram, int size, SJoinAccept *accept)
{
	CDatagramReader in(datagram, size);
	if (!Open(in, DATAGRAM_JOIN_ACCEPT))
		return false;
	accept->nStamp = in.ReadInt32();
	accept->nClientId = in.ReadInt32();
	accept->hostAddresses.Read(in);
	accept->nGameKey = in.ReadInt32();
	// Only a datagram that is too short fails here; bytes left over after the last field are
	// ignored.
	return !in.IsFailed();
}

bool ParseJoinRefusal(const uint8_t *datagram, int size, SJoinRefusal *refusal)
{
	CDatagramReader in(datagram, size);
	if (!Open(in, DATAGRAM_JOIN_REFUSAL))
		return false;
	refusal->nStamp = in.ReadInt32();
	refusal->nReason = in.ReadInt32();
	return !in.IsFailed();
}

bool ParseGameSearch(const uint8_t *datagram, int size, uint8_t search[4])
{
	CDatagramReader in(datagram, size);
	if (!Open(in, DATAGRAM_GAME_SEARCH))
		return false;
	// The clock stays four raw bytes because it is only echoed to the searcher, which alone gives
	// it a meaning.
	return in.ReadBytes(search, 4);
}

bool ParseGameAdvert(const uint8_t *datagram, int size, SGameAdvert *advert)
{
	CDatagramReader in(datagram, size);
	if (!Open(in, DATAGRAM_GAME_ADVERT))
		return false;
	in.ReadBytes(advert->search, 4);
	advert->nVersion = in.ReadInt32();
	// Read as signed, so the bytes 00 80 give -32768 and are refused below before Take sees them.
	const int length = in.ReadInt16();
	if (in.IsFailed() || length < 0)
		return false;
	advert->nDescriptionBytes = length;
	advert->pDescription = in.Take(length);
	return !in.IsFailed();
}

bool ParseClientIdNotice(const uint8_t *datagram, int size, uint8_t kind, int32_t *clientId)
{
	// The caller names the kind it expects, which lets leave and drop notices share this one
	// layout.
	CDatagramReader in(datagram, size);
	if (!Open(in, kind))
		return false;
	*clientId = in.ReadInt32();
	return !in.IsFailed();
}

bool ParseAddressProbe(const uint8_t *datagram, int size, int32_t *clientId, int32_t *gameKey)
{
	CDatagramReader in(datagram, size);
	if (!Open(in, DATAGRAM_KIND_ADDRESS_PROBE))
		return false;
	*clientId = in.ReadInt32();
	*gameKey = in.ReadInt32();
	return !in.IsFailed();
}

const char *DescribeJoinResult(int32_t result)
{
	switch (result)
	{
	case JOIN_RESULT_NONE:
		return "the connection ended before the game started";
	case JOIN_RESULT_NO_ANSWER:
		return "nothing answered: no game runs at that address, or the network lets nothing through";
	case JOIN_RESULT_VERSION_DIFFERS:
		return "the host refused: its game version differs";
	case JOIN_RESULT_UNKNOWN_WITH_PAYLOAD:
		return "the host refused: it does not know this machine";
	case JOIN_RESULT_JOINS_CLOSED:
		return "the host refused: its game is in progress";
	case JOIN_RESULT_NOT_HOSTING:
		return "the machine at that address hosts no game: it is a client, not a host";
	// The reason in a refusal is whatever number the peer sent, so values without a case, such as
	// 2, must still get a text.
	default:
		return "the host refused for a reason this version does not know";
	}
}
} // namespace NNet
