/*
 * Works out what a blow does: its damage, the creatures it kills, whether the target strikes back,
 * and the text that previews this. RollDamage turns the attacker's damage range into a base value
 * and ComputeDamage applies every modifier to it. ShowDamageRange feeds the two ends of the range
 * through the same ComputeDamage, so preview and blow follow one set of rules. The functions keep
 * no state and change no unit; the one outside effect is drawing numbers from the random source.
 */
#include "world/combat/combat_damage.h"

#include <cstdio>

#include "fileio/resource_db.h"
#include "misc/string_utils.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/combat/combat_abilities.h"
#include "world/combat/combat_spell_effect.h"
#include "world/kingdom/hero.h"
#include "world/records/db_spell.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// Hero skills that change a blow.
constexpr int32_t SKILL_OFFENCE_MELEE = 22;
constexpr int32_t SKILL_OFFENCE_SHOT = 23;
constexpr int32_t SKILL_EXTRA_DAMAGE = 24;
constexpr int32_t SKILL_SHOT_ARMOUR = 26;
constexpr int32_t SKILL_MELEE_ARMOUR = 27;
constexpr int32_t SKILL_RETALIATION = 51;
constexpr int32_t SKILL_MORALE_DAMAGE = 56;
// The hero speciality that strengthens the charge.
constexpr int32_t SPECIALITY_CHARGE = 2;
// Spell records whose effects stop a retaliation: 10 always, 8 from power 3.
constexpr int32_t SPELL_STOPS_RETALIATION = 10;
constexpr int32_t SPELL_STOPS_RETALIATION_STRONG = 8;
// The effect of spell 8 at power 2 still lets the target strike back; from 3 on it does not.
constexpr int32_t STRONG_EFFECT_POWER = 3;


// Integer division drops the fraction, so 7 gives 3 and a damage of 1 gives 0, which ComputeDamage
// lifts to 1 at its end.
int32_t HalfTowardZero(int32_t value) { return value / 2; }

nstl::wstring Widen(const char *text)
{
	nstl::wstring out;
	NStr::ToWide(out, nstl::string(text));
	return out;
}
} // namespace

// Any missing link in the chain from unit to army to hero answers null, so callers need only one
// test.
CHero *GetSideWorldHero(ICombatBase *unit)
{
	if (!IsValid(unit))
		return nullptr;
	ICombatArmy *army = unit->GetArmy();
	if (!IsValid(army))
		return nullptr;
	ICombatHero *hero = army->GetHero();
	if (!IsValid(hero))
		return nullptr;
	CHero *worldHero = hero->GetHero();
	return IsValid(worldHero) ? worldHero : nullptr;
}

int32_t GetSideHeroSkill(ICombatBase *unit, int32_t skill)
{
	CHero *hero = GetSideWorldHero(unit);
	return hero != nullptr ? hero->GetSkillLevel(skill) : 0;
}

// Reads the count at the end of the unit's busy time, so hits already scheduled on it are counted.
int32_t GetUnitCount(ICombatBase *unit) { return IsValid(unit) ? unit->GetCountAt(unit->GetBusyUntil()) : 0; }

// Each point of advantage adds 10 percent and each point of disadvantage takes 5: 10 against 5
// gives 1.5, and 5 against 10 gives 0.75. The limits are reached at +20 (3.0) and -18 (0.1).
float AttackFactor(int32_t attack, int32_t defence)
{
	const int32_t difference = attack - defence;
	float factor = difference >= 0 ? 1.0f + 0.1f * static_cast<float>(difference) : 1.0f + 0.05f * static_cast<float>(difference);
	if (factor < 0.1f)
		factor = 0.1f;
	if (factor > 3.0f)
		factor = 3.0f;
	return factor;
}

bool IsInCloseRange(ICombatBase *attacker, ICombatBase *defender)
{
	if (!IsValid(attacker) || !IsValid(defender))
		return false;
	ICombat *combat = attacker->GetCombat();
	if (!IsValid(combat))
		return false;
	int32_t width = 0;
	int32_t height = 0;
	combat->GetGridSize(&width, &height);
	// Two thirds of the grid's height in whole cells: a height of 10 gives 6. The multiplication
	// comes first to lose less to rounding.
	return combat->GetDistance(attacker, defender) <= static_cast<float>((2 * height) / 3);
}

// A shot is weakened by the target's own ability, or by a living creature stack beside it that
// shields others. Neighbours that are dead or are not creature stacks do not count.
bool IsShotBlocked(ICombatBase *defender)
{
	if (!IsValid(defender))
		return false;
	if (defender->HasAbility(BLOW_ABILITY_SHOT_PROOF))
		return true;
	nstl::vector<CPtr<ICombatBase>> near;
	defender->GetUnitsNear(&near, false);
	for (const CPtr<ICombatBase> &unit : near)
	{
		if (!IsValid(unit) || unit->IsDead() || dynamic_cast<ICombatCreature *>(unit.GetPtr()) == nullptr)
			continue;
		if (unit->HasAbility(BLOW_ABILITY_SHOT_SHIELD))
			return true;
	}
	return false;
}

// Applies the modifiers one after another and cuts to a whole number after each, so their order
// affects the result. Attack 10 against defence 5 with a base of 25 gives 37; a far shot halves it
// to 18, and good luck doubles that to 36.
int32_t ComputeDamage(ICombatBase *attacker, ICombatBase *defender, int32_t baseDamage, bool ranged, int32_t luck, int32_t pathCells,
	int32_t ability, bool retaliation)
{
	if (!IsValid(attacker) || !IsValid(defender))
		return 1;
	const int32_t attack = attacker->GetAttack();
	int32_t defence = defender->GetDefence();
	if (attacker->HasAbility(BLOW_ABILITY_IGNORE_DEFENCE) && IsInCloseRange(attacker, defender))
		defence = 0;
	int32_t base = baseDamage;
	// One point per creature, added before the attack factor so that it is scaled with the rest.
	if (GetSideHeroSkill(attacker, SKILL_EXTRA_DAMAGE) > 0)
		base += GetUnitCount(attacker);

	int32_t damage = static_cast<int32_t>(AttackFactor(attack, defence) * static_cast<float>(base));
	if (ranged)
	{
		// Distance and cover are separate halvings; a far shot at a covered target does about a
		// quarter.
		if (attacker->IsFarTarget(defender))
			damage = HalfTowardZero(damage);
		if (IsShotBlocked(defender))
			damage = HalfTowardZero(damage);
	}
	else if (attacker->HasAbility(BLOW_ABILITY_RANGED_ATTACKER) && !attacker->HasAbility(BLOW_ABILITY_NO_MELEE_PENALTY))
		damage = HalfTowardZero(damage);

	if (attacker->HasAbility(BLOW_ABILITY_CHARGE))
	{
		// Each cell run adds 5 percent, so 4 cells give about 20. A charge hero of level 8 raises
		// this to about 8.3 percent a cell. The army needs no new test, as a hero was found
		// through it.
		float perCell = 0.05f;
		CHero *hero = GetSideWorldHero(attacker);
		ICombatArmy *army = attacker->GetArmy();
		if (hero != nullptr && hero->IsSpecialization(SPECIALITY_CHARGE))
			perCell = static_cast<float>(army->GetHero()->GetLevel() + 2) * 0.0033333f + 0.05f;
		damage = static_cast<int32_t>((static_cast<float>(pathCells) * perCell + 1.0f) * static_cast<float>(damage));
	}
	if (ability == BLOW_ABILITY_AREA_BLAST)
		damage = static_cast<int32_t>(static_cast<float>(damage) * 0.5f);
	else if (ability == BLOW_ABILITY_LEAP)
		damage *= 2;

	// Hero skills are gathered into one factor and cut to a whole number once. In melee, offence
	// level 3 against armour level 2 gives 1.3 x 0.8 = 1.04; for shots the skills are a flat 1.2
	// and 0.8 at any level.
	float multiplier = 1.0f;
	const int32_t offenceMelee = GetSideHeroSkill(attacker, SKILL_OFFENCE_MELEE);
	if (offenceMelee > 0 && !ranged)
		multiplier = 1.0f + 0.1f * static_cast<float>(offenceMelee);
	if (GetSideHeroSkill(attacker, SKILL_OFFENCE_SHOT) > 0 && ranged)
		multiplier *= 1.2f;
	const int32_t armourMelee = GetSideHeroSkill(defender, SKILL_MELEE_ARMOUR);
	if (armourMelee > 0 && !ranged)
		multiplier = (1.0f - 0.1f * static_cast<float>(armourMelee)) * multiplier;
	if (GetSideHeroSkill(defender, SKILL_SHOT_ARMOUR) > 0 && ranged)
		multiplier *= 0.8f;
	damage = static_cast<int32_t>(static_cast<float>(damage) * multiplier);

	if (!retaliation)
	{
		if (GetSideHeroSkill(attacker, SKILL_MORALE_DAMAGE) > 0)
		{
			// Negative morale counts as 0, so the skill never lowers the damage.
			const int32_t morale = attacker->GetMorale() > 0 ? attacker->GetMorale() : 0;
			damage = static_cast<int32_t>((0.05f * static_cast<float>(morale) + 1.0f) * static_cast<float>(damage));
		}
	}
	else
	{
		// The skill belongs to the hero of the unit being struck back.
		const int32_t level = GetSideHeroSkill(defender, SKILL_RETALIATION);
		if (level > 0)
		{
			// Levels 1, 2 and 3 add 5, 10 and 20 percent; the third level carries an extra step.
			float extra = 0.05f * static_cast<float>(level);
			if (level > 2)
				extra += 0.05f;
			damage = static_cast<int32_t>((1.0f + extra) * static_cast<float>(damage));
		}
	}

	if (luck < 0)
		damage = HalfTowardZero(damage);
	else if (luck > 0)
		damage *= 2;
	// A blow always does at least 1 damage, whatever the halvings left.
	return damage < 1 ? 1 : damage;
}

int32_t RollDamage(IRMVersionTracker *random, ICombatBase *attacker, ICombatBase *defender, bool noVisuals, bool ranged, int32_t luck,
	const nstl::vector<CVec3> &path, int32_t ability, bool retaliation)
{
	if (!IsValid(attacker) || !IsValid(defender))
		return 1;
	const int32_t low = attacker->GetMinDamage();
	const int32_t high = attacker->GetMaxDamage();
	const int32_t count = GetUnitCount(attacker);
	int32_t base = 0;
	// Without visuals the average is used and no random number is drawn, which keeps such a blow
	// repeatable. 5 creatures of 2-3 give 25 / 2 = 12.
	if (noVisuals || low == high || random == nullptr)
		base = count * (low + high) / 2;
	else
	{
		const double spread = static_cast<double>(high - low + 1);
		for (int32_t i = 0; i < count; ++i)
		{
			// Each creature rolls for itself. The draw is read as unsigned and scaled by 2 to the
			// power 32, so it stays below the spread: for 2-4, a draw in the middle gives 1.5, cut
			// to 1, and so 3.
			const double r = static_cast<double>(static_cast<uint32_t>(random->Random()));
			base += low + static_cast<int32_t>(r * spread / 4294967296.0);
		}
	}
	// The path includes the starting point, so 5 points mean 4 cells run.
	const int32_t pathCells = path.size() > 1 ? static_cast<int32_t>(path.size()) - 1 : 0;
	return ComputeDamage(attacker, defender, base, ranged, luck, pathCells, ability, retaliation);
}

// Answers whether the target strikes back and, if asked, the text that says so or why not. The
// first reason that fits wins, so the order of the tests decides which text the player reads. A
// dead or missing target leaves the text empty.
bool CheckRetaliation(nstl::wstring *reason, ICombatBase *target, ICombatBase *attacker, bool ranged, bool bashed, int32_t ability)
{
	if (reason != nullptr)
		reason->clear();
	if (!IsValid(target) || target->IsDead())
		return false;
	int32_t text = TEXT_RETALIATION;
	if (bashed)
		text = TEXT_NO_RETALIATION_BASHED;
	else if (ranged)
		text = TEXT_NO_RETALIATION_SHOT;
	else if (target->FindSpellEffect(NDb::Get<NDb::SSpell>(SPELL_STOPS_RETALIATION)) != nullptr)
		text = TEXT_NO_RETALIATION_FROZEN;
	else if (CSpellEffect *effect = dynamic_cast<CSpellEffect *>(target->FindSpellEffect(NDb::Get<NDb::SSpell>(SPELL_STOPS_RETALIATION_STRONG)));
		effect != nullptr && effect->GetPower() >= STRONG_EFFECT_POWER)
		text = TEXT_NO_RETALIATION_BLINDED;
	else if (IsValid(attacker) && attacker->HasAbility(BLOW_ABILITY_NO_RETALIATION))
		text = TEXT_NO_RETALIATION_ATTACKER;
	else if (ability == BLOW_ABILITY_LEAP)
		text = TEXT_NO_RETALIATION_LEAP;
	else if (!target->CanRetaliate())
		text = TEXT_NO_RETALIATION_USED;
	if (reason != nullptr)
		*reason = GetTextRecord(text);
	return text == TEXT_RETALIATION;
}

// Full healths in the damage, plus one if the rest finishes the wounded top creature: 25 damage on
// creatures of 10 with 4 left on top kills 2 + 1 = 3. Never more than the stack holds.
int32_t CountKills(ICombatBase *unit, int32_t damage)
{
	if (!IsValid(unit) || damage <= 0)
		return 0;
	const int32_t health = unit->GetMaxHealth();
	if (health <= 0)
		return 0;
	// A remainder equal to what the top creature has left kills it too, as
	// the blow itself does: the preview counts what the stack will lose.
	int32_t kills = damage / health + (damage % health >= unit->GetHealth() ? 1 : 0);
	const int32_t count = GetUnitCount(unit);
	return kills > count ? count : kills;
}

int32_t GetHeroStrikeDamage(ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike)
{
	if (!IsValid(hero) || !IsValid(target))
		return 0;
	ICombatHero *combatHero = dynamic_cast<ICombatHero *>(hero);
	return combatHero != nullptr ? combatHero->GetSpellBonus(strike) : 0;
}

// An area ability gathers its units by cell. Any other blow, or an area that holds nobody, falls
// back to the target alone, with no cells.
void CollectReachedUnits(nstl::vector<CPtr<ICombatBase>> *units, TCombatCells *cells, ICombatBase *attacker, ICombatBase *target,
	int32_t ability, const TCombatCell &cell)
{
	units->clear();
	cells->clear();
	if (ability == BLOW_ABILITY_AREA_BLAST || ability == BLOW_ABILITY_AREA_OTHER || ability == BLOW_ABILITY_LEAP)
		CollectAreaTargets(units, cells, attacker, cell, ability);
	if (units->empty() && IsValid(target))
		units->push_back(target);
}

void ShowDamageRange(nstl::wstring *text, ICombatBase *attacker, ICombatBase *target, int32_t cellX, int32_t cellY, int32_t pathCells,
	int32_t ability)
{
	if (text == nullptr)
		return;
	text->clear();
	if (!IsValid(attacker) || !IsValid(attacker->GetCombat()))
		return;
	const bool ranged = attacker->CanShoot();
	nstl::vector<CPtr<ICombatBase>> units;
	TCombatCells cells;
	CollectReachedUnits(&units, &cells, attacker, target, ability, TCombatCell(cellX, cellY));
	const int32_t count = GetUnitCount(attacker);
	int32_t low = 0;
	int32_t high = 0;
	int32_t killsLow = 0;
	int32_t killsHigh = 0;
	for (const CPtr<ICombatBase> &unit : units)
	{
		// The ends of the range are all creatures at minimum and all at maximum, with neutral luck
		// and no retaliation. 10 creatures of 2-3 start from 20 and 30.
		const int32_t damageLow = ComputeDamage(attacker, unit, count * attacker->GetMinDamage(), ranged, 0, pathCells, ability, false);
		const int32_t damageHigh = ComputeDamage(attacker, unit, count * attacker->GetMaxDamage(), ranged, 0, pathCells, ability, false);
		low += damageLow;
		high += damageHigh;
		// Kills are counted unit by unit before adding, because damage left over on one stack does
		// not carry to the next.
		killsLow += CountKills(unit, damageLow);
		killsHigh += CountKills(unit, damageHigh);
	}
	char buffer[128];
	snprintf(buffer, sizeof(buffer), "<center>%d-%d<br>(%d-%d)", low, high, killsLow, killsHigh);
	*text = Widen(buffer);
	if (IsValid(target))
	{
		nstl::wstring reason;
		// Whether the blow will bash is not known yet, so the preview assumes it does not.
		CheckRetaliation(&reason, target, attacker, ranged, false, ability);
		if (!reason.empty())
		{
			*text += Widen("<br>");
			*text += reason;
		}
	}
}

// The hero's strike has one fixed value, so a single damage number and its kills are shown instead
// of a range. The text stays empty when either unit is missing.
void ShowDamageValue(nstl::wstring *text, ICombatBase *hero, ICombatBase *target, NDb::SSpell *strike)
{
	if (text == nullptr)
		return;
	text->clear();
	if (!IsValid(hero) || !IsValid(target))
		return;
	const int32_t damage = GetHeroStrikeDamage(hero, target, strike);
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "<center>%d<br>(%d)", damage, CountKills(target, damage));
	*text = Widen(buffer);
}
} // namespace NWorld
