#pragma once
// The network layer's only contact with the socket stack: one non-blocking
// UDP socket with broadcast allowed, the host's broadcast address, the host's
// own addresses, and whole datagrams of at most MAX_DATAGRAM_BYTES in and out
// of memory streams. No lock and no thread of its own: the network driver calls
// it under its lock.
#include "misc/object_base.h"
#include "net/net_address.h"
#include "platform/sockets/udp_socket.h"

class CMemoryStream;

namespace NNet
{
constexpr int MAX_DATAGRAM_BYTES = 2048;

class ILinksManager : public CObjectBase
{
public:
	// The broadcast address with the given port; always true.
	virtual bool MakeAddress(SSocketAddress *address, int port) = 0;
	// 127.0.0.1, or an address in this host's network.
	virtual bool IsLocalAddress(const SSocketAddress &address) = 0;
	// The stream's whole contents as one datagram; true when the destination
	// is filtered out or every byte went out.
	virtual bool Send(const SSocketAddress &destination, CMemoryStream &stream) = 0;
	// One waiting datagram: the stream holds exactly its bytes (position 0).
	// False when nothing is waiting, on a receive error, or when the source is
	// filtered out.
	virtual bool Receive(SSocketAddress *source, CMemoryStream &stream) = 0;
	virtual bool GetLocalAddresses(SLocalAddresses *addresses) = 0;
	// The filter on both directions.
	virtual bool AcceptAddress(const SSocketAddress &address) = 0;
	// The socket a waiting thread may watch for datagrams; an invalid handle
	// when datagrams do not come through a socket.
	virtual NPlatform::TSocketHandle GetSocket() const { return NPlatform::INVALID_SOCKET_HANDLE; }
};

class CLinksManagerCommon : public ILinksManager
{
public:
	// Takes the broadcast address from the host's first address; no socket yet.
	CLinksManagerCommon();
	~CLinksManagerCommon() override;
	CLinksManagerCommon(const CLinksManagerCommon &) = delete;
	CLinksManagerCommon &operator=(const CLinksManagerCommon &) = delete;

	// Opens the socket, bound to the port on every interface when port > 0,
	// non-blocking, broadcast allowed. False (and no socket) on failure.
	bool Open(int port);
	// Opens the socket bound to a port the system picks, so that the port is
	// known before the first send.
	bool OpenOnFreePort();
	bool OpenSocket(int port, bool bind);

	bool MakeAddress(SSocketAddress *address, int port) override;
	bool IsLocalAddress(const SSocketAddress &address) override;
	bool Send(const SSocketAddress &destination, CMemoryStream &stream) override;
	bool Receive(SSocketAddress *source, CMemoryStream &stream) override;
	bool GetLocalAddresses(SLocalAddresses *addresses) override;
	bool AcceptAddress(const SSocketAddress &) override { return true; }
	NPlatform::TSocketHandle GetSocket() const override { return hSocket; }

	const SSocketAddress &GetBroadcastAddress() const { return broadcast; }

protected:
	void CloseSocket();

private:
	NPlatform::TSocketHandle hSocket = NPlatform::INVALID_SOCKET_HANDLE;
	SSocketAddress broadcast;
};

// Destroying the contents closes the socket and starts over without one.
class CLinksManager : public CLinksManagerCommon
{
	OBJECT_NOCOPY_METHODS(CLinksManager);

public:
	CLinksManager() = default;
};

// The broadcast address for a host whose first address is the given one: the
// host part of a class A, B or C network set to 255; other addresses (0, 127,
// 224 and above) unchanged. Port 0.
SSocketAddress ComputeBroadcastAddress(uint32_t firstHostAddress);
// Whether the address is 127.0.0.1 or shares the network part of the broadcast
// address (its octets before the trailing 255s).
bool IsAddressInNetwork(const SSocketAddress &broadcast, const SSocketAddress &address);

// A links manager with an unbound socket (the system picks the port at the
// first send), or bound to the port; null when the socket cannot be opened.
// The caller holds the result with a plain reference.
ILinksManager *CreateLinksManager();
ILinksManager *CreateLinksManager(int port);
// Bound to a free port the system picks (tests and several programs on one host).
ILinksManager *CreateLinksManagerOnFreePort();
} // namespace NNet
