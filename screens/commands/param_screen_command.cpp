/*
 * Keeps the hero, the transceiver and the opener's hero list together until the command runs and
 * passes itself to OpenScreen.
 */
#include "screens/commands/param_screen_command.h"

#include "screens/commands/screen_opening.h"

namespace NUI
{
CCreateParamScreen::CCreateParamScreen(NWorld::CHero *hero, NWorld::ITransceiver *transceiver, NWidgets::CWindowHeroTownList *heroList)
	: pHero(hero), pTransceiver(transceiver), pHeroList(heroList)
{
}

void CCreateParamScreen::Exec()
{
	OpenScreen(*this, "parameter screen");
}

int CCreateParamScreen::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pTransceiver);
	// AddObj here, as the command owns the list window while it merely refers to the hero and the
	// transceiver.
	saver.AddObj(4, &pHeroList);
	return 0;
}

IInterfaceCommand *CreateParamScreenCommand(NWorld::CHero *hero, NWorld::ITransceiver *transceiver,
	NWidgets::CWindowHeroTownList *heroList)
{
	return new CCreateParamScreen(hero, transceiver, heroList);
}
} // namespace NUI
