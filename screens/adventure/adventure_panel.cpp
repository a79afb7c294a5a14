// The adventure panel's messages (end of turn, spell book, main menu, floor
// switch, fog, hero and town screens, next hero) and the panel's update when
// the world's current player changes.
#include "screens/adventure/adventure_screen.h"

#include "screens/adventure/map_display_view.h"
#include "screens/adventure/panel_entries.h"
#include "screens/adventure/panel_windows.h"
#include "screens/cameras/camera.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/enter_town_cmd.h"

namespace NUI
{
// The answer is true whether or not the turn ends. A refused press is dropped, not remembered, so
// the player has to press again once the hero and the camera have come to rest.
bool CAdventureScreen::OnEndOfTurn(const SGameMessage &)
{
	pendingSpell = nullptr;
	if (IsDialogOpen() || !IsCurrentPlayer(world, player))
		return true;
	// A hero still walking finishes his move first; so does the camera.
	if (IsSelectedHeroBusy())
		return true;
	if (IsValid(camera) && camera->IsFollowing())
		return true;
	if (IsValid(transceiver))
		transceiver->AddCommand(new NWorld::CEndOfTurn(world));
	return true;
}

// The spell waiting for a target is cancelled before any test, so even a refused press clears it.
// Without a selected hero there is no caster, and the message is taken without opening anything.
bool CAdventureScreen::OnSpellBookWindow(const SGameMessage &)
{
	pendingSpell = nullptr;
	if (!IsCurrentPlayer(world, player))
		return false;
	if (!IsValid(selected))
		return true;
	if (IsSelectedHeroBusy())
		return false;
	QueueSpellBook(selected.GetPtr());
	return true;
}

bool CAdventureScreen::OnMainMenuScreen(const SGameMessage &)
{
	pendingSpell = nullptr;
	QueueMainMenu();
	return true;
}

bool CAdventureScreen::OnFlipFloor(const SGameMessage &)
{
	pendingSpell = nullptr;
	// From any other view the way leads back to view 0. View 1 is entered only if the map has a
	// second floor and a camera view exists for it, so on a map with one floor the view stays 0.
	if (currentCameraView != 0)
		currentCameraView = 0;
	else if (mapDesc && mapDesc->hasSecondFloor != 0 && GetCameraViewCount() > 1)
		currentCameraView = 1;
	return true;
}

bool CAdventureScreen::OnFogOfWar(const SGameMessage &)
{
	SCameraView *view = GetCurrentView();
	// The display lives only until this function returns, so SetFogOff may use the pointer during
	// the call but must not keep it.
	const std::unique_ptr<IMapDisplayView> display =
		MakeFloorMapDisplay(view, IsValid(world) ? world->GetFloor(currentCameraView) : nullptr);
	fogDisplay.SetFogOff(!fogDisplay.bFogOff, display.get());
	return true;
}

bool CAdventureScreen::OnAdvHeroScreen(const SGameMessage &)
{
	// The selected object is looked up among the player's heroes on the map, so a selection left
	// over from a fallen hero opens no screen.
	if (FindMapHero(GetPlayerMapHeroes(world, player), selected.GetPtr()) != nullptr && !world->IsBusy())
		QueueHeroScreen(selected.GetPtr());
	return true;
}

bool CAdventureScreen::OnAdvInventary(const SGameMessage &)
{
	if (FindMapHero(GetPlayerMapHeroes(world, player), selected.GetPtr()) != nullptr && !world->IsBusy())
		QueueParameterScreen(selected.GetPtr());
	return true;
}

bool CAdventureScreen::OnAdvShowTown(const SGameMessage &)
{
	if (!IsValid(townList) || townList->GetEntryCount() == 0 || !IsValid(world) || world->IsBusy() || !IsValid(transceiver))
		return true;
	// Entry 0 is the selected town, because SyncLists rotates it to the front.
	NWorld::IAdvMapTown *town = dynamic_cast<NWorld::IAdvMapTown *>(townList->GetEntry(0).object.GetPtr());
	NWorld::IAdvMapFlagged *flagged = dynamic_cast<NWorld::IAdvMapFlagged *>(town);
	// The entry may be older than the world's state, so the town's owner is checked again before
	// the command is posted.
	if (IsValidObject(dynamic_cast<CObjectBase *>(town)) && flagged != nullptr && flagged->GetOwner() == player.GetPtr())
		transceiver->AddCommand(new NWorld::CEnterTownCmd(world, nullptr, town, player));
	return true;
}

bool CAdventureScreen::OnExitTown(const SGameMessage &)
{
	FillTownList();
	return true;
}

bool CAdventureScreen::OnMBShowWindow(const SGameMessage &) { return true; }

bool CAdventureScreen::OnMBNextHero(const SGameMessage &)
{
	pendingSpell = nullptr;
	if (!IsCurrentPlayer(world, player) || IsSelectedHeroBusy() || !IsValid(heroList))
		return false;
	const int32_t count = heroList->GetEntryCount();
	NWorld::IAdvMapHero *found = nullptr;
	// The search starts after the current entry and wraps round. With three entries and index 1
	// selected it tries 2, 0 and 1, so the current hero comes last and is found again if he alone
	// is ready. An empty list never enters the loop, which keeps the remainder from dividing by
	// zero.
	for (int32_t step = 0; step < count && found == nullptr; ++step)
	{
		heroList->SetSelected((heroList->GetSelected() + 1) % count);
		heroList->Refresh();
		NWorld::IAdvMapHero *hero = dynamic_cast<NWorld::IAdvMapHero *>(heroList->GetSelectedObject());
		if (IsReadyToMove(hero))
			found = hero;
	}
	// No hero can move: after a full round the list is back at the index it started from, and the
	// selected hero and the camera stay as they were.
	if (found == nullptr)
		return true;
	selected = dynamic_cast<CObjectBase *>(found);
	OnSelectionChanged();
	CameraFollow(selected.GetPtr(), true);
	return true;
}

// Runs for the turns of other players too: the lists and buttons are then disabled rather than
// left as they were.
void CAdventureScreen::OnTurnChange()
{
	if (!IsValid(world) || !IsValid(player))
		return;
	const bool own = IsCurrentPlayer(world, player);
	if (IsValid(heroList))
		heroList->Enable(own);
	if (IsValid(townList))
		townList->Enable(own);
	EnablePanelWindow(*this, "IconMoon", own);
	EnablePanelWindow(*this, "CastSpell", own);
	// This is a first setting by the number of heroes alone. SyncLists corrects it during the
	// player's turn according to who is ready to move.
	EnablePanelWindow(*this, "NextHero", own && player->GetHeroes().size() >= 2);
	// "MoveHero" follows the selected hero's shown path in the player's turn.
	UpdateMoveButton(own && IsValid(selected) ? selected.GetPtr() : nullptr);
	HideTooltip();
	if (own)
		CenterCamera();
	const nstl::vector<CPtr<NWorld::IAdvMapTown>> &towns = player->GetTowns();
	if (!towns.empty())
		CameraFollow(dynamic_cast<CObjectBase *>(towns[0].GetPtr()), false);
}
} // namespace NUI
