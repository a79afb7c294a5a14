#pragma once
// The adventure screen's work of one frame, without drawing: the game clock
// advances to the frame's time, every due segment runs with the world clock
// command for its end and a step of the current player's computer player,
// a new battle of a computer player is decided at once (its defender is
// destroyed without a fight), and the transceiver takes in network input.
// The adventure screen stand-in runs it each frame; headless games, tests
// and benchmarks drive it with a frame time of their own.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/computer/player_ai.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CAdventureFrame
{
public:
	// Whom the computer plays.
	enum EComputerPlays
	{
		// The players of kind computer, and the screen's own player when
		// one is given (nobody sits at a stand-in screen).
		PLAYS_COMPUTER_PLAYERS,
		// Every player: a headless game has nobody to ask.
		PLAYS_EVERY_PLAYER,
		// The screen's own player alone: in a network game every other
		// player is played on its own machine, and commands for them from
		// this one would be refused; a player whose machine left is played
		// where the transceiver says.
		PLAYS_SCREEN_PLAYER,
		// Nobody: a replay runs only the recorded commands.
		PLAYS_NOBODY,
	};

	CAdventureFrame(ITransceiver *transceiver, IWorld *world, EComputerPlays plays, IPlayer *screenPlayer = nullptr);
	CAdventureFrame(const CAdventureFrame &) = delete;
	CAdventureFrame &operator=(const CAdventureFrame &) = delete;

	// One frame at real time now (milliseconds); returns the segments that ran.
	int Frame(uint32_t now);
	// The frame of an inactive screen: the clock counts no time.
	void Pause();

	// The computer player of a player: made on first use for a player the
	// computer plays, null for the others.
	CPlayerAI *GetPlayerAI(IPlayer *player);
	// Whether the computer plays the player.
	bool IsComputerPlayed(IPlayer *player) const;
	// How many battles of computer players were decided.
	int GetBattlesDecided() const { return nBattlesDecided; }
	ITransceiver *GetTransceiver() const { return pTransceiver; }
	IWorld *GetWorld() const { return pWorld; }

	// A computer player's new battle: the defender (side 0) is killed, the
	// battle finished with it as the loser (result 1) and closed, by three
	// commands queued on the transceiver. False when there is none.
	bool DecideComputerBattle();

private:
	struct SPlayerAI
	{
		CPtr<IPlayer> pPlayer;
		CObj<CPlayerAI> pAI;
	};

	CObj<ITransceiver> pTransceiver;
	CPtr<IWorld> pWorld;
	EComputerPlays ePlays = PLAYS_COMPUTER_PLAYERS;
	CPtr<IPlayer> pScreenPlayer;
	nstl::vector<SPlayerAI> playerAIs;
	// The last battle decided, so that it is decided once.
	CPtr<ICombat> pLastCombat;
	int nBattlesDecided = 0;
};
} // namespace NWorld
