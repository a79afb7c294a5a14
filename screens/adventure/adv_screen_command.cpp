/*
 * Replaces the open screens with a new adventure screen, by a command that holds the transceiver,
 * world, map and player until Exec runs. InstallAdventureScreen registers the factory function, so
 * other code can obtain the command without knowing its class.
 */
#include "screens/adventure/adv_screen_command.h"

#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "screens/adventure/adventure_screen.h"
#include "screens/base/loading_picture.h"
#include "transport/adv_screen_command.h"

namespace NUI
{
CCreateAdvScreen::CCreateAdvScreen(
	NWorld::ITransceiver *newTransceiver, NWorld::IWorld *newWorld, NDb::SAdvMapDesc *map, NWorld::IPlayer *newPlayer)
	: transceiver(newTransceiver), world(newWorld), mapDesc(map), player(newPlayer)
{
}

void CCreateAdvScreen::Exec()
{
	// The loading picture is requested before the old screens go and before Init runs.
	ShowLoadingPicture(nullptr);
	PopAllScreens();
	CObj<CAdventureScreen> screen = new CAdventureScreen(mapDesc);
	// The result is not tested here: PushInitialisedScreen receives it together with the screen.
	const bool initialised = screen->Init(transceiver, world, player);
	PushInitialisedScreen(screen, initialised, "adventure screen");
}

int CCreateAdvScreen::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &transceiver);
	saver.AddObj(3, &world);
	saver.AddRecordRef(4, &mapDesc);
	saver.AddObj(5, &player);
	return 0;
}

IInterfaceCommand *CreateAdvScreenCommand(
	NWorld::ITransceiver *transceiver, NWorld::IWorld *world, NWorld::IPlayer *player, NDb::SAdvMapDesc *map)
{
	// The constructor takes the map before the player, the reverse of this function's parameters.
	return new CCreateAdvScreen(transceiver, world, map, player);
}

void InstallAdventureScreen() { SetAdvScreenCommandMaker(&CreateAdvScreenCommand); }
} // namespace NUI

REGISTER_CLASS(NUI::CCreateAdvScreen::CLASS_ID, NUI::CCreateAdvScreen)
