/*
 * Builds a world from a map record in one run: floors, objects, week cycles, two passes over the
 * players' heroes, then a commit. Each placed record goes through CreateMapObject, which picks the
 * object class from the record's type and hands ConstructMapObject the record together with a
 * shared record. The random paths differ only in which shared record they hand over. Draws for
 * groups, artifacts and cycles go through DrawIndex, which spends one generator value per call, so
 * adding, dropping or reordering a draw changes the results of those after it.
 */
#include "world/game/world_population.h"

#include "console/console_stream.h"
#include "fileio/resource_db.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/map_object_creators.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// The shared kinds of buildings that make other classes.
constexpr int32_t BUILDING_KIND_GUARDED = 45;
constexpr int32_t BUILDING_KIND_SHIP = 70;
// Random artifact classes: 0 to 2 draw from one class, 3 from all.
constexpr int32_t ARTIFACT_CLASS_ANY = 3;
// The ranges the random week cycles are drawn from.
constexpr uint32_t RANDOM_CYCLE_POSITIONS = 80;
constexpr uint32_t RANDOM_CYCLE_STEPS = 15;
constexpr int32_t RANDOM_CYCLE_FIRST_STEP = 3;
// The highest player index the seating of heroes looks at.
constexpr int32_t LAST_PLAYER_INDEX = 8;

// One of count things, from one value of the world's generator: trunc(r * count / 2^32).
uint32_t DrawIndex(CRMVersionTracker *tracker, uint32_t count)
{
	// The product needs 64 bits, and the cast keeps the generator's value unsigned. As r is below
	// 2^32, the result stays below count: r = 0x80000000 with count 15 gives 7 (7.5 cut down). A
	// count of 0 would give 0, so callers that index a list rule out an empty one first.
	const uint64_t r = static_cast<uint32_t>(tracker->Random());
	return static_cast<uint32_t>((r * count) >> 32);
}

const NVisit::STerrainInfo *FloorTerrain(IAdvMapFloor *floor)
{
	ITerrain *terrain = floor != nullptr ? floor->GetTerrain() : nullptr;
	return IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr;
}

// A member of the group drawn at random; null (nothing drawn) when the
// group is missing or has no members, with a line for the map's author.
NDb::SAdvMapObjectBaseShared *DrawGroupMember(IWorld *world, int32_t groupRecord, const NDb::SAdvMapObjectBase *placed)
{
	const NDb::SAdvMapSharedGroup *group =
		NDb::Get<NDb::SAdvMapSharedGroup>(groupRecord);
	CRMVersionTracker *tracker = world->GetVersionTracker();
	if (group == nullptr || group->members.empty() || tracker == nullptr)
	{
		GetConsoleOut() << EConsoleColor::Yellow << "random group " << int(groupRecord) << " has no members: object "
						<< int(placed->GetRecordNumber()) << " is placed as it is" << CConsoleStream::EndLine;
		return nullptr;
	}
	// The generator value is spent here even if the member turns out null or of the wrong type and
	// the caller falls back to the placed record's own type.
	return group->members[DrawIndex(tracker, uint32_t(group->members.size()))].GetPtr();
}

// The map-object class of a placed building: by its shared kind.
uint32_t GetBuildingClass(const NDb::SAdvMapBuildingShared *shared)
{
	if (shared->kind == BUILDING_KIND_GUARDED)
		return NMapObjectClass::BUILDING_GUARDED;
	if (shared->kind == BUILDING_KIND_SHIP)
		return NMapObjectClass::SHIP;
	return NMapObjectClass::BUILDING;
}

// The classes whose objects are built from the placed record and its own
// shared record alone; 0 for the others.
uint32_t GetPlainClass(uint32_t recordClass)
{
	// CreateMapObject asks this switch before its own, and 0 sends it on to that one. A class that
	// needs special handling there must therefore not be listed here.
	switch (recordClass)
	{
	case NDb::SAdvMapStatic::typeID:
		return NMapObjectClass::STATIC;
	case NDb::SAdvMapMine::typeID:
		return NMapObjectClass::MINE;
	case NDb::SAdvMapAbanMine::typeID:
		return NMapObjectClass::ABAN_MINE;
	case NDb::SAdvMapTown::typeID:
		return NMapObjectClass::TOWN;
	case NDb::SAdvMapShipyard::typeID:
		return NMapObjectClass::SHIPYARD;
	case NDb::SAdvMapSign::typeID:
		return NMapObjectClass::SIGN;
	case NDb::SAdvMapGarrison::typeID:
		return NMapObjectClass::GARRISON;
	case NDb::SAdvMapPrison::typeID:
		return NMapObjectClass::PRISON;
	case NDb::SAdvMapShrine::typeID:
		return NMapObjectClass::SHRINE;
	case NDb::SAdvMapSeerHut::typeID:
		return NMapObjectClass::SEER_HUT;
	case NDb::SAdvMapTent::typeID:
		return NMapObjectClass::TENT;
	case NDb::SAdvMapDwelling::typeID:
		return NMapObjectClass::DWELLING;
	default:
		return 0;
	}
}
} // namespace

// ---- The whole population -----------------------------------------------------------

int32_t PopulateWorldFromMap(IWorld *world, int32_t mapRecord, bool keepAsPlaced)
{
	const NDb::SAdvMapDesc *map =
		NDb::Get<NDb::SAdvMapDesc>(mapRecord);
	CRMVersionTracker *tracker = world != nullptr ? world->GetVersionTracker() : nullptr;
	if (map == nullptr || tracker == nullptr)
	{
		GetConsoleOut() << EConsoleColor::Red << "map " << int(mapRecord) << " not found: the world stays empty"
						<< CConsoleStream::EndLine;
		return 0;
	}
	// The order matters. Pooling and seating find heroes through their map objects, so the objects
	// come first. The cycles draw after the objects have drawn. Tavern heroes are pooled before
	// seating, so one placed on a town's entrance has left the map and is not seated.
	PopulateObjects(world, map, keepAsPlaced);
	SetCyclesFromMap(map, world);
	PoolTavernHeroes(world);
	SeatHeroesInTowns(world);
	// Dropping what precedes the commit makes the populated world the oldest version kept, so the
	// half-built states are not retained.
	const int32_t version = tracker->CommitVersion();
	tracker->DropVersionsBefore(version);
	return version;
}

void PopulateObjects(IWorld *world, const NDb::SAdvMapDesc *map, bool keepAsPlaced)
{
	if (world == nullptr || map == nullptr)
		return;
	// Floors must exist before the loop, as a record whose floor is absent makes no object.
	// AddFloor is given no index, so floor 0 has to be added before floor 1.
	CreateFloorFromMap(map, world, 0);
	if (map->hasSecondFloor != 0)
		CreateFloorFromMap(map, world, 1);
	for (const NDb::CRecordRef<NDb::SAdvMapObjectBase> &entry : map->objects)
	{
		NDb::SAdvMapObjectBase *record = entry.GetPtr();
		if (record == nullptr)
			continue;
		// The CObj takes over the reference that CreateMapObject returns and keeps the object
		// alive until the floor has it. Placed heroes pass through here too, and the AddObject
		// below is what puts them on their floor.
		const CObj<CObjectBase> object = CreateMapObject(world, record, keepAsPlaced);
		if (!IsValid(object))
			continue;
		// The record's floor exists: CreateMapObject makes nothing otherwise.
		world->GetFloor(record->floor)->AddObject(object);
	}
}

void CreateFloorFromMap(const NDb::SAdvMapDesc *map, IWorld *world, int floor)
{
	int32_t columns = map->sizeX;
	int32_t rows = map->sizeY;
	if (columns < 0 || rows < 0 || columns > NVisit::TERRAIN_MAX_SIDE || rows > NVisit::TERRAIN_MAX_SIDE)
	{
		// A damaged size must not size the default terrain's grids.
		GetConsoleOut() << EConsoleColor::Red << "map " << int(map->GetRecordNumber()) << ": size " << int(columns) << " x "
						<< int(rows) << " is outside 0 to 256, the floors take the nearest" << CConsoleStream::EndLine;
		// Each side is clamped separately: 300 x -5 becomes 256 x 0, and a side already in range
		// keeps its value.
		columns = columns < 0 ? 0 : (columns > NVisit::TERRAIN_MAX_SIDE ? NVisit::TERRAIN_MAX_SIDE : columns);
		rows = rows < 0 ? 0 : (rows > NVisit::TERRAIN_MAX_SIDE ? NVisit::TERRAIN_MAX_SIDE : rows);
	}
	NVisit::STerrainInfo terrain;
	// A missing terrain file leaves the default terrain of the map's size.
	LoadTerrainInfo(&terrain, map->GetRecordNumber(), floor, columns, rows);
	world->AddFloor(terrain);
}

// ---- One placed record ----------------------------------------------------------------

bool GetRecordPlacement(IWorld *world, const NDb::SAdvMapObjectBase *record, SMapPlacement *placement)
{
	// On failure the placement is left untouched, so callers must check the answer before using
	// it.
	IAdvMapFloor *floor = world != nullptr && record != nullptr ? world->GetFloor(record->floor) : nullptr;
	if (floor == nullptr)
		return false;
	placement->vPosition = TileToWorld(record->position.x, record->position.y, FloorTerrain(floor));
	placement->fDirection = record->direction;
	placement->nFloor = record->floor;
	return true;
}

CObjectBase *CreateMapObject(IWorld *world, NDb::SAdvMapObjectBase *record, bool keepAsPlaced)
{
	SMapPlacement placement;
	// The floor is checked before anything is drawn, so a record on an absent floor costs no
	// generator value.
	if (!GetRecordPlacement(world, record, &placement))
		return nullptr;
	NDb::SAdvMapObjectBaseShared *shared = record->GetSharedRecord();
	const uint32_t recordClass = record->GetTypeID();
	if (const uint32_t objectClass = GetPlainClass(recordClass); objectClass != 0)
		return ConstructMapObject(objectClass, world, record, shared, placement);
	switch (recordClass)
	{
	case NDb::SAdvMapTreasure::typeID:
	{
		NDb::SAdvMapTreasure *treasure = static_cast<NDb::SAdvMapTreasure *>(record);
		if (!keepAsPlaced && treasure->shared && treasure->shared->type == NDb::RANDOM_TREASURE_KIND)
			return CreateRandomTreasure(world, treasure, placement);
		return ConstructMapObject(NMapObjectClass::TREASURE, world, record, shared, placement);
	}
	case NDb::SAdvMapArtifact::typeID:
		// CreateMapArtifact tells fixed from random classes itself, so it is called for both. With
		// keepAsPlaced it is bypassed, and even an artifact of a random class keeps its own type.
		if (!keepAsPlaced)
			return CreateMapArtifact(static_cast<NDb::SAdvMapArtifact *>(record), world, placement);
		return ConstructMapObject(NMapObjectClass::ARTIFACT, world, record, shared, placement);
	case NDb::SAdvMapMonster::typeID:
	{
		NDb::SAdvMapMonster *monster = static_cast<NDb::SAdvMapMonster *>(record);
		// Group 0 stands for a kind that is not random. A monster without a shared record gets 0
		// as well and is built as placed.
		const int32_t group = monster->shared ? NDb::GetRandomMonsterGroup(monster->shared->kind) : 0;
		if (!keepAsPlaced && group != 0)
			return CreateRandomMonster(world, group, monster, placement);
		return ConstructMapObject(NMapObjectClass::MONSTER, world, record, shared, placement);
	}
	case NDb::SAdvMapHero::typeID:
		return CreateMapHero(world, static_cast<NDb::SAdvMapHero *>(record), placement);
	case NDb::SAdvMapBuilding::typeID:
	{
		NDb::SAdvMapBuilding *building = static_cast<NDb::SAdvMapBuilding *>(record);
		// The object class is read from the shared record's kind, so without one there is nothing
		// to choose by.
		if (!building->shared)
			return nullptr;
		return ConstructMapObject(GetBuildingClass(building->shared), world, record, shared, placement);
	}
	default:
		return nullptr;
	}
}

// ---- Random objects ---------------------------------------------------------------------

CObjectBase *CreateRandomMonster(IWorld *world, int32_t groupRecord, NDb::SAdvMapMonster *record, const SMapPlacement &placement)
{
	if (world == nullptr || record == nullptr)
		return nullptr;
	NDb::SAdvMapObjectBaseShared *drawn = DrawGroupMember(world, groupRecord, record);
	NDb::SAdvMapMonsterShared *shared = dynamic_cast<NDb::SAdvMapMonsterShared *>(drawn);
	// An empty group, or a member that is no monster type, leaves the record as placed.
	if (shared == nullptr)
		shared = record->shared;
	// Only the type is replaced: the object still receives the placed record, with whatever that
	// record sets for it.
	return ConstructMapObject(NMapObjectClass::MONSTER, world, record, shared, placement);
}

CObjectBase *CreateRandomTreasure(IWorld *world, NDb::SAdvMapTreasure *record, const SMapPlacement &placement)
{
	if (world == nullptr || record == nullptr)
		return nullptr;
	NDb::SAdvMapObjectBaseShared *drawn = DrawGroupMember(world, NDb::RANDOM_TREASURE_GROUP, record);
	NDb::SAdvMapTreasureShared *shared = dynamic_cast<NDb::SAdvMapTreasureShared *>(drawn);
	if (shared == nullptr)
		shared = record->shared;
	return ConstructMapObject(NMapObjectClass::TREASURE, world, record, shared, placement);
}

CObjectBase *CreateMapArtifact(NDb::SAdvMapArtifact *record, IWorld *world, const SMapPlacement &placement)
{
	if (world == nullptr || record == nullptr)
		return nullptr;
	NDb::SAdvMapArtifactShared *shared = record->shared;
	// A missing shared record counts as fixed, so nothing is drawn for it.
	const int32_t artifactClass = shared ? shared->artifactClass : NDb::ARTIFACT_CLASS_FIXED;
	if (artifactClass != NDb::ARTIFACT_CLASS_FIXED)
	{
		// Only its record counts: the map artifact makes its own artifact object.
		const CObj<CArtifact> drawn = CreateRandomArtifact(world->GetVersionTracker(), artifactClass);
		// The drawn artifact is looked up backwards: the first map type whose artifact is the same
		// record, compared by pointer, wins. If no artifact was drawn or no type shows it, the
		// placed type stays.
		if (IsValid(drawn))
		{
			CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::SAdvMapArtifactShared::typeID);
			for (; !it->IsEnd(); it->Next())
			{
				NDb::SAdvMapArtifactShared *type = dynamic_cast<NDb::SAdvMapArtifactShared *>(it->Get());
				if (type != nullptr && type->artifact.GetPtr() == drawn->GetRecord())
				{
					shared = type;
					break;
				}
			}
		}
	}
	return ConstructMapObject(NMapObjectClass::ARTIFACT, world, record, shared, placement);
}

CArtifact *CreateRandomArtifact(CRMVersionTracker *tracker, int32_t artifactClass)
{
	if (tracker == nullptr)
		return nullptr;
	// The draw picks by place in this list, so the result depends on the order in which the
	// iterator yields the records as well as on the generator.
	nstl::vector<NDb::SArtifact *> candidates;
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::SArtifact::typeID);
	for (; !it->IsEnd(); it->Next())
	{
		NDb::SArtifact *artifact = dynamic_cast<NDb::SArtifact *>(it->Get());
		if (artifact == nullptr || !artifact->model)
			continue;
		// The range check keeps an odd class from matching by accident: 5 selects nothing, even if
		// some record carries class 5.
		const bool ofClass = artifactClass >= 0 && artifactClass < ARTIFACT_CLASS_ANY && artifact->artifactClass == artifactClass;
		if (artifactClass == ARTIFACT_CLASS_ANY || ofClass)
			candidates.push_back(artifact);
	}
	// Leaving before DrawIndex means an empty selection spends no generator value.
	if (candidates.empty())
		return nullptr;
	return new CArtifact(tracker, candidates[DrawIndex(tracker, uint32_t(candidates.size()))]);
}

// ---- Week cycles and heroes in towns -----------------------------------------------------

void SetCyclesFromMap(const NDb::SAdvMapDesc *map, IWorld *world)
{
	if (map == nullptr || world == nullptr)
		return;
	// Cycles past the third are ignored. With fewer than three, none of the map's values are used
	// and all three are drawn.
	if (map->randomCycles == 0 && map->cycles.size() >= 3)
	{
		for (int i = 0; i < 3; ++i)
			world->SetCycle(i, map->cycles[size_t(i)].position, map->cycles[size_t(i)].step);
		return;
	}
	CRMVersionTracker *tracker = world->GetVersionTracker();
	if (tracker == nullptr)
		return;
	for (int i = 0; i < 3; ++i)
	{
		// Position and step are drawn in separate statements because C++ does not fix the order in
		// which call arguments are evaluated. Positions fall in 0 to 79 and steps in 3 to 17, as
		// the draw of 0 to 14 is raised by 3. Six values are spent in all.
		const int32_t position = int32_t(DrawIndex(tracker, RANDOM_CYCLE_POSITIONS));
		const int32_t step = int32_t(DrawIndex(tracker, RANDOM_CYCLE_STEPS)) + RANDOM_CYCLE_FIRST_STEP;
		world->SetCycle(i, position, step);
	}
}

bool GetTownEntranceCell(IAdvMapObject *town, TCell *cell)
{
	if (!IsValid(town))
		return false;
	const nstl::vector<CVec2> &active = town->GetActiveCells();
	if (active.empty())
		return false;
	const CVec3 position = town->GetPosition();
	// Active cells are offsets from the object's own tile: a town on (12, 7) whose first offset is
	// (0, -2) has its entrance at (12, 5).
	const TCell own = WorldToTile(position.x, position.y);
	*cell = TCell(int32_t(float(own.x) + active[0].x), int32_t(float(own.y) + active[0].y));
	return true;
}

namespace
{
// Calls visit (hero, its map object) for every hero of players 0 to 8 that
// stands on the map; a copy of each player's list, as a visit may change it.
template <class F> void ForEachHeroOnMap(IWorld *world, F visit)
{
	if (world == nullptr)
		return;
	for (int32_t index = 0; index <= LAST_PLAYER_INDEX; ++index)
	{
		IPlayer *player = world->GetPlayer(index);
		if (!IsValid(player))
			continue;
		const nstl::vector<CObj<CHero>> heroes = player->GetHeroes();
		for (const CObj<CHero> &hero : heroes)
		{
			// The map object is looked up just before each visit, not gathered beforehand, so a
			// hero that an earlier visit took off the map is passed over.
			IAdvMapHero *mapHero = IsValid(hero) ? world->FindHero(hero) : nullptr;
			if (IsValid(mapHero))
				visit(player, hero.GetPtr(), mapHero);
		}
	}
}
} // namespace

void PoolTavernHeroes(IWorld *world)
{
	// Pooling changes the hero lists being walked, which is why the walk needs its copies. A hero
	// whose map object has no placed record stays on the map.
	ForEachHeroOnMap(world, [&](IPlayer *, CHero *hero, IAdvMapHero *mapHero) {
		const CAdvMapHero *placed = dynamic_cast<CAdvMapHero *>(mapHero);
		const NDb::SAdvMapHero *record = placed != nullptr ? placed->GetHeroRecord() : nullptr;
		if (record != nullptr && record->inTavern != 0)
			world->PoolHero(hero);
	});
}

void SeatHeroesInTowns(IWorld *world)
{
	ForEachHeroOnMap(world, [&](IPlayer *player, CHero *hero, IAdvMapHero *heroObject) {
		// The position comes from the map-object interface, reached by a cast across from the hero
		// interface; a hero object without it is skipped.
		IAdvMapObject *mapHero = dynamic_cast<IAdvMapObject *>(heroObject);
		if (!IsValid(mapHero))
			return;
		const CVec3 position = mapHero->GetPosition();
		const TCell tile = WorldToTile(position.x, position.y);
		const nstl::vector<CPtr<IAdvMapTown>> towns = player->GetTowns();
		for (const CPtr<IAdvMapTown> &town : towns)
		{
			TCell entrance;
			// The order of the tests matters: entrance is compared only after GetTownEntranceCell
			// has filled it, so a town without active cells never matches.
			if (IsValid(town) && GetTownEntranceCell(dynamic_cast<IAdvMapObject *>(town.GetPtr()), &entrance) && entrance == tile)
				town->SetHero(hero, false);
		}
	});
}
} // namespace NWorld
