#include "net/network_frame.h"

#include "transport/adventure_segments.h"
#include "world/combat/combat_commands.h"
#include "world/state/combat_interface.h"

namespace NWorld
{
CNetworkFrame::CNetworkFrame(ITransceiver *transceiver, IWorld *world, IPlayer *ownPlayer)
	: pTransceiver(transceiver), pWorld(world), pOwnPlayer(ownPlayer)
{
	if (IsValid(pWorld) && IsValid(pOwnPlayer))
		pAI = CreatePlayerAI(pWorld, pOwnPlayer, pTransceiver);
}

void CNetworkFrame::DecideOwnBattle()
{
	if (!IsValid(pWorld) || pWorld->GetCurrentPlayer() != pOwnPlayer || !IsValid(pOwnPlayer))
		return;
	ICombat *combat = pOwnPlayer->GetCombat();
	if (!IsValid(combat) || combat == pLastCombat)
		return;
	pLastCombat = combat;
	ICombatArmy *defender = combat->GetArmy(0);
	pTransceiver->AddCommand(new CKillCombatEnemyCmd(combat, defender));
	pTransceiver->AddCommand(new CFinishCombat(pWorld, combat, defender, 1));
	pTransceiver->AddCommand(new CCloseCombat(combat));
	++nBattlesDecided;
}

int CNetworkFrame::Frame(uint32_t now)
{
	pTransceiver->AdvanceClock(true, now);
	const int segments = RunAdventureSegments(pTransceiver, pWorld,
		[this](IPlayer *player) -> CPlayerAI * { return player == pOwnPlayer ? pAI.GetPtr() : nullptr; });
	DecideOwnBattle();
	pTransceiver->ProcessNetwork();
	return segments;
}
} // namespace NWorld
