// The adventure panel's hero and town lists: filled from the player's heroes
// and towns, kept in step with the world every full step with the selected
// entry in front, and the presses and double clicks on their items.
#include "screens/adventure/adventure_screen.h"

#include "screens/adventure/panel_entries.h"
#include "screens/adventure/panel_windows.h"
#include "screens/cameras/camera.h"
#include "world/advmap/enter_town_cmd.h"

namespace NUI
{
namespace
{
// The entries before the selected one move, in order, to the end, so that
// the selected entry comes first.
void MoveSelectedToFront(NWidgets::CWindowHeroTownList *list)
{
	// Entries A B C D with C selected give index 2 and become C D A B. Index 0 is already in
	// front, and an index outside the list is left alone.
	const int32_t index = list->GetSelected();
	if (index > 0 && index < list->GetEntryCount())
		list->Rotate(index);
}

// The cast makes both sides IWindow pointers before they are compared. A list that was not created
// matches no window, so the callers' chains of tests simply fall through.
bool IsListOf(IWindow *window, const CObj<NWidgets::CWindowHeroTownList> &list)
{
	return IsValid(list) && window == static_cast<IWindow *>(list.GetPtr());
}
} // namespace

void CAdventureScreen::FillHeroList()
{
	if (!IsValid(heroList))
		return;
	// The selection is carried over the rebuild by position, not by hero, so the same index may
	// name another hero afterwards.
	const int32_t remembered = heroList->GetSelected();
	heroList->ClearEntries();
	for (NWorld::IAdvMapHero *hero : GetPlayerMapHeroes(world, player))
		heroList->AddItem(MakeHeroEntry(hero));
	heroList->SetSelected(remembered);
	heroList->Refresh();
}

void CAdventureScreen::FillTownList()
{
	if (!IsValid(townList))
		return;
	int32_t remembered = townList->GetSelected();
	townList->ClearEntries();
	for (NWorld::IAdvMapTown *town : GetOwnedTowns(player))
		townList->AddItem(MakeTownEntry(town));
	// Towns may have been lost since the last fill. With index 3 remembered and three towns left,
	// the valid indices are 0 to 2, so the first town is taken.
	if (remembered >= townList->GetEntryCount())
		remembered = 0;
	townList->SetSelected(remembered);
	townList->Refresh();
}

// The order matters: a selection that no longer names a living hero is dropped first, then the
// buttons and lists are brought up to date, and only then may the front entry of the refreshed
// hero list become the new selection.
void CAdventureScreen::SyncLists()
{
	if (!IsValid(world) || !IsValid(player))
		return;
	const nstl::vector<NWorld::IAdvMapHero *> alive = GetPlayerMapHeroes(world, player);
	NWorld::IAdvMapHero *selectedHero = FindMapHero(alive, selected.GetPtr());
	if (player->GetHeroes().empty() || selectedHero == nullptr)
	{
		selected = nullptr;
		selectionMarker = nullptr;
	}
	UpdateMoveButton(selectedHero ? selected.GetPtr() : nullptr);

	// The selected hero does not count here: the button is for going to another hero, so one ready
	// hero who is already selected leaves it disabled.
	bool ready = false;
	for (NWorld::IAdvMapHero *hero : alive)
		ready = ready || (hero != selectedHero && IsReadyToMove(hero));
	// Outside the player's turn the button keeps the state OnTurnChange gave it. Enable is called
	// only when the state differs, not on every step.
	if (IsCurrentPlayer(world, player))
		if (IWindow *button = FindPanelWindow(*this, "NextHero"); button != nullptr && button->IsEnabled() != ready)
			button->Enable(ready);

	if (IsValid(townList))
	{
		if (static_cast<int32_t>(player->GetTowns().size()) != townList->GetEntryCount())
			FillTownList();
		MoveSelectedToFront(townList);
	}
	if (!IsValid(heroList))
		return;
	// Equal counts and every living hero found in the list mean nothing changed. Order is ignored
	// on purpose: the rotation below turns A B C into C A B, and comparing by position would then
	// rebuild the list again and again.
	bool same = heroList->GetEntryCount() == static_cast<int32_t>(alive.size());
	for (size_t i = 0; same && i < alive.size(); ++i)
	{
		bool listed = false;
		for (int32_t k = 0; !listed && k < heroList->GetEntryCount(); ++k)
			listed = heroList->GetEntry(k).object.GetPtr() == dynamic_cast<CObjectBase *>(alive[i]);
		same = listed;
	}
	if (!same)
		FillHeroList();
	if (heroList->GetEntryCount() == 0)
		return;
	// This is how a hero gets selected after the former one fell or when none was chosen yet. An
	// entry that is not a living hero or has no scene node is passed over, and the next call tries
	// again.
	CObjectBase *front = heroList->GetSelectedObject();
	if (!IsValid(selected) && FindMapHero(alive, front) != nullptr && HasSceneNode(*this, front))
	{
		selected = front;
		OnSelectionChanged();
		CameraFollow(front, true);
	}
	MoveSelectedToFront(heroList);
}

// A press on a hero selects him, while a press on a town only moves the camera and leaves the
// selected hero as he is. SyncLists later rotates the pressed entry to the front.
bool CAdventureScreen::OnChildClick(IWindow *list, int32_t index, int32_t)
{
	if (index < 0 || IsDialogOpen() || !IsCurrentPlayer(world, player) || IsSelectedHeroBusy())
		return false;
	if (IsListOf(list, heroList) && index < heroList->GetEntryCount())
	{
		CObjectBase *object = heroList->GetEntry(index).object.GetPtr();
		// Pressing the hero who is already selected skips the selection change but still brings
		// the camera back to him.
		if (object != selected.GetPtr())
		{
			selected = object;
			OnSelectionChanged();
		}
		CameraFollow(object, true);
	}
	else if (IsListOf(list, townList) && index < townList->GetEntryCount())
	{
		CObjectBase *object = townList->GetEntry(index).object.GetPtr();
		if (IsValid(selected))
			CameraFollow(selected.GetPtr(), false);
		CameraFollow(object, true);
	}
	return false;
}

bool CAdventureScreen::OnChildDoubleClick(IWindow *list, int32_t index, int32_t)
{
	// Only the front entry, which is the selected one, reacts.
	if (index != 0)
		return true;
	if (IsDialogOpen())
		return false;
	if (!IsCurrentPlayer(world, player))
		return false;
	// While the camera is following, the request is only noted in a pending flag. Otherwise the
	// hero screen is queued or the town command posted at once.
	const bool following = IsValid(camera) && camera->IsFollowing();
	if (IsListOf(list, heroList) && heroList->GetEntryCount() > 0 && !world->IsBusy())
	{
		if (following)
			heroScreenPending = true;
		else
			QueueHeroScreen(heroList->GetEntry(0).object.GetPtr());
	}
	else if (IsListOf(list, townList) && townList->GetEntryCount() > 0)
	{
		if (following)
			enterTownPending = true;
		else if (IsValid(transceiver))
			transceiver->AddCommand(new NWorld::CEnterTownCmd(world, nullptr, dynamic_cast<NWorld::IAdvMapTown *>(townList->GetEntry(0).object.GetPtr()), player));
	}
	return false;
}
} // namespace NUI
