/*
 * The console command only queues an interface command; the lobby is built later, when the queue
 * runs it.
 */
#include "screens/lobby/multiplayer_screen_command.h"

#include "console/console_registry.h"
#include "main/profiles.h"
#include "main/screen_stack.h"
#include "net/multiplayer.h"
#include "screens/lobby/multiplayer_screen.h"

namespace NUI
{
namespace
{
void ServerCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	PushInterfaceCommand(new CCreateMultiplayerScreen());
}

// The comma expression makes this constant's initialiser run the registration.
const bool registered = (RegisterServerCommand(), true);
} // namespace

void CCreateMultiplayerScreen::Exec()
{
	CObj<CMultiplayerScreen> screen = new CMultiplayerScreen();
	screen->Init();
	screen->SetHost(CreateLobbyHost(NNet::NET_GAME_PORT, GetProfileName()));
	PushScreen(screen);
}

void RegisterServerCommand()
{
	CObj<NGlobal::CRecordsMap> map = NGlobal::GetRecordsMap();
	// Looking the name up first keeps a repeated call from registering it twice.
	if (map->records.find("server") == map->records.end())
		NGlobal::RegisterCommand("server", &ServerCommand, nullptr);
}
} // namespace NUI
