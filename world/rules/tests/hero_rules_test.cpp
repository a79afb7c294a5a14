// The hero's growth numbers on plain values: experience thresholds, the odds
// of a level-up, artifact bonuses, movement and the spell-learning rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "world/rules/hero_rules.h"
#include "world/rules/random_draw.h"

using namespace NWorld;

// Levels up to 12 are checked against a literal table, and later ones against sums of growing
// steps. Level 0 and negative levels cost nothing, like level 1.
TEST(HeroRules, ExperienceTableAndItsContinuation)
{
	const int64_t table[] = {0, 0, 1000, 2000, 3200, 4600, 6200, 8000, 10000, 12200, 14700, 17500, 20600};
	for (int level = 0; level <= 12; ++level)
		EXPECT_EQ(ExperienceForLevel(level), table[level]) << level;
	EXPECT_EQ(ExperienceForLevel(-3), 0);
	// The last table step is 20600 - 17500 = 3100. Level 13 adds trunc(3100 * 1.2) = 3720, and
	// level 14 adds trunc(3720 * 1.2) = 4464.
	EXPECT_EQ(ExperienceForLevel(13), 24320);
	EXPECT_EQ(ExperienceForLevel(14), 28784);
	EXPECT_EQ(ExperienceForLevel(24), 167782);
	// From 25 on the step is trunc((L - 13) * step * 0.1).
	EXPECT_EQ(ExperienceForLevel(25), 167782 + 33151);
	// The factor is now (26 - 13) * 0.1 = 1.3, applied to the step before: trunc(33151 * 1.3) =
	// 43096.
	EXPECT_EQ(ExperienceForLevel(26), 167782 + 33151 + 43096);
}

TEST(HeroRules, ExperienceThresholdsRiseAndSaturateInsteadOfWrapping)
{
	// The same continuation in exact integers as long as it stays in range.
	int64_t total = 20600;
	// The step from level 11 to 12, from which the continuation grows.
	int64_t step = 3100;
	int64_t previous = ExperienceForLevel(12);
	bool saturated = false;
	for (int level = 13; level < 200; ++level)
	{
		const int64_t threshold = ExperienceForLevel(level);
		ASSERT_GE(threshold, previous) << level;
		if (!saturated)
		{
			// The step is truncated at every level and the truncated value feeds the next one, so
			// rounding once at the end would give other totals.
			step = level <= 24 ? int64_t(std::trunc(double(step) * 1.2)) : int64_t(std::trunc(double(level - 13) * double(step) * 0.1));
			// 9.2e18 lies just under INT64_MAX. Stopping here keeps the test's own sum from
			// overflowing; after that the loop checks only that thresholds do not fall.
			if (double(total) + double(step) >= 9.2e18)
				saturated = true;
			else
			{
				total += step;
				ASSERT_EQ(threshold, total) << level;
			}
		}
		previous = threshold;
	}
	EXPECT_TRUE(saturated);
	EXPECT_EQ(ExperienceForLevel(200), INT64_MAX);
	EXPECT_EQ(ExperienceForLevel(INT32_MAX), INT64_MAX);
	// No 32-bit experience reaches level 41's threshold, so level-ups end at 40.
	EXPECT_GT(ExperienceForLevel(41), int64_t(INT32_MAX));
	EXPECT_LE(ExperienceForLevel(40), int64_t(INT32_MAX));
	// IsLevelUpDue compares the experience with the threshold of the level after the given one, so
	// level 39 asks about 40 and level 40 about 41.
	EXPECT_TRUE(IsLevelUpDue(INT32_MAX, 39));
	EXPECT_FALSE(IsLevelUpDue(INT32_MAX, 40));
	// The level after INT32_MAX does not fit in an int, yet the answer must still be false.
	EXPECT_FALSE(IsLevelUpDue(INT32_MAX, INT32_MAX));
	// Level 2 needs 1000, and reaching the threshold exactly is enough.
	EXPECT_FALSE(IsLevelUpDue(999, 1));
	EXPECT_TRUE(IsLevelUpDue(1000, 1));
}

TEST(HeroRules, NamesOfClassesAndStats)
{
	EXPECT_TRUE(GetHeroClassName(1) == u"Knight");
	EXPECT_TRUE(GetHeroClassName(4) == u"Demon lord");
	EXPECT_TRUE(GetHeroClassName(6) == u"Warlock");
	// Numbers just outside 1 to 6 give an empty name, as does a stat number past the last one.
	EXPECT_TRUE(GetHeroClassName(0).empty());
	EXPECT_TRUE(GetHeroClassName(7).empty());
	EXPECT_TRUE(GetPrimaryStatName(STAT_DEFENCE) == u"Defence");
	EXPECT_TRUE(GetPrimaryStatName(STAT_SPELL_POWER) == u"SpellPower");
	EXPECT_TRUE(GetPrimaryStatName(4).empty());
}

TEST(HeroRules, RandomIndicesScaleTheWholeRange)
{
	EXPECT_EQ(RandomIndex(0, 7), 0);
	// The product is divided by 2^32, so even the largest draw stays below the count: 7 * (2^32 -
	// 1) / 2^32 truncates to 6.
	EXPECT_EQ(RandomIndex(0xFFFFFFFFu, 7), 6);
	EXPECT_EQ(RandomIndex(0x80000000u, 10), 5);
	EXPECT_EQ(PercentRoll(0), 1);
	EXPECT_EQ(PercentRoll(0xFFFFFFFFu), 100);
	// trunc(u * 100 / 2^32) + 1 = 51 from u = 2^31.
	EXPECT_EQ(PercentRoll(0x80000000u), 51);
}

TEST(HeroRules, LevelUpStatByClassAndRoll)
{
	struct SCase
	{
		int heroClass;
		int stats[4]; // for rolls 50, 80, 90, 91
	};
	// The rolls are the inclusive upper ends of the bands 1-50, 51-80 and 81-90, then the start of
	// 91-100. The unknown class 9 gets the same row as class 1.
	const SCase cases[] = {
		{1, {STAT_DEFENCE, STAT_OFFENCE, STAT_SPELL_POWER, STAT_KNOWLEDGE}},
		{2, {STAT_DEFENCE, STAT_KNOWLEDGE, STAT_SPELL_POWER, STAT_OFFENCE}},
		{3, {STAT_KNOWLEDGE, STAT_SPELL_POWER, STAT_OFFENCE, STAT_DEFENCE}},
		{4, {STAT_OFFENCE, STAT_KNOWLEDGE, STAT_SPELL_POWER, STAT_DEFENCE}},
		{5, {STAT_SPELL_POWER, STAT_DEFENCE, STAT_KNOWLEDGE, STAT_OFFENCE}},
		{6, {STAT_SPELL_POWER, STAT_OFFENCE, STAT_DEFENCE, STAT_KNOWLEDGE}},
		{9, {STAT_DEFENCE, STAT_OFFENCE, STAT_SPELL_POWER, STAT_KNOWLEDGE}},
	};
	const int rolls[] = {50, 80, 90, 91};
	for (const SCase &c : cases)
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ(PickLevelUpStat(c.heroClass, rolls[i]), c.stats[i]) << c.heroClass << " " << rolls[i];
			// One roll further must give the next stat. The last column is skipped because 91 is
			// already in the final band and stats[i + 1] would read past the array.
			if (i < 3)
			{
				EXPECT_EQ(PickLevelUpStat(c.heroClass, rolls[i] + 1), c.stats[i + 1]);
			}
		}
	EXPECT_EQ(PickLevelUpStat(3, 1), STAT_KNOWLEDGE);
	EXPECT_EQ(PickLevelUpStat(3, 100), STAT_DEFENCE);
}

TEST(HeroRules, SkillWeightsAndTheWeightedPick)
{
	EXPECT_EQ(GetSkillWeight(1, 1), 8);
	EXPECT_EQ(GetSkillWeight(22, 1), 10);
	EXPECT_EQ(GetSkillWeight(45, 1), 2);
	EXPECT_EQ(GetSkillWeight(27, 1), 15);
	// Class 0 gets the same weight as class 1 here, while class 3 gets 8.
	EXPECT_EQ(GetSkillWeight(27, 0), 15);
	EXPECT_EQ(GetSkillWeight(27, 3), 8);
	EXPECT_EQ(GetSkillWeight(45, 6), 8);
	// Candidates 1 (8), 27 (15), 45 (2): W = 25; r = trunc(u * 25 / 2^32).
	const nstl::vector<int> candidates = {1, 27, 45};
	// Gives the smallest draw that scales to r, for r from 1 to 24: the division rounds down to
	// just below the boundary and the + 1 steps over it.
	auto uFor = [](int r) { return uint32_t((uint64_t(r) << 32) / 25 + 1); };
	EXPECT_EQ(PickWeightedSkill(candidates, 1, 0), 1);
	// Running sums of the weights give r = 0-7 to skill 1, 8-22 to skill 27 and 23-24 to skill 45,
	// so the calls below sit on both sides of each boundary.
	EXPECT_EQ(PickWeightedSkill(candidates, 1, uFor(7)), 1);
	EXPECT_EQ(PickWeightedSkill(candidates, 1, uFor(8)), 27);
	EXPECT_EQ(PickWeightedSkill(candidates, 1, uFor(22)), 27);
	EXPECT_EQ(PickWeightedSkill(candidates, 1, uFor(23)), 45);
	EXPECT_EQ(PickWeightedSkill(candidates, 1, 0xFFFFFFFFu), 45);
	// Equal weights for the other classes: thirds.
	EXPECT_EQ(PickWeightedSkill(candidates, 2, 0x55555556u), 27);
	// With no candidates the result is 0 rather than a skill from the list.
	EXPECT_EQ(PickWeightedSkill(nstl::vector<int>(), 1, 12345), 0);
}

TEST(HeroRules, ArtifactBonusesByKind)
{
	struct SCase
	{
		int kind;
		SArtifactBonus bonus; // offence, defence, spell power, knowledge, luck, morale
	};
	// Kind 23 has no bonus, and the invalid kind -1 must also give zeros.
	const SCase cases[] = {
		{0, {2, 0, 0, 0, 0, 0}},
		{1, {4, 0, 0, 0, 0, 0}},
		{48, {4, 0, 0, 0, 0, 0}},
		{7, {0, 0, 0, 0, 1, 0}},
		{10, {0, 0, 0, 0, 2, 2}},
		{12, {2, 2, 2, 2, 0, 0}},
		{18, {2, 0, 2, 0, 0, 0}},
		{38, {0, 0, 0, 3, 0, 0}},
		{39, {0, 0, 3, 0, 0, 0}},
		{41, {1, 1, 1, 1, 0, 0}},
		{43, {0, 0, 6, 0, 0, 0}},
		{45, {0, 0, 0, 6, 0, 0}},
		{49, {0, 0, 0, 4, 0, 0}},
		{50, {0, 4, 0, 0, 0, 0}},
		{23, {0, 0, 0, 0, 0, 0}},
		{-1, {0, 0, 0, 0, 0, 0}},
	};
	for (const SCase &c : cases)
	{
		const SArtifactBonus b = GetArtifactBonus(c.kind);
		EXPECT_EQ(b.nOffence, c.bonus.nOffence) << c.kind;
		EXPECT_EQ(b.nDefence, c.bonus.nDefence) << c.kind;
		EXPECT_EQ(b.nSpellPower, c.bonus.nSpellPower) << c.kind;
		EXPECT_EQ(b.nKnowledge, c.bonus.nKnowledge) << c.kind;
		EXPECT_EQ(b.nLuck, c.bonus.nLuck) << c.kind;
		EXPECT_EQ(b.nMorale, c.bonus.nMorale) << c.kind;
	}
}

TEST(HeroRules, InnateSpellsAndShrines)
{
	// The comparison includes the order, so 9 has to come before 4.
	EXPECT_TRUE(GetInnateSpells(11) == (nstl::vector<int>{9, 4}));
	EXPECT_TRUE(GetInnateSpells(5) == (nstl::vector<int>{14}));
	EXPECT_TRUE(GetInnateSpells(2).empty());
	// Level 1 splits [0, 1) into quarters for spells 5, 9, 8 and 7: 0.74 * 4 = 2.96 truncates to
	// index 2, spell 8. Level 2 splits it in halves, and level 4 has no list and gives 0.
	EXPECT_EQ(PickShrineSpellId(1, 0.0f), 5);
	EXPECT_EQ(PickShrineSpellId(1, 0.25f), 9);
	EXPECT_EQ(PickShrineSpellId(1, 0.74f), 8);
	EXPECT_EQ(PickShrineSpellId(1, 0.99f), 7);
	EXPECT_EQ(PickShrineSpellId(2, 0.49f), 4);
	EXPECT_EQ(PickShrineSpellId(2, 0.5f), 10);
	EXPECT_EQ(PickShrineSpellId(3, 0.9f), 11);
	EXPECT_EQ(PickShrineSpellId(4, 0.1f), 0);
	EXPECT_EQ(PickShrineSpellId(2, 1.0f), 10); // outside [0, 1): still a listed spell
}

// trunc(u * k / (2^32 - 1)) in integers: the draws just below a boundary,
// which a float or double quotient rounds onto the next value.
TEST(HeroRules, DrawsAreScaledInIntegers)
{
	struct SCase
	{
		uint32_t u;
		int32_t k;
		int32_t draw;
	};
	// With k = 100, 42949672 * 100 = 4294967200 is below 2^32 - 1 and gives 0, while one more
	// gives 4294967300 and 1. The largest draw yields k itself, unlike RandomIndex, so a caller
	// using the result as an index must handle that value.
	const SCase cases[] = {{0, 100, 0}, {42949672, 100, 0}, {42949673, 100, 1}, {0xFFFFFFFEu, 100, 99},
		{0xFFFFFFFFu, 100, 100}, {0x3FFFFFFF, 4, 0}, {0x40000000, 4, 1}, {0x7FFFFFFF, 2, 0}, {0x80000000u, 2, 1},
		{0xFFFFFFFFu, 7, 7}};
	for (const SCase &test : cases)
		EXPECT_EQ(ScaleRandomDraw(test.u, test.k), test.draw) << test.u << " x " << test.k;

	struct SShrine
	{
		int level;
		uint32_t u;
		int spell;
	};
	// At level 1 the draw 0xFFFFFFFF scales to 4, one past the four listed spells, and must still
	// give the last one, 7. 0xBFFFFFFF * 4 falls one short of three times the divisor, so it stays
	// at index 2, spell 8.
	const SShrine shrines[] = {{1, 0x3FFFFFFF, 5}, {1, 0x40000000, 9}, {1, 0xBFFFFFFFu, 8}, {1, 0xFFFFFFFFu, 7},
		{2, 0x7FFFFFFF, 4}, {2, 0x80000000u, 10}, {2, 0xFFFFFFFFu, 10}, {3, 0x12345678, 11}, {4, 0x12345678, 0}};
	for (const SShrine &test : shrines)
		EXPECT_EQ(PickShrineSpellIdByDraw(test.level, test.u), test.spell) << test.level << ", " << test.u;
}

TEST(HeroRules, LearningSpells)
{
	// kind, level, third-level skill, school level -> answer
	struct SCase
	{
		int kind, level;
		bool third;
		int school;
		bool answer;
	};
	// Level 2 needs no skill. Level 3 passes with either the third-level skill or school level 1,
	// and level 4 fails at school level 1 but passes at 2. Kind 4 is refused even at level 1 with
	// both skills.
	const SCase cases[] = {
		{4, 1, true, 3, false}, {0, 2, false, 0, true}, {0, 3, true, 0, true},  {0, 3, false, 0, false},
		{0, 3, false, 1, true}, {1, 4, false, 2, true}, {1, 4, false, 1, false}, {2, 5, true, 3, true},
	};
	for (const SCase &c : cases)
		EXPECT_EQ(CanLearnSpellRule(c.kind, c.level, c.third, c.school), c.answer) << c.kind << " " << c.level;
	EXPECT_EQ(GetSchoolSkill(1), 37);
	// 0 means that the school has no skill.
	EXPECT_EQ(GetSchoolSkill(4), 0);
	EXPECT_TRUE(IsAreaSpell(27));
	EXPECT_FALSE(IsAreaSpell(13));
}

TEST(HeroRules, MaximumMovement)
{
	SMovementInputs in;
	in.nSlowestSpeed = 3;
	EXPECT_EQ(ComputeMaxMovement(in), 1500);
	in.nSlowestSpeed = 5;
	EXPECT_EQ(ComputeMaxMovement(in), 1700);
	// The speed of 5 set above still applies: 1700 * 1.2 = 2040.
	in.nLandMovementLevel = 2;
	EXPECT_EQ(ComputeMaxMovement(in), 2040);
	// The land level stays at 2, so 1800 is 1500 * 1.2. Speed 8 therefore starts from the same
	// base as speed 3, not from a higher one than speed 5.
	in.nSlowestSpeed = 8;
	EXPECT_EQ(ComputeMaxMovement(in), 1800);
	// At sea the land skill does nothing; the sea skill multiplies by 1.5.
	in = SMovementInputs();
	// The fresh inputs drop the earlier land level, and level 3 set below must leave the sea value
	// at 1900.
	in.nSlowestSpeed = 7;
	in.nMode = 1;
	in.nLandMovementLevel = 3;
	EXPECT_EQ(ComputeMaxMovement(in), 1900);
	in.bSeaMovement = true;
	EXPECT_EQ(ComputeMaxMovement(in), 2850);
	// Speciality 8 at level 10: x1.2; then the flame week and two artifacts.
	in = SMovementInputs();
	in.nSpeciality = MOVEMENT_SPECIALITY;
	// The default speed gives 1500, and 1500 * 1.2 = 1800. The week and the two artifacts together
	// then multiply that by 1.5, giving 2700.
	in.nHeroLevel = 10;
	EXPECT_EQ(ComputeMaxMovement(in), 1800);
	in.nWeekKind = FLAME_WEEK;
	in.nMovementArtifacts = 2;
	EXPECT_EQ(ComputeMaxMovement(in), 2700);
	// Damaged levels stay within 32 bits.
	in = SMovementInputs();
	in.nLandMovementLevel = INT32_MAX;
	// The result is capped at INT32_MAX instead of wrapping to a negative movement.
	EXPECT_EQ(ComputeMaxMovement(in), INT32_MAX);
}
