#include "screens/lobby/multiplayer_screen.h"

#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"

namespace NUI
{
CMultiplayerScreen::CMultiplayerScreen()
{
	AddMemFunObserver<CMultiplayerScreen>("MP_PushMe", &CMultiplayerScreen::OnMPPushMe);
	AddMemFunObserver<CMultiplayerScreen>("MP_Start", &CMultiplayerScreen::OnMPStart);
}

bool CMultiplayerScreen::Init()
{
	if (!CreateScreenWindow(SCREEN_RECORD, {}))
		return false;
	pPlayersList = new NWidgets::CWindowTextList(0);
	IWindow *dialog = screenWindow->GetChild("MultiplayerDialog", false);
	if (IWindow *placeholder = dialog != nullptr ? dialog->GetChild("PlayersList", false) : nullptr)
		pPlayersList->Init(placeholder);
	ShowPlayers();
	UpdateInterface();
	return true;
}

void CMultiplayerScreen::SetHost(CLobbyHost *host)
{
	pHost = host;
	ShowPlayers();
}

void CMultiplayerScreen::ShowPlayers()
{
	if (!pPlayersList)
		return;
	pPlayersList->ClearEntries();
	if (!pHost)
		return;
	for (const SLobbyPlayer &player : pHost->GetPlayers())
	{
		NWidgets::STextListEntry entry;
		entry.text = player.szName;
		pPlayersList->AddItem(entry);
	}
}

void CMultiplayerScreen::Step(bool active)
{
	// The network is served while the lobby is the top screen, also while
	// the program is in the background: a joining client waits for its answer.
	if (pHost && pHost->Poll())
		ShowPlayers();
	if (active && NGfx::IsDeviceReady())
		CBaseScreen::Step(active);
}

void CMultiplayerScreen::UpdateInterface()
{
	if (ICursor *cursor = GetCursor())
		cursor->SetKind(CURSOR_KIND);
}

void CMultiplayerScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
		return;
	// The screen the lobby was opened from goes on showing under it.
	if (CBaseScreen *below = dynamic_cast<CBaseScreen *>(GetScreenBelow(this)))
		below->Draw(active);
	if (view2D)
	{
		CUIVisitor visitor(view2D, view2D->GetScreenSize());
		BeginView2D();
		if (screenWindow)
			screenWindow->Draw(&visitor);
		view2D->Flush();
	}
	CBaseScreen::Draw(active);
}

bool CMultiplayerScreen::OnMPPushMe(const SGameMessage &)
{
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

bool CMultiplayerScreen::OnMPStart(const SGameMessage &)
{
	if (!pHost)
		return true;
	NWorld::SNetworkGame game;
	// The adventure screen's command pops the lobby with every other screen.
	if (pHost->Start(&game))
		NWorld::QueueNetworkAdventureScreen(game);
	return true;
}
} // namespace NUI
