#pragma once
// The numbers behind a hero's growth, as pure functions of plain values: the
// class and stat names, the experience table, the odds of a level-up (stat by
// class, skill weights), the artifact stat bonuses, the maximum movement and
// the spell-learning rule. The hero object applies them to its own data.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NWorld
{
// Primary statistics, by the number level-up entries and commands use.
enum EPrimaryStat
{
	STAT_DEFENCE = 0,
	STAT_OFFENCE = 1,
	STAT_KNOWLEDGE = 2,
	STAT_SPELL_POWER = 3,
};
constexpr int PRIMARY_STAT_COUNT = 4;

// Luck and morale stay within these bounds when something adds to them.
constexpr int32_t LUCK_MORALE_MIN = -5;
constexpr int32_t LUCK_MORALE_MAX = 5;

// Skill record numbers the rules test.
namespace NSkill
{
constexpr int LAND_MOVEMENT = 1;   // +10% land movement per level
constexpr int TERRAIN_PENALTY = 2; // halves the terrain penalty of a step
constexpr int WIDE_VIEW = 3;       // view radius 7
constexpr int SEA_MOVEMENT = 4;    // x1.5 movement at sea
constexpr int GOLD_INCOME = 14;    // +250 gold a day
constexpr int MORALE = 15;         // added to the morale of the stacks
constexpr int THIRD_LEVEL = 30;    // learns spells of level 3
constexpr int SCHOOL_0 = 35;       // the four magic schools, kinds 0 to 3
constexpr int SCHOOL_1 = 37;
constexpr int SCHOOL_2 = 41;
constexpr int SCHOOL_3 = 45;
constexpr int UNTARGETED_9 = 42;   // spell 9 needs no target
constexpr int UNTARGETED_4 = 43;   // spell 4 needs no target
constexpr int TEACHES_18 = 50;
constexpr int OPENS_FEATS = 51;    // opens the feats at level 3
constexpr int TEACHES_13 = 52;
constexpr int TOWN_STEPS = 53;     // half step cost near own towns
constexpr int TEACHES_12 = 55;
} // namespace NSkill

constexpr int BASE_SKILL_COUNT = 6;
constexpr int FEAT_COUNT = 6;
extern const int BASE_SKILLS[BASE_SKILL_COUNT]; // 1, 5, 15, 22, 27, 41
extern const int FEATS[FEAT_COUNT];             // 53 .. 58
constexpr int MAX_SKILL_LEVEL = 3;

// Texture record of the experience tag.
constexpr int EXPERIENCE_ICON = 993;
// Sound record of a level-up dialog.
constexpr int LEVEL_UP_SOUND = 88;

// "Knight" .. "Warlock" for classes 1 to 6, else empty.
nstl::wstring GetHeroClassName(int heroClass);
// "Defence", "Offence", "Knowledge", "SpellPower" for 0 to 3, else empty.
nstl::wstring GetPrimaryStatName(int stat);

// The total experience a hero needs for a level. The table ends at level 12;
// beyond it the step grows by 20% a level up to 24 and then much faster.
// The totals are kept in 64 bits and stop at the 64-bit maximum, so they
// never wrap: from about level 41 no 32-bit experience reaches them, and a
// run of level-ups always ends.
int64_t ExperienceForLevel(int level);
// Whether experience reaches the threshold of level + 1.
bool IsLevelUpDue(int32_t experience, int32_t level);

// Draws from the world generator: an index trunc(u * n / 2^32) below n (n > 0),
// and a percentage 1..100.
int RandomIndex(uint32_t u, int n);
int PercentRoll(uint32_t u);

// The stat a level-up raises for a roll 1..100: the class's first stat up to
// 50, its second up to 80, its third up to 90, else its fourth.
int PickLevelUpStat(int heroClass, int roll);

// The weight of a skill as a level-up candidate for a hero class.
int GetSkillWeight(int skillId, int heroClass);
// The first candidate whose running sum of weights exceeds trunc(u * W / 2^32),
// W the sum; 0 for an empty list (candidates are skill ids, never 0).
int PickWeightedSkill(const nstl::vector<int> &candidates, int heroClass, uint32_t u);

// What equipping an artifact of a kind adds to the hero's statistics.
struct SArtifactBonus
{
	int32_t nOffence = 0;
	int32_t nDefence = 0;
	int32_t nSpellPower = 0;
	int32_t nKnowledge = 0;
	int32_t nLuck = 0;
	int32_t nMorale = 0;

	bool IsZero() const
	{
		return nOffence == 0 && nDefence == 0 && nSpellPower == 0 && nKnowledge == 0 && nLuck == 0 && nMorale == 0;
	}
};
SArtifactBonus GetArtifactBonus(int artifactKind);
// Artifact kinds with effects beyond stats.
constexpr int ARTIFACT_KIND_MOVEMENT = 23;    // +300 maximum movement while equipped
constexpr int ARTIFACT_KIND_GOLD_1000 = 27;   // +1000 gold a day while carried
constexpr int ARTIFACT_KIND_GOLD_500 = 28;    // +500 gold a day while carried

// The spells a new stack of a creature knows when it is given none.
nstl::vector<int> GetInnateSpells(int creatureId);
// The war machine that casts, and its spell.
constexpr int WAR_MACHINE_CASTER = 31;
constexpr int WAR_MACHINE_CASTER_SPELL = 23;
// The war machine every hero keeps.
constexpr int WAR_MACHINE_PERMANENT = 30;

// The spell a shrine of a level teaches for f in [0, 1): level 1 one of
// 5, 9, 8, 7; level 2 one of 4, 10; level 3 spell 11; other levels 0.
int PickShrineSpellId(int shrineLevel, float f);
// The same for f = u / (2^32 - 1), u a random number of the version tracker,
// the index drawn in integers.
int PickShrineSpellIdByDraw(int shrineLevel, uint32_t u);

// Spell rules on plain values. A spell of school kind 4 is never learnt.
constexpr int SPELL_KIND_UNLEARNABLE = 4;
bool CanLearnSpellRule(int spellKind, int spellLevel, bool hasThirdLevel, int schoolLevel);
// The school skill of a spell's kind, 0 for kinds outside 0..3.
int GetSchoolSkill(int spellKind);
bool IsAreaSpell(int spellId);

// Everything the maximum movement depends on.
struct SMovementInputs
{
	int32_t nSlowestSpeed = 0; // 0 when the army has no stack
	int32_t nMode = 0;         // 0 land, 1 sea
	int32_t nLandMovementLevel = 0; // level of skill 1
	bool bSeaMovement = false;      // skill 4 at any level
	int32_t nSpeciality = 0;
	int32_t nHeroLevel = 1;
	int32_t nWeekKind = 0;
	int32_t nMovementArtifacts = 0; // equipped artifacts of kind 23
};
int32_t ComputeMaxMovement(const SMovementInputs &in);
// The map cell of a world coordinate: two world units a cell, rounding down.
int32_t WorldToCell(float coordinate);

// The maximum spell points of a hero: 10 x Knowledge (held within 32 bits).
int32_t SpellPointsForKnowledge(int32_t knowledge);
constexpr int32_t BASE_MOVEMENT = 1500;
constexpr int32_t MOVEMENT_SPECIALITY = 8;
constexpr int32_t GOLD_SPECIALITY = 0;
constexpr int32_t FLAME_WEEK = 4;
} // namespace NWorld
