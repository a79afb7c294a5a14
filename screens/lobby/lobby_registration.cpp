// The lobby and its creation command, registered by class id so that a saved
// game holding them loads, with the console command "server"
// (LINK_REGISTRATION_UNIT(MultiplayerLobby)).
#include "misc/class_registry.h"
#include "screens/lobby/multiplayer_screen.h"
#include "screens/lobby/multiplayer_screen_command.h"

REGISTER_CLASS(NUI::CMultiplayerScreen::CLASS_ID, NUI::CMultiplayerScreen)
REGISTER_CLASS(NUI::CCreateMultiplayerScreen::CLASS_ID, NUI::CCreateMultiplayerScreen)

// The players list is part of the lobby's saved window tree.
LINK_REGISTRATION_UNIT(ObjectLists)

DEFINE_REGISTRATION_UNIT(MultiplayerLobby)
