/*
 * Opens a placeholder first screen from the console in two steps: the "mainmenu" handler only
 * queues an interface command, and the screen is created and pushed when that command is executed.
 * From then on the screen passes each message to its observer container, filled in the
 * constructor, and draws from its step. RegisterCommands looks the name up first, so a "mainmenu"
 * registered earlier stays in force.
 */
#include "game/interface_standins.h"

#include <iterator>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "game/placeholder_frame.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"

namespace NInterfaceStandIn
{
namespace
{
const char SHOW_CONSOLE[] = "show_console";
const char *const REPORTED_MESSAGES[] = {"win_left_button_down", "win_left_button_up", "win_key", "win_char"};

class CDebugSingleton : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CDebugSingleton);
};

class CPlaceholderMainMenu : public IInterfaceBase
{
	OBJECT_NOCOPY_METHODS(CPlaceholderMainMenu);

public:
	CPlaceholderMainMenu()
	{
		// The index is bound to each observer, so the single Report method can look up the name of
		// the message that reached it.
		for (int index = 0; index < static_cast<int>(std::size(REPORTED_MESSAGES)); ++index)
			observers.AddMemFunObserver<CPlaceholderMainMenu>(REPORTED_MESSAGES[index], &CPlaceholderMainMenu::Report, index);
		observers.AddMemFunObserver<CPlaceholderMainMenu>(SHOW_CONSOLE, &CPlaceholderMainMenu::ToggleConsole);
	}

	void Activate(bool) override {}
	void Step(bool active) override
	{
		// An inactive step also skips the wait inside DrawPlaceholderFrame, so it does not limit
		// the loop's speed.
		if (active)
			NGame::DrawPlaceholderFrame();
	}
	bool ProcessMessage(const SGameMessage &message) override { return observers.ProcessEvent(message, this); }

private:
	void Report(const SGameMessage &message, int index)
	{
		GetConsoleOut() << REPORTED_MESSAGES[index] << " " << message.value << " " << message.parameter
						<< CConsoleStream::EndLine;
	}
	bool ToggleConsole(const SGameMessage &)
	{
		// Only exactly 0 turns into 1; any other value, such as 0.5, goes back to 0.
		const float shown = NGlobal::GetVar(SHOW_CONSOLE, NGlobal::CValue(0)).GetFloat();
		NGlobal::SetVar(SHOW_CONSOLE, NGlobal::CValue(shown == 0 ? 1 : 0), NGlobal::STORE_KEEP);
		return true;
	}

	NInput::CGMORegContainer observers;
};

class CCreateMainMenuScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateMainMenuScreen);

public:
	void Exec() override { PushScreen(new CPlaceholderMainMenu()); }
};

void MainMenuCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	PushInterfaceCommand(new CCreateMainMenuScreen());
}
} // namespace

CObjectBase *CreateDebugSingleton()
{
	return new CDebugSingleton();
}

void RegisterCommands()
{
	CObj<NGlobal::CRecordsMap> map = NGlobal::GetRecordsMap();
	if (map->records.find("mainmenu") == map->records.end())
		NGlobal::RegisterCommand("mainmenu", &MainMenuCommand, nullptr);
}
} // namespace NInterfaceStandIn
