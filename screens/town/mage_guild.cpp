/*
 * Opens the guild as a command and runs it as a screen built around one list that pairs spells
 * with place windows. Init fills that list once from the guild's level, matching the spell table
 * against the ordered place names. Mouse moves and drawing then only walk the finished pairs, so
 * both agree on which spell lies where. The list is saved with the screen, so a loaded guild shows
 * its spells without going through Init again.
 */
#include "screens/town/mage_guild.h"

#include <string>

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "gfx/frame.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/town/town_pictures.h"
#include "screens/town/town_texts.h"
#include "ui/virtual_screen.h"

namespace NUI
{
namespace
{
// A line applies from its level upwards, or at that level alone when bExactly is set.
struct SGuildLevelSpells
{
	int32_t nLevel;
	bool bExactly;
	std::initializer_list<int32_t> spells;
};
// What each level adds; the last line belongs to level 5 only.
const SGuildLevelSpells GUILD_SPELLS[] = {
	{1, false, {5, 7, 9}},
	{2, false, {4, 10}},
	{3, false, {11}},
	{4, false, {6, 8}},
	{5, true, {2}},
};

struct SPlaceGroup
{
	const char *szPrefix;
	int32_t nCount;
};
// The order decides which places fill first: 6 + 5 + 3 + 4 + 2 gives twenty names, so a seventh
// spell goes to "shelf1" when the room has all the earlier places.
const SPlaceGroup PLACE_GROUPS[] = {{"under_table", 6}, {"shelf", 5}, {"arc", 3}, {"case", 4}, {"on_table", 2}};

CVec2 UnpackPoint(int32_t value)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(value)), static_cast<float>(NInput::GetPackedMouseY(value)));
}
} // namespace

// Walks the table from top to bottom, so a higher level appends its spells and leaves the earlier
// ones in their places. Level 2 gives 5, 7, 9, 4, 10; level 0 gives none; level 6 gives the eight
// of level 4, without record 2.
nstl::vector<int32_t> GetGuildSpellRecords(int32_t level)
{
	nstl::vector<int32_t> records;
	for (const SGuildLevelSpells &line : GUILD_SPELLS)
		if (line.bExactly ? level == line.nLevel : level >= line.nLevel)
			for (int32_t spell : line.spells)
				records.push_back(spell);
	return records;
}

// Numbers start at 1 within each group, to match the window names in the room.
nstl::vector<nstl::string> GetGuildPlaceNames()
{
	nstl::vector<nstl::string> names;
	for (const SPlaceGroup &group : PLACE_GROUPS)
		for (int32_t i = 1; i <= group.nCount; ++i)
			names.push_back(nstl::string((group.szPrefix + std::to_string(i)).c_str()));
	return names;
}

void CCreateMageGuild::Exec()
{
	// The CObj keeps the new screen alive through Init and until it has been handed on.
	CObj<CMageGuild> guild = new CMageGuild();
	const bool initialised = guild->Init(pPlayer, pWorld, pTransceiver);
	PushInitialisedScreen(guild, initialised, "mage guild");
}

int CCreateMageGuild::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	saver.AddPtr(3, &pWorld);
	saver.AddPtr(4, &pTransceiver);
	return 0;
}

IInterfaceCommand *CreateMageGuildCommand(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	return new CCreateMageGuild(world, player, transceiver);
}

int CMageGuild::SSpellPlace::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &spell);
	saver.Add(2, &place);
	return 0;
}

CMageGuild::CMageGuild()
{
	// Only the press is watched ahead of the windows; the other messages use the ordinary
	// observers.
	priorityObservers.AddMemFunObserver<CMageGuild>("win_left_button_down", &CMageGuild::OnLeftButtonDown);
	AddMemFunObserver<CMageGuild>("win_left_button_up", &CMageGuild::OnLeftButtonUp);
	AddMemFunObserver<CMageGuild>("win_mouse_move", &CMageGuild::OnMouseMove);
	AddMemFunObserver<CMageGuild>("MB_Yes", &CMageGuild::OnYes);
	AddMemFunObserver<CMageGuild>("MB_Button_Ok", &CMageGuild::OnClose);
	AddMemFunObserver<CMageGuild>("close_window", &CMageGuild::OnClose);
}

// Answers null when the screen, the room or the named window is missing, so callers must test the
// result.
IWindow *CMageGuild::GetRoomWindow(const char *name) const
{
	IWindow *room = screenWindow ? screenWindow->GetChild("MageGuild", false) : nullptr;
	return room != nullptr ? room->GetChild(name, false) : nullptr;
}

bool CMageGuild::Init(NWorld::IPlayer *player, NWorld::IWorld *world, NWorld::ITransceiver *transceiver)
{
	pPlayer = player;
	pWorld = world;
	pTransceiver = transceiver;
	// Must come before the places and the date, which are looked up inside this window.
	if (!CreateScreenWindow(SCREEN_RECORD, {}))
		return false;

	// Without an open town or a guild in its table the level stays 0, and the screen opens with no
	// spells.
	int32_t level = 0;
	if (NWorld::IAdvMapTown *town = GetOpenMapTown(pPlayer))
		if (const NWorld::STownBuilding *guild = FindBuilding(town->GetBuildings(), "mage_guild"))
			level = guild->nLevel;

	// A spell record the data lacks, or a place the room lacks, is passed over.
	spellPlaces.clear();
	const nstl::vector<nstl::string> places = GetGuildPlaceNames();
	size_t nextPlace = 0;
	for (int32_t record : GetGuildSpellRecords(level))
	{
		// Looked up before a place is taken, so a missing record leaves no gap among the icons.
		NDb::SSpell *spell = NDb::Get<NDb::SSpell>(record);
		if (spell == nullptr)
			continue;
		IWindow *place = nullptr;
		// nextPlace moves on past absent windows too, so no place is tried twice and the spell
		// gets the next one that exists.
		while (place == nullptr && nextPlace < places.size())
			place = GetRoomWindow(places[nextPlace++].c_str());
		// The places have run out, so the remaining spells could not be placed either.
		if (place == nullptr)
			break;
		SSpellPlace entry;
		entry.spell = spell;
		entry.place = place;
		spellPlaces.push_back(entry);
	}

	if (IWindow *date = GetRoomWindow("Date"))
		date->SetText(FormatGameDate(IsValid(pWorld) ? pWorld->GetDay() : 0));
	return true;
}

// False lets the press travel on to the windows, whose buttons need it.
bool CMageGuild::OnLeftButtonDown(const SGameMessage &) { return false; }

bool CMageGuild::OnLeftButtonUp(const SGameMessage &) { return true; }

bool CMageGuild::OnMouseMove(const SGameMessage &message)
{
	// The message packs both screen coordinates into one value; they are converted to virtual ones
	// before the windows are tested.
	const CVec2 point = ScreenToVirtualPoint(UnpackPoint(message.value));
	for (const SSpellPlace &entry : spellPlaces)
	{
		if (!entry.place || !entry.place->IsInside(point))
			continue;
		IWindow *name = GetRoomWindow("Name");
		NDb::SText *text = entry.spell ? entry.spell->name.GetPtr() : nullptr;
		if (name != nullptr && text != nullptr)
			name->SetText(text->wszText);
		// The first place under the cursor ends the search, even if its spell has no text. When
		// none is hit the last name stays.
		break;
	}
	return true;
}

bool CMageGuild::OnYes(const SGameMessage &)
{
	bYes = 0;
	return true;
}

bool CMageGuild::OnClose(const SGameMessage &)
{
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

void CMageGuild::Step(bool active)
{
	// Segments run before the base step, and only while the screen is active and the device is
	// ready; the base step runs regardless.
	if (active && NGfx::IsDeviceReady())
		RunSegmentsToScreenTime(pTransceiver);
	CBaseScreen::Step(active);
}

void CMageGuild::UpdateInterface()
{
	if (ICursor *cursor = GetCursor())
		cursor->SetKind(IsCursorOverWindow() ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
}

void CMageGuild::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	// Drawn after the window tree so that the icons lie on top of the room.
	for (const SSpellPlace &entry : spellPlaces)
	{
		if (!entry.place || !entry.spell)
			continue;
		int32_t x = 0;
		int32_t y = 0;
		int32_t w = 0;
		int32_t h = 0;
		// Only the size is used from here; the position comes from the absolute rectangle.
		entry.place->GetPlacement(&x, &y, &w, &h);
		const CTRect<float> rect = entry.place->GetAbsoluteRect();
		DrawTownPicture(&visitor, entry.spell->icon.GetPtr(), rect.left, rect.top, static_cast<float>(w),
			static_cast<float>(h));
	}
	view2D->Flush();
	CBaseScreen::Draw(active);
}

int CMageGuild::Serialize(IBinSaver &saver)
{
	// Chunk numbers must stay as they are for existing saves to load. The transceiver goes through
	// AddObj because this class holds it by CObj, while the command holds it by CPtr.
	saver.AddBase<CBaseScreen>(this);
	saver.AddRecordRef(2, &pWindowRecord);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pWorld);
	saver.AddObj(5, &pTransceiver);
	saver.Add(6, &spellPlaces);
	saver.Add(7, &bYes);
	return 0;
}
} // namespace NUI
