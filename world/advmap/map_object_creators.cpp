/*
 * Turns a class id and a placed record into a live map object by picking a constructor function
 * and calling it. A replacement installed at run time is looked up first, then the fixed table of
 * the classes' own constructors. Heroes go a separate way with a single replaceable function,
 * because their constructor also takes the hero itself. The replacements are state shared by the
 * whole program and stay until they are put back.
 */
#include "world/advmap/map_object_creators.h"

#include "misc/nstl/hash_map.h"
#include "world/advmap/adv_map_buildings.h"
#include "world/advmap/adv_map_dwelling.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_monster.h"
#include "world/advmap/adv_map_prison.h"
#include "world/advmap/adv_map_seer_hut.h"
#include "world/advmap/adv_map_ship.h"
#include "world/advmap/adv_map_shipyard.h"
#include "world/advmap/adv_map_shrine.h"
#include "world/advmap/adv_map_simple_objects.h"
#include "world/advmap/adv_map_tent.h"
#include "world/advmap/adv_map_town.h"

namespace NWorld
{
namespace
{
// One row of the table: the saved class id and the function that builds that class.
struct SClassCreator
{
	uint32_t objectClass;
	TMapObjectCreator creator;
};

// The class each map-object class id is built as from its records.
const SClassCreator CLASS_CREATORS[] = {
	{NMapObjectClass::STATIC, &CreateAdvMapStatic},
	{NMapObjectClass::TREASURE, &CreateAdvMapTreasure},
	{NMapObjectClass::ARTIFACT, &CreateAdvMapArtifact},
	{NMapObjectClass::MINE, &CreateAdvMapMine},
	{NMapObjectClass::ABAN_MINE, &CreateAdvMapAbanMine},
	{NMapObjectClass::GARRISON, &CreateAdvMapGarrison},
	{NMapObjectClass::SIGN, &CreateAdvMapSign},
	{NMapObjectClass::BUILDING, &CreateAdvMapBuilding},
	{NMapObjectClass::BUILDING_GUARDED, &CreateAdvMapBuildingGuarded},
	{NMapObjectClass::SHRINE, &CreateAdvMapShrine},
	{NMapObjectClass::SHIPYARD, &CreateAdvMapShipyard},
	{NMapObjectClass::TENT, &CreateAdvMapTent},
	{NMapObjectClass::PRISON, &CreateAdvMapPrison},
	{NMapObjectClass::SEER_HUT, &CreateAdvMapSeerHut},
	{NMapObjectClass::MONSTER, &CreateAdvMapMonster},
	{NMapObjectClass::DWELLING, &CreateAdvMapDwelling},
	{NMapObjectClass::SHIP, &CreateAdvMapShip},
	{NMapObjectClass::TOWN, &CreateAdvMapTown},
};

// A linear search; null for an id without a row, which is how HERO ends up, since heroes are built
// by ConstructMapHero.
TMapObjectCreator GetClassCreator(uint32_t objectClass)
{
	for (const SClassCreator &entry : CLASS_CREATORS)
	{
		if (entry.objectClass == objectClass)
			return entry.creator;
	}
	return nullptr;
}

// Creators installed in place of a class's own (tests use them).
nstl::hash_map<uint32_t, TMapObjectCreator> &GetReplacedCreators()
{
	// Created on first use, so it is ready even if a creator is installed during program start.
	static nstl::hash_map<uint32_t, TMapObjectCreator> creators(10);
	return creators;
}

// Null means that the hero's own constructor is used.
TMapHeroCreator heroCreator = nullptr;
} // namespace

TMapObjectCreator SetMapObjectCreator(uint32_t objectClassId, TMapObjectCreator creator)
{
	nstl::hash_map<uint32_t, TMapObjectCreator> &creators = GetReplacedCreators();
	auto it = creators.find(objectClassId);
	// Read before the map is changed, because the assignment below overwrites the same entry. The
	// caller can hand this value back later to restore the earlier state.
	const TMapObjectCreator previous = it != creators.end() ? it->second : nullptr;
	if (creator != nullptr)
		creators[objectClassId] = creator;
	else if (it != creators.end())
		creators.erase(objectClassId);
	return previous;
}

TMapHeroCreator SetMapHeroCreator(TMapHeroCreator creator)
{
	const TMapHeroCreator previous = heroCreator;
	heroCreator = creator;
	return previous;
}

CObjectBase *ConstructMapObject(uint32_t objectClassId, IWorld *world, NDb::SAdvMapObjectBase *record,
	NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement)
{
	nstl::hash_map<uint32_t, TMapObjectCreator> &creators = GetReplacedCreators();
	auto it = creators.find(objectClassId);
	// A replacement wins even for an id that has no row in the table.
	if (it != creators.end())
		return it->second(world, record, shared, placement);
	const TMapObjectCreator creator = GetClassCreator(objectClassId);
	return creator != nullptr ? creator(world, record, shared, placement) : nullptr;
}

IAdvMapHero *ConstructMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement)
{
	if (heroCreator != nullptr)
		return heroCreator(world, hero, record, placement);
	return CreateAdvMapHero(world, hero, record, placement);
}
} // namespace NWorld
