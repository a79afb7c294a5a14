/*
 * Wraps the BSD socket calls for one IPv4 UDP socket. Addresses and ports are in host byte order
 * on the caller's side and are swapped to or from network order right at the system call. A socket
 * is opened, bound, optionally made non-blocking or allowed to broadcast, then used for whole
 * datagrams until it is closed. Sends and receives that a signal interrupts are repeated, so
 * callers do not see EINTR.
 */
#include "platform/sockets/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NPlatform
{
namespace
{
sockaddr_in ToNative(const SSocketAddress &address)
{
	sockaddr_in native;
	// Clears the padding bytes of sockaddr_in too, which no assignment below sets.
	std::memset(&native, 0, sizeof(native));
	native.sin_family = AF_INET;
	native.sin_port = htons(address.nPort);
	native.sin_addr.s_addr = htonl(address.nAddress);
	return native;
}
} // namespace

TSocketHandle OpenUdpSocket()
{
	const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
	return handle < 0 ? INVALID_SOCKET_HANDLE : handle;
}

bool BindUdpSocket(TSocketHandle socket, int port)
{
	// The range is checked before the port is narrowed to 16 bits, where 65536 would turn into 0
	// and let the system choose a port.
	if (socket == INVALID_SOCKET_HANDLE || port < 0 || port > 0xFFFF)
		return false;
	const sockaddr_in native = ToNative(MakeSocketAddress(INADDR_ANY, port));
	return bind(socket, reinterpret_cast<const sockaddr *>(&native), sizeof(native)) == 0;
}

bool SetSocketNonBlocking(TSocketHandle socket)
{
	// The current flags are read first because F_SETFL replaces the whole set; only O_NONBLOCK is
	// added.
	const int flags = fcntl(socket, F_GETFL, 0);
	return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SetSocketBroadcast(TSocketHandle socket)
{
	const int on = 1;
	return setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

void CloseSocket(TSocketHandle socket)
{
	if (socket != INVALID_SOCKET_HANDLE)
		close(socket);
}

int SendDatagram(TSocketHandle socket, const void *data, int size, const SSocketAddress &destination)
{
	if (socket == INVALID_SOCKET_HANDLE || size < 0)
		return -1;
	// Converted once, outside the loop, since a repeated send goes to the same destination.
	const sockaddr_in native = ToNative(destination);
	ssize_t sent;
	do
		sent = sendto(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&native),
			sizeof(native));
	while (sent < 0 && errno == EINTR);
	return sent < 0 ? -1 : static_cast<int>(sent);
}

int ReceiveDatagram(TSocketHandle socket, void *buffer, int capacity, SSocketAddress *source)
{
	if (socket == INVALID_SOCKET_HANDLE || capacity < 0)
		return -1;
	sockaddr_in native;
	std::memset(&native, 0, sizeof(native));
	socklen_t length = sizeof(native);
	ssize_t received;
	do
	{
		// recvfrom overwrites length with the size of the address it stored, so it is set again
		// before each attempt.
		length = sizeof(native);
		received = recvfrom(socket, buffer, static_cast<size_t>(capacity), 0, reinterpret_cast<sockaddr *>(&native), &length);
	} while (received < 0 && errno == EINTR);
	// An empty queue on a non-blocking socket ends here as well; *source is then left as it was.
	if (received < 0)
		return -1;
	*source = MakeSocketAddress(ntohl(native.sin_addr.s_addr), ntohs(native.sin_port));
	return static_cast<int>(received);
}

bool GetSocketPort(TSocketHandle socket, int *port)
{
	sockaddr_in native;
	std::memset(&native, 0, sizeof(native));
	socklen_t length = sizeof(native);
	if (socket == INVALID_SOCKET_HANDLE || getsockname(socket, reinterpret_cast<sockaddr *>(&native), &length) != 0)
		return false;
	*port = ntohs(native.sin_port);
	return true;
}

bool ParseDottedAddress(const char *text, uint32_t *address)
{
	in_addr parsed;
	// inet_aton reports failure by 0 and gives network order, hence the swap before the result is
	// stored.
	if (inet_aton(text, &parsed) == 0)
		return false;
	*address = ntohl(parsed.s_addr);
	return true;
}

bool ResolveHostName(const char *name, uint32_t *address)
{
	addrinfo hints;
	std::memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_DGRAM;
	addrinfo *answer = nullptr;
	// The resolver allocates answer only on success, so this early return has nothing to free.
	if (name == nullptr || name[0] == 0 || getaddrinfo(name, nullptr, &hints, &answer) != 0)
		return false;
	bool found = false;
	for (const addrinfo *entry = answer; entry != nullptr && !found; entry = entry->ai_next)
	{
		// The size check makes the cast to sockaddr_in below valid.
		if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
			continue;
		*address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr);
		found = true;
	}
	// The address has been copied out by now, so the list can go whether or not an entry matched.
	freeaddrinfo(answer);
	return found;
}
} // namespace NPlatform
