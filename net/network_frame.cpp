/*
 * Plays one machine's part of a network game without a screen. Frame moves the clock, runs the due
 * segments with the computer players handled here, settles a battle of the current player and then
 * takes in network input. Battles are settled by queuing commands on the transceiver, not by
 * changing the world directly.
 */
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

CPlayerAI *CNetworkFrame::GetPlayerAI(IPlayer *player)
{
	if (player == pOwnPlayer)
		return pAI;
	if (!IsValid(player) || !pTransceiver->PlaysForLeftPlayer(player))
		return nullptr;
	for (const CObj<CPlayerAI> &ai : standIns)
		if (ai->GetPlayer() == player)
			return ai;
	// Made once for each departed player and found again by the search above.
	standIns.push_back(CreatePlayerAI(pWorld, player, pTransceiver));
	return standIns.back();
}

void CNetworkFrame::DecideOwnBattle()
{
	if (!IsValid(pWorld))
		return;
	IPlayer *current = pWorld->GetCurrentPlayer();
	if (!IsValid(current) || GetPlayerAI(current) == nullptr)
		return;
	ICombat *combat = current->GetCombat();
	// The queued commands may not have run by the next frame, so the remembered combat keeps a
	// battle from being decided twice.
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
		[this](IPlayer *player) -> CPlayerAI * { return GetPlayerAI(player); });
	DecideOwnBattle();
	pTransceiver->ProcessNetwork();
	return segments;
}
} // namespace NWorld
