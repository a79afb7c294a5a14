// The dialogue windows, registered by class id so that a saved window tree
// that holds them loads (LINK_REGISTRATION_UNIT(ScreenDialogs)).
#include "misc/class_registry.h"
#include "screens/dialogs/dialog_panel.h"

REGISTER_CLASS(NUI::CDialogTop::CLASS_ID, NUI::CDialogTop)
REGISTER_CLASS(NUI::CDialogPanel::CLASS_ID, NUI::CDialogPanel)

DEFINE_REGISTRATION_UNIT(ScreenDialogs)
