/*
 * Builds a grid of entry windows for the buildings of the player's open town and keeps them by
 * building key. Draw asks for the state of each key anew and lays the matching picture over its
 * entry. A press on an entry stores the key in szChosen and opens the information window; the
 * "close_window" message that follows reads szChosen to post the upgrade. Init has to run before
 * input or drawing, unless the members come from a saved game through Serialize.
 */
#include "screens/town/town_hall.h"

#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/town/building_info_window.h"
#include "screens/town/town_pictures.h"
#include "screens/town/town_texts.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "world/advmap/town_building_cmd.h"

namespace NUI
{
namespace
{
constexpr int32_t ENTRIES_PER_ROW = 5;
constexpr float ENTRY_GAP_X = 30;
constexpr float ENTRY_GAP_Y = 20;
constexpr float GRID_LEFT = 60;
constexpr float GRID_TOP = 50;
// The order is shared: pictures[i] holds record i of this table, Draw finds the index by searching
// it, and Serialize stores the pictures in the same order.
constexpr int32_t PICTURE_RECORDS[4] = {
	HALL_PICTURE_REFUSED, HALL_PICTURE_RESOURCES, HALL_PICTURE_REQUIREMENTS, HALL_PICTURE_COMPLETE};

CVec2 UnpackPoint(int32_t value)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(value)), static_cast<float>(NInput::GetPackedMouseY(value)));
}
} // namespace

// Fills the grid row by row. Entry 7 of size 100 by 80 is in column 2 of row 1, so it stands at x
// = 2 * 130 + 60 = 320 and y = 1 * 100 + 50 = 150.
CVec2 GetHallEntryPosition(int32_t index, float width, float height)
{
	return CVec2(static_cast<float>(index % ENTRIES_PER_ROW) * (width + ENTRY_GAP_X) + GRID_LEFT,
		static_cast<float>(index / ENTRIES_PER_ROW) * (height + ENTRY_GAP_Y) + GRID_TOP);
}

CTownHall::CTownHall()
{
	for (int i = 0; i < 4; ++i)
		pictures[i] = NDb::Get<NDb::STexture>(PICTURE_RECORDS[i]);
	AddMemFunObserver<CTownHall>("close_window", &CTownHall::OnCloseWindow);
	priorityObservers.AddMemFunObserver<CTownHall>("win_left_button_down", &CTownHall::OnLeftButtonDown);
}

bool CTownHall::Init(NWorld::IPlayer *player, NWorld::IWorld *world, NWorld::ITransceiver *transceiver)
{
	pPlayer = player;
	pWorld = world;
	pTransceiver = transceiver;
	if (!CreateScreenWindow(SCREEN_RECORD, {}))
		return false;
	IWindow *hall = screenWindow->GetChild("WindowHall", true);
	// Without a "WindowHall" child the entries and the date are looked for and placed in the whole
	// screen window.
	if (hall == nullptr)
		hall = screenWindow;

	entries.clear();
	// With no open town the hall has no entries, but Init still succeeds and shows the date.
	if (NWorld::IAdvMapTown *town = GetOpenMapTown(pPlayer))
	{
		const NDb::SWindowSimple *record = NDb::Get<NDb::SWindowSimple>(ENTRY_RECORD);
		int32_t index = 0;
		for (const auto &[key, building] : town->GetBuildings())
		{
			CObj<IWindow> entry = record != nullptr ? CreateWindowByDesc(record) : nullptr;
			// The entries share one record, so when one window cannot be made the loop ends
			// instead of trying the others.
			if (!entry)
				break;
			int32_t w = 0;
			int32_t h = 0;
			// The size comes from the record; only the position is computed.
			entry->GetPlacement(nullptr, nullptr, &w, &h);
			const CVec2 at = GetHallEntryPosition(index, static_cast<float>(w), static_cast<float>(h));
			entry->SetPlacement(at.x, at.y, static_cast<float>(w), static_cast<float>(h), 0xF);
			if (IWindow *name = entry->GetChild("BuildingName", true))
				name->SetText(GetNextLevelName(building));
			hall->AddChild(entry, true);
			// The key ties the window to its building for the clicks and for Draw. The grid
			// follows the order in which GetBuildings lists them.
			entries[key] = entry;
			++index;
		}
	}
	if (IWindow *date = hall->GetChild("Date", true))
		date->SetText(FormatGameDate(IsValid(pWorld) ? pWorld->GetDay() : 0));
	return true;
}

// The window stays owned by entries; the caller only borrows the pointer.
IWindow *CTownHall::GetEntry(const nstl::string &key) const
{
	const auto found = entries.find(key);
	return found == entries.end() ? nullptr : found->second.GetPtr();
}

// The status is asked on each call with the player's present resources, so the picture changes as
// soon as they do.
int32_t CTownHall::GetStatusPicture(const nstl::string &key) const
{
	NWorld::IAdvMapTown *town = GetOpenMapTown(pPlayer);
	if (town == nullptr)
		return 0;
	return GetHallStatusPicture(town->CanUpgradeBuilding(pWorld, pPlayer->GetResources(), key));
}

bool CTownHall::OnCloseWindow(const SGameMessage &message)
{
	// The upgrade is posted only for the buy value and a chosen building. In the other cases the
	// hall just closes.
	if (message.value == CBuildingInfoWindow::BUY_VALUE && !szChosen.empty() && IsValid(pTransceiver))
		if (NWorld::ITown *town = IsValid(pPlayer) ? pPlayer->GetTown() : nullptr)
			pTransceiver->AddCommand(new NWorld::CUpgradeTownBuildingCmd(pPlayer, town, szChosen));
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

bool CTownHall::OnLeftButtonDown(const SGameMessage &message)
{
	// The entries lie under an open information window: a press there is its own
	// (its purchase button must not open the entry below it).
	for (int32_t i = 0; screenWindow && i < screenWindow->GetChildCount(); ++i)
		if (dynamic_cast<CBuildingInfoWindow *>(screenWindow->GetChildByIndex(i)) != nullptr)
			return false;
	// Windows are placed in virtual units while the message carries screen units, so the point is
	// converted before the test.
	const CVec2 point = ScreenToVirtualPoint(UnpackPoint(message.value));
	for (const auto &[key, entry] : entries)
	{
		if (!entry || !entry->IsInside(point))
			continue;
		nstl::vector<int32_t> levels;
		nstl::vector<nstl::string> required;
		// Without an open town the list of required buildings stays empty and the window opens all
		// the same.
		if (NWorld::IAdvMapTown *town = GetOpenMapTown(pPlayer))
			town->GetRequirements(&levels, &required, key);
		// Stored with the opening of the window, since OnCloseWindow learns from its message only
		// that something was bought, not what.
		szChosen = key;
		ShowBuildingInfo(screenWindow, pWorld, pPlayer, pTransceiver, key, required);
		return true;
	}
	return false;
}

void CTownHall::Step(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
		return;
	// The world keeps running while the hall is open, so commands posted here can take effect.
	RunSegmentsToScreenTime(pTransceiver);
	CBaseScreen::Step(active);
}

void CTownHall::UpdateInterface()
{
	if (ICursor *cursor = GetCursor())
		cursor->SetKind(IsCursorOverWindow() ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
}

void CTownHall::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D || GetOpenMapTown(pPlayer) == nullptr)
		return;
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	// The windows are drawn before the pictures, which would otherwise be covered by the entries
	// they belong to.
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	for (const auto &[key, entry] : entries)
	{
		const int32_t picture = entry ? GetStatusPicture(key) : 0;
		if (picture == 0)
			continue;
		const CTRect<float> rect = entry->GetAbsoluteRect();
		// The picture's record number is turned back into its index in pictures; a number not in
		// the table draws nothing.
		for (int i = 0; i < 4; ++i)
			if (PICTURE_RECORDS[i] == picture)
				DrawTownPictureAt(&visitor, pictures[i], rect.left, rect.top);
	}
	view2D->Flush();
	CBaseScreen::Draw(active);
}

int CTownHall::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseScreen>(this);
	// The four pictures take chunks 2 to 5, from 2 + 0 to 2 + 3. Chunk numbers are the saved
	// format, so they must not be moved or reused.
	for (int i = 0; i < 4; ++i)
		saver.AddRecordRef(static_cast<uint8_t>(2 + i), &pictures[i]);
	saver.AddRecordRef(6, &pWindowRecord);
	saver.AddPtr(7, &pPlayer);
	saver.AddPtr(8, &pWorld);
	saver.Add(9, &entries);
	saver.AddObj(10, &pTransceiver);
	saver.Add(11, &szChosen);
	return 0;
}
} // namespace NUI
