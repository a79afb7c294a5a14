#pragma once
// The damage rules of a battle: the strength of one blow from the two units'
// values, the heroes' skills and the luck of the blow; whether the struck
// unit strikes back and why not; how many creatures a blow kills; and the
// preview texts the arena screen shows before an action is ordered. All of
// it reads the units through ICombatBase only and changes nothing, except
// that a rolled blow draws random numbers from the world's tracker.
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
class CHero;
class IRMVersionTracker;

// The numbered abilities the damage rules read (ICombatBase::HasAbility).
constexpr int32_t BLOW_ABILITY_RANGED_ATTACKER = 0;
constexpr int32_t BLOW_ABILITY_NO_MELEE_PENALTY = 1;
constexpr int32_t BLOW_ABILITY_NO_RETALIATION = 2;
constexpr int32_t BLOW_ABILITY_DOUBLE_SHOT = 4;
constexpr int32_t BLOW_ABILITY_IGNORE_DEFENCE = 5;
constexpr int32_t BLOW_ABILITY_SHOT_PROOF = 6;
constexpr int32_t BLOW_ABILITY_SHOT_SHIELD = 7;
constexpr int32_t BLOW_ABILITY_CHARGE = 8;
constexpr int32_t BLOW_ABILITY_BASH = 9;
// Area attacks: 14 a blast at a cell, 15 and 27 a leap.
constexpr int32_t BLOW_ABILITY_AREA_BLAST = 14;
constexpr int32_t BLOW_ABILITY_AREA_OTHER = 15;
constexpr int32_t BLOW_ABILITY_LEAP = 27;

// Text records of the retaliation reasons.
constexpr int32_t TEXT_NO_RETALIATION_BASHED = 983;
constexpr int32_t TEXT_NO_RETALIATION_FROZEN = 984;
constexpr int32_t TEXT_NO_RETALIATION_SHOT = 985;
constexpr int32_t TEXT_NO_RETALIATION_ATTACKER = 986;
constexpr int32_t TEXT_NO_RETALIATION_LEAP = 987;
constexpr int32_t TEXT_NO_RETALIATION_USED = 988;
constexpr int32_t TEXT_RETALIATION = 990;
constexpr int32_t TEXT_NO_RETALIATION_BLINDED = 1593;

// The world hero behind the hero of the unit's side; null without one.
CHero *GetSideWorldHero(ICombatBase *unit);
// Skill n of that hero, 0 without a hero.
int32_t GetSideHeroSkill(ICombatBase *unit, int32_t skill);

// The unit's count at the end of its busy time.
int32_t GetUnitCount(ICombatBase *unit);

// 1 + 0.1 per point of attack above defence, 1 + 0.05 per point below,
// clamped to 0.1 .. 3.0.
float AttackFactor(int32_t attack, int32_t defence);
// Distance at most two thirds of the grid height (integer).
bool IsInCloseRange(ICombatBase *attacker, ICombatBase *defender);
// The defender shrugs off half of a shot: by its own ability 6 or a living
// creature stack with ability 7 of its side standing near it.
bool IsShotBlocked(ICombatBase *defender);
// One blow of the given base damage after attack and defence, range, the
// charge, the ability, the heroes' skills and luck; at least 1.
int32_t ComputeDamage(ICombatBase *attacker, ICombatBase *defender, int32_t baseDamage, bool ranged, int32_t luck, int32_t pathCells,
	int32_t ability, bool retaliation);
// The base damage rolled per creature (the average without visuals or
// without a spread), then ComputeDamage with the path's cell count.
int32_t RollDamage(IRMVersionTracker *random, ICombatBase *attacker, ICombatBase *defender, bool noVisuals, bool ranged, int32_t luck,
	const nstl::vector<CVec3> &path, int32_t ability, bool retaliation);
// Whether the target strikes back; the reason (a text record) goes to
// reason when given. False without reason for a missing or dead target.
bool CheckRetaliation(nstl::wstring *reason, ICombatBase *target, ICombatBase *attacker, bool ranged, bool bashed, int32_t ability);
// Creatures of the unit that the damage would kill: whole creatures, and the
// top one too when the rest reaches its remaining health; at most its count.
int32_t CountKills(ICombatBase *unit, int32_t damage);
// The damage of a hero's strike at the target: the hero's bonus for the
// strike's spell (ten per level for the hero's attack). The target's defence
// does not change it; 0 without a combat hero.
int32_t GetHeroStrikeDamage(ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike);
// Area abilities reach the units CollectAreaTargets finds (the main target
// alone when it finds none); other blows the main target.
void CollectReachedUnits(nstl::vector<CPtr<ICombatBase>> *units, TCombatCells *cells, ICombatBase *attacker, ICombatBase *target,
	int32_t ability, const TCombatCell &cell);

// "<center>min-max<br>(kills)" of a blow, and the retaliation reason when it
// has a main target. Empty text without attacker or battle.
void ShowDamageRange(nstl::wstring *text, ICombatBase *attacker, ICombatBase *target, int32_t cellX, int32_t cellY, int32_t pathCells,
	int32_t ability);
// "<center>damage<br>(kills)" of a hero's strike. Empty without both units.
void ShowDamageValue(nstl::wstring *text, ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike);
} // namespace NWorld
