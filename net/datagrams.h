#pragma once
// The small datagrams of a network game besides the peer packets (kind 0) and
// address probes (kind 7, see peer.h): the join handshake, the game search
// and its adverts, leave, hello and drop notices. Every parser takes the
// whole datagram (kind byte included) and answers false when it is not that
// kind or is shorter than its fields say, so damaged datagrams are refused
// without reading past their end.
#include <cstdint>

#include "fileio/data_stream.h"
#include "net/net_address.h"

namespace NNet
{
enum EDatagramKind : uint8_t
{
	DATAGRAM_KIND_PEER_PACKET = 0,
	DATAGRAM_JOIN_REQUEST = 1,
	DATAGRAM_GAME_SEARCH = 2,
	DATAGRAM_GAME_ADVERT = 3,
	DATAGRAM_JOIN_ACCEPT = 4,
	DATAGRAM_JOIN_REFUSAL = 5,
	DATAGRAM_LEAVE_NOTICE = 6,
	DATAGRAM_KIND_ADDRESS_PROBE = 7,
	DATAGRAM_EMPTY_HELLO = 8,
	DATAGRAM_DROP_NOTICE = 9,
	DATAGRAM_KIND_COUNT = 10,
};

// A join request's payload must be shorter than this.
constexpr int MAX_JOIN_PAYLOAD_BYTES = 500;
// Kind byte, echoed search, version, description length.
constexpr int GAME_ADVERT_HEADER_BYTES = 11;

// Reasons of a refusal, also the driver's last result of a failed attempt.
enum EJoinResult
{
	JOIN_RESULT_NONE = 0,
	JOIN_RESULT_NO_ANSWER = 1,
	JOIN_RESULT_VERSION_DIFFERS = 3,
	JOIN_RESULT_UNKNOWN_WITH_PAYLOAD = 5,
	JOIN_RESULT_JOINS_CLOSED = 7,
	// The machine asked is a client, of another game or of none yet, and
	// hosts no game. Said at once rather than left unanswered, so the joiner
	// need not wait out its requests to learn nothing.
	JOIN_RESULT_NOT_HOSTING = 9,
};

// Why an attempt to join ended, for the player: "no answer", "the host
// refused: ...", "the machine there hosts no game ...".
const char *DescribeJoinResult(int32_t result);

struct SJoinRequest
{
	int32_t nVersion = 0;
	int32_t nStamp = 0;
	SLocalAddresses addresses;
	const uint8_t *pPayload = nullptr; // points into the datagram
	int nPayloadBytes = 0;
};

struct SJoinAccept
{
	int32_t nStamp = 0;
	int32_t nClientId = 0;
	SLocalAddresses hostAddresses;
	int32_t nGameKey = 0;
};

struct SJoinRefusal
{
	int32_t nStamp = 0;
	int32_t nReason = 0;
};

struct SGameAdvert
{
	uint8_t search[4] = {}; // the search's clock, echoed as it came
	int32_t nVersion = 0;
	const uint8_t *pDescription = nullptr; // points into the datagram
	int nDescriptionBytes = 0;
};

// Each writer empties the datagram first.
void WriteJoinRequest(CMemoryStream &datagram, int32_t version, int32_t stamp, const SLocalAddresses &addresses,
	CMemoryStream &payload);
void WriteJoinAccept(CMemoryStream &datagram, const SJoinAccept &accept);
void WriteJoinRefusal(CMemoryStream &datagram, int32_t stamp, int32_t reason);
void WriteGameSearch(CMemoryStream &datagram, float clock);
// False (nothing written) when the description does not fit into a datagram.
bool WriteGameAdvert(CMemoryStream &datagram, const uint8_t search[4], int32_t version, CMemoryStream &description);
// Kinds 6 (leave notice) and 9 (drop notice): the kind and one client id.
void WriteClientIdNotice(CMemoryStream &datagram, uint8_t kind, int32_t clientId);
void WriteEmptyHello(CMemoryStream &datagram);

// A payload of MAX_JOIN_PAYLOAD_BYTES or more is refused like a cut datagram.
bool ParseJoinRequest(const uint8_t *datagram, int size, SJoinRequest *request);
bool ParseJoinAccept(const uint8_t *datagram, int size, SJoinAccept *accept);
bool ParseJoinRefusal(const uint8_t *datagram, int size, SJoinRefusal *refusal);
bool ParseGameSearch(const uint8_t *datagram, int size, uint8_t search[4]);
// A negative length or one that runs past the datagram is refused.
bool ParseGameAdvert(const uint8_t *datagram, int size, SGameAdvert *advert);
bool ParseClientIdNotice(const uint8_t *datagram, int size, uint8_t kind, int32_t *clientId);
// An address probe (kind 7): sender id and game key.
bool ParseAddressProbe(const uint8_t *datagram, int size, int32_t *clientId, int32_t *gameKey);
} // namespace NNet
