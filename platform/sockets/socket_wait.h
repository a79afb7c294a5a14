#pragma once
// Sleeping until a socket has a datagram waiting, another thread asks for a
// wake-up, or a time-out passes: what lets the network worker answer traffic
// at once instead of at its next timed pass. The wake event stays set until a
// wait returns because of it.
#include "platform/sockets/udp_socket.h"

namespace NPlatform
{
using TWakeEventHandle = int;
constexpr TWakeEventHandle INVALID_WAKE_EVENT_HANDLE = -1;

// A wake event, not set; INVALID_WAKE_EVENT_HANDLE on failure.
TWakeEventHandle OpenWakeEvent();
void CloseWakeEvent(TWakeEventHandle event);
// Sets the event; any thread may call it.
void SignalWakeEvent(TWakeEventHandle event);
// Waits at most `milliseconds` until a datagram waits on the socket (an
// invalid socket is not watched) or the event is set; clears the event.
// True when the wait ended before the time-out.
bool WaitForSocketOrWake(TSocketHandle socket, TWakeEventHandle event, int milliseconds);
} // namespace NPlatform
