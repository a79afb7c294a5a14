/*
 * Connects the commands that open the hero, parameter and spell book screens to functions that
 * build those screens. Each builder makes the screen from the command's data, stores it in the
 * output pointer and returns the result of Init.
 */
#include "screens/hero/hero_screens_install.h"

#include "misc/class_registry.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/commands/param_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "screens/hero/hero_list_fill.h"
#include "screens/hero/hero_screen.h"
#include "screens/hero/param_screen.h"
#include "screens/hero/spell_book.h"

// The name has to match DEFINE_REGISTRATION_UNIT in hero_registration.cpp, which registers the
// screens' class ids for loading.
LINK_REGISTRATION_UNIT(HeroScreens)

namespace NUI
{
namespace
{
bool BuildHeroScreen(const CCreateHeroScreen &command, CObj<IInterfaceBase> *screen)
{
	CObj<CHeroScreen> hero = new CHeroScreen(command.GetTransceiver());
	*screen = hero.GetPtr();
	return hero->Init(command.GetList(), command.GetHero());
}

bool BuildParamScreen(const CCreateParamScreen &command, CObj<IInterfaceBase> *screen)
{
	CObj<CParamScreen> params = new CParamScreen(command.GetTransceiver(), command.GetHero());
	*screen = params.GetPtr();
	// A null hero list becomes an empty vector, which leaves the parameter screen without editing.
	return params->Init(GetHeroListObjects(command.GetHeroList()));
}

bool BuildSpellBook(const CCreateSpellBook &command, CObj<IInterfaceBase> *screen)
{
	CObj<CSpellBook> book = new CSpellBook(command.GetCaster(), command.GetNotify(), command.GetTransceiver());
	*screen = book.GetPtr();
	return book->Init(command.IsAdventureMap());
}
} // namespace

void InstallHeroScreens()
{
	CScreenOpening<CCreateHeroScreen>::SetBuilder(&BuildHeroScreen);
	CScreenOpening<CCreateSpellBook>::SetBuilder(&BuildSpellBook);
	CScreenOpening<CCreateParamScreen>::SetBuilder(&BuildParamScreen);
}
} // namespace NUI
