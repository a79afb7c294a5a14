/*
 * Turns an attack on the adventure map into a battle with both sides placed on the grid.
 * StartAdventureCombat works out what the target is, picks terrain, grid kind and scenery, and
 * initialises the battle; one of the three set-ups then creates the armies and places heroes,
 * stacks, war machines and town buildings. Placement reads the grid size and arena kind back from
 * the battle, so Init has to run before it. The side flag runs through all of it: true stands at
 * the low columns, false at the high ones.
 */
#include "world/combat/battle_start.h"

#include "misc/class_registry.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/combat/combat.h"
#include "world/combat/combat_army.h"
#include "world/combat/combat_creature.h"
#include "world/combat/combat_hero.h"
#include "world/combat/combat_spell_cast.h"
#include "world/combat/combat_town_building.h"
#include "world/combat/combat_war_machine.h"
#include "world/kingdom/army_evaluation.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_arena.h"
#include "world/records/db_creature.h"
#include "world/records/db_map_hero_town.h"
#include "world/records/db_map_shared.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

DEFINE_REGISTRATION_UNIT(AdventureBattleStart)

namespace NWorld
{
namespace
{
constexpr float FACING_SIDE_TRUE = 1.5707964f;
constexpr int32_t LARGE_ARMY_CELLS = 7;

// The battle start takes its place in the attack command's seam as soon as
// this unit is part of the program.
[[maybe_unused]] const bool installed = (SetAdventureCombatStart(&StartAdventureCombat), true);
// So does the stunning spell's remaining turns, which the computer's rating
// of a unit reads from below the combat.
[[maybe_unused]] const bool stunnedTurnsInstalled = (SetStunnedTurns(&GetSpellEffectTurns), true);

// A quarter turn (pi / 2) one way or the other, so the two sides face in opposite directions.
float Facing(bool side) { return side ? FACING_SIDE_TRUE : -FACING_SIDE_TRUE; }

CVec3 Midpoint(const CVec3 &a, const CVec3 &b) { return CVec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f); }

bool IsStackPresent(const CCreature *stack) { return IsValidObject(stack) && stack->GetCount() > 0; }

bool IsLargeCreature(NDb::SCreature *creature) { return creature != nullptr && creature->size > 1; }

// Callers pass a newly made unit that nobody holds yet. The local reference keeps it alive until
// both the battle and the army have been given it.
void AddUnit(ICombat *combat, ICombatArmy *army, ICombatBase *unit)
{
	const CObj<ICombatBase> held(unit);
	combat->AddObject(unit);
	army->AddUnit(unit);
}

// The row of a war machine of the kind, -1 where it is not placed.
int32_t GetWarMachineRow(int32_t gridKind, int32_t height, int32_t kind, bool siege, bool side)
{
	if (kind < 0)
		return -1;
	// Kinds of 3 and above share the last entry of the row tables below.
	const int32_t column = kind < 3 ? kind : 3;
	switch (gridKind)
	{
	case 1:
	{
		const int32_t rows[] = {height - 5, height - 9, height - 11, height - 3};
		return rows[column];
	}
	case GRID_SMALL:
	{
		// Kind 1 has no row on the small grid, so such a machine is left out of the battle.
		const int32_t rows[] = {3, -1, 5, 1};
		return rows[column];
	}
	case GRID_LARGE:
	case GRID_SIEGE:
	{
		// Kind 1 gets a row here just for side true in a walled siege; otherwise -1 leaves it out.
		const int32_t rows[] = {5, siege && side ? 8 : -1, 11, 2};
		return rows[column];
	}
	default:
		return height - 2;
	}
}

// Puts the hero's machines into one column near the side's own edge: column 1 for side true, width
// - 2 for the other, which is 14 on a grid 16 wide.
void PlaceWarMachines(ICombat *combat, ICombatArmy *army, CHero *hero, bool side)
{
	int32_t width = 0, height = 0;
	combat->GetGridSize(&width, &height);
	const int32_t column = side ? 1 : width - 2;
	const nstl::vector<CObj<CWarMachine>> machines = hero->GetWarMachines();
	for (const CObj<CWarMachine> &machine : machines)
	{
		if (!IsValid(machine))
			continue;
		const int32_t row = GetWarMachineRow(combat->GetArenaKind(), height, machine->GetKind(), combat->IsWalledSiege(), side);
		if (row < 0)
			continue;
		CVec3 position = combat->CellToPosition(TCombatCell(column, row));
		// A large machine stands between two diagonal cells, the second one nearer the edge. Side
		// true at column 1, row 5 is centred between (1, 5) and (0, 4); the other side uses column
		// + 1.
		if (IsLargeCreature(machine->GetCreature()))
			position = Midpoint(position, combat->CellToPosition(TCombatCell(side ? column - 1 : column + 1, row - 1)));
		AddUnit(combat, army, new CCombatWarMachine(combat, machine, army, position, Facing(side)));
	}
}

// An invalid player becomes null, so an army without an owner is a normal case here. The battle
// receives the army at once, before a unit is added to it.
ICombatArmy *NewArmy(ICombat *combat, IPlayer *player, bool side)
{
	CCombatArmy *army = new CCombatArmy(combat, IsValidObject(player) ? player : nullptr);
	combat->SetArmy(army, side);
	return army;
}

void GiveCombatTo(IPlayer *player, ICombat *combat)
{
	if (IsValidObject(player))
		player->SetCombat(combat);
}
} // namespace

CCombat *CreateAdventureCombat(CObjectBase *tracker) { return CreateCombat(tracker); }

int32_t ArenaTerrainOfType(int32_t terrainType)
{
	// Type 2 and unlisted types fall to 6, the same answer GetArenaTerrainAt gives when it finds
	// no terrain.
	switch (terrainType)
	{
	case 1:
		return 0;
	case 3:
		return 2;
	case 4:
		return 5;
	case 5:
		return 3;
	default:
		return 6;
	}
}

int32_t GetArenaTerrainAt(IWorld *world, int floorIndex, const CVec3 &position)
{
	IAdvMapFloor *floor = world->GetFloor(floorIndex);
	ITerrain *terrain = IsValidObject(floor) ? floor->GetTerrain() : nullptr;
	const NVisit::STerrainInfo *info = IsValidObject(terrain) ? terrain->GetTerrainInfo() : nullptr;
	if (info == nullptr)
		return 6;
	const TCell tile = WorldToTile(position.x, position.y);
	// Empty cells are sorted out first, so the terrain type is read just for cells that have
	// terrain.
	if (IsCellBlockEmpty(*info, tile.x, tile.y))
		return 6;
	return ArenaTerrainOfType(NVisit::GetTerrainTypeAt(*info, tile.x, tile.y));
}

int32_t GetBattleScenery(bool siege, int32_t gridKind)
{
	// The siege flag outranks the grid kind.
	if (siege)
		return SIEGE_SCENERY;
	if (gridKind == 1)
		return KIND1_SCENERY;
	return gridKind == GRID_SMALL ? SMALL_SCENERY : LARGE_SCENERY;
}

int32_t GetTownSceneryNumber(IAdvMapTown *town)
{
	NDb::SAdvMapTown *record = IsValidObject(town) ? town->GetRecord() : nullptr;
	NDb::SAdvMapTownShared *shared = record != nullptr ? record->shared.GetPtr() : nullptr;
	NDb::SArenaDesc *arena = shared != nullptr ? shared->arena.GetPtr() : nullptr;
	return arena != nullptr ? arena->GetRecordNumber() : 0;
}

nstl::vector<NDb::SArenaBuilding *> GetTownBattleBuildings(IAdvMapTown *town)
{
	nstl::vector<NDb::SArenaBuilding *> buildings;
	NDb::SAdvMapTown *record = IsValidObject(town) ? town->GetRecord() : nullptr;
	NDb::SAdvMapTownShared *shared = record != nullptr ? record->shared.GetPtr() : nullptr;
	NDb::SAdvMapTownCombat *combat = shared != nullptr ? shared->combat.GetPtr() : nullptr;
	if (combat == nullptr)
		return buildings;
	// References that resolve to no record are dropped, so callers can use the pointers without a
	// null test.
	for (const NDb::CRecordRef<NDb::SArenaBuilding> &building : combat->buildings)
		if (building.GetPtr() != nullptr)
			buildings.push_back(building.GetPtr());
	return buildings;
}

// Counts creature size per stack, not the number of creatures in it. Seven stacks of size 1 give 7
// and are not large; making one of them size 2 gives 8 and is. Empty stacks and those without a
// creature record add nothing.
bool IsLargeArmy(const nstl::vector<CObj<CCreature>> &stacks)
{
	int32_t cells = 0;
	for (const CObj<CCreature> &stack : stacks)
		if (IsStackPresent(stack) && stack->GetCreature() != nullptr)
			cells += stack->GetCreature()->size;
	return cells > LARGE_ARMY_CELLS;
}

// Spreads the stacks over one column, first slot at the highest row, by moving an offset down from
// height - 2. Three small stacks on the 11 x 9 grid leave 9 - 3 - 2 = 4 free rows; with gaps at
// the ends too that is 4 / 4 = 1 row per gap, and the stacks land on rows 6, 4 and 2. An empty
// army places nothing.
void PlaceStacks(ICombat *combat, ICombatArmy *army, const nstl::vector<CObj<CCreature>> &slots, bool side, int32_t wallLevel)
{
	if (!IsValidObject(combat) || !IsValid(army))
		return;
	int32_t width = 0, height = 0;
	combat->GetGridSize(&width, &height);
	const int32_t gridKind = combat->GetArenaKind();
	const int32_t margin = gridKind == 1 ? 1 : 2;
	const int32_t column = side ? margin : width - margin - 1;
	const int32_t rowStep = gridKind == 1 ? 2 : 1;

	// A copy: the slots may belong to an army that changes while units are made.
	const nstl::vector<CObj<CCreature>> stacks = slots;
	int32_t present = 0;
	int32_t cells = 0;
	for (const CObj<CCreature> &stack : stacks)
	{
		if (!IsStackPresent(stack))
			continue;
		++present;
		// A large creature takes two rows, whatever its exact size.
		cells += IsLargeCreature(stack->GetCreature()) ? 2 : 1;
	}
	const bool full = present == 7;
	// Two rows are kept out of the count. Seven large stacks on 16 rows give 16 - 14 - 2 = 0, so
	// they stand without gaps from row 14 down to row 1.
	int32_t free = height - cells - 2;
	// With more free rows than occupied ones, gaps are also left before the first and after the
	// last stack; otherwise gaps lie between stacks alone.
	const bool endGaps = free > cells;
	const int32_t gaps = endGaps ? present + 1 : present - 1;
	// One stack alone has no gap between stacks.
	const int32_t gap = gaps > 0 ? free / gaps : 0;
	int32_t offset = 0;
	if (endGaps)
	{
		offset = gap;
		free -= 2 * gap;
	}
	// The rows that the regular gaps of the coming stacks will use. While free is larger, division
	// left rows over, and the loop hands them out one per stack.
	int32_t spread = gap * present;

	for (size_t slot = 0; slot < stacks.size(); ++slot)
	{
		CCreature *stack = stacks[slot];
		if (!IsStackPresent(stack))
			continue;
		int32_t row = height - offset - 2;
		int32_t cellColumn = column;
		// Behind walls of level 2 or more, defenders in rows 7 to 9 stand one column nearer the
		// attacker: 14 instead of 15 on the siege grid, which is 18 wide.
		if (!side && wallLevel > 1 && row >= 7 && row <= 9)
			--cellColumn;
		CVec3 position;
		if (gridKind == 1)
		{
			// With all seven slots filled, the fourth stack moves up one row and the later ones
			// two, which widens the spacing around the fourth.
			if (full && slot >= 3)
				row += slot >= 4 ? 2 : 1;
			position = combat->CellToPosition(TCombatCell(cellColumn, row));
		}
		else
		{
			position = combat->CellToPosition(TCombatCell(cellColumn, row));
			if (IsLargeCreature(stack->GetCreature()))
			{
				// The second cell lies one row down and one column towards the enemy. The extra
				// offset below reserves that row, so the next stack does not overlap it.
				const TCombatCell other(side ? cellColumn + 1 : cellColumn - 1, row - 1);
				position = Midpoint(position, combat->CellToPosition(other));
				++offset;
			}
		}
		AddUnit(combat, army, new CCombatCreature(combat, stack, army, position, Facing(side)));
		spread -= gap;
		free -= gap;
		offset += gap;
		// Two small stacks on 9 rows start with gap 1, spread 2 and free 3. After the first stack
		// spread is 1 and free is 2, so one more row is skipped and the rows become 6 and 3
		// instead of 6 and 4.
		if (spread < free)
		{
			++offset;
			--free;
		}
		offset += rowStep;
	}
}

// Places the hero in the corner at the high rows, then the stacks and machines. The hero joins the
// army through SetHero, not AddUnit, so it is kept apart from the army's units.
void PlaceHeroSide(ICombat *combat, ICombatArmy *army, CHero *hero, bool side, int32_t wallLevel)
{
	if (!IsValidObject(combat) || !IsValid(army) || !IsValidObject(hero))
		return;
	int32_t width = 0, height = 0;
	combat->GetGridSize(&width, &height);
	const int32_t gridKind = combat->GetArenaKind();
	const int32_t column = side ? (gridKind != 1 ? 1 : 0) : width - 1;
	const int32_t row = height - 2;
	CVec3 position = combat->CellToPosition(TCombatCell(column, row));
	// Outside grid kind 1 the hero stands between two diagonal cells. On the 11 x 9 grid the
	// defender is centred between (10, 7) and (9, 6), the attacker between (1, 7) and (0, 6).
	if (gridKind != 1)
		position = Midpoint(position, combat->CellToPosition(TCombatCell(column - 1, height - 3)));
	const CObj<CCombatHero> unit = new CCombatHero(army, hero, position, Facing(side));
	army->SetHero(unit);
	combat->AddObject(unit);
	PlaceStacks(combat, army, hero->GetArmy(), side, wallLevel);
	PlaceWarMachines(combat, army, hero, side);
}

void PlaceGuards(ICombat *combat, IAdvMapGuarded *guarded, bool side)
{
	if (!IsValidObject(combat) || !IsValidObject(guarded))
		return;
	// Guards fight for no player; the army keeps the guarded object instead.
	ICombatArmy *army = NewArmy(combat, nullptr, side);
	army->SetGuardedObject(guarded);
	PlaceStacks(combat, army, guarded->GetGuards(), side, NO_WALLS);
}

void PlaceTownBuildings(IAdvMapTown *town, ICombat *combat, ICombatArmy *army, int32_t wallLevel)
{
	if (!IsValidObject(combat) || !IsValid(army))
		return;
	for (NDb::SArenaBuilding *building : GetTownBattleBuildings(town))
	{
		// Buildings of kinds 3 and 4 appear from wall level 2 on. The level passed in has to be at
		// least 1, because level - 1 is handed to the building below.
		if ((building->kind == 3 || building->kind == 4) && wallLevel <= 1)
			continue;
		const TCombatCell cell(static_cast<int32_t>(building->cell.x), static_cast<int32_t>(building->cell.y));
		// The walls of each level have their own list of damage-phase models.
		AddUnit(combat, army,
			new CCombatTownBuilding(combat, building, army, combat->CellToPosition(cell), Facing(false), wallLevel - 1, wallLevel));
	}
}

void PlaceTownDefence(CHero *defender, ICombatArmy *army, IAdvMapTown *town, ICombat *combat)
{
	if (!IsValidObject(combat) || !IsValid(army) || !IsValidObject(town))
		return;
	army->SetTown(town);
	const int32_t wallLevel = town->GetBuildingLevel(TOWN_WALLS_BUILDING);
	// A defending hero brings his own army, and the garrison is then not placed. The garrison
	// fights when there is no valid hero.
	if (IsValidObject(defender))
		PlaceHeroSide(combat, army, defender, false, wallLevel);
	else
		PlaceStacks(combat, army, town->GetGarrison(), false, wallLevel);
	if (wallLevel >= 1)
		PlaceTownBuildings(town, combat, army, wallLevel);
}

void SetUpHeroBattle(ICombat *combat, CHero *attacker, CHero *defender)
{
	if (!IsValidObject(combat) || !IsValidObject(attacker) || !IsValidObject(defender))
		return;
	ICombatArmy *attackers = NewArmy(combat, attacker->GetPlayer(), true);
	ICombatArmy *defenders = NewArmy(combat, defender->GetPlayer(), false);
	PlaceHeroSide(combat, attackers, attacker, true, NO_WALLS);
	PlaceHeroSide(combat, defenders, defender, false, NO_WALLS);
	// The players receive the battle last, when both armies are complete.
	GiveCombatTo(attacker->GetPlayer(), combat);
	GiveCombatTo(defender->GetPlayer(), combat);
}

void SetUpGuardBattle(ICombat *combat, CHero *attacker, IAdvMapGuarded *guarded)
{
	if (!IsValidObject(combat) || !IsValidObject(attacker) || !IsValidObject(guarded))
		return;
	ICombatArmy *attackers = NewArmy(combat, attacker->GetPlayer(), true);
	PlaceHeroSide(combat, attackers, attacker, true, NO_WALLS);
	PlaceGuards(combat, guarded, false);
	GiveCombatTo(attacker->GetPlayer(), combat);
}

void SetUpSiege(ICombat *combat, CHero *attacker, IAdvMapTown *town)
{
	if (!IsValidObject(combat) || !IsValidObject(attacker) || !IsValidObject(town))
		return;
	IPlayer *owner = town->GetOwner();
	ICombatArmy *attackers = NewArmy(combat, attacker->GetPlayer(), true);
	ICombatArmy *defenders = NewArmy(combat, owner, false);
	PlaceHeroSide(combat, attackers, attacker, true, NO_WALLS);
	CHero *defender = town->GetHero(false);
	// The hero from GetHero(false) has precedence; the one from GetHero(true) defends just when
	// the first is missing. With neither, PlaceTownDefence gets null and uses the garrison.
	if (!IsValidObject(defender))
		defender = town->GetHero(true);
	PlaceTownDefence(IsValidObject(defender) ? defender : nullptr, defenders, town, combat);
	GiveCombatTo(attacker->GetPlayer(), combat);
	GiveCombatTo(owner, combat);
}

// Checks the parties before creating anything, so a refused attack leaves no battle behind. A
// target that fits several kinds is treated as a hero first, then as a guarded object, then as a
// town.
bool StartAdventureCombat(IWorld *world, CObjectBase *target, CObjectBase *attacker)
{
	IAdvMapHero *attackingHero = dynamic_cast<IAdvMapHero *>(attacker);
	if (!IsValidObject(world) || !IsValidObject(attackingHero) || !IsValidObject(attackingHero->GetHero()) || !IsValidObject(target))
		return false;
	IAdvMapHero *targetHero = dynamic_cast<IAdvMapHero *>(target);
	IAdvMapGuarded *guarded = dynamic_cast<IAdvMapGuarded *>(target);
	IAdvMapTown *town = dynamic_cast<IAdvMapTown *>(target);
	IAdvMapObject *place = dynamic_cast<IAdvMapObject *>(target);
	CHero *defendingHero = targetHero != nullptr ? targetHero->GetHero() : nullptr;
	if (targetHero != nullptr && !IsValidObject(defendingHero))
		return false;
	if (targetHero == nullptr && guarded == nullptr && town == nullptr)
		return false;
	CHero *hero = attackingHero->GetHero();

	const int32_t terrain = place != nullptr ? GetArenaTerrainAt(world, place->GetFloor(), place->GetPosition()) : 6;
	const CObj<CCombat> combat = CreateAdventureCombat(world->GetVersionTracker());
	if (!IsValid(combat))
		return false;
	int32_t gridKind = GRID_SMALL;
	bool siege = false;
	int32_t townScenery = 0;
	if (targetHero != nullptr)
	{
		// One large army on either side is enough for the large grid.
		if (IsLargeArmy(hero->GetArmy()) || IsLargeArmy(defendingHero->GetArmy()))
			gridKind = GRID_LARGE;
	}
	else if (guarded != nullptr)
	{
		if (IsLargeArmy(hero->GetArmy()) || IsLargeArmy(guarded->GetGuards()))
			gridKind = GRID_LARGE;
	}
	else
	{
		// A town without walls is fought on the large open grid, not as a siege.
		siege = town->GetBuildingLevel(TOWN_WALLS_BUILDING) >= 1;
		gridKind = siege ? GRID_SIEGE : GRID_LARGE;
		townScenery = GetTownSceneryNumber(town);
	}
	combat->Init(world, world->GetParamA(), world->GetWeekKind(), gridKind, siege, terrain, townScenery);
	// Asks the battle for its siege flag and arena kind, so this has to follow Init.
	combat->CreateObjectSet(GetBattleScenery(combat->IsWalledSiege(), combat->GetArenaKind()), true);

	if (targetHero != nullptr)
		SetUpHeroBattle(combat, hero, defendingHero);
	else if (guarded != nullptr)
	{
		SetUpGuardBattle(combat, hero, guarded);
		// A computer player's fight against guards runs without visuals; its attacks on heroes and
		// towns keep them.
		IPlayer *player = hero->GetPlayer();
		if (IsValidObject(player) && player->GetKind() == PLAYER_COMPUTER)
			combat->SetNoVisuals(true);
	}
	else
		SetUpSiege(combat, hero, town);
	return true;
}
} // namespace NWorld
