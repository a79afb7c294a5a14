#pragma once
// The computer's condensed view of two armies: per side the damage it deals,
// the health it has (and the part held by creature stacks), its mean attack
// and defence and how well its units are placed to use their damage. The
// combat computer player scores its candidate actions with it, the hero on
// the map compares armies with it, and the defeat tests say whether one side
// would destroy the other at once.
//
// Side 0 always describes the army given second, side 1 the army given first.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NWorld
{
class CCreature;
class ICombatArmy;
class ICombatBase;

struct SArmySideEvaluation
{
	// Sum of count x (min damage + max damage) / 2 over the units.
	int32_t damage = 0;
	int32_t health = 0;
	// The part of health held by living creature stacks.
	int32_t creatureHealth = 0;
	// Damage-weighted mean attack, health-weighted mean defence.
	float attack = 0;
	float defence = 0;
	// Rating-weighted damage share; 1 when the side deals no damage.
	float damageFactor = 1.0f;

	bool operator==(const SArmySideEvaluation &other) const = default;
};

struct SArmyEvaluation
{
	SArmySideEvaluation sides[2];

	bool operator==(const SArmyEvaluation &other) const = default;
};

// Fills the record from two combat armies' active units, each read at its own
// busy-until time: side 0 from second, side 1 from first. A missing army
// gives a side of zeros.
void EvaluateArmies(SArmyEvaluation *record, ICombatArmy *first, ICombatArmy *second);
// The same from two lists of adventure-map stacks (living stacks only; all
// of their health counts as creature health).
void EvaluateMapArmies(SArmyEvaluation *record, const nstl::vector<CObj<CCreature>> &first,
	const nstl::vector<CObj<CCreature>> &second);
// The standard turns left of the stunning spell on a combat unit. The combat
// sits above this library and installs it, as it installs the battle start.
using TStunnedTurns = float (*)(ICombatBase *unit);
// Installs the source; returns the one installed before (null at first).
TStunnedTurns SetStunnedTurns(TStunnedTurns source);
// How well a unit can use its damage now: luck, morale, a stunning spell on
// it, its initiative and speed, a bar close to full. Within [0.1, 3.0].
float RateCombatUnit(ICombatBase *unit);

// The attack factor of the damage rules: 1 + 0.1 per point of attack above
// defence, 1 + 0.05 per point below, within [0.1, 3.0].
float EvaluationAttackFactor(float attack, float defence);
// Side 1 would be destroyed at once by side 0's damage.
bool IsSideOneBeaten(const SArmyEvaluation &record);
// Side 0 would be destroyed at once by side 1's damage.
bool IsSideZeroBeaten(const SArmyEvaluation &record);
// The same with side 1's damage scaled by the factor.
bool IsSideZeroBeatenWithFactor(const SArmyEvaluation &record, float factor);
} // namespace NWorld
