/*
 * Drives one frame of the game for whoever owns the screen. Frame advances the transceiver's
 * clock, runs the due segments with GetPlayerAI as their lookup, settles a computer player's
 * battle and then processes the network. The battle is settled by commands queued on the
 * transceiver, not by touching the combat directly.
 */
#include "transport/adventure_frame.h"

#include "transport/adventure_segments.h"
#include "world/combat/combat_commands.h"

namespace NWorld
{
CAdventureFrame::CAdventureFrame(ITransceiver *transceiver, IWorld *world, EComputerPlays plays, IPlayer *screenPlayer)
	: pTransceiver(transceiver), pWorld(world), ePlays(plays), pScreenPlayer(screenPlayer)
{
}

bool CAdventureFrame::IsComputerPlayed(IPlayer *player) const
{
	if (!IsValid(player))
		return false;
	switch (ePlays)
	{
	case PLAYS_EVERY_PLAYER:
		return true;
	case PLAYS_NOBODY:
		return false;
	case PLAYS_SCREEN_PLAYER:
		return player == pScreenPlayer || pTransceiver->PlaysForLeftPlayer(player);
	default:
		return player->GetKind() == PLAYER_COMPUTER || player == pScreenPlayer;
	}
}

CPlayerAI *CAdventureFrame::GetPlayerAI(IPlayer *player)
{
	// The cache is searched before the mode is asked, so a computer player once made keeps being
	// returned.
	for (const SPlayerAI &entry : playerAIs)
		if (entry.pPlayer == player)
			return entry.pAI;
	if (!IsComputerPlayed(player))
		return nullptr;
	SPlayerAI entry;
	entry.pPlayer = player;
	entry.pAI = CreatePlayerAI(pWorld, player, pTransceiver);
	playerAIs.push_back(entry);
	return entry.pAI;
}

bool CAdventureFrame::DecideComputerBattle()
{
	if (!IsValid(pWorld))
		return false;
	IPlayer *player = pWorld->GetCurrentPlayer();
	if (!IsComputerPlayed(player))
		return false;
	ICombat *combat = player->GetCombat();
	if (!IsValid(combat) || combat == pLastCombat)
		return false;
	// Remembered because the three commands are only queued: while they wait, the next frame can
	// still find the same combat and would queue them again.
	pLastCombat = combat;
	ICombatArmy *defender = combat->GetArmy(0);
	pTransceiver->AddCommand(new CKillCombatEnemyCmd(combat, defender));
	pTransceiver->AddCommand(new CFinishCombat(pWorld, combat, defender, 1));
	pTransceiver->AddCommand(new CCloseCombat(combat));
	++nBattlesDecided;
	return true;
}

int CAdventureFrame::Frame(uint32_t now)
{
	pTransceiver->AdvanceClock(true, now);
	const int segments =
		RunAdventureSegments(pTransceiver, pWorld, [this](IPlayer *player) { return GetPlayerAI(player); });
	DecideComputerBattle();
	pTransceiver->ProcessNetwork();
	return segments;
}

void CAdventureFrame::Pause() { pTransceiver->ResetClock(); }
} // namespace NWorld
