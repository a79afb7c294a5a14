/*
 * Makes the window that suits a kind number and passes fills and show requests on to it.
 * InstallCombatInfoWindows hands MakeSlot to the screen's maker hook; a slot made through it then
 * finds its window's real type by dynamic_cast in Fill and SetShown.
 */
#include "screens/combat/info/combat_info_slot.h"

namespace NUI
{
namespace
{
ICombatInfoWindow *MakeSlot(int32_t kind) { return new CCombatInfoWindowSlot(kind); }
} // namespace

CCombatInfoWindowSlot::CCombatInfoWindowSlot(int32_t kind)
{
	switch (kind)
	{
	case COMBAT_INFO_CREATURE:
	case COMBAT_INFO_HOVER_CREATURE:
		pWindow = new CWindowCreatureInfo(kind);
		break;
	case COMBAT_INFO_HERO:
		pWindow = new CWindowHeroInfo(kind);
		break;
	case COMBAT_INFO_TOWER:
		pWindow = new CWindowTowerInfo(kind);
		break;
	// An unknown kind leaves the slot empty, and Fill and SetShown then do nothing.
	default:
		break;
	}
}

void CCombatInfoWindowSlot::Fill(CObjectBase *subject)
{
	// A subject of the wrong kind casts to null, which the window's own Fill ignores.
	if (auto *creature = dynamic_cast<CWindowCreatureInfo *>(pWindow.GetPtr()))
		creature->Fill(dynamic_cast<NWorld::ICombatBase *>(subject));
	else if (auto *hero = dynamic_cast<CWindowHeroInfo *>(pWindow.GetPtr()))
		hero->Fill(dynamic_cast<NWorld::ICombatHero *>(subject));
	else if (auto *tower = dynamic_cast<CWindowTowerInfo *>(pWindow.GetPtr()))
		tower->Fill(dynamic_cast<NWorld::ICombatTownBuilding *>(subject));
}

void CCombatInfoWindowSlot::SetShown(bool shown, bool detailed)
{
	if (auto *creature = dynamic_cast<CWindowCreatureInfo *>(pWindow.GetPtr()))
		creature->SetShown(shown, detailed);
	else if (pWindow)
		pWindow->Show(shown);
}

int CCombatInfoWindowSlot::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pWindow);
	return 0;
}

void InstallCombatInfoWindows() { SetCombatInfoWindowMaker(&MakeSlot); }
} // namespace NUI
