// The screen-opening commands, registered by class id so that a saved game
// whose interface queue holds one loads (LINK_REGISTRATION_UNIT(ScreenCommands)).
#include "misc/class_registry.h"
#include "screens/commands/combat_screen_command.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/commands/param_screen_command.h"
#include "screens/commands/town_screen_commands.h"

REGISTER_CLASS(NUI::CCreateCombatArenaScreen::CLASS_ID, NUI::CCreateCombatArenaScreen)
REGISTER_CLASS(NUI::CCreateTownScreen::CLASS_ID, NUI::CCreateTownScreen)
REGISTER_CLASS(NUI::CCreateFortScreen::CLASS_ID, NUI::CCreateFortScreen)
REGISTER_CLASS(NUI::CCreateTownHall::CLASS_ID, NUI::CCreateTownHall)
REGISTER_CLASS(NUI::CCreateHeroScreen::CLASS_ID, NUI::CCreateHeroScreen)
REGISTER_CLASS(NUI::CCreateSpellBook::CLASS_ID, NUI::CCreateSpellBook)
REGISTER_CLASS(NUI::CCreateParamScreen::CLASS_ID, NUI::CCreateParamScreen)

DEFINE_REGISTRATION_UNIT(ScreenCommands)
