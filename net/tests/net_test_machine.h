#pragma once
// One machine of a network game for tests, reduced to what the reliable
// channel and the group need: the receive pass for peer packets and the
// connected step (peer upkeep, group events, outgoing messages, sending), in
// the order the network driver runs them.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "net/datagram_reader.h"
#include "net/group.h"
#include "net/links_manager.h"
#include "net/peer.h"

namespace NNetTest
{
using namespace NNet;

class CTestMachine
{
public:
	int nOwnId;
	CGroup group;
	nstl::list<SPeer> peers;
	CPtr<ILinksManager> links;
	bool bAnnounce = true;
	float fLifetime = 20.0f;

	std::vector<SGroupEvent> messages;   // direct and broadcast deliveries
	std::vector<std::string> membership; // "join N" / "gone N"
	std::map<int, int> receiveResults;   // EPeerPacketResult -> count
	int nUnparsed = 0;                   // datagrams that were no valid peer packet
	int nUnknownSender = 0;
	int nSendFailures = 0;
	int32_t nGameKey = 0x5EED;
	int nProbesTaken = 0;

	CTestMachine(int ownId, ILinksManager *linksManager) : nOwnId(ownId), links(linksManager) {}

	SPeer *FindPeer(int id)
	{
		for (SPeer &peer : peers)
			if (peer.nClientId == id)
				return &peer;
		return nullptr;
	}

	// The record other machines keep about this one, as seen at `seenAt`.
	SAddressRecord MakeRecord(const SSocketAddress &seenAt)
	{
		SAddressRecord record;
		record.address = seenAt;
		links->GetLocalAddresses(&record.local);
		return record;
	}

	void AddMember(int id, const SAddressRecord &record)
	{
		CMemoryStream data;
		record.Write(data);
		group.AddMember(id, data, bAnnounce);
	}

	void ReceivePass()
	{
		SSocketAddress source;
		while (links->Receive(&source, incoming))
		{
			const uint8_t *bytes = reinterpret_cast<const uint8_t *>(incoming.GetBuffer());
			if (incoming.GetSize() == ADDRESS_PROBE_BYTES && bytes[0] == DATAGRAM_ADDRESS_PROBE)
			{
				CDatagramReader in(bytes + 1, ADDRESS_PROBE_BYTES - 1);
				const int id = in.ReadInt32();
				if (in.ReadInt32() != nGameKey)
					continue;
				if (!group.IsActive(id))
					return; // the rest waits for the next pass
				if (SPeer *peer = FindPeer(id))
				{
					AcceptAddressProbe(*peer, source);
					++nProbesTaken;
				}
				continue;
			}
			SPeerPacket packet;
			if (!ParsePeerPacket(bytes, incoming.GetSize(), &packet))
			{
				++nUnparsed;
				continue;
			}
			SPeer *peer = FindPeer(packet.nSenderId);
			if (peer == nullptr)
			{
				++nUnknownSender;
				continue;
			}
			++receiveResults[ReceivePeerPacket(*peer, group, source, packet, bAnnounce)];
		}
	}

	void ConnectedStep(float dt)
	{
		for (SPeer &peer : peers)
			UpdatePeer(peer, group, dt, fLifetime, bAnnounce);
		group.ClearDropped();
		SGroupEvent event;
		while (group.PopEvent(&event))
		{
			if (event.nKind == GROUP_EVENT_JOINED)
			{
				CDatagramReader in(event.data);
				SAddressRecord record;
				if (record.Read(in))
				{
					peers.push_back(SPeer(event.nClientId, record));
					membership.push_back("join " + std::to_string(event.nClientId));
				}
			}
			else if (event.nKind == GROUP_EVENT_GONE)
			{
				if (FindPeer(event.nClientId) != nullptr)
					membership.push_back("gone " + std::to_string(event.nClientId));
				for (auto it = peers.begin(); it != peers.end();)
					it = it->nClientId == event.nClientId ? peers.erase(it) : ++it;
			}
			else if (FindPeer(event.nClientId) != nullptr)
				messages.push_back(event);
		}
		for (SGroupOutgoing &out : group.GetOutgoing())
			if (SPeer *peer = FindPeer(out.nClientId))
				peer->channel.QueueMessage(out.message);
		group.ClearOutgoing();
		for (SPeer &peer : peers)
			if (group.IsActive(peer.nClientId) && !SendPeerPackets(peer, nOwnId, nGameKey, *links, datagram))
				++nSendFailures;
	}

	void Pass(float dt)
	{
		ReceivePass();
		ConnectedStep(dt);
	}

private:
	CMemoryStream datagram;
	CMemoryStream incoming;
};

inline CMemoryStream MakePayload(int size, int seed)
{
	CMemoryStream stream;
	uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
	for (int i = 0; i < size; ++i)
	{
		x = x * 1103515245u + 12345u;
		stream.WriteUInt8(static_cast<uint8_t>(x >> 16));
	}
	return stream;
}

inline bool SamePayload(CMemoryStream &a, CMemoryStream &b)
{
	return a.GetSize() == b.GetSize() && std::memcmp(a.GetBuffer(), b.GetBuffer(), a.GetSize()) == 0;
}
} // namespace NNetTest
