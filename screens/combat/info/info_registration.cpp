// The information windows and the screen's holders of them, registered by
// class id so that a saved arena screen loads (LINK_REGISTRATION_UNIT(CombatInfo)).
#include "misc/class_registry.h"
#include "screens/combat/info/combat_info_slot.h"
#include "screens/combat/info/combat_info_windows.h"

REGISTER_CLASS(NUI::CWindowHeroInfo::CLASS_ID, NUI::CWindowHeroInfo)
REGISTER_CLASS(NUI::CWindowTowerInfo::CLASS_ID, NUI::CWindowTowerInfo)
REGISTER_CLASS(NUI::CWindowCreatureInfo::CLASS_ID, NUI::CWindowCreatureInfo)
REGISTER_CLASS(NUI::CCombatInfoWindowSlot::CLASS_ID, NUI::CCombatInfoWindowSlot)

DEFINE_REGISTRATION_UNIT(CombatInfo)
