// The hero screens, registered by class
// id so that a saved game holding them loads (LINK_REGISTRATION_UNIT(HeroScreens)).
#include "misc/class_registry.h"
#include "screens/hero/hero_screen.h"
#include "screens/hero/param_screen.h"
#include "screens/hero/spell_book.h"

REGISTER_CLASS(NUI::CHeroScreen::CLASS_ID, NUI::CHeroScreen)
REGISTER_CLASS(NUI::CParamScreen::CLASS_ID, NUI::CParamScreen)
REGISTER_CLASS(NUI::CSpellBook::CLASS_ID, NUI::CSpellBook)

DEFINE_REGISTRATION_UNIT(HeroScreens)
