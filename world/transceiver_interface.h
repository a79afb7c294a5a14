#pragma once
// The command sink of the game: whoever changes the world (a screen, the
// computer player) hands a world command to the transceiver, which runs it
// with the other commands of the next 200 ms segment. The world model needs
// only the queueing operation; the transport's transceivers (single player,
// lock-step network, replay) implement the interface with their clocks and
// segments.
#include "misc/object_base.h"

namespace NWorld
{
class CWorldCmd;

class ITransceiver : public virtual CObjectBase
{
public:
	// Slot 0: queues the command (owning reference) for the next segment.
	virtual void AddCommand(CWorldCmd *command) = 0;
};
} // namespace NWorld
