// The window screen and the behaviour its records make: reactions, checks,
// effectors and the state sequences that hold them. Linked through the
// registration unit so that records and saves can name every class.
#include "misc/class_registry.h"
#include "ui/message_checks.h"
#include "ui/message_reactions.h"
#include "ui/ui_effectors.h"
#include "ui/window_screen.h"

REGISTER_CLASS(NUI::CWindowScreen::CLASS_ID, NUI::CWindowScreen)
REGISTER_CLASS(NUI::CEffectorSequence::CLASS_ID, NUI::CEffectorSequence)

REGISTER_CLASS(NUI::CARSetGlobalVar::CLASS_ID, NUI::CARSetGlobalVar)
REGISTER_CLASS(NUI::CARRemoveGlobalVar::CLASS_ID, NUI::CARRemoveGlobalVar)
REGISTER_CLASS(NUI::CARSendUIMessage::CLASS_ID, NUI::CARSendUIMessage)
REGISTER_CLASS(NUI::CARSendGameMessage::CLASS_ID, NUI::CARSendGameMessage)
REGISTER_CLASS(NUI::CARSiwtchTab::CLASS_ID, NUI::CARSiwtchTab)
REGISTER_CLASS(NUI::CMessageReactionK4::CLASS_ID, NUI::CMessageReactionK4)

REGISTER_CLASS(NUI::CCheckIsWindowEnabled::CLASS_ID, NUI::CCheckIsWindowEnabled)
REGISTER_CLASS(NUI::CCheckIsWindowVisible::CLASS_ID, NUI::CCheckIsWindowVisible)
REGISTER_CLASS(NUI::CCheckIsTabActive::CLASS_ID, NUI::CCheckIsTabActive)
REGISTER_CLASS(NUI::CCheckRunScript::CLASS_ID, NUI::CCheckRunScript)
REGISTER_CLASS(NUI::CCheckPreprogrammed::CLASS_ID, NUI::CCheckPreprogrammed)

REGISTER_CLASS(NUI::CEffectorMoveTo::CLASS_ID, NUI::CEffectorMoveTo)
REGISTER_CLASS(NUI::CEffectorButtonState::CLASS_ID, NUI::CEffectorButtonState)
REGISTER_CLASS(NUI::CEffectorDirectRunReaction::CLASS_ID, NUI::CEffectorDirectRunReaction)
REGISTER_CLASS(NUI::CEffectorRunReaction::CLASS_ID, NUI::CEffectorRunReaction)
REGISTER_CLASS(NUI::CEffectorSendUIMessage::CLASS_ID, NUI::CEffectorSendUIMessage)
REGISTER_CLASS(NUI::CEffectorConsoleBufferCommand::CLASS_ID, NUI::CEffectorConsoleBufferCommand)

DEFINE_REGISTRATION_UNIT(UIScreen)
