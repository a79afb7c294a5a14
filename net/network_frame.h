#pragma once
// One frame of a network game without drawing, as the adventure screen runs
// it on one machine: the lock-step clock advances, every due segment runs
// with the world clock command for its end, the computer plays this
// machine's own player (and no other: the other players are played on their
// own machines, and a player whose machine left the game by the machine the
// transceiver names for it), a battle of a player played here is decided at
// once as the adventure screen decides a computer player's battle, and the
// network input is taken in. Headless network games and their tests run it.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/computer/player_ai.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CNetworkFrame
{
public:
	CNetworkFrame(ITransceiver *transceiver, IWorld *world, IPlayer *ownPlayer);
	CNetworkFrame(const CNetworkFrame &) = delete;
	CNetworkFrame &operator=(const CNetworkFrame &) = delete;

	// One frame at real time now (milliseconds); returns the segments that ran.
	int Frame(uint32_t now);
	int GetBattlesDecided() const { return nBattlesDecided; }

private:
	CObj<ITransceiver> pTransceiver;
	CPtr<IWorld> pWorld;
	CPtr<IPlayer> pOwnPlayer;
	CObj<CPlayerAI> pAI;
	// The computer players of left players played here, made on first need.
	nstl::vector<CObj<CPlayerAI>> standIns;
	CPtr<ICombat> pLastCombat;
	int nBattlesDecided = 0;

	// The computer player of a player played here; null for the others.
	CPlayerAI *GetPlayerAI(IPlayer *player);
	void DecideOwnBattle();
};
} // namespace NWorld
