// The cinematic shot's controller, registered by class id so that a saved
// camera holding one loads (LINK_REGISTRATION_UNIT(CombatShots)).
#include "misc/class_registry.h"
#include "screens/combat/shots/simple_combat_controller.h"

REGISTER_CLASS(NUI::CSimpleCombatController::CLASS_ID, NUI::CSimpleCombatController)

DEFINE_REGISTRATION_UNIT(CombatShots)
