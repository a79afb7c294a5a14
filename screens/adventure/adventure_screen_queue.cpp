// The screens the adventure screen opens, through their interface commands
// (a screen that is not installed says so on the console when its command
// runs); the player's own battle opens the arena screen, or, where none is
// installed, is decided at once as for a computer player.
#include "screens/adventure/adventure_screen.h"
#include "screens/adventure/panel_entries.h"

#include "main/interface_commands.h"
#include "screens/commands/combat_screen_command.h"
#include "screens/commands/cutscene_screen_command.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/commands/param_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/menu/main_menu_command.h"
#include "world/game/world.h"
#include "world/combat/combat_commands.h"
#include "world/state/combat_interface.h"

namespace NUI
{
void CAdventureScreen::QueueHeroScreen(CObjectBase *heroObject)
{
	NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(heroObject);
	if (!IsValid(hero) || hero->GetHero() == nullptr)
		return;
	// The player's heroes, the one shown first: the hero screen switches between them.
	nstl::vector<CPtr<CObjectBase>> list;
	list.push_back(heroObject);
	for (NWorld::IAdvMapHero *other : GetPlayerMapHeroes(world, player))
		if (dynamic_cast<CObjectBase *>(other) != heroObject)
			list.push_back(dynamic_cast<CObjectBase *>(other));
	PushInterfaceCommand(CreateHeroScreenCommand(hero->GetHero(), transceiver, list));
}

void CAdventureScreen::QueueParameterScreen(CObjectBase *heroObject)
{
	NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(heroObject);
	if (!IsValid(hero) || hero->GetHero() == nullptr)
		return;
	// The parameter screen switches between the heroes of the adventure's list.
	PushInterfaceCommand(CreateParamScreenCommand(hero->GetHero(), transceiver, heroList));
}

void CAdventureScreen::QueueTownScreen()
{
	PushInterfaceCommand(CreateTownScreenCommand(dynamic_cast<NWorld::CWorld *>(world.GetPtr()), player, transceiver));
}

void CAdventureScreen::QueueCutsceneScreen(CObjectBase *cutsceneObject)
{
	NWorld::ICutscene *cutscene = dynamic_cast<NWorld::ICutscene *>(cutsceneObject);
	if (IsValid(cutscene))
		PushInterfaceCommand(CreateCutsceneScreenCommand(transceiver, cutscene, player));
}

void CAdventureScreen::QueueSpellBook(CObjectBase *caster)
{
	PushInterfaceCommand(CreateSpellBookCommand(caster, this, transceiver, true));
}

void CAdventureScreen::QueueMainMenu() { PushInterfaceCommand(new CCreateMainMenuScreen(false)); }

void CAdventureScreen::QueueCombatScreen(CObjectBase *combatObject)
{
	NWorld::ICombat *combat = dynamic_cast<NWorld::ICombat *>(combatObject);
	if (!IsValid(combat) || !IsValid(transceiver))
		return;
	// The player fights the battle on the arena screen when one is installed.
	if (CScreenOpening<CCreateCombatArenaScreen>::GetBuilder() != nullptr)
	{
		PushInterfaceCommand(CreateCombatArenaScreenCommand(combat, player, world, transceiver));
		return;
	}
	// Without it (headless runs) the side that did not start the battle loses all its units.
	NWorld::ICombatArmy *loser = combat->GetArmy(0);
	transceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(combat, loser));
	transceiver->AddCommand(new NWorld::CFinishCombat(world, combat, loser, 1));
	transceiver->AddCommand(new NWorld::CCloseCombat(combat));
}
} // namespace NUI
