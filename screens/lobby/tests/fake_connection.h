#pragma once
// A host connection that hands out the events a test gives it, for the
// lobby's screen tests and its picture: clients join and leave when the test
// says, and nothing goes over a network.
#include <deque>

#include "net/multiplayer.h"

namespace NLobbyTest
{
class CFakeConnection : public NNet::IMultiplayer
{
	OBJECT_NOCOPY_METHODS(CFakeConnection);

public:
	void Join(int32_t client) { events.push_back(new NNet::CMultiplayerCommand(NNet::MP_EVENT_NEW_CLIENT, client)); }
	void Leave(int32_t client) { events.push_back(new NNet::CMultiplayerCommand(NNet::MP_EVENT_CLIENT_LEFT, client)); }
	int GetTicks() const { return nTicks; }
	int GetQueued() const { return nQueued; }

	void QueueCommand(CObjectBase *) override { ++nQueued; }
	void SendCommandTo(int32_t, CObjectBase *) override {}
	NNet::CMultiplayerCommand *Poll() override
	{
		if (events.empty())
			return nullptr;
		// Held here until the next poll: the caller takes its own reference.
		pLast = events.front();
		events.pop_front();
		return pLast;
	}
	void Flush() override {}
	int32_t GetOwnId() override { return 0; }
	int32_t GetState() override { return NNet::MP_STATE_CONNECTED; }
	float GetClientPing(int32_t) override { return 0; }
	void Tick() override { ++nTicks; }

private:
	std::deque<CObj<NNet::CMultiplayerCommand>> events;
	CObj<NNet::CMultiplayerCommand> pLast;
	int nTicks = 0;
	int nQueued = 0;
};
} // namespace NLobbyTest
