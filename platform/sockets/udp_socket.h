#pragma once
// One UDP socket over BSD sockets, with only what the network layer needs:
// open, bind to a port on every interface, non-blocking mode, broadcast
// permission, whole datagrams in and out, and the bound port. Every call
// answers failure with an invalid handle, -1 or false; nothing is raised.
#include <cstdint>

#include "platform/sockets/socket_address.h"

namespace NPlatform
{
using TSocketHandle = int;
constexpr TSocketHandle INVALID_SOCKET_HANDLE = -1;

// An IPv4 datagram socket (not inherited by child processes).
TSocketHandle OpenUdpSocket();
// Binds to the port on every local interface; port 0 lets the system choose.
bool BindUdpSocket(TSocketHandle socket, int port);
bool SetSocketNonBlocking(TSocketHandle socket);
bool SetSocketBroadcast(TSocketHandle socket);
void CloseSocket(TSocketHandle socket);

// Sends size bytes as one datagram; the number of bytes sent, or -1.
int SendDatagram(TSocketHandle socket, const void *data, int size, const SSocketAddress &destination);
// Reads one waiting datagram into at most capacity bytes (a longer one arrives
// cut to its first capacity bytes) and its normalised source address; the
// number of bytes read, or -1 when nothing is waiting or the receive failed.
int ReceiveDatagram(TSocketHandle socket, void *buffer, int capacity, SSocketAddress *source);
// The port the socket is bound to (0 when it is not bound yet).
bool GetSocketPort(TSocketHandle socket, int *port);

// Dotted IPv4 text ("10.0.0.5", and the shorter forms the classic parser
// takes); false when the text is not such an address.
bool ParseDottedAddress(const char *text, uint32_t *address);
// The first IPv4 address of a host name; false when it cannot be resolved.
bool ResolveHostName(const char *name, uint32_t *address);
} // namespace NPlatform
