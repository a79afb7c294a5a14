/*
 * Lets a thread sleep in poll on a socket and an eventfd at once, so that another thread can end
 * the sleep by adding to the eventfd's counter. The wait empties the counter once it sees it set,
 * but leaves a datagram for the caller to receive.
 */
#include "platform/sockets/socket_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace NPlatform
{
TWakeEventHandle OpenWakeEvent()
{
	const int event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	return event >= 0 ? event : INVALID_WAKE_EVENT_HANDLE;
}

void CloseWakeEvent(TWakeEventHandle event)
{
	if (event != INVALID_WAKE_EVENT_HANDLE)
		close(event);
}

void SignalWakeEvent(TWakeEventHandle event)
{
	if (event == INVALID_WAKE_EVENT_HANDLE)
		return;
	const uint64_t one = 1;
	// A full counter is still a set event: the failure changes nothing.
	[[maybe_unused]] const ssize_t written = write(event, &one, sizeof(one));
}

bool WaitForSocketOrWake(TSocketHandle socket, TWakeEventHandle event, int milliseconds)
{
	pollfd watched[2] = {};
	int count = 0;
	if (event != INVALID_WAKE_EVENT_HANDLE)
		watched[count++] = {event, POLLIN, 0};
	if (socket != INVALID_SOCKET_HANDLE)
		watched[count++] = {socket, POLLIN, 0};
	// poll takes a negative time-out as endless, so it becomes an immediate check here.
	const int ready = poll(watched, static_cast<nfds_t>(count), milliseconds < 0 ? 0 : milliseconds);
	if (ready <= 0)
		return false;
	// A valid event was put in first, so it is slot 0. One read zeroes the counter, however many
	// signals were added.
	if (event != INVALID_WAKE_EVENT_HANDLE && (watched[0].revents & POLLIN) != 0)
	{
		uint64_t value = 0;
		[[maybe_unused]] const ssize_t read = ::read(event, &value, sizeof(value));
	}
	return true;
}
} // namespace NPlatform
