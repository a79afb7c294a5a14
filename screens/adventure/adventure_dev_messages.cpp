// The adventure screen's developer game messages: the campfire box for a
// look at the box, removing the object under the cursor, a teleport of the
// selected hero, markers on the blocked cells, and a test conversation in
// the dialog panel. World changes go through world commands.
#include "screens/adventure/adventure_screen.h"

#include "screens/adventure/blocked_cell_markers.h"
#include "screens/base/cursor_interface.h"
#include "screens/boxes/message_box.h"
#include "screens/dialogs/dialog_panel.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adventure_spells.h"
#include "world/advmap/visit_commands.h"
#include "world/kingdom/hero.h"

namespace NUI
{
namespace
{
// The spell "adventure_teleport" casts.
constexpr int32_t TELEPORT_SPELL = 30;
// The second portrait of the test conversation.
constexpr int32_t DIALOG_SECOND_PORTRAIT = 1250;
// The campfire box's fixed amounts.
const NWorld::SResources CAMPFIRE_AMOUNTS{667, 89, 12, 78, 666, 10, 35};

// The blocked-cell display mode lasts for the whole run, not per screen.
int32_t blockedCellMode = 0;
} // namespace

int32_t CAdventureScreen::GetBlockedCellMode() { return blockedCellMode; }

bool CAdventureScreen::OnAnything(const SGameMessage &)
{
	if (screenWindow)
		ShowCampfireMessageBox(screenWindow, CAMPFIRE_AMOUNTS);
	// Later observers of the message still see it.
	return false;
}

bool CAdventureScreen::OnAdventureRemoveObject(const SGameMessage &)
{
	ICursor *cursor = GetCursor();
	SMapPick pick;
	if (cursor == nullptr || !PickAt(cursor->GetPosition(), &pick))
		return false;
	if (pick.object != nullptr && IsValid(transceiver))
		transceiver->AddCommand(new NWorld::CRemoveObjectCmd(world, pick.object));
	return true;
}

bool CAdventureScreen::OnAdventureTeleport(const SGameMessage &)
{
	ICursor *cursor = GetCursor();
	SMapPick pick;
	if (cursor == nullptr || !PickAt(cursor->GetPosition(), &pick))
		return false;
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	NDb::SSpell *spell = NDb::Get<NDb::SSpell>(TELEPORT_SPELL);
	pendingSpell = nullptr;
	spellCaster = nullptr;
	if (!IsValid(selected) || hero == nullptr || spell == nullptr || !IsValid(transceiver))
		return false;
	if (!NWorld::CanCastAdventureSpell(world, hero, spell, pick.tile))
		return false;
	transceiver->AddCommand(new NWorld::CCastAdvSpellCmd(world, hero, spell, pick.tile));
	return true;
}

bool CAdventureScreen::OnShowBlockedSlayers(const SGameMessage &)
{
	// Cycles: off, mode 0, mode 0 with mode 1, off.
	if (!blockedMarkers.empty())
	{
		if (blockedCellMode != 0)
		{
			blockedMarkers.clear();
			return true;
		}
		blockedCellMode = 1;
	}
	else
		blockedCellMode = 0;
	AddBlockedCellMarkers(blockedCellMode);
	return true;
}

void CAdventureScreen::AddBlockedCellMarkers(int32_t mode)
{
	SCameraView *view = GetCurrentView();
	if (view == nullptr)
		return;
	bool ship = false;
	if (auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr()); hero != nullptr && IsValid(selected))
		ship = hero->HasShip();
	NUI::AddBlockedCellMarkers(view->gameView, world, currentCameraView, player, ship, mode, &blockedMarkers);
}

bool CAdventureScreen::OnShowDialog(const SGameMessage &message)
{
	if (IsValid(dialogPanel))
		return OnHideDialog(message);
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	NWorld::CHero *record = hero != nullptr && IsValid(selected) ? hero->GetHero() : nullptr;
	if (!IsValidObject(record) || !screenWindow)
		return true;
	for (int32_t index = 0; index < screenWindow->GetChildCount(); ++index)
		if (IWindow *child = screenWindow->GetChildByIndex(index))
			child->Show(false);
	// Test content of the panel: two speakers and a short exchange.
	dialogPanel = CreateDialogPanel(screenWindow, record->GetInfo().pFirstPortrait.GetPtr(),
		NDb::Get<NDb::STexture>(DIALOG_SECOND_PORTRAIT), nstl::wstring(u"Scout"), nstl::wstring(u"Captain"),
		nstl::wstring(u"Scout:The road east is clear as far as the river.<br>"
					  u"Captain:Then we march at dawn.<br>"
					  u"Scout:The bridge will not hold the catapults.<br>"
					  u"Captain:We shall ford the river instead.<br>"));
	return true;
}

bool CAdventureScreen::OnHideDialog(const SGameMessage &)
{
	if (!screenWindow)
		return true;
	// The last two children are the panel's own: they go below.
	const int32_t count = screenWindow->GetChildCount();
	for (int32_t index = 0; index < count - 2; ++index)
		if (IWindow *child = screenWindow->GetChildByIndex(index))
			child->Show(true);
	if (IsValid(dialogPanel))
		screenWindow->RemoveChild(dialogPanel);
	if (IWindow *top = screenWindow->GetChild("DialogTop", false))
		screenWindow->RemoveChild(top);
	dialogPanel = nullptr;
	return true;
}
} // namespace NUI
