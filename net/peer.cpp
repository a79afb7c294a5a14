#include "net/peer.h"

#include "net/datagram_reader.h"

namespace NNet
{
SPeer::SPeer(int clientId, const SAddressRecord &addressRecord)
	: nClientId(clientId), address(addressRecord.address), record(addressRecord)
{
	tracker.SetMinimumWindow(PEER_MINIMUM_WINDOW);
	bProbe = addressRecord.address.nAddress != addressRecord.local.addresses[0] || addressRecord.local.addresses[1] == 0;
}

bool ParsePeerPacket(const uint8_t *datagram, int size, SPeerPacket *packet)
{
	CDatagramReader in(datagram, size);
	if (in.ReadUInt8() != DATAGRAM_PEER_PACKET)
		return false;
	packet->nSenderId = in.ReadInt32();
	packet->nNumber = in.ReadUInt16();
	packet->nAckHighest = in.ReadUInt16();
	packet->nAckMask = in.ReadUInt32();
	packet->nOffset = in.ReadUInt32();
	packet->nLength = in.ReadUInt8();
	packet->pData = in.Take(packet->nLength);
	return !in.IsFailed();
}

void UpdatePeer(SPeer &peer, CGroup &group, float dt, float lifetime, bool announce)
{
	nstl::vector<TPacketSerial> lost;
	nstl::vector<TPacketSerial> expired;
	peer.tracker.Update(dt, lifetime, &lost, &expired);
	peer.channel.ApplyLoss(lost, expired);
	// Packets that go unanswered may be refused for coming from an address
	// the member does not know yet: probe again until acknowledgements flow.
	if (!lost.empty())
		peer.bProbe = true;
	DeliverPeerMessages(peer, group, announce);
}

bool PeerNeedsPacket(const SPeer &peer) { return peer.channel.HasDataToSend() || peer.tracker.NeedsSend(); }

TPacketSerial WritePeerPacket(SPeer &peer, int ownId, CMemoryStream &datagram, bool acknowledgementOnly)
{
	datagram.SetSizeKeepContents(0);
	datagram.WriteUInt8(DATAGRAM_PEER_PACKET);
	datagram.WriteInt32(ownId);
	// With nothing waiting the channel writes an empty chunk by itself.
	const bool carriesData = !acknowledgementOnly && peer.channel.HasDataToSend();
	const TPacketSerial serial = peer.tracker.WritePacketHeader(datagram, carriesData);
	if (carriesData)
		peer.channel.WriteChunk(datagram, serial);
	else
		peer.channel.WriteEmptyChunk(datagram);
	return serial;
}

void CancelPeerPacket(SPeer &peer, TPacketSerial serial)
{
	peer.tracker.Cancel(serial);
	peer.channel.CancelPacket(serial);
}

void WriteAddressProbe(CMemoryStream &datagram, int ownId, int32_t gameKey)
{
	datagram.SetSizeKeepContents(0);
	datagram.WriteUInt8(DATAGRAM_ADDRESS_PROBE);
	datagram.WriteInt32(ownId);
	datagram.WriteInt32(gameKey);
}

void AcceptAddressProbe(SPeer &peer, const SSocketAddress &source)
{
	peer.address = source;
	peer.bProbe = false;
}

bool SendPeerPackets(SPeer &peer, int ownId, int32_t gameKey, ILinksManager &links, CMemoryStream &datagram)
{
	for (;;)
	{
		bool acknowledgementOnly = false;
		// Data sent again goes out at once: its packet was declared lost, and
		// waiting for the window it left would hold the whole stream behind it.
		const bool windowOpen = peer.tracker.CanSend() || peer.channel.GetResendChunkCount() > 0;
		if (!windowOpen || !PeerNeedsPacket(peer))
		{
			if (!peer.tracker.NeedsSend())
				break;
			acknowledgementOnly = true;
		}
		if (peer.bProbe)
		{
			SSocketAddress reported;
			for (int i = 0; peer.record.local.GetAddress(i, &reported); ++i)
			{
				WriteAddressProbe(datagram, ownId, gameKey);
				links.Send(reported, datagram);
			}
		}
		const TPacketSerial serial = WritePeerPacket(peer, ownId, datagram, acknowledgementOnly);
		if (!links.Send(peer.address, datagram))
		{
			CancelPeerPacket(peer, serial);
			return false;
		}
	}
	return true;
}

EPeerPacketResult ReceivePeerPacket(SPeer &peer, CGroup &group, const SSocketAddress &source, const SPeerPacket &packet,
	bool announce)
{
	if (!group.IsActive(peer.nClientId) || packet.nSenderId != peer.nClientId)
		return PEER_PACKET_NOT_MEMBER;
	if (!(source == peer.address))
		return PEER_PACKET_WRONG_ADDRESS;
	if (!peer.channel.CanReceive())
		return PEER_PACKET_RING_FULL;
	nstl::vector<TPacketSerial> acknowledged;
	if (!peer.tracker.ReceivePacket(packet.nNumber, packet.nAckHighest, packet.nAckMask, &acknowledged))
		return PEER_PACKET_STALE;
	if (packet.nLength > 0)
		peer.channel.ReceiveChunk(packet.nOffset, packet.pData, packet.nLength);
	// Our packets are acknowledged: the member takes them from where they
	// come from, so probing can stop.
	if (!acknowledged.empty())
		peer.bProbe = false;
	peer.channel.Acknowledge(acknowledged);
	DeliverPeerMessages(peer, group, announce);
	return PEER_PACKET_TAKEN;
}

bool DeliverPeerMessages(SPeer &peer, CGroup &group, bool announce)
{
	if (!group.IsActive(peer.nClientId))
		return true; // nothing is taken from a member that is gone
	CMemoryStream message;
	for (;;)
	{
		switch (peer.channel.ExtractMessage(&message))
		{
		case MESSAGE_READY:
			group.Deliver(peer.nClientId, message, announce);
			if (!group.IsActive(peer.nClientId))
				return true;
			break;
		case MESSAGE_INCOMPLETE:
			return true;
		case MESSAGE_OVERSIZED:
			group.RemoveMember(peer.nClientId, announce);
			return false;
		}
	}
}
} // namespace NNet
