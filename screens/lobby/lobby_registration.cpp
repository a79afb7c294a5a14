// The lobby and its creation command, and the join screen with its
// commands, registered by class id so that a saved game holding them loads,
// with the console command "server" (LINK_REGISTRATION_UNIT(MultiplayerLobby)).
#include "misc/class_registry.h"
#include "screens/lobby/multiplayer_screen.h"
#include "screens/lobby/join_screen.h"
#include "screens/lobby/multiplayer_screen_command.h"

REGISTER_CLASS(NUI::CMultiplayerScreen::CLASS_ID, NUI::CMultiplayerScreen)
REGISTER_CLASS(NUI::CCreateMultiplayerScreen::CLASS_ID, NUI::CCreateMultiplayerScreen)
REGISTER_CLASS(NUI::CJoinScreen::CLASS_ID, NUI::CJoinScreen)
REGISTER_CLASS(NUI::CCreateJoinScreen::CLASS_ID, NUI::CCreateJoinScreen)
REGISTER_CLASS(NUI::CShowJoinEnd::CLASS_ID, NUI::CShowJoinEnd)

// The players list is part of the lobby's saved window tree.
LINK_REGISTRATION_UNIT(ObjectLists)

DEFINE_REGISTRATION_UNIT(MultiplayerLobby)
