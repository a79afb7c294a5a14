/*
 * Holds the transceiver, cut-scene and player while the command waits in the queue, then passes
 * itself to OpenScreen when run.
 */
#include "screens/commands/cutscene_screen_command.h"

#include "misc/class_registry.h"
#include "screens/commands/screen_opening.h"

namespace NUI
{
CCreateCutsceneScreenCommand::CCreateCutsceneScreenCommand(
	NWorld::ITransceiver *transceiver, NWorld::ICutscene *cutscene, NWorld::IPlayer *player)
	: pTransceiver(transceiver), pCutscene(cutscene), pPlayer(player)
{
}

void CCreateCutsceneScreenCommand::Exec() { OpenScreen(*this, "cut-scene screen"); }

int CCreateCutsceneScreenCommand::Serialize(IBinSaver &saver)
{
	// AddPtr matches the CPtr members, so a loaded command keeps none of the three alive; the
	// arena command, by contrast, owns its transceiver.
	saver.AddPtr(2, &pTransceiver);
	saver.AddPtr(3, &pCutscene);
	saver.AddPtr(4, &pPlayer);
	return 0;
}

// Returns the command as its interface, so a caller can queue it without naming the class.
IInterfaceCommand *CreateCutsceneScreenCommand(NWorld::ITransceiver *transceiver, NWorld::ICutscene *cutscene, NWorld::IPlayer *player)
{
	return new CCreateCutsceneScreenCommand(transceiver, cutscene, player);
}
} // namespace NUI

// Here rather than with the other commands: linked whenever the adventure
// screen can queue the command.
REGISTER_CLASS(NUI::CCreateCutsceneScreenCommand::CLASS_ID, NUI::CCreateCutsceneScreenCommand)
