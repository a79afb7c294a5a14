// The town's screens, windows and the mage guild's command, registered by
// class id so that a saved game holding them loads
// (LINK_REGISTRATION_UNIT(TownScreens)), and their builders.
#include "screens/town/town_registration.h"

#include "misc/class_registry.h"
#include "screens/commands/screen_opening.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/town/building_info_window.h"
#include "screens/town/mage_guild.h"
#include "screens/town/town_hall.h"
#include "screens/town/town_screen.h"

REGISTER_CLASS(NUI::CTownScreen::CLASS_ID, NUI::CTownScreen)
REGISTER_CLASS(NUI::CTownHall::CLASS_ID, NUI::CTownHall)
REGISTER_CLASS(NUI::CBuildingInfoWindow::CLASS_ID, NUI::CBuildingInfoWindow)
REGISTER_CLASS(NUI::CMageGuild::CLASS_ID, NUI::CMageGuild)
REGISTER_CLASS(NUI::CCreateMageGuild::CLASS_ID, NUI::CCreateMageGuild)

DEFINE_REGISTRATION_UNIT(TownScreens)

namespace NUI
{
namespace
{
bool BuildTownScreen(const CCreateTownScreen &command, CObj<IInterfaceBase> *screen)
{
	CObj<CTownScreen> town = new CTownScreen();
	*screen = town.GetPtr();
	return town->Init(command.GetWorld(), command.GetPlayer(), command.GetTransceiver());
}

bool BuildTownHall(const CCreateTownHall &command, CObj<IInterfaceBase> *screen)
{
	CObj<CTownHall> hall = new CTownHall();
	*screen = hall.GetPtr();
	return hall->Init(command.GetPlayer(), command.GetWorld(), command.GetTransceiver());
}
} // namespace

void InstallTownScreens()
{
	CScreenOpening<CCreateTownScreen>::SetBuilder(&BuildTownScreen);
	CScreenOpening<CCreateTownHall>::SetBuilder(&BuildTownHall);
}
} // namespace NUI
