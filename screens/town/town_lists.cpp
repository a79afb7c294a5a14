// The town screen's lists (visiting hero, garrison hero, the player's towns),
// the exchange of the two heroes, and the tavern's and blacksmith's purchases
// (the ballista box is the fort's).
#include "screens/town/town_screen.h"

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "widgets/object_lists/object_list_entries.h"
#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/town_view_commands.h"

namespace NUI
{
namespace
{
// The FORT pair is for towns where the building named below has a level above 0, the other pair
// for the rest.
constexpr int32_t TOWN_PICTURE_FORT_LARGE = 1257;
constexpr int32_t TOWN_PICTURE_FORT_SMALL = 1258;
constexpr int32_t TOWN_PICTURE_LARGE = 1259;
constexpr int32_t TOWN_PICTURE_SMALL = 1260;
// The building whose level decides a town's picture.
constexpr int32_t TOWN_PICTURE_BUILDING = 1;
const CTRect<float> LARGE_RECT(0, 0, 128, 128);
const CTRect<float> SMALL_RECT(0, 0, 64, 64);

// A missing record gives an empty text instead of a null to check for.
nstl::wstring TextOf(int32_t record)
{
	const NDb::SText *text = NDb::Get<NDb::SText>(record);
	return text != nullptr ? text->wszText : nstl::wstring();
}

// With a null hero the entry has no object and no pictures; RefreshHeroLists uses this for an
// empty garrison and fills in a picture itself.
NWidgets::SObjectListEntry MakeHeroEntry(NWorld::CHero *hero, int32_t textRecord)
{
	NWidgets::SObjectListEntry entry;
	entry.object = hero;
	entry.largeRect = LARGE_RECT;
	entry.smallRect = SMALL_RECT;
	if (hero != nullptr)
	{
		entry.largePicture = hero->GetInfo().pFirstPortrait;
		entry.smallPicture = hero->GetInfo().pSecondPortrait;
	}
	entry.text = TextOf(textRecord);
	return entry;
}
} // namespace

// Rebuilds both hero lists from the world, where GetHero(false) is the visiting hero and
// GetHero(true) the one in the garrison. Without a visiting hero the first list stays empty, while
// the second always gets one entry, the hero or a picture of an empty place.
void CTownScreen::RefreshHeroLists()
{
	NWorld::ITown *town = GetTown();
	if (heroList)
	{
		heroList->ClearEntries();
		if (NWorld::CHero *visiting = town != nullptr ? town->GetHero(false) : nullptr)
		{
			heroList->AddItem(MakeHeroEntry(visiting, VISITING_HERO_TEXT));
			// The selection matters beyond its look: Step compares the selected object with the
			// hero in the world to tell whether the list is out of date.
			heroList->SetSelected(0);
		}
		heroList->Refresh();
	}
	if (garrisonList)
	{
		garrisonList->ClearEntries();
		NWorld::CHero *garrison = town != nullptr ? town->GetHero(true) : nullptr;
		if (garrison != nullptr)
			garrisonList->AddItem(MakeHeroEntry(garrison, GARRISON_HERO_TEXT));
		else
		{
			NWidgets::SObjectListEntry empty = MakeHeroEntry(nullptr, EMPTY_GARRISON_TEXT);
			empty.largePicture = NDb::Get<NDb::STexture>(EMPTY_GARRISON_PICTURE);
			// One picture serves both sizes here.
			empty.smallPicture = empty.largePicture;
			garrisonList->AddItem(empty);
		}
		garrisonList->SetSelected(0);
		garrisonList->Refresh();
	}
}

// Rebuilds the list of the player's towns while keeping the selected position. Step calls it when
// the fort's level changes, as a town's picture depends on its buildings.
void CTownScreen::RefreshTownList()
{
	if (!townList || !IsValid(pPlayer))
		return;
	// Read before the entries are cleared. It is a position, not a town, so it may point at
	// another town if the list has changed.
	int32_t remembered = townList->GetSelected();
	townList->ClearEntries();
	for (const CPtr<NWorld::IAdvMapTown> &town : pPlayer->GetTowns())
	{
		// Entries that are no longer valid or belong to another owner are skipped, so positions in
		// the list need not match those in GetTowns.
		if (!IsValid(town) || town->GetOwner() != pPlayer.GetPtr())
			continue;
		NWidgets::SObjectListEntry entry;
		entry.object = dynamic_cast<CObjectBase *>(town.GetPtr());
		entry.largeRect = LARGE_RECT;
		entry.smallRect = SMALL_RECT;
		const bool fort = town->GetBuildingLevel(TOWN_PICTURE_BUILDING) > 0;
		entry.largePicture = NDb::Get<NDb::STexture>(fort ? TOWN_PICTURE_FORT_LARGE : TOWN_PICTURE_LARGE);
		entry.smallPicture = NDb::Get<NDb::STexture>(fort ? TOWN_PICTURE_FORT_SMALL : TOWN_PICTURE_SMALL);
		entry.text = town->GetName();
		townList->AddItem(entry);
	}
	// If position 2 was selected and only two towns are left, the selection falls back to 0.
	if (remembered >= townList->GetEntryCount())
		remembered = 0;
	townList->SetSelected(remembered);
	townList->Refresh();
}

// A click in the town list only moves the selection. A click in either hero list exchanges the
// visiting and the garrison hero, whichever entry was hit. Each path returns false.
bool CTownScreen::OnChildClick(IWindow *list, int32_t index, int32_t)
{
	if (index < 0)
		return false;
	if (townList && list == static_cast<IWindow *>(townList.GetPtr()))
	{
		if (index < townList->GetEntryCount())
		{
			townList->SetSelected(index);
			// The entry at position 0 needs no rotation.
			if (index > 0)
				townList->Rotate(index);
			townList->Refresh();
		}
		return false;
	}
	const bool heroes = (heroList && list == static_cast<IWindow *>(heroList.GetPtr())) ||
		(garrisonList && list == static_cast<IWindow *>(garrisonList.GetPtr()));
	NWorld::ITown *town = GetTown();
	NWorld::IAdvMapTown *mapTown = GetMapTown();
	if (!heroes || town == nullptr || mapTown == nullptr || !IsValid(pTransceiver))
		return false;
	// Both heroes are read before anything is posted, so the two commands below describe the same
	// starting state. Either may be null when its place is empty.
	NWorld::CHero *visiting = town->GetHero(false);
	NWorld::CHero *garrison = town->GetHero(true);
	// Tried first on the world as it stands, which the trial restores: a
	// refused exchange (the garrison does not fit the hero's army) posts nothing.
	CObj<NWorld::CWorldCmd> trial = new NWorld::CSetTownHero(pWorld, mapTown, visiting, true);
	// Only the first half of the exchange, the visiting hero entering the garrison, is tried; if
	// it fails, neither command is posted.
	if (!pTransceiver->ExecuteNow(trial))
		return false;
	// The order matters: the visiting hero goes into the garrison first, and the hero who was
	// there then becomes the visiting one.
	pTransceiver->AddCommand(new NWorld::CSetTownHero(pWorld, mapTown, visiting, true));
	pTransceiver->AddCommand(new NWorld::CSetTownHero(pWorld, mapTown, garrison, false));
	return false;
}

// Takes the last hero of the player's pool; with no valid hero there, nothing happens. Both the
// tavern building and the tavern button lead here.
void CTownScreen::HireTavernHero()
{
	NWorld::CHero *hero = IsValid(pPlayer) ? pPlayer->GetLastPooledHero() : nullptr;
	if (!IsValid(hero))
		return;
	HireHero(hero);
}

// Only posts the command with the price it is given; whether the player can pay is not checked
// here.
void CTownScreen::BuyBalista(NWorld::CHero *hero, int32_t price)
{
	if (IsValid(pTransceiver))
		pTransceiver->AddCommand(new NWorld::CBuildBalistaCmd(pPlayer, price, hero));
}

// The hero lists are not touched here: Step refreshes them once it finds the new hero in the town.
void CTownScreen::HireHero(NWorld::CHero *hero)
{
	NWorld::IAdvMapTown *mapTown = GetMapTown();
	if (IsValid(pTransceiver) && mapTown != nullptr)
		pTransceiver->AddCommand(new NWorld::CHireHeroCmd(pWorld, pPlayer, mapTown, hero));
}
} // namespace NUI
