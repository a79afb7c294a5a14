#pragma once
// The multiplayer lobby: a dialog with the list of players, shown over the
// screen from which it was opened (which goes on drawing but not stepping).
// The lobby hosts a network game while it is open: clients that join by the
// address of this machine appear in the list and those that leave go from it;
// "MP_Start" starts the game with the players there are (the adventure screen
// replaces every screen then), "MP_PushMe" closes the lobby and its host.
#include <cstdint>

#include "screens/base/base_screen.h"
#include "screens/lobby/lobby_host.h"
#include "widgets/object_lists/text_string_item.h"
#include "widgets/object_lists/window_object_list.h"

namespace NUI
{
class CMultiplayerScreen : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CMultiplayerScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x21118401;
	static constexpr int32_t SCREEN_RECORD = 9;
	static constexpr int CURSOR_KIND = 1;

	CMultiplayerScreen();

	// Builds the lobby's window and its players list. False only when the
	// screen window cannot be built; a layout without the dialog or its list
	// placeholder gives a lobby whose list is not shown.
	bool Init();
	// The lobby shows and starts this host's game; null: no game is hosted
	// (the list shows nobody).
	void SetHost(CLobbyHost *host);
	CLobbyHost *GetHost() const { return pHost; }

	void Activate(bool) override {}
	void Step(bool active) override;
	void UpdateInterface() override;
	void Draw(bool active) override;
	bool IsModal() override { return true; }

	NWidgets::CWindowTextList *GetPlayersList() const { return pPlayersList; }

	// The base part's chunks at the top level; the list and the host are not
	// saved (a network game is never restored from a save).
	int Serialize(IBinSaver &saver) override { return CBaseScreen::Serialize(saver); }

private:
	bool OnMPPushMe(const SGameMessage &message);
	bool OnMPStart(const SGameMessage &message);
	void ShowPlayers();

	CObj<NWidgets::CWindowTextList> pPlayersList;
	CObj<CLobbyHost> pHost;
};
} // namespace NUI
