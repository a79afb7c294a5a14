#pragma once
// Abilities of units: the actions of creature stacks, war machines and heroes
// that spell records of the ability school describe (ids 12 to 27), the
// cells and units an area ability hits, and the fixed table of which
// creature or war machine has which numbered ability.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/state/combat_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NWorld
{
// A stack with this ability ignores spell 8 (its bar cannot be held).
constexpr int32_t ABILITY_SPELL8_IMMUNE = 10;

// HasAbility (n) of a creature stack whose creature record is number
// creatureRecord and has that many shots.
bool CreatureHasAbility(int32_t creatureRecord, int32_t shots, int32_t n);
// HasAbility (n) of a war machine of the kind (0 to 3), given the levels of
// skills 7 and 8 of its army's hero (0 without a hero).
bool WarMachineHasAbility(int32_t kind, int32_t skill7Level, int32_t skill8Level, int32_t n);

// The wide name (chunk 3) of the creature record; empty when there is none.
nstl::wstring GetCreatureName(int32_t creatureRecord);

// The walk of the caster to a cell next to the target within its speed (the
// points it passes; one point when it stands there already). False when the
// target cannot be reached this turn.
bool FindWalkToTarget(ICombatBase *caster, ICombatBase *target, nstl::vector<CVec3> *points);

// Casts the ability (school 4, not 13) after checking it; answers the end
// time of the caster's action, the combat's present time when nothing happened.
uint32_t CastAbility(NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, const TCombatCell &cell);

// The units and cells an area ability aimed at the cell hits (14: the cell's
// neighbours then the cell, without the caster's own cells; 27: the cell).
// True for spells 14, 15 and 27 (nothing is collected for 15).
bool CollectAreaTargets(nstl::vector<CPtr<ICombatBase>> *units, TCombatCells *cells, ICombatBase *caster,
	const TCombatCell &cell, int32_t spellId);
} // namespace NWorld
