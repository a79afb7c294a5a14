#pragma once
// From a target to a command: when the player clicks a target on the arena
// or the combat computer player picks one, these builders check that the
// action is allowed, find the path and the points the unit will pass, fill
// the damage preview when asked, and answer the command (null when the
// action is not allowed). They change nothing in the world. The occupancy
// and path routines serve the screens' movement highlighting and the spell
// rules too.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/rules/grid_path_search.h"
#include "world/state/combat_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NWorld
{
class CHeroAttackCmd;
class CMoveAttackCreatureCmd;
class CShootCreatureCmd;

// The arena's occupancy as the unit sees it (the unit itself never blocks):
// obstacles and the active units of both sides unless ignoreBlockers; on a
// square arena the second and the last-but-one columns are closed except
// where a unit stands; for a large unit every cell its 2x2 body (anchored at
// the larger corner) cannot take is closed.
void BuildBlockMap(ICombat *combat, SBlockMap *map, bool ignoreBlockers, ICombatBase *unit);
// Whether the unit can get to the cell this turn (path cost at most twice its speed).
bool CanMoveTo(ICombat *combat, ICombatBase *unit, const TCombatCell &cell, int32_t speed);
// The cheapest path from start to the destination, or with a target to the
// cheapest free cell from which it can be attacked; the points are the
// cells' centres (a flying unit's only the first and the last). Over the
// speed: false without overBudget, else overBudget is set and the path cut
// to the speed unless keepWhole.
bool ComputeMovePath(ICombat *combat, ICombatBase *unit, const TCombatCell &start, ICombatBase *target, const TCombatCell &destination,
	bool *overBudget, bool keepWhole, int32_t speed, nstl::vector<CVec3> *points);
// The neighbours of the target's cells (for a large attacker, the
// anchors of every 2x2 body covering one), without repeats.
void AttackCellsAround(const TCombatCells &targetCells, const SBlockMap &map, CGridPath *candidates, bool large);
// Each later repeat of a cell is overwritten by the last cell and the list shrinks.
void RemoveDuplicateCells(CGridPath *cells);
// The living town buildings of the defending side a siege shot may still
// aim at: kinds other than 3 and 4, without the excluded one, in army order.
void GetSiegeTargets(ICombat *combat, nstl::vector<CPtr<ICombatTownBuilding>> *list, ICombatBase *excluded);

// Null unless the hero is a combat hero and the target a mobile unit.
CHeroAttackCmd *BuildHeroAttackCommand(nstl::wstring *preview, ICombat *combat, ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike,
	bool flag);
// Null unless a creature stack can walk (and attack a living mobile target)
// there. Over its speed with overBudget asked and flag clear: a walk as far
// as the speed allows, without attack.
CMoveAttackCreatureCmd *BuildMoveAttackCommand(nstl::wstring *preview, bool *overBudget, ICombat *combat, ICombatBase *stack,
	ICombatBase *target, const TCombatCell &destination, bool flag);
// The catapult aims at active town buildings (the keep last), a tower that
// can shoot at a mobile unit, anything else at a mobile unit or none.
CShootCreatureCmd *BuildShootCommand(nstl::wstring *preview, ICombat *combat, ICombatBase *shooter, ICombatBase *target, int32_t cellX,
	int32_t cellY, bool flag);
} // namespace NWorld
