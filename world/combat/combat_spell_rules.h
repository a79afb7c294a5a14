#pragma once
// What a spell costs its caster in combat, how long its effect lasts and how
// hard it hits, and the one check that decides whether a cast is allowed:
// the arena screen asks it for the cursor's text, the computer player for its
// choices and the cast command before it casts. A refusal can name its reason
// (a text record); an allowed cast on a unit can preview its damage or healing.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/creature.h"
#include "world/state/combat_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NWorld
{
class CSpellEffect;

// Spell ids the combat rules know.
namespace NSpellId
{
constexpr int32_t DEFENCE_BLESSING = 4;
constexpr int32_t MAGIC_HITS = 5;
constexpr int32_t CHAIN = 6;
constexpr int32_t WEAKEN = 7;
constexpr int32_t FREEZE = 8;
constexpr int32_t STRENGTHEN = 9;
constexpr int32_t SLOWING_HIT = 10;
constexpr int32_t EARTHQUAKE = 11;
constexpr int32_t HASTE = 12;
constexpr int32_t HERO_ATTACK = 13;
constexpr int32_t AREA_BLAST = 14;
constexpr int32_t AREA_STRIKE = 15;
constexpr int32_t LAY_HANDS = 16;
constexpr int32_t RESURRECT = 17;
constexpr int32_t ARMY_BLESSING = 18;
constexpr int32_t FIRST_AID = 23;
constexpr int32_t LEAP = 27;
} // namespace NSpellId

// Text records of the refusals and previews.
constexpr int32_t TEXT_SPELL_NO_EFFECT = 995;
constexpr int32_t TEXT_SPELL_NO_POINTS = 998;
constexpr int32_t TEXT_SPELL_ALLIES_ONLY = 999;
constexpr int32_t TEXT_SPELL_ENEMIES_ONLY = 1000;
constexpr int32_t TEXT_SPELL_NOT_ON_HERO = 1001;
constexpr int32_t TEXT_SPELL_NOT_ON_MACHINE = 1002;
constexpr int32_t TEXT_SPELL_IMMUNE = 1003;
constexpr int32_t TEXT_SPELL_RAISES = 1004;
constexpr int32_t TEXT_SPELL_CLEANSES = 1005;

// Hero skills the spell rules read.
constexpr int32_t SKILL_FIRST_AID_RAISES = 6;
constexpr int32_t SKILL_SPELL_RESISTANCE = 25;
constexpr int32_t SKILL_MASS_STRENGTHEN = 42;
constexpr int32_t SKILL_MASS_BLESSING = 43;

// Spell points the resurrection of allies costs its caster.
constexpr int32_t RESURRECT_COST = 100;

// The record number of the spell, -1 for none.
int32_t GetSpellId(const NDb::SSpell *spell);

// The caster is a living combat hero.
bool IsLivingHeroCaster(ICombatBase *caster);
// Whether the spell needs a target unit for this caster: its needs-target
// flag, except spell 4 for a hero with skill 43 and spell 9 for one with 42.
bool IsSpellTargetedFor(ICombatBase *caster, const NDb::SSpell *spell);

// Spell points the caster pays: the school cost for a hero with the school
// or any creature stack, else the plain cost; twice the school cost for the
// army-wide forms of 4 and 9; halved (toward zero) in a week of kind 6.
int32_t GetSpellCost(NDb::SSpell *spell, ICombatBase *caster);
// Combat milliseconds the spell's effect lasts.
int32_t GetSpellDuration(bool turnBased, int32_t spellId, int32_t power, int32_t level, int32_t casterLevel);
// The base damage of spells 5, 6 and 10; 0 for any other.
int32_t GetSpellDamage(int32_t spellId, int32_t level, int32_t power);
// 85 % (toward zero) when the target's side has a living hero with skill 25.
int32_t ReduceSpellDamage(int32_t damage, ICombatBase *target);
// Hits of spell 5: school level + (caster level - 1) / 3 + 1, the caster
// level taken as at least 1.
int32_t GetMagicHitCount(int32_t schoolLevel, int32_t casterLevel);
// Creatures of full health `full` that damage kills when the top one has
// `health` left: the remainder kills one more when it reaches that health.
int32_t PreviewKills(int32_t damage, int32_t full, int32_t health);

// The effects on the unit, in the order they were laid.
void GetUnitSpellEffects(ICombatBase *unit, nstl::vector<CPtr<CSpellEffect>> *effects);
// The unit carries an effect of a hostile spell (ally flag clear) whose level
// is at most maxLevel (any level for a negative maxLevel).
bool HasHostileEffect(ICombatBase *unit, int32_t maxLevel);

// Heal and cleanse strength of first aid by the war machine's school level.
struct SFirstAidStrength
{
	int32_t heal = 10;
	int32_t cleanse = 0;
};
SFirstAidStrength GetFirstAidStrength(int32_t schoolLevel);
// The caster's side has a hero with skill 6: first aid raises the dead.
bool FirstAidRaises(ICombatBase *caster);

// Whether the caster may cast the spell on the target unit (or, for the area
// spells 14, 15 and 27, at the cell). With an output list, the reason of a
// refusal or the preview of the effect is appended to it. Changes nothing.
bool CheckCombatSpellCast(nstl::vector<nstl::wstring> *out, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target,
	const TCombatCell &cell);
} // namespace NWorld
