/*
 * Carries datagrams between endpoints by copying them into inboxes, with no socket involved. Send
 * hands the bytes to Post, which decides on loss, copies and delivery time and fills the inbox of
 * each addressed endpoint. Receive later picks from its own inbox what the network's clock has
 * made due. Network and endpoints hold plain pointers to each other, so each side's destructor
 * must undo the link.
 */
#include "net/memory_links.h"

#include <algorithm>
#include <cstring>

#include "fileio/data_stream.h"

namespace NNet
{
CMemoryNetwork::CMemoryNetwork(uint32_t seed, uint32_t broadcastAddress)
	: random(seed), broadcast(NPlatform::MakeSocketAddress(broadcastAddress, 0))
{
}

CMemoryNetwork::~CMemoryNetwork()
{
	// Endpoints are not owned here. One that is still alive afterwards sees null, so its sends and
	// receives return false and its destructor skips Unregister.
	for (CMemoryLinksManager *endpoint : endpoints)
		endpoint->pNetwork = nullptr;
}

CMemoryLinksManager *CMemoryNetwork::CreateEndpoint(const SSocketAddress &address, const SLocalAddresses &reported)
{
	CMemoryLinksManager *endpoint = new CMemoryLinksManager();
	endpoint->pNetwork = this;
	endpoint->address = address;
	endpoint->reported = reported;
	if (endpoint->reported.nPort == 0)
		endpoint->reported.nPort = address.nPort;
	endpoints.push_back(endpoint);
	return endpoint;
}

void CMemoryNetwork::Unregister(CMemoryLinksManager *endpoint)
{
	endpoints.erase(std::remove(endpoints.begin(), endpoints.end(), endpoint), endpoints.end());
}

float CMemoryNetwork::Draw() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }

void CMemoryNetwork::Post(const SSocketAddress &source, const SSocketAddress &destination, const uint8_t *data, int size)
{
	++nSent;
	// The order of draws is part of a seeded run: loss, duplication, then jitter for each copy. A
	// lost datagram uses one draw, a single delivery three, a duplicated one four, so an added
	// draw shifts all later outcomes.
	if (Draw() < linkConditions.fLoss)
	{
		++nLost;
		return;
	}
	const int copies = Draw() < linkConditions.fDuplicate ? 2 : 1;
	if (copies == 2)
		++nDuplicated;
	// A broadcast is matched by port alone, so the sender receives its own when it is on that
	// port.
	const bool toAll = destination.nAddress == broadcast.nAddress;
	for (int copy = 0; copy < copies; ++copy)
	{
		SInFlight datagram;
		// Drawn once per copy, so all receivers of a copy share its time. At time 10 with delay
		// 0.1, jitter 0.05 and a draw of 0.5 it is due at 10.125.
		datagram.fDeliverAt = fNow + linkConditions.fDelay + linkConditions.fJitter * Draw();
		datagram.nSequence = nSequence++;
		datagram.source = source;
		datagram.bytes.assign(data, data + size);
		for (CMemoryLinksManager *endpoint : endpoints)
		{
			const bool addressed = toAll ? endpoint->address.nPort == destination.nPort : endpoint->address == destination;
			if (addressed)
				endpoint->inbox.push_back(datagram);
		}
	}
}

CMemoryLinksManager::~CMemoryLinksManager()
{
	if (pNetwork != nullptr)
		pNetwork->Unregister(this);
}

bool CMemoryLinksManager::MakeAddress(SSocketAddress *out, int port)
{
	*out = pNetwork != nullptr ? pNetwork->broadcast : SSocketAddress();
	out->nFamily = NPlatform::SOCKET_FAMILY_INET;
	out->nPort = static_cast<uint16_t>(port);
	return true;
}

bool CMemoryLinksManager::IsLocalAddress(const SSocketAddress &other)
{
	return pNetwork != nullptr && IsAddressInNetwork(pNetwork->broadcast, other);
}

bool CMemoryLinksManager::Send(const SSocketAddress &destination, CMemoryStream &stream)
{
	if (pNetwork == nullptr || bSendFailing)
		return false;
	pNetwork->Post(address, destination, reinterpret_cast<const uint8_t *>(stream.GetBuffer()), stream.GetSize());
	// Recorded even when Post lost the datagram: as with UDP, the sender is not told.
	sentSizes.push_back(stream.GetSize());
	return true;
}

bool CMemoryLinksManager::Receive(SSocketAddress *source, CMemoryStream &stream)
{
	if (pNetwork == nullptr)
		return false;
	// The due datagram that was due first.
	auto chosen = inbox.end();
	for (auto it = inbox.begin(); it != inbox.end(); ++it)
	{
		if (it->fDeliverAt > pNetwork->fNow)
			continue;
		// With datagrams due at 1.3 and 1.1, the second is taken first once both are due, whatever
		// their order in the inbox.
		if (chosen == inbox.end() || it->fDeliverAt < chosen->fDeliverAt ||
			(it->fDeliverAt == chosen->fDeliverAt && it->nSequence < chosen->nSequence))
			chosen = it;
	}
	if (chosen == inbox.end())
		return false;
	const int size = std::min(static_cast<int>(chosen->bytes.size()), MAX_DATAGRAM_BYTES);
	*source = chosen->source;
	stream.SetSizeKeepContents(size);
	if (size > 0)
		std::memcpy(stream.GetBuffer(), chosen->bytes.data(), static_cast<size_t>(size));
	// Erased last, because the source and bytes are read through this iterator. Bytes beyond the
	// size limit go with it.
	inbox.erase(chosen);
	return true;
}

bool CMemoryLinksManager::GetLocalAddresses(SLocalAddresses *out)
{
	*out = reported;
	return true;
}
} // namespace NNet
