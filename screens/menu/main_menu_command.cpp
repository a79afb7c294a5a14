/*
 * Turns the console line "mainmenu" into a queued command, which builds and pushes the menu when
 * the queue runs it. Handling the line therefore leaves the screen stack untouched.
 */
#include "screens/menu/main_menu_command.h"

#include "console/console_registry.h"
#include "screens/base/loading_picture.h"
#include "screens/menu/main_menu_screen.h"
#include "transport/game_start_commands.h"

namespace NUI
{
namespace
{
void MainMenuCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	// A missing argument is tested first, as args[0] needs one. "mainmenu 0x10" skips the
	// introduction, "mainmenu 0" does not.
	const bool skipCutscene = !args.empty() && NWorld::ParseConsoleInteger(args[0]) != 0;
	PushInterfaceCommand(new CCreateMainMenuScreen(skipCutscene));
}

const bool registered = (RegisterMainMenuCommand(), true);
} // namespace

void CCreateMainMenuScreen::Exec()
{
	ShowLoadingPicture(nullptr);
	CObj<CMainMenuScreen> screen = new CMainMenuScreen(bSkipCutscene != 0);
	PushInitialisedScreen(screen, screen->Init(), "main menu");
}

int CCreateMainMenuScreen::Serialize(IBinSaver &saver)
{
	saver.Add(2, &bSkipCutscene);
	return 0;
}

void RegisterMainMenuCommand()
{
	// The lookup by name makes a repeated call do nothing.
	CObj<NGlobal::CRecordsMap> map = NGlobal::GetRecordsMap();
	if (map->records.find("mainmenu") == map->records.end())
		NGlobal::RegisterCommand("mainmenu", &MainMenuCommand, nullptr);
}
} // namespace NUI
