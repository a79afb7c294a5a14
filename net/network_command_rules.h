#pragma once
// What a network game accepts of the commands its players send. Every
// machine applies the same rules to every player's commands, its own
// included, at the moment a segment runs, so the machines stay equal:
// - cheat and test commands (money, new heroes, new or killed stacks, the
//   combat test mode) are refused;
// - a command that acts through a hero, a town or a player is refused when
//   that hero, town or player belongs to someone other than the player whose
//   machine sent it; ending the turn is refused unless it is the sender's turn;
// - a player whose machine left the game is played from the first segment
//   without it by the first player still there, whose commands act for both
//   (that segment cannot run on any machine before the departure is known
//   there, since it needs the departed player's close or its departure).
// The command records themselves are unchanged: the rules read a command's
// object references as its serialize operation gives them.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/state/player_interface.h"

namespace NWorld
{
class CWorldCmd;

enum ECommandVerdict
{
	COMMAND_ALLOWED,
	COMMAND_CHEAT,          // a cheat or test command
	COMMAND_OTHER_PLAYER,   // acts for another player
};

// Whether the class id is one of the cheat and test commands.
bool IsCheatCommandClassId(uint32_t classId);

class CNetworkCommandRules
{
public:
	// The world's players in player order (index = player index of the
	// transceiver). Without them only the cheat rule applies.
	void SetPlayers(const nstl::vector<CPtr<IPlayer>> &players);
	// The player's machine left the game; segment is the first it did not close.
	void SetPlayerLeft(int playerIndex, int32_t segment);
	// Whether the player's machine has left the game as of the segment.
	bool HasLeft(int playerIndex, int32_t segment) const;
	// The player that plays the left players in the segment: the first still
	// there; -1 when nobody is.
	int GetStandIn(int32_t segment) const;
	// The player index of a world player; -1 for another.
	int FindPlayer(IPlayer *player) const;
	// The verdict on a command of the player in the segment.
	ECommandVerdict Judge(CWorldCmd *command, int playerIndex, int32_t segment = 0) const;

private:
	nstl::vector<CPtr<IPlayer>> players;
	nstl::vector<int32_t> leftAt; // per player: the first segment without it, -1 while it is there

	// Whether the player's commands may act for what the owner owns.
	bool ActsFor(int playerIndex, IPlayer *owner, int32_t segment) const;
};

// The objects a command's serialize operation writes at its top-level field
// chunks: (chunk id, object) pairs in order, null references included.
struct SCommandReference
{
	uint8_t nField = 0;
	CObjectBase *pObject = nullptr;
};
void CollectCommandReferences(CObjectBase *command, nstl::vector<SCommandReference> *references);
} // namespace NWorld
