/*
 * Three world commands that act on a battle: one kills an army, one ends the battle with a result,
 * one detaches the players from it. Each keeps its operands as pointers, checks them in Execute
 * because they may have gone since the command was made, and answers false without changing
 * anything if a required one is missing.
 */
#include "world/combat/combat_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CKillCombatEnemyCmd::CLASS_ID, NWorld::CKillCombatEnemyCmd)
REGISTER_CLASS(NWorld::CFinishCombat::CLASS_ID, NWorld::CFinishCombat)
REGISTER_CLASS(NWorld::CCloseCombat::CLASS_ID, NWorld::CCloseCombat)

namespace NWorld
{
// ---- CKillCombatEnemyCmd -------------------------------------------------------------

CKillCombatEnemyCmd::CKillCombatEnemyCmd(ICombat *combat, ICombatArmy *army) : pCombat(combat), pArmy(army) {}

bool CKillCombatEnemyCmd::Execute()
{
	if (!IsValid(pCombat) || !IsValid(pArmy))
		return false;
	pArmy->KillAll();
	return true;
}

int CKillCombatEnemyCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pArmy);
	return 0;
}

// ---- CFinishCombat -------------------------------------------------------------------

CFinishCombat::CFinishCombat(IWorld *world, ICombat *combat, ICombatArmy *loser, int32_t result)
	: pWorld(world), pCombat(combat), pArmy(loser), nResult(result)
{
}

bool CFinishCombat::Execute()
{
	if (!IsValid(pCombat))
		return false;
	// Only the battle is checked; the world and the losing army are passed on as they are, so
	// FinishCombat has to cope with either being null.
	pCombat->FinishCombat(pWorld, pArmy, nResult);
	return true;
}

int CFinishCombat::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pCombat);
	saver.AddPtr(4, &pArmy);
	saver.Add(5, &nResult);
	return 0;
}

// ---- CCloseCombat --------------------------------------------------------------------

CCloseCombat::CCloseCombat(ICombat *combat) : pCombat(combat) {}

bool CCloseCombat::Execute()
{
	if (!IsValid(pCombat))
		return false;
	// The players may hold the battle's last owning references: it stays
	// whole until both sides are released.
	const CObj<ICombat> held(pCombat.GetPtr());
	// Both players are looked up before either is released, so the lookup never runs on a battle
	// that is already half detached. A side without a valid army or player leaves its entry null
	// and is skipped.
	CPtr<IPlayer> players[2];
	for (int side : {1, 0})
		if (ICombatArmy *army = pCombat->GetArmy(side); IsValid(army))
			players[side] = army->GetPlayer();
	for (int side : {1, 0})
		if (IsValid(players[side]))
			players[side]->SetCombat(nullptr);
	return true;
}

int CCloseCombat::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	return 0;
}
} // namespace NWorld
