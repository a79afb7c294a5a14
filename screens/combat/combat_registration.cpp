// The arena screen, its surface, its options and end dialogs and the marker's
// placement node, registered by class id so that a saved game holding them
// loads (LINK_REGISTRATION_UNIT(CombatArena)).
#include "misc/class_registry.h"
#include "screens/combat/combat_arena_screen.h"
#include "screens/combat/combat_end_dialog.h"
#include "screens/combat/combat_options.h"
#include "screens/combat/combat_surface.h"
#include "screens/combat/translate_pos.h"

REGISTER_CLASS(NUI::CCombatArenaScreen::CLASS_ID, NUI::CCombatArenaScreen)
REGISTER_CLASS(NUI::CCombatSurface::CLASS_ID, NUI::CCombatSurface)
REGISTER_CLASS(NUI::CCombatOptions::CLASS_ID, NUI::CCombatOptions)
REGISTER_CLASS(NUI::CCombatEndDialog::CLASS_ID, NUI::CCombatEndDialog)
REGISTER_CLASS(NUI::CTranslatePos::CLASS_ID, NUI::CTranslatePos)

DEFINE_REGISTRATION_UNIT(CombatArena)
