/*
 * Computes level thresholds, level-up choices, artifact bonuses, shrine spells and maximum
 * movement from plain arguments and constant tables. Nothing here keeps state: random numbers come
 * in as arguments, so equal inputs give equal results. For a level-up, the experience test decides
 * whether one is due, a percentage roll selects the stat, and a weighted draw selects a skill from
 * the caller's candidates. Unlisted ids fall back to an empty, zero or default answer, and
 * experience and movement go through helpers that saturate instead of overflowing.
 */
#include "world/rules/hero_rules.h"

#include <cmath>

#include "world/rules/random_draw.h"

namespace NWorld
{
const int BASE_SKILLS[BASE_SKILL_COUNT] = {1, 5, 15, 22, 27, 41};
const int FEATS[FEAT_COUNT] = {53, 54, 55, 56, 57, 58};

namespace
{
// Indexed by level. Levels 0 and 1 both need nothing, so level 2 at 1000 is the first real
// threshold.
constexpr int64_t EXPERIENCE_TABLE[] = {0, 0, 1000, 2000, 3200, 4600, 6200, 8000, 10000, 12200, 14700, 17500, 20600};
constexpr int EXPERIENCE_TABLE_LAST = int(sizeof(EXPERIENCE_TABLE) / sizeof(EXPERIENCE_TABLE[0])) - 1;

// trunc(x) of a non-negative real, held at the 64-bit maximum.
int64_t TruncSaturated(double x)
{
	constexpr double LIMIT = 9223372036854775807.0; // rounds up to 2^63
	// The negated test also sends NaN to the maximum. Converting a real of 2^63 or more to int64_t
	// would be undefined.
	if (!(x < LIMIT))
		return INT64_MAX;
	return int64_t(x);
}

// Compares before adding, since signed overflow is undefined. b must not be negative, or INT64_MAX
// - b would itself overflow.
int64_t AddSaturated(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// trunc(x) held within 32 bits (only damaged data gets near the limits).
int32_t TruncToInt32(double x)
{
	// Written as a negation so that NaN ends here, as INT32_MIN, and does not reach the cast.
	if (!(x > -2147483648.0))
		return INT32_MIN;
	if (!(x < 2147483647.0))
		return INT32_MAX;
	return int32_t(x);
}

// Stats of each class in the order of the level-up roll.
constexpr int STAT_ORDERS[7][PRIMARY_STAT_COUNT] = {
	{STAT_DEFENCE, STAT_OFFENCE, STAT_SPELL_POWER, STAT_KNOWLEDGE},   // any class but 2..6
	{STAT_DEFENCE, STAT_OFFENCE, STAT_SPELL_POWER, STAT_KNOWLEDGE},   // 1
	{STAT_DEFENCE, STAT_KNOWLEDGE, STAT_SPELL_POWER, STAT_OFFENCE},   // 2
	{STAT_KNOWLEDGE, STAT_SPELL_POWER, STAT_OFFENCE, STAT_DEFENCE},   // 3
	{STAT_OFFENCE, STAT_KNOWLEDGE, STAT_SPELL_POWER, STAT_DEFENCE},   // 4
	{STAT_SPELL_POWER, STAT_DEFENCE, STAT_KNOWLEDGE, STAT_OFFENCE},   // 5
	{STAT_SPELL_POWER, STAT_OFFENCE, STAT_DEFENCE, STAT_KNOWLEDGE},   // 6
};

struct SKindBonus
{
	int kind;
	SArtifactBonus bonus; // offence, defence, spell power, knowledge, luck, morale
};
// Searched by kind, so the order of entries is free, but a kind must appear once because the first
// match wins.
constexpr SKindBonus ARTIFACT_BONUSES[] = {
	{0, {2, 0, 0, 0, 0, 0}},
	{1, {4, 0, 0, 0, 0, 0}},
	{48, {4, 0, 0, 0, 0, 0}},
	{7, {0, 0, 0, 0, 1, 0}},
	{8, {0, 2, 0, 0, 0, 0}},
	{10, {0, 0, 0, 0, 2, 2}},
	{12, {2, 2, 2, 2, 0, 0}},
	{13, {0, 0, 2, 0, 0, 0}},
	{15, {0, 0, 0, 0, 0, 1}},
	{18, {2, 0, 2, 0, 0, 0}},
	{24, {0, 0, 0, 0, 2, 0}},
	{30, {0, 0, 0, 0, 0, 2}},
	{35, {3, 0, 0, 0, 0, 0}},
	{36, {0, 3, 0, 0, 0, 0}},
	{37, {0, 3, 0, 0, 0, 0}},
	{38, {0, 0, 0, 3, 0, 0}},
	{40, {0, 0, 0, 3, 0, 0}},
	{39, {0, 0, 3, 0, 0, 0}},
	{41, {1, 1, 1, 1, 0, 0}},
	{42, {2, 2, 0, 0, 0, 0}},
	{43, {0, 0, 6, 0, 0, 0}},
	{45, {0, 0, 0, 6, 0, 0}},
	{47, {0, 4, 0, 0, 0, 0}},
	{50, {0, 4, 0, 0, 0, 0}},
	{49, {0, 0, 0, 4, 0, 0}},
};
} // namespace

nstl::wstring GetHeroClassName(int heroClass)
{
	static const char16_t *const names[] = {u"Knight", u"Ranger", u"Wizard", u"Demon lord", u"Necromancer", u"Warlock"};
	if (heroClass < 1 || heroClass > 6)
		return nstl::wstring();
	return nstl::wstring(names[heroClass - 1]);
}

nstl::wstring GetPrimaryStatName(int stat)
{
	// The order must follow EPrimaryStat, which differs from the field order of SArtifactBonus.
	static const char16_t *const names[] = {u"Defence", u"Offence", u"Knowledge", u"SpellPower"};
	if (stat < 0 || stat >= PRIMARY_STAT_COUNT)
		return nstl::wstring();
	return nstl::wstring(names[stat]);
}

int64_t ExperienceForLevel(int level)
{
	if (level <= 0)
		return 0;
	if (level <= EXPERIENCE_TABLE_LAST)
		return EXPERIENCE_TABLE[level];
	int64_t total = EXPERIENCE_TABLE[EXPERIENCE_TABLE_LAST];
	// Growth continues from the table's last step, 20600 - 17500 = 3100. Level 13 adds 3100 * 1.2
	// = 3720 for a total of 24320, and level 14 adds 4464 for 28784.
	int64_t step = EXPERIENCE_TABLE[EXPERIENCE_TABLE_LAST] - EXPERIENCE_TABLE[EXPERIENCE_TABLE_LAST - 1];
	// Stopping at the saturated total keeps the loop short even for a huge level.
	for (int l = EXPERIENCE_TABLE_LAST + 1; l <= level && total < INT64_MAX; ++l)
	{
		// From level 25 the factor is (l - 13) / 10, so it rises with the level: 1.2 at 25, 1.3 at
		// 26, 2.0 at 33.
		if (l <= 24)
			step = TruncSaturated(double(step) * 1.2);
		else
			step = TruncSaturated(double(l - 13) * double(step) * 0.1);
		total = AddSaturated(total, step);
	}
	return total;
}

bool IsLevelUpDue(int32_t experience, int32_t level)
{
	// A level at the top of its range has no next level.
	if (level == INT32_MAX)
		return false;
	return int64_t(experience) >= ExperienceForLevel(level + 1);
}

// Scales by the high half of a 64-bit product: for n = 100, u = 2^31 gives 50 and the largest u
// gives 99, so n itself is not reached.
int RandomIndex(uint32_t u, int n) { return n <= 0 ? 0 : int((uint64_t(u) * uint64_t(n)) >> 32); }

int PercentRoll(uint32_t u) { return RandomIndex(u, 100) + 1; }

int PickLevelUpStat(int heroClass, int roll)
{
	// Row 0 serves class numbers outside 1..6, so the index stays inside the table.
	const int *order = STAT_ORDERS[heroClass >= 1 && heroClass <= 6 ? heroClass : 0];
	// The limits are cumulative, giving odds of 50, 30, 10 and 10 percent. Class 3 with a roll of
	// 85 takes its third stat, offence.
	if (roll <= 50)
		return order[0];
	if (roll <= 80)
		return order[1];
	if (roll <= 90)
		return order[2];
	return order[3];
}

int GetSkillWeight(int skillId, int heroClass)
{
	// Equal weights make the draw uniform for these classes; the weights by skill below apply to
	// class 1 and to numbers outside 1..6.
	if (heroClass >= 2 && heroClass <= 6)
		return 8;
	switch (skillId)
	{
	case 1:
	case 12:
	case 19:
	case 41:
		return 8;
	case 5:
	case 22:
	case 51:
		return 10;
	case 31:
	case 35:
	case 37:
	case 45:
		return 2;
	default:
		return 15;
	}
}

int PickWeightedSkill(const nstl::vector<int> &candidates, int heroClass, uint32_t u)
{
	if (candidates.empty())
		return 0;
	int total = 0;
	for (int skill : candidates)
		total += GetSkillWeight(skill, heroClass);
	// r is below total, so the running sum passes it at some candidate. For class 1 and candidates
	// 1, 5, 31 the weights are 8, 10, 2; u = 2^31 gives r = 10, and the sum 18 selects skill 5.
	const int r = RandomIndex(u, total);
	int sum = 0;
	for (int skill : candidates)
	{
		sum += GetSkillWeight(skill, heroClass);
		if (sum > r)
			return skill;
	}
	return 0;
}

SArtifactBonus GetArtifactBonus(int artifactKind)
{
	for (const SKindBonus &entry : ARTIFACT_BONUSES)
		if (entry.kind == artifactKind)
			return entry.bonus;
	return SArtifactBonus();
}

nstl::vector<int> GetInnateSpells(int creatureId)
{
	switch (creatureId)
	{
	case 5:
		return {14};
	case 9:
		return {15};
	case 11:
		return {9, 4};
	case 13:
		return {16};
	case 14:
		return {17};
	default:
		return {};
	}
}

namespace
{
// The spells a shrine of the level chooses from; count 0 for other levels.
const int *ShrineSpellChoices(int shrineLevel, int *count)
{
	// Static storage, because the pointer handed back outlives the call.
	static const int level1[] = {5, 9, 8, 7};
	static const int level2[] = {4, 10};
	static const int level3[] = {11};
	switch (shrineLevel)
	{
	case 1:
		*count = 4;
		return level1;
	case 2:
		*count = 2;
		return level2;
	case 3:
		*count = 1;
		return level3;
	default:
		*count = 0;
		return nullptr;
	}
}
} // namespace

int PickShrineSpellIdByDraw(int shrineLevel, uint32_t u)
{
	int count = 0;
	const int *choices = ShrineSpellChoices(shrineLevel, &count);
	if (count == 0)
		return 0;
	// The largest u scales to count itself, hence the limit on the next line: with 4 choices it
	// gives 4, held at 3, which is spell 7.
	const int index = ScaleRandomDraw(u, count);
	return choices[index < count ? index : count - 1];
}

int PickShrineSpellId(int shrineLevel, float f)
{
	int count = 0;
	const int *choices = ShrineSpellChoices(shrineLevel, &count);
	if (count == 0)
		return 0;
	int index = int(f * float(count));
	// f is below 1 by contract; a value outside [0, 1) still picks a listed spell.
	if (index < 0)
		index = 0;
	if (index >= count)
		index = count - 1;
	return choices[index];
}

int GetSchoolSkill(int spellKind)
{
	switch (spellKind)
	{
	case 0:
		return NSkill::SCHOOL_0;
	case 1:
		return NSkill::SCHOOL_1;
	case 2:
		return NSkill::SCHOOL_2;
	case 3:
		return NSkill::SCHOOL_3;
	default:
		return 0;
	}
}

bool CanLearnSpellRule(int spellKind, int spellLevel, bool hasThirdLevel, int schoolLevel)
{
	if (spellKind == SPELL_KIND_UNLEARNABLE)
		return false;
	if (spellLevel < 3)
		return true;
	if (spellLevel == 3 && hasThirdLevel)
		return true;
	// School level 1 opens spell level 3, 2 opens 4 and 3 opens 5.
	return schoolLevel + 2 >= spellLevel;
}

bool IsAreaSpell(int spellId) { return spellId == 14 || spellId == 15 || spellId == 27; }

int32_t ComputeMaxMovement(const SMovementInputs &in)
{
	int32_t maximum = BASE_MOVEMENT;
	// Speeds 4 to 7 give 1600 to 1900; any other speed, including 0 for an empty army, keeps the
	// base.
	if (in.nSlowestSpeed >= 4 && in.nSlowestSpeed <= 7)
		maximum = 100 * in.nSlowestSpeed + 1200;
	// Each factor is truncated before the next applies, so their order can change the result.
	// Speed 4 with land level 2 gives 1920, the speciality at hero level 10 makes it 2304, and one
	// artifact 2604.
	if (in.nMode == 0)
		maximum = TruncToInt32((0.1 * in.nLandMovementLevel + 1.0) * maximum);
	else if (in.nMode == 1 && in.bSeaMovement)
		maximum = TruncToInt32(maximum * 1.5);
	if (in.nSpeciality == MOVEMENT_SPECIALITY)
		maximum = TruncToInt32((0.02 * in.nHeroLevel + 1.0) * maximum);
	// Flat bonuses come after the factors so that they are not multiplied, and are summed as reals
	// so that a large count cannot overflow.
	double bonus = 300.0 * in.nMovementArtifacts;
	if (in.nWeekKind == FLAME_WEEK)
		bonus += 300.0;
	return TruncToInt32(double(maximum) + bonus);
}

// The floor matters below zero: -1.0 lies in cell -1, where plain truncation of -0.5 would give 0.
int32_t WorldToCell(float coordinate) { return TruncToInt32(std::floor(double(coordinate) * 0.5)); }

int32_t SpellPointsForKnowledge(int32_t knowledge) { return TruncToInt32(10.0 * knowledge); }
} // namespace NWorld
