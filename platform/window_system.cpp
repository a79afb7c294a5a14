/*
 * Merges posted messages and backend events into one first-in, first-out queue, fetching from the
 * backend only when that queue is empty.
 */
#include "platform/window_system.h"

namespace NPlatform
{
bool CWindowSystemBase::HasMessage()
{
	if (queue.empty())
		FetchEvents();
	return !queue.empty() || quitPosted;
}

bool CWindowSystemBase::TakeMessage(SWindowMessage *message)
{
	if (queue.empty())
		FetchEvents();
	if (!queue.empty())
	{
		*message = queue.front();
		queue.pop_front();
		return true;
	}
	if (!quitPosted)
		return false;
	// Clearing the flag delivers the quit once; posting twice before then yields one message with
	// the later code.
	quitPosted = false;
	*message = SWindowMessage{WINDOW_MSG_QUIT, static_cast<uint32_t>(quitCode), 0};
	return true;
}

void CWindowSystemBase::PostMessage(const SWindowMessage &message)
{
	queue.push_back(message);
}

void CWindowSystemBase::PostQuitMessage(int32_t exitCode)
{
	quitPosted = true;
	quitCode = exitCode;
}
} // namespace NPlatform
