/*
 * Carries out orders that change a battle's clock, modes and events, or a player's grid flag. Each
 * Execute tests its references, passes its stored value to the battle, army or player, and answers
 * true once that is done. Serialize writes or reads the same references and values under fixed
 * chunk numbers starting at 2. Flags are kept as bytes, and any value other than 0 counts as on.
 */
#include "world/combat/combat_mode_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CSetCombatTime::CLASS_ID, NWorld::CSetCombatTime)
REGISTER_CLASS(NWorld::CSetCombatPause::CLASS_ID, NWorld::CSetCombatPause)
REGISTER_CLASS(NWorld::CSetCombatTurnBased::CLASS_ID, NWorld::CSetCombatTurnBased)
REGISTER_CLASS(NWorld::CShowGridCmd::CLASS_ID, NWorld::CShowGridCmd)
REGISTER_CLASS(NWorld::CSetGridLevelCmd::CLASS_ID, NWorld::CSetGridLevelCmd)
REGISTER_CLASS(NWorld::CCombatTestModeCmd::CLASS_ID, NWorld::CCombatTestModeCmd)
REGISTER_CLASS(NWorld::CRemoveEvent::CLASS_ID, NWorld::CRemoveEvent)

namespace NWorld
{
bool CSetCombatTime::Execute()
{
	if (!IsValid(pCombat))
		return false;
	pCombat->SetTime(nTime);
	return true;
}

int CSetCombatTime::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.Add(3, &nTime);
	return 0;
}

bool CSetCombatPause::Execute()
{
	if (!IsValid(pArmy))
		return false;
	// The hold belongs to one army, so releasing it here leaves the other side's hold alone.
	pArmy->SetHoldingTime(bPause != 0);
	return true;
}

int CSetCombatPause::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pArmy);
	saver.Add(3, &bPause);
	return 0;
}

bool CSetCombatTurnBased::Execute()
{
	if (!IsValid(pCombat))
		return false;
	// The mode changes before the holds are released. Switching on ends here and leaves existing
	// holds as they are.
	pCombat->SetTurnBased(bTurnBased != 0);
	if (bTurnBased != 0)
		return true;
	// A hold set earlier by CSetCombatPause would otherwise outlast the turn-based mode. A side
	// without a valid army is skipped, and the command still succeeds.
	for (int side : {1, 0})
	{
		if (ICombatArmy *army = pCombat->GetArmy(side); IsValid(army))
			army->SetHoldingTime(false);
	}
	return true;
}

int CSetCombatTurnBased::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.Add(3, &bTurnBased);
	return 0;
}

bool CShowGridCmd::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	pPlayer->SetFlag(bShow != 0);
	return true;
}

int CShowGridCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	saver.Add(3, &bShow);
	return 0;
}

bool CSetGridLevelCmd::Execute()
{
	if (!IsValid(pCombat))
		return false;
	pCombat->SetGridLevel(nLevel);
	return true;
}

int CSetGridLevelCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.Add(3, &nLevel);
	return 0;
}

bool CCombatTestModeCmd::Execute()
{
	if (!IsValid(pCombat))
		return false;
	pCombat->SetTestMode(bTestMode != 0);
	return true;
}

int CCombatTestModeCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.Add(3, &bTestMode);
	return 0;
}

bool CRemoveEvent::Execute()
{
	// All three references are needed, since the event is removed for one player only.
	if (!IsValid(pCombat) || !IsValid(pPlayer) || !IsValid(pEvent))
		return false;
	pCombat->RemoveEvent(pPlayer, pEvent);
	return true;
}

int CRemoveEvent::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pEvent);
	return 0;
}
} // namespace NWorld
