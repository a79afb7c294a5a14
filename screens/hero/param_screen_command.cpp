/*
 * Opens the parameter screen through an interface command: the factory function stores the hero,
 * the transceiver and a hero list, and Exec builds the screen from them when the command runs. The
 * result of Init goes to PushInitialisedScreen with the screen, so Exec itself never branches on
 * failure.
 */
#include "screens/hero/param_screen_command.h"

#include "screens/hero/hero_list_fill.h"
#include "screens/hero/param_screen.h"

namespace NUI
{
CCreateParamScreen::CCreateParamScreen(NWorld::CHero *hero, NWorld::ITransceiver *transceiver, NWidgets::CWindowHeroTownList *heroList)
	: pHero(hero), pTransceiver(transceiver), pHeroList(heroList)
{
}

void CCreateParamScreen::Exec()
{
	CObj<CParamScreen> screen = new CParamScreen(pTransceiver, pHero);
	const bool initialised = screen->Init(GetHeroListObjects(pHeroList));
	PushInitialisedScreen(screen, initialised, "parameter screen");
}

int CCreateParamScreen::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pTransceiver);
	saver.AddObj(4, &pHeroList);
	return 0;
}

IInterfaceCommand *CreateParamScreenCommand(NWorld::CHero *hero, NWorld::ITransceiver *transceiver,
	NWidgets::CWindowHeroTownList *heroList)
{
	return new CCreateParamScreen(hero, transceiver, heroList);
}
} // namespace NUI
