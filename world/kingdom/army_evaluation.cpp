/*
 * Reduces two armies to one record of totals and weighted means, then answers from it whether one
 * side's damage would destroy the other. The combat path and the map path both gather running sums
 * in SSideSums, whose Finish turns them into means after the loop. The combat path also rates each
 * unit with RateCombatUnit. The defeat tests read only the record, so one of the two evaluations
 * has to fill it first. The one piece of shared state is the installed source of stunned turns.
 */
#include "world/kingdom/army_evaluation.h"

#include <algorithm>

#include "world/kingdom/creature.h"
#include "world/records/db_creature.h"
#include "world/records/db_rpg_stats.h"
#include "world/rules/atb_info.h"
#include "world/state/combat_interface.h"

namespace NWorld
{
namespace
{
// Ability 0 marks a shooter; ability 1 lets it fight in melee unpunished.
constexpr int32_t ABILITY_SHOOTER = 0;
constexpr int32_t ABILITY_NO_MELEE_PENALTY = 1;

TStunnedTurns stunnedTurns = nullptr;

// Standard turns left of the stunning spell on the unit (0 without one, or
// while no combat is linked to tell).
float GetStunnedTurns(ICombatBase *unit) { return stunnedTurns != nullptr ? stunnedTurns(unit) : 0.0f; }

// The running sums of one side before the divisions.
struct SSideSums
{
	SArmySideEvaluation *side;
	float attackSum = 0;
	float defenceSum = 0;
	// Starts at 1 instead of 0, so units all rated 1.0 with 100 damage in total give 101 / 100 =
	// 1.01.
	float ratingSum = 1.0f;

	// Resetting the target lets a caller reuse a record, and it is also what leaves zeros behind
	// for a missing army.
	explicit SSideSums(SArmySideEvaluation *target) : side(target) { *side = SArmySideEvaluation(); }

	// Divides by the totals gathered in the side, so it must run after the last unit. A total of 0
	// skips its division and keeps the defaults.
	void Finish(bool withRating)
	{
		if (side->damage != 0)
		{
			side->attack = attackSum / side->damage;
			if (withRating)
				side->damageFactor = ratingSum / side->damage;
		}
		if (side->health != 0)
			side->defence = defenceSum / side->health;
	}
};

void EvaluateCombatSide(SArmySideEvaluation *side, ICombatArmy *army)
{
	SSideSums sums(side);
	if (IsValid(army))
	{
		nstl::vector<CPtr<ICombatBase>> units;
		army->GetActiveUnits(&units);
		for (const CPtr<ICombatBase> &unit : units)
		{
			if (!IsValid(unit))
				continue;
			// Count and health are read at this same moment, so both describe one state of the
			// stack.
			const uint32_t busy = unit->GetBusyUntil();
			const int32_t count = unit->GetCountAt(busy);
			// The whole product is formed before halving and a remaining half is dropped: 3
			// creatures of 1 to 2 damage give 3 * 3 / 2 = 4.
			const int32_t damage = count * (unit->GetMinDamage() + unit->GetMaxDamage()) / 2;
			side->damage += damage;
			sums.attackSum += float(damage) * float(unit->GetAttack());
			const int32_t health = unit->GetTotalHealthAt(busy);
			side->health += health;
			sums.defenceSum += float(health) * float(unit->GetDefence());
			// Other kinds of units add to damage and health but not here, and the defeat tests
			// compare against this figure.
			if (dynamic_cast<ICombatCreature *>(unit.GetPtr()) != nullptr)
				side->creatureHealth += health;
			sums.ratingSum += RateCombatUnit(unit) * float(damage);
		}
	}
	sums.Finish(true);
}

// Works from the creature records and the counts alone; a stack's luck and morale do not enter.
void EvaluateMapSide(SArmySideEvaluation *side, const nstl::vector<CObj<CCreature>> &stacks)
{
	SSideSums sums(side);
	for (const CObj<CCreature> &stack : stacks)
	{
		// A count below zero would subtract from the totals, so it is skipped like an empty stack.
		if (!IsValid(stack) || stack->GetCount() <= 0 || stack->GetCreature() == nullptr)
			continue;
		const NDb::SCreature *record = stack->GetCreature();
		const int32_t count = stack->GetCount();
		const int32_t damage = count * (record->maxDamage + record->minDamage) / 2;
		side->damage += damage;
		side->health += count * record->health;
		sums.attackSum += float(record->attack) * float(damage);
		sums.defenceSum += float(count) * float(record->defence) * float(record->health);
	}
	side->creatureHealth = side->health;
	// Map stacks are not rated, so damageFactor keeps its default of 1.
	sums.Finish(false);
}
} // namespace

// The returned source lets a caller put the earlier one back later.
TStunnedTurns SetStunnedTurns(TStunnedTurns source)
{
	const TStunnedTurns previous = stunnedTurns;
	stunnedTurns = source;
	return previous;
}

void EvaluateArmies(SArmyEvaluation *record, ICombatArmy *first, ICombatArmy *second)
{
	if (record == nullptr)
		return;
	EvaluateCombatSide(&record->sides[0], second);
	EvaluateCombatSide(&record->sides[1], first);
}

void EvaluateMapArmies(SArmyEvaluation *record, const nstl::vector<CObj<CCreature>> &first,
	const nstl::vector<CObj<CCreature>> &second)
{
	if (record == nullptr)
		return;
	EvaluateMapSide(&record->sides[0], second);
	EvaluateMapSide(&record->sides[1], first);
}

// Starts from 1 and adds or subtracts a small share per property; luck 1 and morale 2 alone make
// 1.3. The range is applied once at the end, so gains and losses can cancel out before it.
float RateCombatUnit(ICombatBase *unit)
{
	if (!IsValid(unit))
		return 0.1f;
	float value = 1.0f + 0.1f * float(unit->GetLuck()) + 0.1f * float(unit->GetMorale());
	// A stunned unit loses the turns it cannot act.
	const float stunned = GetStunnedTurns(unit);
	// The cap limits the loss to 5 * 0.1666667, about 0.83; two turns cost about 0.33.
	if (stunned > 0.1f)
		value -= std::min(stunned, 5.0f) * 0.1666667f;
	ICombat *combat = unit->GetCombat();
	// A unit without a valid combat is measured on the curve that is not turn-based.
	const bool turnBased = IsValid(combat) && combat->IsTurnBased();
	const float barSeconds = RPGStatsCurve(turnBased, unit->GetInitiative());
	// A curve value below the reference raises the rating, by 0.05 for each whole unit of
	// difference.
	value += (0.001f * RPGStatsCurveScaled(turnBased) - barSeconds) * 0.05f;
	// Speed counts from 5: speed 7 adds 0.1, speed 3 takes 0.1 away. Shooters get no speed term.
	if (!unit->HasAbility(ABILITY_SHOOTER))
		value += float(unit->GetSpeed() - 5) * 0.05f;
	else if (!unit->CanShoot() && !unit->HasAbility(ABILITY_NO_MELEE_PENALTY))
		value -= 0.5f;
	const CATBInfo *bar = unit->GetATBInfo();
	if (bar != nullptr && bar->GetPosition() > 0.75f)
		value += 0.1f;
	return std::clamp(value, 0.1f, 3.0f);
}

// Attack 10 against defence 5 gives 1.5, the reverse 0.75. The limits are reached at 20 points
// above and 18 points below.
float EvaluationAttackFactor(float attack, float defence)
{
	const float difference = attack - defence;
	const float factor = difference >= 0 ? 1.0f + 0.1f * difference : 1.0f + 0.05f * difference;
	return std::clamp(factor, 0.1f, 3.0f);
}

bool IsSideOneBeaten(const SArmyEvaluation &record)
{
	const SArmySideEvaluation &enemy = record.sides[0];
	const SArmySideEvaluation &own = record.sides[1];
	// Strictly less, so damage equal to the health leaves the side standing. With health 100,
	// damage 80, attack 8 and defence 5 the test is 100 < 1.3 * 80 = 104: beaten.
	return float(own.creatureHealth) < EvaluationAttackFactor(enemy.attack, own.defence) * float(enemy.damage);
}

bool IsSideZeroBeaten(const SArmyEvaluation &record)
{
	return IsSideZeroBeatenWithFactor(record, 1.0f);
}

// A factor of 0.5 asks whether half of side 1's damage would be enough.
bool IsSideZeroBeatenWithFactor(const SArmyEvaluation &record, float factor)
{
	const SArmySideEvaluation &own = record.sides[0];
	const SArmySideEvaluation &enemy = record.sides[1];
	return float(own.creatureHealth) < EvaluationAttackFactor(enemy.attack, own.defence) * float(enemy.damage) * factor;
}
} // namespace NWorld
