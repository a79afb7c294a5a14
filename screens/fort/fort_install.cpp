// The fort screen, the hire-creature dialog with its command and the town's
// small boxes registered by class id, so that a saved game holding them loads
// (LINK_REGISTRATION_UNIT(FortScreens)), and the fort's builder installed
// into its opening command.
#include "screens/fort/fort_install.h"

#include "misc/class_registry.h"
#include "screens/commands/screen_opening.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/fort/balista_box.h"
#include "screens/fort/fort_screen.h"
#include "screens/fort/hire_creature_screen.h"
#include "screens/fort/tavern_box.h"

REGISTER_CLASS(NUI::CFortScreen::CLASS_ID, NUI::CFortScreen)
REGISTER_CLASS(NUI::CBalistaBox::CLASS_ID, NUI::CBalistaBox)
REGISTER_CLASS(NUI::CTavernBox::CLASS_ID, NUI::CTavernBox)
REGISTER_CLASS(NUI::CHireCreatureScreen::CLASS_ID, NUI::CHireCreatureScreen)
REGISTER_CLASS(NUI::CCreateHireCreatureScreen::CLASS_ID, NUI::CCreateHireCreatureScreen)

DEFINE_REGISTRATION_UNIT(FortScreens)

namespace NUI
{
namespace
{
bool BuildFortScreen(const CCreateFortScreen &command, CObj<IInterfaceBase> *screen)
{
	CObj<CFortScreen> fort = new CFortScreen();
	*screen = fort.GetPtr();
	return fort->Init(command.GetWorld(), command.GetPlayer(), command.GetTransceiver());
}
} // namespace

void InstallFortScreen() { CScreenOpening<CCreateFortScreen>::SetBuilder(&BuildFortScreen); }
} // namespace NUI
