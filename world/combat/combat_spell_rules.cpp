/*
 * Decides whether a combat spell may be cast and holds the formulas for cost, duration, damage and
 * kills. CheckCombatSpellCast is the way in: after the common tests it hands over to the check for
 * untargeted, area or ability spells, or finishes a school spell itself. The checks answer yes or
 * no and, when given a list, add the text to show: a reason for refusal or a preview of the
 * result. The casting code uses the same damage, hit count and duration functions, so a change to
 * a formula moves both preview and cast.
 */
#include "world/combat/combat_spell_rules.h"

#include <algorithm>
#include <cstdio>

#include "misc/string_utils.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/combat/combat.h"
#include "world/combat/combat_abilities.h"
#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_damage.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/combat_target_commands.h"
#include "world/records/db_rpg_stats.h"
#include "world/records/db_spell.h"
#include "world/rules/hero_rules.h"

namespace NWorld
{
namespace
{
// The week kind in which every spell costs half.
constexpr int32_t WEEK_HALF_COST = 6;

// A null list means the caller wants only the yes or no, so the text is dropped.
void AppendText(nstl::vector<nstl::wstring> *out, int32_t textId)
{
	if (out != nullptr)
		out->push_back(GetTextRecord(textId));
}

// The constant false lets a check refuse and give its reason in one return statement.
bool Refuse(nstl::vector<nstl::wstring> *out, int32_t textId)
{
	AppendText(out, textId);
	return false;
}

// A format with a single number ignores b. The longest format used here needs 36 characters with
// two full-length numbers, well within the buffer.
nstl::wstring FormatText(const char *format, int32_t a, int32_t b = 0)
{
	char buffer[64];
	std::snprintf(buffer, sizeof(buffer), format, a, b);
	return NStr::ToWideString(nstl::string(buffer));
}

bool IsCreature(ICombatBase *unit) { return dynamic_cast<ICombatCreature *>(unit) != nullptr; }

bool HasEnoughPoints(NDb::SSpell *spell, ICombatBase *caster) { return caster->GetSpellPoints() >= GetSpellCost(spell, caster); }

// Spells without a target unit: only 9 and 18 have an untargeted form here.
bool CheckUntargeted(nstl::vector<nstl::wstring> *out, NDb::SSpell *spell, ICombatBase *caster)
{
	// Too few points is refused without a text here, unlike in the area and unit checks.
	if (!HasEnoughPoints(spell, caster))
		return false;
	const int32_t id = GetSpellId(spell);
	if (id == NSpellId::STRENGTHEN || id == NSpellId::ARMY_BLESSING)
		return true;
	if (id == NSpellId::EARTHQUAKE)
		return Refuse(out, TEXT_SPELL_NO_EFFECT);
	return false;
}

// Spells 14, 15 and 27, aimed at a cell.
bool CheckArea(nstl::vector<nstl::wstring> *out, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, const TCombatCell &cell)
{
	if (!HasEnoughPoints(spell, caster))
		return Refuse(out, TEXT_SPELL_NO_POINTS);
	const int32_t id = GetSpellId(spell);
	// Accepted once it is paid for; the tests of cell and target below do not apply to it.
	if (id == NSpellId::LEAP)
		return true;
	ICombat *combat = caster->GetCombat();
	if (target == nullptr)
	{
		int32_t width = 0;
		int32_t height = 0;
		combat->GetGridSize(&width, &height);
		// An empty cell must lie inside a border of two columns left and right and one row above
		// and below. On a 14 by 12 grid that leaves x 2 to 11 and y 1 to 10. A cell with a unit on
		// it skips this test.
		if (cell.x < 2 || cell.x >= width - 2 || cell.y < 1 || cell.y >= height - 1)
			return false;
	}
	if (spell->onAllies == 0 && target != nullptr && target->GetArmy() == caster->GetArmy() && target->IsMobile())
		return false;
	if (id == NSpellId::AREA_BLAST)
	{
		const bool canShoot = caster->CanShoot();
		if (out != nullptr && canShoot)
		{
			nstl::wstring text;
			ShowDamageRange(&text, caster, target, cell.x, cell.y, 0, NSpellId::AREA_BLAST);
			out->push_back(text);
		}
		// The answer rests on the caster's ability to shoot; the damage text is added only when it
		// can.
		return canShoot;
	}
	if (out != nullptr)
	{
		nstl::wstring text;
		ShowDamageRange(&text, caster, target, cell.x, cell.y, 0, NSpellId::LEAP);
		out->push_back(text);
	}
	return true;
}

// The caster has to walk up to the target, so a path must exist; the path itself is not kept.
// After that the target needs either a wound or a hostile effect.
bool CheckLayHands(nstl::vector<nstl::wstring> *out, ICombatBase *caster, ICombatBase *target)
{
	nstl::vector<CVec3> points;
	if (!FindWalkToTarget(caster, target, &points))
		return false;
	const bool healable = target->IsWounded(false);
	// The -1 means effects of any level count.
	const bool cleansable = HasHostileEffect(target, -1);
	if (out != nullptr && (healable || cleansable))
	{
		nstl::wstring text;
		if (healable)
		{
			// Shows the missing health: 15 left of 40 reads 25.
			text = FormatText("<center>%d", target->GetMaxHealth() - target->GetHealth());
			if (cleansable)
				text += u"<br>";
		}
		if (cleansable)
			text += GetTextRecord(TEXT_SPELL_CLEANSES);
		out->push_back(text);
	}
	return healable || cleansable;
}

bool CheckResurrect(nstl::vector<nstl::wstring> *out, ICombatBase *caster, ICombatBase *target)
{
	// A dead stack can only rise where it lies, so another unit on any of its cells rules the
	// spell out.
	if (target->IsDead())
	{
		TCombatCells cells;
		target->GetCells(&cells);
		for (const TCombatCell &cell : cells)
		{
			ICombatBase *other = FindUnitAt(caster->GetCombat(), cell);
			if (other != nullptr && other != target)
				return false;
		}
	}
	// Refused unless the caster can pay: a failed payment must not leave a
	// half-done resurrection.
	if (caster->GetSpellPoints() < RESURRECT_COST)
		return false;
	if (!target->IsWounded(true))
		return false;
	if (out != nullptr && IsCreature(target))
	{
		const int32_t full = target->GetMaxHealth();
		// With 50 health per creature, 3 casters and 20 health left, the amount is 50 + 300 - 20 =
		// 330. The counts are those at the end of each unit's running action.
		const int32_t amount = full + 100 * caster->GetCountAt(caster->GetBusyUntil()) - target->GetHealth();
		int32_t raised = full > 0 ? amount / full : 0;
		const int32_t now = target->GetCountAt(target->GetBusyUntil());
		const int32_t start = dynamic_cast<ICombatCreature *>(target)->GetStartCount();
		// The stack cannot grow beyond its starting size: 330 / 50 gives 6, but a stack of 7 that
		// began with 10 shows 3.
		raised = std::max(0, std::min(raised, start - now));
		out->push_back(FormatText("<center>%d<br>(%d)", amount, raised));
	}
	return true;
}

bool CheckFirstAid(nstl::vector<nstl::wstring> *out, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target)
{
	const int32_t schoolLevel = caster->GetSchoolLevel(spell);
	const SFirstAidStrength strength = GetFirstAidStrength(schoolLevel);
	const bool raising = FirstAidRaises(caster);
	const bool healable = target->IsWounded(raising);
	// The level test is needed because strength.cleanse is 0 both untrained and at level 1, and 0
	// as a limit still lets effects of level 0 spells through.
	const bool cleansable = schoolLevel > 0 && HasHostileEffect(target, strength.cleanse);
	if (out != nullptr && (healable || cleansable))
	{
		nstl::wstring text;
		if (healable)
		{
			// The strength of the healing, not cut down to what the target is missing.
			text = FormatText("<center>%d", strength.heal);
			if (raising)
				text += u"<br>" + GetTextRecord(TEXT_SPELL_RAISES);
			if (cleansable)
				text += u"<br>";
		}
		if (cleansable)
			text += GetTextRecord(TEXT_SPELL_CLEANSES);
		out->push_back(text);
	}
	return healable || cleansable;
}

// Points, side and target kind have been tested by CheckCombatSpellCast, so HASTE needs nothing
// more. Abilities not listed are refused.
bool CheckAbilityOnUnit(nstl::vector<nstl::wstring> *out, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target)
{
	switch (GetSpellId(spell))
	{
	case NSpellId::HASTE:
		return true;
	case NSpellId::LAY_HANDS:
		return CheckLayHands(out, caster, target);
	case NSpellId::RESURRECT:
		return CheckResurrect(out, caster, target);
	case NSpellId::FIRST_AID:
		return CheckFirstAid(out, spell, caster, target);
	default:
		return false;
	}
}
} // namespace

int32_t GetSpellId(const NDb::SSpell *spell) { return spell != nullptr ? spell->GetRecordNumber() : -1; }

bool IsLivingHeroCaster(ICombatBase *caster)
{
	return IsValid(caster) && dynamic_cast<ICombatHero *>(caster) != nullptr && !caster->IsDead();
}

// The two mass skills turn a targeted spell into an untargeted one, but only for a living hero;
// other casters follow the spell record.
bool IsSpellTargetedFor(ICombatBase *caster, const NDb::SSpell *spell)
{
	if (spell == nullptr)
		return false;
	if (IsLivingHeroCaster(caster))
	{
		const int32_t id = GetSpellId(spell);
		if (id == NSpellId::DEFENCE_BLESSING && caster->HasSkill(SKILL_MASS_BLESSING))
			return false;
		if (id == NSpellId::STRENGTHEN && caster->HasSkill(SKILL_MASS_STRENGTHEN))
			return false;
	}
	return spell->needsTarget != 0;
}

// A creature pays as if it had school level 2, a hero by its real level, and other casters pay the
// unskilled cost. The mass form costs double the skilled price: a skilled cost of 5 becomes 10.
int32_t GetSpellCost(NDb::SSpell *spell, ICombatBase *caster)
{
	if (spell == nullptr)
		return 0;
	int32_t schoolLevel = 0;
	bool massBlessing = false;
	bool massStrengthen = false;
	bool half = false;
	if (IsValid(caster))
	{
		const bool hero = dynamic_cast<ICombatHero *>(caster) != nullptr;
		if (hero)
		{
			schoolLevel = caster->GetSchoolLevel(spell);
			massBlessing = caster->HasSkill(SKILL_MASS_BLESSING);
			massStrengthen = caster->HasSkill(SKILL_MASS_STRENGTHEN);
		}
		else if (IsCreature(caster))
			schoolLevel = 2;
		if (hero || IsCreature(caster))
		{
			ICombat *combat = caster->GetCombat();
			// Only heroes and creatures profit from the week. Halving comes last and rounds down,
			// so 5 becomes 2.
			half = IsValid(combat) && combat->GetWeekKind() == WEEK_HALF_COST;
		}
	}
	const int32_t id = GetSpellId(spell);
	int32_t cost = 0;
	if ((id == NSpellId::DEFENCE_BLESSING && massBlessing) || (id == NSpellId::STRENGTHEN && massStrengthen))
		cost = 2 * spell->costWithSkill;
	else
		cost = schoolLevel != 0 ? spell->costWithSkill : spell->cost;
	if (half)
		cost /= 2;
	return cost;
}

// Counts in turns and answers ms, rounded down. Power 6 gives 6 turns of blessing but 1.5 of
// FREEZE; caster level 10 gives 1.5 turns of ARMY_BLESSING. Spells without a lasting effect answer
// 0.
int32_t GetSpellDuration(bool turnBased, int32_t spellId, int32_t power, int32_t level, int32_t casterLevel)
{
	const float turn = RPGStatsCurveScaled(turnBased);
	switch (spellId)
	{
	case NSpellId::DEFENCE_BLESSING:
	case NSpellId::WEAKEN:
	case NSpellId::STRENGTHEN:
		return static_cast<int32_t>(turn * power);
	case NSpellId::FREEZE:
		return static_cast<int32_t>(turn * power * 0.25);
	case NSpellId::SLOWING_HIT:
		if (level == 0)
			return 0;
		// Levels 1, 2 and 3 give a quarter, a half and a whole turn.
		return static_cast<int32_t>(turn * (level == 3 ? 4 : level) * 0.25);
	case NSpellId::ARMY_BLESSING:
		return static_cast<int32_t>(turn * (casterLevel * 0.05 + 1.0));
	default:
		return 0;
	}
}

// Damage before resistance; for MAGIC_HITS it is that of one hit. Spells that do no damage here
// answer 0, which CheckCombatSpellCast takes as nothing to preview.
int32_t GetSpellDamage(int32_t spellId, int32_t level, int32_t power)
{
	switch (spellId)
	{
	case NSpellId::MAGIC_HITS:
		return static_cast<int32_t>(power * 0.5 + 10.0);
	case NSpellId::CHAIN:
		// School levels 0 to 2 count alike: power 10 gives 3 x 12 x 5 = 180, and level 3 gives
		// 240.
		return (std::max(level, 2) + 1) * (power + 2) * 5;
	case NSpellId::SLOWING_HIT:
		return (power + 1) * (level + 3);
	default:
		return 0;
	}
}

// The protection comes from the hero leading the target's side, who must be alive and have the
// skill. It takes 15 percent off and rounds down, so 55 becomes 46; if any link is missing the
// damage stays whole.
int32_t ReduceSpellDamage(int32_t damage, ICombatBase *target)
{
	if (!IsValid(target))
		return damage;
	ICombatArmy *army = target->GetArmy();
	if (!IsValid(army))
		return damage;
	ICombatHero *hero = army->GetHero();
	if (!IsValid(hero) || hero->IsDead() || !hero->HasSkill(SKILL_SPELL_RESISTANCE))
		return damage;
	return static_cast<int32_t>(damage * 0.85);
}

int32_t GetMagicHitCount(int32_t schoolLevel, int32_t casterLevel)
{
	// One hit, one more per school level and one more for every three caster levels after the
	// first: school level 2 and caster level 7 give 5. Caster levels below 1 count as 1.
	return schoolLevel + (std::max(casterLevel, 1) - 1) / 3 + 1;
}

// Here full is the health of an unhurt creature and health what the hurt one has left. Damage 75
// against full 30 gives 2 and a remainder of 15, which also finishes a creature with 10 left,
// making 3.
int32_t PreviewKills(int32_t damage, int32_t full, int32_t health)
{
	if (full <= 0)
		return 0;
	return damage / full + (damage % full >= health ? 1 : 0);
}

void GetUnitSpellEffects(ICombatBase *unit, nstl::vector<CPtr<CSpellEffect>> *effects)
{
	effects->clear();
	if (!IsValid(unit))
		return;
	nstl::vector<CPtr<CObjectBase>> objects;
	unit->GetSpellEffects(&objects);
	for (const CPtr<CObjectBase> &object : objects)
		if (CSpellEffect *effect = dynamic_cast<CSpellEffect *>(object.GetPtr()); IsValid(effect))
			effects->push_back(effect);
}

// An effect is hostile when its spell is not meant for allies. The limit is inclusive, and a
// negative one lifts it.
bool HasHostileEffect(ICombatBase *unit, int32_t maxLevel)
{
	nstl::vector<CPtr<CSpellEffect>> effects;
	GetUnitSpellEffects(unit, &effects);
	for (const CPtr<CSpellEffect> &effect : effects)
	{
		const NDb::SSpell *spell = effect->GetSpell();
		if (spell != nullptr && spell->onAllies == 0 && (maxLevel < 0 || spell->level <= maxLevel))
			return true;
	}
	return false;
}

SFirstAidStrength GetFirstAidStrength(int32_t schoolLevel)
{
	// The first number is the healing, the second the highest spell level that can be cleansed.
	// Levels outside 1 to 3 get the weakest healing.
	switch (schoolLevel)
	{
	case 1:
		return {20, 0};
	case 2:
		return {50, 1};
	case 3:
		return {100, 3};
	default:
		return {10, 0};
	}
}

// The skill is looked up on the hero of the caster's army, not on the caster itself.
bool FirstAidRaises(ICombatBase *caster)
{
	ICombatArmy *army = IsValid(caster) ? caster->GetArmy() : nullptr;
	ICombatHero *hero = IsValid(army) ? army->GetHero() : nullptr;
	return IsValid(hero) && hero->HasSkill(SKILL_FIRST_AID_RAISES);
}

bool CheckCombatSpellCast(nstl::vector<nstl::wstring> *out, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target,
	const TCombatCell &cell)
{
	if (!IsValid(caster) || spell == nullptr)
		return false;
	ICombat *combat = caster->GetCombat();
	if (!IsValid(combat))
		return false;
	const int32_t id = GetSpellId(spell);
	if (!IsValid(target))
		target = nullptr;
	// An area spell aimed at an occupied cell is treated as aimed at the unit there, so the side
	// test and the damage preview see it.
	if (target == nullptr && IsAreaSpell(id))
		target = FindUnitAt(combat, cell);
	if (spell->notInCombat != 0)
		return false;
	// Untargeted and area spells branch off before the target test below, which would refuse them
	// for having no unit.
	if (!IsSpellTargetedFor(caster, spell))
		return CheckUntargeted(out, spell, caster);
	if (IsAreaSpell(id))
		return CheckArea(out, spell, caster, target, cell);
	if (target == nullptr || !target->IsMobile())
		return false;
	const bool sameSide = target->GetArmy() == caster->GetArmy();
	if (spell->onAllies != 0 && !sameSide)
		return Refuse(out, TEXT_SPELL_ALLIES_ONLY);
	if (spell->onAllies == 0 && sameSide)
		return Refuse(out, TEXT_SPELL_ENEMIES_ONLY);
	if (id == NSpellId::HERO_ATTACK)
	{
		// Built only to learn whether the attack is possible. The holder releases the command on
		// return, and nothing is executed. This comes before the tests of points and target kind,
		// so neither applies to a hero's attack.
		const CObj<CWorldCmd> attack(BuildHeroAttackCommand(nullptr, combat, caster, target, spell, false));
		return attack != nullptr;
	}
	if (!HasEnoughPoints(spell, caster))
		return Refuse(out, TEXT_SPELL_NO_POINTS);
	const bool ability = spell->school == NDb::SSpell::ABILITY_SCHOOL;
	if (ability && caster == target)
		return false;
	if (dynamic_cast<ICombatHero *>(target) != nullptr)
		return Refuse(out, TEXT_SPELL_NOT_ON_HERO);
	// War machines can be struck by the three damaging spells but take no lasting effects from the
	// others.
	if (dynamic_cast<ICombatWarMachine *>(target) != nullptr && id != NSpellId::MAGIC_HITS && id != NSpellId::CHAIN &&
		id != NSpellId::SLOWING_HIT)
		return Refuse(out, TEXT_SPELL_NOT_ON_MACHINE);
	if (ability)
		return CheckAbilityOnUnit(out, spell, caster, target);
	if (id == NSpellId::FREEZE)
		return target->HasAbility(ABILITY_SPELL8_IMMUNE) ? Refuse(out, TEXT_SPELL_IMMUNE) : true;

	const int32_t schoolLevel = caster->GetSchoolLevel(spell);
	// Only MAGIC_HITS strikes several times. For CHAIN the preview covers the first target's hit,
	// not the jumps.
	const int32_t hits = id == NSpellId::MAGIC_HITS ? GetMagicHitCount(schoolLevel, caster->GetLevel()) : 1;
	const int32_t preview = ReduceSpellDamage(hits * GetSpellDamage(id, schoolLevel, caster->GetSpellPower()), target);
	// A school spell without direct damage is allowed without a text.
	if (preview > 0 && out != nullptr)
		out->push_back(FormatText("<center>%d<br>(%d)", preview, PreviewKills(preview, target->GetMaxHealth(), target->GetHealth())));
	return true;
}
} // namespace NWorld
