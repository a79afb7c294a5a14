#pragma once
// One other member as the driver sees it: where it is reached now, the address
// record it reported, and the reliable channel to it (packet tracker and
// stream channel). The functions below are the per-peer steps of the driver's
// pass: upkeep, writing and cancelling kind-0 packets, and taking them in.
#include <cstdint>

#include "net/group.h"
#include "net/links_manager.h"
#include "net/net_address.h"
#include "net/packet_tracker.h"
#include "net/stream_channel.h"

namespace NNet
{
constexpr uint8_t DATAGRAM_PEER_PACKET = 0;
constexpr uint8_t DATAGRAM_ADDRESS_PROBE = 7;
// Kind byte, sender id, game key.
constexpr int ADDRESS_PROBE_BYTES = 9;
// Kind byte, sender id, number, acknowledgements, chunk offset and length.
constexpr int PEER_PACKET_HEADER_BYTES = 18;
// The congestion window of a peer's channel never drops below this many
// packets (about two kilobytes in flight, the end of a segment with its
// object checksums): random loss on a poor link would otherwise hold it at
// one packet per round trip, slower than a game's segments need, while a few
// packets cannot congest any link.
constexpr float PEER_MINIMUM_WINDOW = 8.0f;

struct SPeer
{
	int nClientId = 0;
	SSocketAddress address; // where packets go and the only source they are taken from
	SAddressRecord record;
	CPacketTracker tracker;
	CStreamChannel channel;
	bool bProbe = false; // send address probes to every address the member reported

	SPeer() { tracker.SetMinimumWindow(PEER_MINIMUM_WINDOW); }
	// A peer for a new member. Probes go out when the member was seen at
	// another address than the first it reported, or reported no second one.
	SPeer(int clientId, const SAddressRecord &addressRecord);
};

// A kind-0 datagram as it arrived; data points into the datagram.
struct SPeerPacket
{
	int nSenderId = 0;
	uint16_t nNumber = 0;
	uint16_t nAckHighest = 0;
	uint32_t nAckMask = 0;
	uint32_t nOffset = 0;
	int nLength = 0;
	const uint8_t *pData = nullptr;
};

// Checks a whole datagram (kind byte included): false when it is not a kind-0
// packet or is shorter than its fields say.
bool ParsePeerPacket(const uint8_t *datagram, int size, SPeerPacket *packet);

enum EPeerPacketResult
{
	PEER_PACKET_TAKEN,
	PEER_PACKET_NOT_MEMBER,    // the sender is no active member
	PEER_PACKET_WRONG_ADDRESS, // not from the peer's current address
	PEER_PACKET_RING_FULL,     // no room: the sender will send it again
	PEER_PACKET_STALE,         // old or a duplicate
};

// Once per pass: ages the tracker, sends the chunks of lost packets again and
// forgets expired numbers, then hands complete messages to the group. Lost
// packets turn probing back on.
void UpdatePeer(SPeer &peer, CGroup &group, float dt, float lifetime, bool announce);
// Whether the connected step should send this peer another packet now.
bool PeerNeedsPacket(const SPeer &peer);
// Empties the datagram and writes one kind-0 packet from ownId; returns its
// serial. With acknowledgementOnly the packet carries no chunk even when data
// waits, and does not count against the congestion window.
TPacketSerial WritePeerPacket(SPeer &peer, int ownId, CMemoryStream &datagram, bool acknowledgementOnly = false);
// The send of that packet failed: it is no longer in flight and its chunk
// goes out again later.
void CancelPeerPacket(SPeer &peer, TPacketSerial serial);
// Takes in a parsed packet from source. A packet is taken only from the peer's
// current address (the address moves only through an address probe carrying
// the game key), and only while the sender is an active member. Probing stops
// once a packet acknowledges one of ours.
EPeerPacketResult ReceivePeerPacket(SPeer &peer, CGroup &group, const SSocketAddress &source, const SPeerPacket &packet,
	bool announce);
// The sending step for one peer of an active member: while the window allows
// and the peer needs a packet, one kind-0 packet to its current address, each
// preceded (while the probe flag is set) by an address probe to every address
// the member reported. When the window holds back the data but an
// acknowledgement is owed (or the link was idle), one packet carrying
// acknowledgements only goes out anyway: holding acknowledgements behind the
// window would keep the other side's window from opening. A failed send
// cancels its packet and ends the step (false); the data goes out again later.
bool SendPeerPackets(SPeer &peer, int ownId, int32_t gameKey, ILinksManager &links, CMemoryStream &datagram);
// Empties the datagram and writes an address probe (kind 7: own id, game key).
void WriteAddressProbe(CMemoryStream &datagram, int ownId, int32_t gameKey);
// A probe with the game's key arrived from source: the peer is reached there
// from now on and needs no more probes. This is the only way a peer's address
// changes.
void AcceptAddressProbe(SPeer &peer, const SSocketAddress &source);
// Hands every complete message of the peer's receive ring to the group. A peer
// that announces a message longer than any ring can carry is removed from the
// group (false): waiting for it would stall the stream forever.
bool DeliverPeerMessages(SPeer &peer, CGroup &group, bool announce);
} // namespace NNet
