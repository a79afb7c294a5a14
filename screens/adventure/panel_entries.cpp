/*
 * Filters a player's heroes and towns down to those the panel may list and turns each into a list
 * entry. Map heroes are found by asking the world for each hero record. An entry refers back to
 * its map object, and FindMapHero leads from such an object to the hero again.
 */
#include "screens/adventure/panel_entries.h"

#include "fileio/resource_db.h"
#include "world/kingdom/hero.h"

namespace NUI
{
namespace
{
const CTRect<float> LARGE_RECT(0, 0, 128, 128);
const CTRect<float> SMALL_RECT(0, 0, 64, 64);

CObjectBase *AsObject(NWorld::IAdvMapHero *hero) { return dynamic_cast<CObjectBase *>(hero); }
} // namespace

bool IsCurrentPlayer(NWorld::IWorld *world, NWorld::IPlayer *player)
{
	// A null player never matches, even when the world has no current player.
	return IsValid(world) && IsValid(player) && world->GetCurrentPlayer() == player;
}

nstl::vector<NWorld::IAdvMapHero *> GetPlayerMapHeroes(NWorld::IWorld *world, NWorld::IPlayer *player)
{
	nstl::vector<NWorld::IAdvMapHero *> heroes;
	if (!IsValid(world) || !IsValid(player))
		return heroes;
	for (const CObj<NWorld::CHero> &hero : player->GetHeroes())
	{
		if (!IsValid(hero))
			continue;
		NWorld::IAdvMapHero *mapHero = world->FindHero(hero.GetPtr());
		if (IsValidObject(AsObject(mapHero)))
			heroes.push_back(mapHero);
	}
	return heroes;
}

nstl::vector<NWorld::IAdvMapTown *> GetOwnedTowns(NWorld::IPlayer *player)
{
	nstl::vector<NWorld::IAdvMapTown *> towns;
	if (!IsValid(player))
		return towns;
	for (const CPtr<NWorld::IAdvMapTown> &town : player->GetTowns())
	{
		NWorld::IAdvMapFlagged *flagged = dynamic_cast<NWorld::IAdvMapFlagged *>(town.GetPtr());
		// Being in the player's list is not enough: the flag's owner must be this player as well.
		if (IsValid(town) && flagged != nullptr && flagged->GetOwner() == player)
			towns.push_back(town.GetPtr());
	}
	return towns;
}

NWorld::IAdvMapHero *FindMapHero(const nstl::vector<NWorld::IAdvMapHero *> &heroes, const CObjectBase *object)
{
	// Without this test a null object would match a null hero in the list.
	if (object == nullptr)
		return nullptr;
	// Compared as CObjectBase, since an interface pointer can hold a different address from that
	// of the object's base.
	for (NWorld::IAdvMapHero *hero : heroes)
		if (AsObject(hero) == object)
			return hero;
	return nullptr;
}

bool IsReadyToMove(NWorld::IAdvMapHero *hero)
{
	if (!IsValidObject(AsObject(hero)))
		return false;
	const NWorld::CHero *record = hero->GetHero();
	// Strictly more: 100 points are not enough, 101 are.
	return IsValid(record) && record->GetMovementPoints() > READY_MOVEMENT_POINTS;
}

NWidgets::SObjectListEntry MakeHeroEntry(NWorld::IAdvMapHero *hero)
{
	NWidgets::SObjectListEntry entry;
	entry.object = AsObject(hero);
	entry.largeRect = LARGE_RECT;
	entry.smallRect = SMALL_RECT;
	// A null hero or record skips the pictures and the name and leaves the rectangles set.
	if (const NWorld::CHero *record = hero ? hero->GetHero() : nullptr)
	{
		entry.largePicture = record->GetInfo().pFirstPortrait;
		entry.smallPicture = record->GetInfo().pSecondPortrait;
		entry.text = record->GetInfo().wszName;
	}
	return entry;
}

NWidgets::SObjectListEntry MakeTownEntry(NWorld::IAdvMapTown *town)
{
	NWidgets::SObjectListEntry entry;
	entry.object = dynamic_cast<CObjectBase *>(town);
	entry.largeRect = LARGE_RECT;
	entry.smallRect = SMALL_RECT;
	// A null town counts as having no fort and still gets the plain pictures, but no name is set.
	const bool fort = town != nullptr && town->GetBuildingLevel(TOWN_PICTURE_BUILDING) > 0;
	entry.largePicture = NDb::Get<NDb::STexture>(fort ? TOWN_PICTURE_FORT_LARGE : TOWN_PICTURE_LARGE);
	entry.smallPicture = NDb::Get<NDb::STexture>(fort ? TOWN_PICTURE_FORT_SMALL : TOWN_PICTURE_SMALL);
	if (town != nullptr)
		entry.text = town->GetName();
	return entry;
}
} // namespace NUI
