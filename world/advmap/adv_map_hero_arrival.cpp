// What a hero does with the object at the end of its walk (the arrival seam;
// without a handler installed the arrival rules of world/hero_arrival.h), the
// hero placed at a town, and the creator the world's population uses for
// heroes.
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_ship.h"
#include "world/advmap/hero_arrival.h"
#include "world/advmap/visit_commands.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
THeroArrival heroArrival = nullptr;
} // namespace

THeroArrival SetHeroArrival(THeroArrival arrival)
{
	const THeroArrival previous = heroArrival;
	heroArrival = arrival;
	return previous;
}

void ArriveAtObject(IWorld *world, IAdvMapHero *hero, CObjectBase *object)
{
	if (heroArrival != nullptr)
		heroArrival(world, hero, object);
	else
		InteractWithObject(object, hero, world);
}

void CAdvMapHero::Visit(IWorld *world, CObjectBase *object) { ArriveAtObject(world, this, object); }

IAdvMapHero *PlaceHeroAtTown(IWorld *world, IAdvMapTown *town, CHero *hero)
{
	IAdvMapObject *townObject = dynamic_cast<IAdvMapObject *>(town);
	if (!IsValidObject(world) || !IsValidObject(townObject) || !IsValidObject(hero))
		return nullptr;
	const int floorIndex = townObject->GetFloor();
	IAdvMapFloor *floor = world->GetFloor(floorIndex);
	if (!IsValidObject(floor))
		return nullptr;
	const TCell entrance = town->GetEntranceCell();
	const CObj<CAdvMapHero> mapHero = new CAdvMapHero(world, hero, TileToWorldOnFloor(entrance, floor->GetTerrain()), floorIndex);
	if (IPlayer *player = hero->GetPlayer())
		player->RevealArea(floorIndex, entrance.x, entrance.y, hero->GetViewRadius(), true);
	floor->AddObject(mapHero);
	world->AddHero(mapHero);
	return mapHero;
}

IAdvMapHero *CreateAdvMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement)
{
	if (record != nullptr)
		return new CAdvMapHero(world, hero, record, placement);
	return new CAdvMapHero(world, hero, placement.vPosition, placement.nFloor);
}
} // namespace NWorld
