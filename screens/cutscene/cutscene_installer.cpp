// The cut-scene screen installed into the command that opens it.
#include "screens/commands/cutscene_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "screens/cutscene/cutscene_screen.h"

namespace NUI
{
namespace
{
bool BuildCutsceneScreen(const CCreateCutsceneScreenCommand &command, CObj<IInterfaceBase> *made)
{
	CObj<CCutsceneScreen> screen = new CCutsceneScreen(command.GetTransceiver(), command.GetCutscene(), command.GetPlayer());
	*made = screen.GetPtr();
	return screen->Init();
}
} // namespace

void InstallCutsceneScreen() { CScreenOpening<CCreateCutsceneScreenCommand>::SetBuilder(&BuildCutsceneScreen); }
} // namespace NUI
