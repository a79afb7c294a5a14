/*
 * Moves whole datagrams between memory streams and one UDP socket, and works out which addresses
 * count as local. The constructor settles the broadcast address, which MakeAddress and
 * IsLocalAddress then use without needing a socket. The ways of opening all end in OpenSocket,
 * which must succeed before Send and Receive can carry anything. The factory functions at the end
 * do both steps and return either an opened manager or null.
 */
#include "net/links_manager.h"

#include <cstring>
#include <vector>

#include "fileio/data_stream.h"
#include "platform/sockets/host_addresses.h"

namespace NNet
{
SSocketAddress ComputeBroadcastAddress(uint32_t firstHostAddress)
{
	// The first octet sits in the top byte and decides the class. With 10 the last three octets
	// become 255, with 172 the last two, with 192 only the last; otherwise the mask stays 0 and
	// the address is kept.
	const uint32_t a = firstHostAddress >> 24;
	uint32_t hostMask = 0;
	if (a >= 1 && a <= 126)
		hostMask = 0x00FFFFFF;
	else if (a >= 128 && a <= 191)
		hostMask = 0x0000FFFF;
	else if (a >= 192 && a <= 223)
		hostMask = 0x000000FF;
	return NPlatform::MakeSocketAddress(firstHostAddress | hostMask, 0);
}

bool IsAddressInNetwork(const SSocketAddress &broadcast, const SSocketAddress &address)
{
	if (address.nAddress == NPlatform::MakeIPv4(127, 0, 0, 1))
		return true;
	// The trailing octets of the broadcast address that are 255 are the host part.
	int networkOctets = 4;
	while (networkOctets > 0 && broadcast.GetOctet(networkOctets - 1) == 255)
		--networkOctets;
	for (int i = 0; i < networkOctets; ++i)
		if (broadcast.GetOctet(i) != address.GetOctet(i))
			return false;
	return true;
}

CLinksManagerCommon::CLinksManagerCommon()
{
	std::vector<uint32_t> host;
	// Only the first host address counts, so on a host with several networks the others are not
	// treated as local.
	if (NPlatform::GetHostAddresses(&host) && !host.empty())
		broadcast = ComputeBroadcastAddress(host[0]);
}

CLinksManagerCommon::~CLinksManagerCommon() { CloseSocket(); }

void CLinksManagerCommon::CloseSocket()
{
	NPlatform::CloseSocket(hSocket);
	// Forgetting the handle keeps a later call, such as the destructor's after a failed open, from
	// closing the same handle again.
	hSocket = NPlatform::INVALID_SOCKET_HANDLE;
}

bool CLinksManagerCommon::Open(int port) { return OpenSocket(port, port > 0); }

bool CLinksManagerCommon::OpenOnFreePort() { return OpenSocket(0, true); }

bool CLinksManagerCommon::OpenSocket(int port, bool bind)
{
	CloseSocket();
	hSocket = NPlatform::OpenUdpSocket();
	if (hSocket == NPlatform::INVALID_SOCKET_HANDLE)
		return false;
	if (bind && !NPlatform::BindUdpSocket(hSocket, port))
	{
		CloseSocket();
		return false;
	}
	if (!NPlatform::SetSocketNonBlocking(hSocket))
	{
		// A blocking socket would stall the driver's pass; refuse it.
		CloseSocket();
		return false;
	}
	NPlatform::SetSocketBroadcast(hSocket);
	return true;
}

bool CLinksManagerCommon::MakeAddress(SSocketAddress *address, int port)
{
	*address = broadcast;
	address->nFamily = NPlatform::SOCKET_FAMILY_INET;
	address->nPort = static_cast<uint16_t>(port);
	return true;
}

bool CLinksManagerCommon::IsLocalAddress(const SSocketAddress &address) { return IsAddressInNetwork(broadcast, address); }

bool CLinksManagerCommon::Send(const SSocketAddress &destination, CMemoryStream &stream)
{
	if (!AcceptAddress(destination))
		return true;
	const int size = stream.GetSize();
	return NPlatform::SendDatagram(hSocket, stream.GetBuffer(), size, destination) == size;
}

bool CLinksManagerCommon::Receive(SSocketAddress *source, CMemoryStream &stream)
{
	// Read into a buffer of our own so that the stream is left alone when
	// nothing arrives.
	uint8_t buffer[MAX_DATAGRAM_BYTES];
	SSocketAddress from;
	const int received = NPlatform::ReceiveDatagram(hSocket, buffer, MAX_DATAGRAM_BYTES, &from);
	// Zero is not a failure: an empty datagram is received as an empty stream.
	if (received < 0)
		return false;
	// The datagram has already been taken from the socket, so a filtered one is gone; source is
	// left as it was.
	if (!AcceptAddress(from))
	{
		stream.SetSizeKeepContents(0);
		return false;
	}
	*source = from;
	stream.SetSizeKeepContents(received);
	if (received > 0)
		std::memcpy(stream.GetBuffer(), buffer, static_cast<size_t>(received));
	return true;
}

bool CLinksManagerCommon::GetLocalAddresses(SLocalAddresses *addresses)
{
	*addresses = SLocalAddresses();
	int port = 0;
	if (!NPlatform::GetSocketPort(hSocket, &port))
		return false;
	addresses->nPort = static_cast<uint16_t>(port);
	std::vector<uint32_t> host;
	if (!NPlatform::GetHostAddresses(&host))
		return false;
	// Host addresses beyond the available slots are left out, and unused slots keep their default
	// from the reset above.
	for (size_t i = 0; i < host.size() && i < LOCAL_ADDRESS_SLOTS; ++i)
		addresses->addresses[i] = host[i];
	return true;
}

namespace
{
ILinksManager *CreateOpened(int port, bool bind)
{
	CLinksManager *manager = new CLinksManager();
	if (!manager->OpenSocket(port, bind))
	{
		delete manager; // nothing refers to it yet
		return nullptr;
	}
	return manager;
}
} // namespace

ILinksManager *CreateLinksManager() { return CreateOpened(0, false); }
ILinksManager *CreateLinksManager(int port) { return CreateOpened(port, port > 0); }
ILinksManager *CreateLinksManagerOnFreePort() { return CreateOpened(0, true); }
} // namespace NNet
