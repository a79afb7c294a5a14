#pragma once
// Filling a new world from an adventure map's description: its floors with
// their terrain, one map object per placed record (random treasures,
// monsters and artifacts resolved to concrete ones), the heroes with their
// armies and war machines, the three week cycles, the heroes standing on
// their towns' entrances seated there, and the first committed version.
//
// Everything random comes from the world's version tracker, and every object
// created here takes the tracker's next object id in the order of the steps,
// so a world built twice from the same map and generator state is the same,
// id for id. The players must exist before population: the game set-up
// creates them.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/records/db_map_desc.h"
#include "world/records/value_records.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CArtifact;
class CRMVersionTracker;

// The whole population of a game's world from the map record with that
// number, ending with the first committed version (older versions dropped).
// Answers that version; 0, with a console line, when there is no such map.
int32_t PopulateWorldFromMap(IWorld *world, int32_t mapRecord, bool keepAsPlaced);
// The floors and the placed objects of the map (the cut-scene's world takes
// only these). Null entries, records that make no object and records on a
// floor the map does not have are skipped.
void PopulateObjects(IWorld *world, const NDb::SAdvMapDesc *map, bool keepAsPlaced);
// A floor with the terrain of the map's terrain file for the floor (a default
// terrain of the map's size when the file is missing).
void CreateFloorFromMap(const NDb::SAdvMapDesc *map, IWorld *world, int floor);

// Where a placed record's object stands: its tile raised onto its floor's
// terrain, its facing and floor. False when the world has no such floor.
bool GetRecordPlacement(IWorld *world, const NDb::SAdvMapObjectBase *record, SMapPlacement *placement);
// The object of a placed record (the caller takes the reference); random
// objects are resolved unless keepAsPlaced. Null for a record of a class
// that makes no object, a building without a shared record, or a record on
// a floor the world does not have.
CObjectBase *CreateMapObject(IWorld *world, NDb::SAdvMapObjectBase *record, bool keepAsPlaced);

// A monster of a type drawn from the group, and a treasure of a type drawn
// from the random treasures' group; the placed record's own type when the
// group has no members (then nothing is drawn). The caller takes the reference.
CObjectBase *CreateRandomMonster(IWorld *world, int32_t groupRecord, NDb::SAdvMapMonster *record, const SMapPlacement &placement);
CObjectBase *CreateRandomTreasure(IWorld *world, NDb::SAdvMapTreasure *record, const SMapPlacement &placement);
// The map artifact of a placed artifact: a fixed one as placed, else one of
// the artifact type that shows a random artifact of the record's class.
CObjectBase *CreateMapArtifact(NDb::SAdvMapArtifact *record, IWorld *world, const SMapPlacement &placement);
// A new artifact drawn among the artifact records that have a model: of the
// class for 0, 1 and 2, of any class for 3. Null when none qualifies (any
// other class value qualifies none). The caller takes the reference.
CArtifact *CreateRandomArtifact(CRMVersionTracker *tracker, int32_t artifactClass);

// The hero of a placed hero record with its army and war machines, its map
// object put in the world's heroes (not on a floor: the caller adds it).
// Null, with a console line, when the record's owner is not a player of the
// world. The caller takes the reference to the map object.
IAdvMapHero *CreateMapHero(IWorld *world, NDb::SAdvMapHero *record, const SMapPlacement &placement);
// A hero of the player at the tile (hero deployment, game set-up): class 1,
// the skill of record 51 at level 1 added, the creatures and war machines
// given, the area it sees revealed, put on the floor and in the world's
// heroes (the floor holds the map object). Null without a player or such a floor.
IAdvMapHero *CreateHero(IWorld *world, IPlayer *player, const SHeroInfo &info, const nstl::vector<SCreatureInfo> &creatures,
	const nstl::vector<SWarMachineInfo> &warMachines, const TCell &tile, int floor);

// The three week cycles: as the map gives them, or drawn when the map asks
// for random cycles or gives fewer than three.
void SetCyclesFromMap(const NDb::SAdvMapDesc *map, IWorld *world);
// Every hero of players 0 to 8 whose placed record says it starts in a
// tavern leaves the map for its player's pool, as it is.
void PoolTavernHeroes(IWorld *world);
// Every hero of players 0 to 8 that stands on the entrance of one of its
// player's towns becomes that town's visiting hero.
void SeatHeroesInTowns(IWorld *world);
// A town's entrance: its cell plus the first of its (turned) active cells.
// False for an object without active cells.
bool GetTownEntranceCell(IAdvMapObject *town, TCell *cell);

// The default name of a hero whose record names none (game content).
inline constexpr const char16_t *DEFAULT_HERO_NAME = u"Wanderer of the Vales";
} // namespace NWorld
