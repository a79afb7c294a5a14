/*
 * Holds what the arena screen is made from while the command waits in a queue, then passes itself
 * to OpenScreen when run.
 */
#include "screens/commands/combat_screen_command.h"

#include "screens/base/loading_picture.h"
#include "screens/commands/screen_opening.h"

namespace NUI
{
CCreateCombatArenaScreen::CCreateCombatArenaScreen(NWorld::ICombat *combat, NWorld::IPlayer *player,
	NWorld::IWorld *world, NWorld::ITransceiver *transceiver)
	: pCombat(combat), pPlayer(player), pWorld(world), pTransceiver(transceiver)
{
}

void CCreateCombatArenaScreen::Exec()
{
	// The arena is slow to build: the picture stays up meanwhile.
	if (CScreenOpening<CCreateCombatArenaScreen>::GetBuilder() != nullptr)
		ShowLoadingPicture(nullptr);
	// Reached with or without an installed builder; just the loading picture depends on one.
	OpenScreen(*this, "combat arena screen");
}

int CCreateCombatArenaScreen::Serialize(IBinSaver &saver)
{
	// The calls match the members: AddPtr for the three plain references, AddObj for the
	// transceiver, which the command owns.
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pWorld);
	saver.AddObj(5, &pTransceiver);
	return 0;
}

IInterfaceCommand *CreateCombatArenaScreenCommand(NWorld::ICombat *combat, NWorld::IPlayer *player,
	NWorld::IWorld *world, NWorld::ITransceiver *transceiver)
{
	return new CCreateCombatArenaScreen(combat, player, world, transceiver);
}
} // namespace NUI
