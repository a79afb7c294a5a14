// One pass of the network driver: the receive pass that reads and dispatches
// every waiting datagram, the connecting step of the join handshake and the
// connected step that keeps the peers, the group and the outgoing packets.
#include "net/net_driver.h"

#include "net/datagram_reader.h"
#include "net/datagrams.h"

namespace NNet
{
namespace
{
// The 36-byte record of a member seen at `seenAt` that reported `local`.
void WriteAddressRecord(const SSocketAddress &seenAt, const SLocalAddresses &local, CMemoryStream *out)
{
	SAddressRecord record;
	record.address = seenAt;
	record.local = local;
	out->SetSize(0);
	record.Write(*out);
	out->Seek(0);
}
} // namespace

bool CNetDriver::Send(const SSocketAddress &to) { return links->Send(to, datagram); }

void CNetDriver::RunPass(float dt)
{
	discovery.Age(dt);
	handshake.Age(dt);
	ReceivePass();
	switch (nMode.load())
	{
	case DRIVER_SEARCHING:
		discovery.SearchStep(*links, nPort, datagram);
		break;
	case DRIVER_CONNECTED:
		ConnectedStep(dt);
		break;
	case DRIVER_CONNECTING:
		ConnectingStep();
		break;
	default:
		break;
	}
}

void CNetDriver::ReceivePass()
{
	while (links->Receive(&source, incoming))
	{
		const int size = incoming.GetSize();
		if (size <= 0)
			continue;
		const uint8_t *bytes = reinterpret_cast<const uint8_t *>(incoming.GetBuffer());
		switch (bytes[0])
		{
		case DATAGRAM_KIND_PEER_PACKET:
		{
			SPeerPacket packet;
			if (!ParsePeerPacket(bytes, size, &packet))
				break;
			if (SPeer *peer = FindPeer(packet.nSenderId))
				ReceivePeerPacket(*peer, group, source, packet, bAnnounce);
			break;
		}
		case DATAGRAM_JOIN_REQUEST:
			OnJoinRequest(bytes, size);
			break;
		case DATAGRAM_GAME_SEARCH:
		{
			uint8_t search[4];
			if (ParseGameSearch(bytes, size, search))
				discovery.AnswerSearch(*links, source, search, datagram);
			break;
		}
		case DATAGRAM_GAME_ADVERT:
		{
			SGameAdvert advert;
			if (ParseGameAdvert(bytes, size, &advert))
				discovery.RecordAdvert(source, advert, params.fLifetime);
			break;
		}
		case DATAGRAM_JOIN_ACCEPT:
		{
			SJoinAccept accept;
			if (ParseJoinAccept(bytes, size, &accept) && handshake.TakeAccept(source, accept) && nMode == DRIVER_CONNECTING)
				ConnectingStep(); // admitted: the host's packets that follow are taken already
			break;
		}
		case DATAGRAM_JOIN_REFUSAL:
		{
			SJoinRefusal refusal;
			if (ParseJoinRefusal(bytes, size, &refusal))
				handshake.TakeRefusal(source, refusal);
			break;
		}
		case DATAGRAM_LEAVE_NOTICE:
			OnLeaveNotice(bytes, size);
			break;
		case DATAGRAM_KIND_ADDRESS_PROBE:
			if (!OnAddressProbe(bytes, size))
				return;
			break;
		case DATAGRAM_DROP_NOTICE:
			OnDropNotice(bytes, size);
			break;
		default: // empty hellos and unknown kinds
			break;
		}
		// New members get their peers at once, so that their packets right
		// behind the message that introduced them are not lost (a lost first
		// packet would hold the channel until the first retransmission).
		if (nMode == DRIVER_CONNECTED)
			TakeGroupChanges();
	}
}

void CNetDriver::OnJoinRequest(const uint8_t *bytes, int size)
{
	SJoinRequest request;
	if (!ParseJoinRequest(bytes, size, &request))
		return;
	// Only a host admits: a searching, connecting or admitted client would
	// otherwise take strangers into its own group. A client says so; a
	// machine about to host stays silent, and the joiner asks again.
	if (bIsClient)
	{
		WriteJoinRefusal(datagram, request.nStamp, JOIN_RESULT_NOT_HOSTING);
		Send(source);
		return;
	}
	if (nMode != DRIVER_CONNECTED)
		return;
	int32_t refusal = JOIN_RESULT_NONE;
	bool known = false;
	for (const SPeer &peer : peers)
		if (peer.address == source)
			known = true;
	if (request.nVersion != handshake.GetVersion())
		refusal = JOIN_RESULT_VERSION_DIFFERS;
	else if (!known && request.nPayloadBytes > 0)
		refusal = JOIN_RESULT_UNKNOWN_WITH_PAYLOAD;
	else if (!known && !bAcceptJoins)
		refusal = JOIN_RESULT_JOINS_CLOSED;
	else if (known && !handshake.HasPendingJoin(source, request.nStamp))
		return; // another attempt from a member's address: answered once its old peer is gone
	if (refusal != JOIN_RESULT_NONE)
	{
		WriteJoinRefusal(datagram, request.nStamp, refusal);
		Send(source);
		return;
	}
	const int32_t clientId = handshake.Admit(source, request.nStamp);
	SJoinAccept accept;
	accept.nStamp = request.nStamp;
	accept.nClientId = clientId;
	links->GetLocalAddresses(&accept.hostAddresses);
	accept.nGameKey = handshake.GetGameKey();
	if (!known)
	{
		// A repeat before the peer exists finds the member and adds nothing.
		CMemoryStream record;
		WriteAddressRecord(source, request.addresses, &record);
		group.AddMember(clientId, record, bAnnounce);
	}
	WriteJoinAccept(datagram, accept);
	Send(source);
}

void CNetDriver::OnLeaveNotice(const uint8_t *bytes, int size)
{
	int32_t clientId = 0;
	if (!ParseClientIdNotice(bytes, size, DATAGRAM_LEAVE_NOTICE, &clientId))
		return;
	// The id carried is the addressee's (or -1 from a machine still
	// connecting), so it names nobody to remove. Only the member whose current
	// address sent the notice leaves: nobody can remove somebody else.
	(void)clientId;
	for (const SPeer &peer : peers)
		if (peer.address == source)
		{
			group.RemoveMember(peer.nClientId, bAnnounce);
			return;
		}
}

bool CNetDriver::OnAddressProbe(const uint8_t *bytes, int size)
{
	int32_t clientId = 0;
	int32_t gameKey = 0;
	if (!ParseAddressProbe(bytes, size, &clientId, &gameKey) || gameKey != handshake.GetGameKey())
		return true;
	if (!group.IsActive(clientId))
		return false;
	if (SPeer *peer = FindPeer(clientId))
		AcceptAddressProbe(*peer, source);
	return true;
}

void CNetDriver::OnDropNotice(const uint8_t *bytes, int size)
{
	int32_t senderId = 0;
	if (!ParseClientIdNotice(bytes, size, DATAGRAM_DROP_NOTICE, &senderId))
		return;
	const SPeer *sender = FindPeer(senderId);
	if (sender == nullptr || !(sender->address == source))
		return;
	QueueEvent(NET_EVENT_DROPPED, 0);
	while (!peers.empty())
	{
		const int clientId = peers.front().nClientId;
		QueueEvent(NET_EVENT_LEFT, clientId);
		if (clientId == 0)
			QueueEvent(NET_EVENT_HOST_LEFT, 0);
		DeletePeers(clientId);
	}
}

void CNetDriver::ConnectingStep()
{
	switch (handshake.GetState())
	{
	case HANDSHAKE_IDLE:
		nLastResult = JOIN_RESULT_NO_ANSWER;
		nMode = DRIVER_SEARCHING;
		break;
	case HANDSHAKE_ASKING:
		if (handshake.IsRequestDue())
		{
			SLocalAddresses addresses;
			if (!links->GetLocalAddresses(&addresses))
			{
				WriteEmptyHello(datagram);
				Send(handshake.GetHostAddress());
				links->GetLocalAddresses(&addresses);
			}
			WriteJoinRequest(datagram, handshake.GetVersion(), handshake.GetStamp(), addresses, handshake.GetPayload());
			Send(handshake.GetHostAddress());
			handshake.OnRequestSent();
		}
		break;
	case HANDSHAKE_ADMITTED:
	{
		nOwnId = handshake.GetOwnId();
		CMemoryStream record;
		WriteAddressRecord(handshake.GetHostAddress(), handshake.GetHostAddresses(), &record);
		group.AddMember(0, record, bAnnounce);
		nMode = DRIVER_CONNECTED;
		break;
	}
	case HANDSHAKE_REFUSED:
		nLastResult = handshake.GetReason();
		nMode = DRIVER_SEARCHING;
		break;
	}
}

void CNetDriver::TakeGroupChanges()
{
	const int ownId = handshake.GetOwnId();
	for (int clientId : group.GetDropped())
		if (SPeer *peer = FindPeer(clientId))
		{
			WriteClientIdNotice(datagram, DATAGRAM_DROP_NOTICE, ownId);
			Send(peer->address);
		}
	group.ClearDropped();

	SGroupEvent event;
	while (group.PopEvent(&event))
	{
		switch (event.nKind)
		{
		case GROUP_EVENT_JOINED:
		{
			CDatagramReader in(event.data);
			SAddressRecord record;
			if (!record.Read(in))
				break;
			peers.push_back(SPeer(event.nClientId, record));
			QueueEvent(NET_EVENT_JOINED, event.nClientId);
			events.back().data.Write(event.data.GetBuffer(), ADDRESS_RECORD_BYTES);
			events.back().data.Seek(0);
			break;
		}
		case GROUP_EVENT_GONE:
			if (FindPeer(event.nClientId) == nullptr)
				break;
			QueueEvent(NET_EVENT_LEFT, event.nClientId);
			if (event.nClientId == 0)
				QueueEvent(NET_EVENT_HOST_LEFT, 0);
			DeletePeers(event.nClientId);
			break;
		case GROUP_EVENT_DIRECT:
		case GROUP_EVENT_BROADCAST:
		{
			if (FindPeer(event.nClientId) == nullptr)
				break;
			QueueEvent(event.nKind == GROUP_EVENT_DIRECT ? NET_EVENT_DIRECT : NET_EVENT_BROADCAST, event.nClientId);
			SNetEvent &queued = events.back();
			for (int recipient : event.recipients)
				if (FindPeer(recipient) != nullptr)
					queued.recipients.push_back(recipient);
			queued.data = event.data;
			queued.data.Seek(0);
			break;
		}
		default:
			break;
		}
	}
}

void CNetDriver::ConnectedStep(float dt)
{
	const int ownId = handshake.GetOwnId();
	for (SPeer &peer : peers)
		UpdatePeer(peer, group, dt, params.fLifetime, bAnnounce);

	TakeGroupChanges();

	for (SGroupOutgoing &out : group.GetOutgoing())
		if (SPeer *peer = FindPeer(out.nClientId))
			peer->channel.QueueMessage(out.message);
	group.ClearOutgoing();

	const int32_t gameKey = handshake.GetGameKey();
	for (SPeer &peer : peers)
	{
		if (peer.tracker.GetSilence() > static_cast<float>(params.nTimeout))
			group.RemoveMember(peer.nClientId, bAnnounce);
		if (group.IsActive(peer.nClientId))
			SendPeerPackets(peer, ownId, gameKey, *links, datagram);
	}
}
} // namespace NNet
