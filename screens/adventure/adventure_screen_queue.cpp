// The screens the adventure screen opens. Those this program does not have
// yet are noted on the console once per request; the player's own battle
// is decided at once, as for a computer player, until a combat screen can
// show it.
#include "screens/adventure/adventure_screen.h"

#include "console/console_stream.h"
#include "main/interface_commands.h"
#include "world/combat/combat_commands.h"
#include "world/state/combat_interface.h"

namespace NUI
{
namespace
{
void NoteMissingScreen(const char *screen)
{
	GetConsoleOut() << "the " << screen << " is not available in this version" << CConsoleStream::EndLine;
}
} // namespace

void CAdventureScreen::QueueHeroScreen(CObjectBase *) { NoteMissingScreen("hero screen"); }

void CAdventureScreen::QueueParameterScreen(CObjectBase *) { NoteMissingScreen("parameter screen"); }

void CAdventureScreen::QueueTownScreen() { NoteMissingScreen("town screen"); }

void CAdventureScreen::QueueCutsceneScreen(CObjectBase *) { NoteMissingScreen("cut-scene screen"); }

void CAdventureScreen::QueueSpellBook(CObjectBase *) { NoteMissingScreen("spell book"); }

void CAdventureScreen::QueueMainMenu() { NoteMissingScreen("main menu"); }

void CAdventureScreen::QueueCombatScreen(CObjectBase *combatObject)
{
	NWorld::ICombat *combat = dynamic_cast<NWorld::ICombat *>(combatObject);
	if (!IsValid(combat) || !IsValid(transceiver))
		return;
	// The side that did not start the battle loses all its units.
	NWorld::ICombatArmy *loser = combat->GetArmy(0);
	transceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(combat, loser));
	transceiver->AddCommand(new NWorld::CFinishCombat(world, combat, loser, 1));
	transceiver->AddCommand(new NWorld::CCloseCombat(combat));
}
} // namespace NUI
