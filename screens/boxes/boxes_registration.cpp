// The box classes, registered by class id so that saved games that hold open
// boxes load them (LINK_REGISTRATION_UNIT(ScreenBoxes)).
#include "misc/class_registry.h"
#include "screens/boxes/chest_box.h"
#include "screens/boxes/level_up_box.h"
#include "screens/boxes/message_box.h"
#include "screens/boxes/tooltip_window.h"

REGISTER_CLASS(NUI::CWindowMessageBox::CLASS_ID, NUI::CWindowMessageBox)
REGISTER_CLASS(NUI::CWindowTooltip::CLASS_ID, NUI::CWindowTooltip)
REGISTER_CLASS(NUI::CChestBox::CLASS_ID, NUI::CChestBox)
REGISTER_CLASS(NUI::CLevelUpBox::CLASS_ID, NUI::CLevelUpBox)

DEFINE_REGISTRATION_UNIT(ScreenBoxes)
