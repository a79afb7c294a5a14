/*
 * Turns placed map records into world objects, choosing the class by object class id.
 * ConstructMapObject asks the table of installed creators first and falls back to a switch that
 * builds placeholders, and ConstructMapHero does the same with a single hero creator. Both setters
 * return the creator they replace, so a caller can put it back afterwards. A change of creator
 * affects only objects made after it.
 */
#include "world/map_object_creators.h"

#include "misc/nstl/hash_map.h"
#include "world/db_map_hero_town.h"
#include "world/db_map_objects.h"
#include "world/placed_map_objects.h"

namespace NWorld
{
namespace
{
// The owner number of a placed record of an ownable kind; 0 (nobody) for the others.
int32_t GetOwnerNumber(const NDb::SAdvMapObjectBase *record)
{
	// A null record fails each cast, since dynamic_cast passes null through, and so ends as 0 too.
	if (const NDb::SAdvMapMine *mine = dynamic_cast<const NDb::SAdvMapMine *>(record))
		return mine->owner;
	if (const NDb::SAdvMapGarrison *garrison = dynamic_cast<const NDb::SAdvMapGarrison *>(record))
		return garrison->owner;
	if (const NDb::SAdvMapDwelling *dwelling = dynamic_cast<const NDb::SAdvMapDwelling *>(record))
		return dwelling->owner;
	if (const NDb::SAdvMapTown *town = dynamic_cast<const NDb::SAdvMapTown *>(record))
		return town->owner;
	return 0;
}

IPlayer *GetRecordOwner(IWorld *world, const NDb::SAdvMapObjectBase *record)
{
	const int32_t owner = GetOwnerNumber(record);
	return owner != 0 && world != nullptr ? world->GetPlayer(owner) : nullptr;
}

// The placeholder of every class built from records.
CObjectBase *ConstructPlaceholder(uint32_t objectClass, IWorld *world, NDb::SAdvMapObjectBase *record,
	NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement)
{
	switch (objectClass)
	{
	case NMapObjectClass::STATIC:
		// The false leaves a static object without an active cell when its shared record lists
		// none; the classes below get their own cell instead.
		return new CPlacedMapObject(objectClass, world, record, shared, placement, false);
	case NMapObjectClass::TREASURE:
	case NMapObjectClass::ARTIFACT:
	case NMapObjectClass::BUILDING:
	case NMapObjectClass::BUILDING_GUARDED:
	case NMapObjectClass::SHRINE:
	case NMapObjectClass::TENT:
	case NMapObjectClass::PRISON:
	case NMapObjectClass::SEER_HUT:
	case NMapObjectClass::SIGN:
	case NMapObjectClass::SHIPYARD:
		return new CPlacedInteractive(objectClass, world, record, shared, placement);
	case NMapObjectClass::MONSTER:
		return new CPlacedMonster(world, record, shared, placement);
	case NMapObjectClass::MINE:
	case NMapObjectClass::ABAN_MINE:
	case NMapObjectClass::GARRISON:
	case NMapObjectClass::DWELLING:
	case NMapObjectClass::SHIP:
		return new CPlacedOwned(objectClass, world, record, shared, placement, GetRecordOwner(world, record));
	case NMapObjectClass::TOWN:
		return new CPlacedTown(world, record, shared, placement, GetRecordOwner(world, record));
	default:
		// HERO has no case here, so without an installed creator its id gives null like an unknown
		// one; heroes come from ConstructMapHero.
		return nullptr;
	}
}

nstl::hash_map<uint32_t, TMapObjectCreator> &GetCreators()
{
	// Built at the first call, so a creator can be installed during static initialisation,
	// whatever order the files start in.
	static nstl::hash_map<uint32_t, TMapObjectCreator> creators(10);
	return creators;
}

TMapHeroCreator heroCreator = nullptr;
} // namespace

TMapObjectCreator SetMapObjectCreator(uint32_t objectClassId, TMapObjectCreator creator)
{
	nstl::hash_map<uint32_t, TMapObjectCreator> &creators = GetCreators();
	auto it = creators.find(objectClassId);
	// Copied out before the table changes, because erasing the entry invalidates the iterator.
	const TMapObjectCreator previous = it != creators.end() ? it->second : nullptr;
	// A null creator removes the entry and is never stored, which lets ConstructMapObject call
	// what it finds without a test.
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
	nstl::hash_map<uint32_t, TMapObjectCreator> &creators = GetCreators();
	auto it = creators.find(objectClassId);
	// A null from an installed creator is returned as it is, with no placeholder in its stead.
	if (it != creators.end())
		return it->second(world, record, shared, placement);
	return ConstructPlaceholder(objectClassId, world, record, shared, placement);
}

IAdvMapHero *ConstructMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement)
{
	if (heroCreator != nullptr)
		return heroCreator(world, hero, record, placement);
	return new CPlacedHero(world, hero, record, placement);
}
} // namespace NWorld
