#pragma once
// The start of a battle on the adventure map: a hero attacks another hero, a
// guarded object (a wandering monster, a guarded building) or a town. The
// start chooses the arena (terrain, grid kind, siege, scenery) from the
// place and the armies, creates the battle and its two armies, places every
// unit on the grid and hands the battle to the players. The attacker is
// always side true, the defender side false. The attack command runs it
// through the battle-start seam (world/attack_hero_cmd.h), where this unit
// installs itself when it is linked.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/combat_interface.h"
#include "world/state/world_interface.h"

namespace NDb
{
struct SArenaBuilding;
}

namespace NWorld
{
class CCombat;

// Grid kinds of a battle start: 11 x 9, 16 x 16 and the siege's 18 x 16.
constexpr int32_t GRID_SMALL = 2;
constexpr int32_t GRID_LARGE = 3;
constexpr int32_t GRID_SIEGE = 4;
// The town building whose level gives the walls.
constexpr int32_t TOWN_WALLS_BUILDING = 1;
// Outside a siege there are no walls.
constexpr int32_t NO_WALLS = -1;
// The scenery of a siege, and of the grid kinds 1, 2 and the others.
constexpr int32_t SIEGE_SCENERY = 39;
constexpr int32_t KIND1_SCENERY = 13;
constexpr int32_t SMALL_SCENERY = 28;
constexpr int32_t LARGE_SCENERY = 26;

// True when a battle between the attacking hero's map object and the target
// (a hero's map object, a guarded object or a town) was started.
bool StartAdventureCombat(IWorld *world, CObjectBase *target, CObjectBase *attacker);
// A new battle over the tracker; null for something that is not a tracker.
CCombat *CreateAdventureCombat(CObjectBase *tracker);

// The arena terrain of the cell the position lies in on the floor: 6 on
// empty (water) cells, else by the terrain type.
int32_t GetArenaTerrainAt(IWorld *world, int floorIndex, const CVec3 &position);
int32_t ArenaTerrainOfType(int32_t terrainType);
// The scenery record of a battle by its siege flag and grid kind.
int32_t GetBattleScenery(bool siege, int32_t gridKind);
// The town's battle scenery number, 0 without one.
int32_t GetTownSceneryNumber(IAdvMapTown *town);
// The sum of the stacks' creature sizes exceeds 7.
bool IsLargeArmy(const nstl::vector<CObj<CCreature>> &stacks);

// The three set-ups; each does nothing when a party is missing.
void SetUpHeroBattle(ICombat *combat, CHero *attacker, CHero *defender);
void SetUpGuardBattle(ICombat *combat, CHero *attacker, IAdvMapGuarded *guarded);
void SetUpSiege(ICombat *combat, CHero *attacker, IAdvMapTown *town);

// Placement. The wall level is NO_WALLS outside a siege.
void PlaceHeroSide(ICombat *combat, ICombatArmy *army, CHero *hero, bool side, int32_t wallLevel);
void PlaceStacks(ICombat *combat, ICombatArmy *army, const nstl::vector<CObj<CCreature>> &slots, bool side, int32_t wallLevel);
void PlaceGuards(ICombat *combat, IAdvMapGuarded *guarded, bool side);
void PlaceTownDefence(CHero *defender, ICombatArmy *army, IAdvMapTown *town, ICombat *combat);
void PlaceTownBuildings(IAdvMapTown *town, ICombat *combat, ICombatArmy *army, int32_t wallLevel);
// The town's battle buildings (walls, gate, towers), none without a record.
nstl::vector<NDb::SArenaBuilding *> GetTownBattleBuildings(IAdvMapTown *town);
} // namespace NWorld
