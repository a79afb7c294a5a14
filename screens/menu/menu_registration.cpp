// The main menu and its creation command, registered by class id so that a
// saved game holding them loads, with the console command "mainmenu"
// (LINK_REGISTRATION_UNIT(MainMenu)).
#include "misc/class_registry.h"
#include "screens/menu/main_menu_command.h"
#include "screens/menu/main_menu_screen.h"

REGISTER_CLASS(NUI::CMainMenuScreen::CLASS_ID, NUI::CMainMenuScreen)
REGISTER_CLASS(NUI::CCreateMainMenuScreen::CLASS_ID, NUI::CCreateMainMenuScreen)

DEFINE_REGISTRATION_UNIT(MainMenu)
