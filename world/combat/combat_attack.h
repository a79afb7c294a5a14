#pragma once
// The blows of a battle: a creature stack's attack (melee, shot or area
// ability) with its luck, bash and the target's retaliation; a town tower's
// shot at a unit; the catapult's shot at a town building; a hero's strike.
// Each resolves the action at once in combat time (the arena clock), queues
// the units' animations and answers the time at which the action is over.
// Random numbers come from the world's tracker, so peers and replays agree.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/state/combat_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NWorld
{
class IRMVersionTracker;

// What one exchange of blows works on.
struct SAttackInfo
{
	IRMVersionTracker *random = nullptr;
	ICombat *combat = nullptr;
	ICombatBase *attacker = nullptr;
	// The main target; null for a leap that lands without one.
	ICombatBase *target = nullptr;
	// Every unit the blow reaches: the main target, or all units of an area.
	nstl::vector<CPtr<ICombatBase>> targets;
	TCombatCells cells;
	bool ranged = false;
	nstl::vector<CVec3> path;
	// 0 for an ordinary blow, else the ability (14, 15, 27 reach an area).
	int32_t ability = 0;
	// A trial run: average damage, no bash, no combat-log lines.
	bool noVisuals = false;
};

// The bash succeeds on a roll of 0..100 below this.
constexpr int32_t BASH_CHANCE = 20;
// A hero's strike starts this long after the hero has flown to the target.
constexpr uint32_t HERO_STRIKE_DELAY = 500;
// The hero skill that strengthens the catapult.
constexpr int32_t SKILL_BALLISTICS = 5;
// Town-building kinds the catapult treats apart: 3 the keep, 4 never hit.
constexpr int32_t TOWN_BUILDING_KEEP = 3;
constexpr int32_t TOWN_BUILDING_UNTOUCHABLE = 4;

// A stack's move (along the path, unless it leaps: ability 27 walks after the
// blow) and attack on the target, repeated once for a double shot; the
// attacker's bar resets unless good morale gave it an early turn, and an
// action event is queued for a blow without ability. 0 without attacker or battle.
uint32_t ExecuteCreatureAttack(IRMVersionTracker *random, ICombatBase *attacker, ICombatBase *target, bool noVisuals, bool ranged,
	const nstl::vector<CVec3> &path, int32_t ability, int32_t cellX, int32_t cellY);
// One exchange from time: luck, bash, the blow on every reached unit, the
// bashed target's bar reset and the retaliation. Answers the end.
uint32_t CreatureAttack(uint32_t time, SAttackInfo &info, int32_t cellX);
// A tower's shot for the town's bonus damage (at least 1). 0 when either is missing.
uint32_t ShootAtCreature(ICombatBase *tower, ICombatBase *target);
// The catapult's shot (twice with ability 4) at the building. 0 when either is missing.
uint32_t ShootAtTarget(ICombatBase *catapult, ICombatBase *building, IRMVersionTracker *random);
// One catapult stone: 100 + 50 per ballistics level; it may strike another
// building than the aimed one. Answers the moment of impact.
uint32_t CatapultShot(uint32_t time, ICombatBase *building, ICombatBase *catapult, IRMVersionTracker *random);
// The hero flies to the target along the flight path (the hero's and the
// target's positions when it holds fewer than two points), strikes, and is
// put back on the path's first point; a spell event shows the strike. 0
// (nothing done) when either is missing.
uint32_t HeroAttack(ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike, bool noVisuals,
	const nstl::vector<CVec3> *flightPath = nullptr);

// The line goes to the general console channel.
void WriteCombatLog(const nstl::wstring &line);
} // namespace NWorld
