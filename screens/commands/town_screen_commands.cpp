/*
 * Opens the town, fort and town hall screens from commands that carry a world, a player and a
 * transceiver. Exec passes the command itself to OpenScreen, which picks the builder by the
 * command's class. The town command saves its references as owning ones, the other two share a
 * base that saves plain ones.
 */
#include "screens/commands/town_screen_commands.h"

#include "screens/commands/screen_opening.h"

namespace NUI
{
CCreateTownScreen::CCreateTownScreen(NWorld::CWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
	: pWorld(world), pPlayer(player), pTransceiver(transceiver)
{
}

void CCreateTownScreen::Exec()
{
	OpenScreen(*this, "town screen");
}

int CCreateTownScreen::Serialize(IBinSaver &saver)
{
	// AddObj goes with the CObj members. Existing saves depend on these chunk numbers.
	saver.AddObj(2, &pWorld);
	saver.AddObj(3, &pPlayer);
	saver.AddObj(4, &pTransceiver);
	return 0;
}

int CTownPartScreenCommand::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pTransceiver);
	return 0;
}

void CCreateFortScreen::Exec()
{
	// Exec is defined per class because the type of *this selects the builder.
	OpenScreen(*this, "fort screen");
}

void CCreateTownHall::Exec()
{
	OpenScreen(*this, "town hall");
}

// The new command has no owner until the caller takes it.
IInterfaceCommand *CreateTownScreenCommand(NWorld::CWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	return new CCreateTownScreen(world, player, transceiver);
}

IInterfaceCommand *CreateFortScreenCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	return new CCreateFortScreen(world, player, transceiver);
}

IInterfaceCommand *CreateTownHallCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	return new CCreateTownHall(world, player, transceiver);
}
} // namespace NUI
