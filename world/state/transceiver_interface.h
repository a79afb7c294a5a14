#pragma once
// The command sink of the game: whoever changes the world (a screen, the
// computer player) hands a world command to the transceiver, which runs it
// with the other commands of the next 200 ms segment. The transport's
// transceivers (single player, lock-step network, replay) own the game clock
// and the segments; a sink that only collects commands (a test, a benchmark)
// overrides AddCommand alone and keeps the idle defaults of the rest.
//
// Each frame an active screen calls AdvanceClock(true, now), then, while
// CanRunSegment answers an end time t, RunSegment and queues its clock
// command for t, and finally ProcessNetwork. An inactive or paused screen
// calls ResetClock instead, except that the adventure screen of a network
// game goes on with its segments (the other machines wait on them). Views
// draw at GetDisplayTime.
#include <cstdint>

#include "misc/object_base.h"

namespace NWorld
{
class CWorldCmd;
class IPlayer;

// The game message a network game's transceiver posts when another player
// has left (value: the player's number from 1; parameter: its client id):
// whichever screen is on top tells the player.
constexpr const char *PLAYER_LEFT_MESSAGE = "net_player_left";

class ITransceiver : public virtual CObjectBase
{
public:
	// Queues the command (owning reference) for the next segment.
	virtual void AddCommand(CWorldCmd *command) = 0;
	// Trial run: the command's answer with the world left as it was. False
	// for a null command (and for a sink without a world).
	virtual bool ExecuteNow(CWorldCmd *command)
	{
		(void)command;
		return false;
	}
	// Takes in network input.
	virtual void ProcessNetwork() {}
	// Runs the due segment.
	virtual void RunSegment() {}
	// Moves the game clock to the real time now (milliseconds).
	virtual void AdvanceClock(bool running, uint32_t now)
	{
		(void)running;
		(void)now;
	}
	// Whether a segment may run now; *end = the end time of that segment.
	virtual bool CanRunSegment(uint32_t *end)
	{
		(void)end;
		return false;
	}
	// The next AdvanceClock counts no elapsed time.
	virtual void ResetClock() {}
	// The game time at which views draw the world.
	virtual uint32_t GetDisplayTime() { return 0; }
	// Whether other machines wait on this one's segments (a network game):
	// such a game keeps running its segments while its window is inactive.
	virtual bool IsNetworkGame() const { return false; }
	// A network game's player whose machine left the game and whom this
	// machine plays from now on, so that the game does not wait on its turns.
	virtual bool PlaysForLeftPlayer(IPlayer *) const { return false; }
};
} // namespace NWorld
