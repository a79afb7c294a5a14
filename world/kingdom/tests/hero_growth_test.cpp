// A hero's growth: statistics, luck and morale, skill levels, experience and
// level-ups drawn from the tracker's seeded generator, the answers to them,
// feats, skill effects, the daily rules and the spell rules.
#include <gtest/gtest.h>

#include "world/kingdom/hero.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/level_up_entry.h"
#include "world/kingdom/message.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/kingdom/world_log.h"
#include "world/rules/hero_rules.h"

using namespace NHeroTest;

namespace
{
// Static, so it outlives a single test; the test that reads it sets it to 0 first.
int computerAnswers = 0;

// Takes the place of the computer's answer: a computer player's level-up is
// answered at once with the first choice, as the level-up command does.
void AnswerLevelUpWithFirstChoice(CRMBase *world, IWorldDialogLogEntry *entry)
{
	// The owning handle keeps the entry alive until the function returns, while the hero, stat and
	// choices are read from it.
	const CObj<IWorldDialogLogEntry> held(entry);
	CLevelUpDialogLogEntry *levelUp = dynamic_cast<CLevelUpDialogLogEntry *>(entry);
	// Other kinds of dialog are neither answered nor counted.
	if (levelUp == nullptr)
		return;
	++computerAnswers;
	// A hero with nothing left to learn gets an empty list; 0 then means that no skill is taught,
	// while level and stat still rise.
	const int32_t skill = levelUp->GetChoices().empty() ? 0 : levelUp->GetChoices()[0].first;
	// One large gain can bring control back here many times: the test below sees 39 answers from a
	// single AddExperience call.
	levelUp->GetHero()->AnswerLevelUp(dynamic_cast<IWorld *>(world), levelUp->GetStat(), skill);
}

using TChoices = nstl::vector<CLevelUpDialogLogEntry::TChoice>;

class HeroGrowthTest : public CRecordsTest
{
protected:
	// Googletest constructs the fixture before it calls SetUp, so this game is built before the
	// test records are installed. Building SGame must therefore not depend on them; heroes and
	// creatures are made in the test bodies, when the records exist.
	SGame game;

	// Without a player the hero goes to the human one, whose level-ups wait in the log instead of
	// being answered at once.
	CObj<CHero> Hero(const SHeroInfo &info, IPlayer *player = nullptr)
	{
		return CreateHeroForPlayer(player != nullptr ? player : game.human.GetPtr(), game.tracker, info);
	}
	CLevelUpDialogLogEntry *FirstLevelUp() const
	{
		// Gives null both for an empty log and for a first entry of another kind, so a null here
		// does not prove that the log is empty.
		return dynamic_cast<CLevelUpDialogLogEntry *>(game.Log()->GetFirst());
	}
	// Answers the pending dialogs of the human player with their first
	// choices, as the adventure screen and the level-up command do; answers
	// how many level-ups there were.
	int AnswerAll(int limit)
	{
		int levelUps = 0;
		// Answering may append the next level-up, so the log is read afresh in each round. The
		// limit only stops a run that would not end.
		while (game.Log()->GetFirst() != nullptr && levelUps < limit)
		{
			// The owning handle must be taken before RemoveFirst, because the log may hold the
			// last reference to the entry.
			const CObj<CObjectBase> first = game.Log()->GetFirst();
			game.Log()->RemoveFirst();
			CLevelUpDialogLogEntry *entry = dynamic_cast<CLevelUpDialogLogEntry *>(first.GetPtr());
			// Messages and other dialogs are dropped and do not count against the limit.
			if (entry == nullptr)
				continue;
			++levelUps;
			const int32_t skill = entry->GetChoices().empty() ? 0 : entry->GetChoices()[0].first;
			entry->GetHero()->AnswerLevelUp(game.world, entry->GetStat(), skill);
		}
		return levelUps;
	}
};
} // namespace

TEST_F(HeroGrowthTest, StatsLevelAndSpellPoints)
{
	CObj<CHero> hero = Hero(HeroInfo(1, 3));
	game.tracker->CommitVersion();
	hero->IncreaseStat(STAT_KNOWLEDGE);
	EXPECT_EQ(hero->GetInfo().nKnowledge, 4);
	// Ten spell points for each point of knowledge: 3 + 1 = 4 gives 40.
	EXPECT_EQ(hero->GetMaxSpellPoints(), 40);
	hero->IncreaseStat(STAT_DEFENCE);
	hero->IncreaseStat(STAT_OFFENCE);
	hero->IncreaseStat(STAT_SPELL_POWER);
	EXPECT_EQ(hero->GetInfo().nDefence, 2);
	EXPECT_EQ(hero->GetInfo().nOffence, 2);
	EXPECT_EQ(hero->GetInfo().nSpellPower, 2);
	hero->IncreaseLevel();
	EXPECT_EQ(hero->GetInfo().nLevel, 2);
	// Committing here makes the IsChanged check below see only what the next call does.
	game.tracker->CommitVersion();
	// 4 is none of the four statistics raised above; such a call must not even mark the hero as
	// changed.
	hero->IncreaseStat(4);
	EXPECT_FALSE(game.IsChanged(hero));
}

TEST_F(HeroGrowthTest, LuckAndMoraleAreClampedAndCopiedIntoTheStacks)
{
	SHeroInfo info = HeroInfo();
	GiveSkill(&info, 15, 2);
	CObj<CHero> hero = Hero(info);
	CObj<CCreature> stack = CreateCreature(game.tracker, 2, 5);
	hero->AddCreatures(stack, -1);
	EXPECT_EQ(stack->GetInfo().nMorale, 2); // morale 0 plus the level of skill 15
	// Luck starts at 0 and is held within -5 to 5, so 10 is stored as 5.
	hero->AddLuck(10);
	EXPECT_EQ(hero->GetLuck(), 5);
	EXPECT_EQ(stack->GetInfo().nLuck, 5);
	// Counts from the clamped value: 5 - 12 = -7, held at -5. Had the raw 10 been kept, the result
	// would be -2.
	hero->AddLuck(-12);
	EXPECT_EQ(stack->GetInfo().nLuck, -5);
	// The record keeps the hero's own morale of 4; the skill's 2 is added on reading, and 4 + 2 =
	// 6 is held at 5.
	hero->AddMorale(4);
	EXPECT_EQ(hero->GetInfo().nMorale, 4);
	EXPECT_EQ(hero->GetMorale(), 5);
	EXPECT_EQ(stack->GetInfo().nMorale, 5);
	// Both clamps show here: 4 - 20 = -16 is stored as -5, and the stack then gets -5 + 2 = -3.
	hero->AddMorale(-20);
	EXPECT_EQ(hero->GetInfo().nMorale, -5);
	EXPECT_EQ(stack->GetInfo().nMorale, -3);
}

TEST_F(HeroGrowthTest, DependentSkillsReadTheLevelOfTheirBaseSkill)
{
	SHeroInfo info = HeroInfo();
	GiveSkill(&info, 3, 1); // a sub-skill of skill 1
	CObj<CHero> without = Hero(info);
	// The entry itself says level 1, but without base skill 1 it reads as 0 and the view stays at
	// 5.
	EXPECT_EQ(without->GetSkillLevel(3), 0);
	EXPECT_EQ(without->GetViewRadius(), 5);
	GiveSkill(&info, 1, 2);
	CObj<CHero> with = Hero(info);
	EXPECT_EQ(with->GetSkillLevel(1), 2);
	// The level comes from skill 1, not from the 1 stored in the entry of skill 3.
	EXPECT_EQ(with->GetSkillLevel(3), 2);
	// Knowing the base is not enough: skill 4 has no entry of its own.
	EXPECT_EQ(with->GetSkillLevel(4), 0);
	// Level 2 gives 7, the same radius that SkillEffectsTeachSpellsRefreshMoraleAndWidenTheView
	// expects at level 1.
	EXPECT_EQ(with->GetViewRadius(), 7);
	EXPECT_TRUE(GetSkillName(NDb::Get<NDb::SSkill>(53), 0) == u"First feat");
	// The feat has a single level name, so asking for 2 yields the placeholder text.
	EXPECT_TRUE(GetSkillName(NDb::Get<NDb::SSkill>(53), 2) == MISSING_SKILL_NAME);
}

TEST_F(HeroGrowthTest, ALevelUpIsDrawnFromTheSeededGeneratorAndWaitsForTheAnswer)
{
	CObj<CHero> hero = Hero(HeroInfo());
	// The second level needs 1000 experience: 999 must stay silent and one more point brings the
	// dialog.
	hero->AddExperience(999, game.world);
	EXPECT_EQ(game.Log()->GetFirst(), nullptr);
	hero->AddExperience(1, game.world);
	CLevelUpDialogLogEntry *entry = FirstLevelUp();
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->GetPlayer(), game.human.GetPtr());
	EXPECT_EQ(entry->GetHero(), hero.GetPtr());
	EXPECT_EQ(entry->GetLevel(), 2);
	EXPECT_EQ(hero->GetInfo().nLevel, 1); // not before the answer
	// The tracker's first three numbers: a roll of 67 (the class's second
	// stat) and the weighted picks of skills 15 and then 22 (a hero without
	// skills has nothing to improve and no sub-skill to learn).
	EXPECT_EQ(entry->GetStat(), STAT_OFFENCE);
	EXPECT_TRUE(entry->GetChoices() == (TChoices{{15, 1}, {22, 1}}));
	ASSERT_NE(entry->GetSound(), nullptr);
	EXPECT_EQ(entry->GetSound()->GetRecordNumber(), 88);

	// Another game played the same way offers the same.
	SGame other;
	CObj<CHero> twin = CreateHeroForPlayer(other.human, other.tracker, HeroInfo());
	// The twin gains 1000 in one step where the hero took 999 and 1. Equal offers show that the
	// first, smaller gain used up no random number.
	twin->AddExperience(1000, other.world);
	CLevelUpDialogLogEntry *otherEntry = dynamic_cast<CLevelUpDialogLogEntry *>(other.Log()->GetFirst());
	ASSERT_NE(otherEntry, nullptr);
	EXPECT_EQ(otherEntry->GetStat(), entry->GetStat());
	EXPECT_TRUE(otherEntry->GetChoices() == entry->GetChoices());

	// The answer raises level and stat and teaches the skill.
	game.Log()->RemoveFirst();
	// The entry was removed first, so the empty log at the end proves that this answer added
	// neither a further level-up nor a feat dialog.
	hero->AnswerLevelUp(game.world, STAT_OFFENCE, 15);
	EXPECT_EQ(hero->GetInfo().nLevel, 2);
	EXPECT_EQ(hero->GetInfo().nOffence, 2);
	EXPECT_EQ(hero->GetSkillLevel(15), 1);
	EXPECT_EQ(game.Log()->GetFirst(), nullptr);
}

TEST_F(HeroGrowthTest, ChoicesImproveKnownSkillsAndOfferSubSkills)
{
	SHeroInfo info = HeroInfo(3);
	GiveSkill(&info, 1, 1);
	// Written straight into the record, so that LevelUp can be called directly without going
	// through AddExperience.
	info.nExperience = 1000;
	CObj<CHero> hero = Hero(info);
	hero->LevelUp(game.Log());
	// Held by an owning handle because the entry is taken out of the log below, while choices
	// still refers to its list.
	const CObj<CLevelUpDialogLogEntry> entry = FirstLevelUp();
	ASSERT_NE(entry, nullptr);
	const TChoices &choices = entry->GetChoices();
	// The order is fixed: a new base skill at level 1, a known one raised by a level (skill 1 from
	// 1 to 2), then two sub-skills.
	ASSERT_EQ(choices.size(), 4u);
	EXPECT_NE(choices[0].first, 1);
	EXPECT_EQ(choices[0].second, 1);
	EXPECT_TRUE(choices[1] == (CLevelUpDialogLogEntry::TChoice{1, 2}));
	for (int i = 2; i < 4; ++i)
	{
		// 2 to 4 are the sub-skills of skill 1, the only base this hero knows.
		EXPECT_TRUE(choices[i].first >= 2 && choices[i].first <= 4) << choices[i].first;
		// A sub-skill is offered with level 0, since it has no level of its own and reads that of
		// its base.
		EXPECT_EQ(choices[i].second, 0);
	}
	EXPECT_NE(choices[2].first, choices[3].first);

	// A chosen sub-skill is learnt as an entry of its own, at the level of its base.
	game.Log()->RemoveFirst();
	hero->AnswerLevelUp(game.world, entry->GetStat(), choices[2].first);
	ASSERT_EQ(hero->GetInfo().skills.size(), 2u);
	EXPECT_EQ(hero->GetInfo().skills[1].pSkill->GetRecordNumber(), choices[2].first);
	EXPECT_EQ(hero->GetSkillLevel(choices[2].first), 1);
}

TEST_F(HeroGrowthTest, MasteredBaseSkillsLeaveOnlySubSkillsToOffer)
{
	SHeroInfo info = HeroInfo();
	// Level 3 is the highest, so with all the bases there is neither a new one to learn nor a
	// known one to raise.
	for (const SBaseSkill &base : BASES)
		GiveSkill(&info, base.id, 3);
	info.nExperience = 1000;
	CObj<CHero> hero = Hero(info);
	hero->LevelUp(game.Log());
	ASSERT_NE(FirstLevelUp(), nullptr);
	// Copied by value, so the list does not depend on the entry staying in the log.
	const TChoices choices = FirstLevelUp()->GetChoices();
	ASSERT_EQ(choices.size(), 2u);
	for (const auto &choice : choices)
		EXPECT_EQ(choice.second, 0);

	// Every sub-skill known as well: nothing to offer.
	for (const SBaseSkill &base : BASES)
		for (int32_t sub : base.subSkills)
			if (sub != 0)
				GiveSkill(&info, sub, 1);
	// Built from the same record, which by now holds the 6 bases and their 14 sub-skills.
	CObj<CHero> master = Hero(info);
	// The first hero's entry must go, or FirstLevelUp would still return it instead of the
	// master's.
	game.Log()->RemoveFirst();
	master->LevelUp(game.Log());
	ASSERT_NE(FirstLevelUp(), nullptr);
	// The dialog still comes with an empty list, because level and stat rise even when there is no
	// skill to choose.
	EXPECT_TRUE(FirstLevelUp()->GetChoices().empty());
}

TEST_F(HeroGrowthTest, AHugeGainEndsAfterTheLastReachableLevel)
{
	CObj<CHero> hero = Hero(HeroInfo());
	hero->AddExperience(INT32_MAX, game.world);
	// From level 1 to 40 is 39 level-ups, far below the limit of 1000.
	EXPECT_EQ(AnswerAll(1000), 39);
	EXPECT_EQ(hero->GetInfo().nLevel, 40);
	// Experience is held at the 32-bit limit instead of wrapping.
	hero->AddExperience(100, game.world);
	EXPECT_EQ(hero->GetInfo().nExperience, INT32_MAX);
	EXPECT_EQ(FirstLevelUp(), nullptr);
	// A negative gain takes experience away, counted from the held limit.
	hero->AddExperience(-5, game.world);
	EXPECT_EQ(hero->GetInfo().nExperience, INT32_MAX - 5);

	// A computer player's hero answers at once, all the way up.
	computerAnswers = 0;
	// The handler is shared by all tests in the program, so the previous one is kept and put back
	// right after the gain.
	const TComputerDialogAnswer previous = SetComputerDialogAnswer(&AnswerLevelUpWithFirstChoice);
	CObj<CHero> rival = Hero(HeroInfo(4), game.computer);
	rival->AddExperience(INT32_MAX, game.world);
	SetComputerDialogAnswer(previous);
	EXPECT_EQ(computerAnswers, 39);
	EXPECT_EQ(rival->GetInfo().nLevel, 40);
}

TEST_F(HeroGrowthTest, FeatsComeWhenNoLevelUpIsWaiting)
{
	// Enough experience for level 2 while still at level 1, which is what makes a level-up count
	// as pending.
	SHeroInfo info = HeroInfo();
	GiveSkill(&info, 1, 3);
	GiveSkill(&info, 5, 3);
	GiveSkill(&info, 27, 3);
	GiveSkill(&info, 51, 1); // reads as level 3 through skill 27
	info.nExperience = 1000;
	CObj<CHero> hero = Hero(info);
	// A level-up is pending: no feats yet.
	hero->ApplyLevelUpChoice(game.world, 0);
	EXPECT_EQ(game.Log()->GetFirst(), nullptr);
	EXPECT_EQ(hero->GetInfo().skills.size(), 4u);

	hero->AnswerLevelUp(game.world, STAT_DEFENCE, 0);
	// The level rose, so nothing waits: the feats of the mastered base skills come.
	const CHeroVisitDialogLogEntry *feats = dynamic_cast<CHeroVisitDialogLogEntry *>(game.Log()->GetFirst());
	ASSERT_NE(feats, nullptr);
	EXPECT_TRUE(feats->GetTitle() == u"Feat(s)");
	EXPECT_TRUE(feats->GetText() == u"New feat(s) received");
	// Skills 1, 5 and 27 bring feats 53, 54 and 57. Skill 51 also reads as level 3 but brings
	// none, as no feat is based on it.
	ASSERT_EQ(feats->GetItemTexts().size(), 3u);
	EXPECT_TRUE(feats->GetItemTexts()[0] == u"First feat");
	EXPECT_TRUE(feats->GetItemTexts()[1] == u"Another feat");
	// Feat 54 has no icon in the test records, so 2003 is shown in its place.
	const int32_t icons[] = {2053, 2003, 2057};
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(feats->GetItemIcons()[size_t(i)]->GetRecordNumber(), icons[i]);
	const int32_t learnt[] = {53, 54, 57};
	// The 4 skills given at the start plus 3 feats, appended in order of feat number.
	ASSERT_EQ(hero->GetInfo().skills.size(), 7u);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(hero->GetInfo().skills[size_t(4 + i)].pSkill->GetRecordNumber(), learnt[i]);
		EXPECT_EQ(hero->GetInfo().skills[size_t(4 + i)].nLevel, 1);
	}
	// Once given, a feat is not given again.
	game.Log()->RemoveFirst();
	// All three feats are known now, so the same call finds none to give and writes no dialog.
	hero->ApplyLevelUpChoice(game.world, 0);
	EXPECT_EQ(game.Log()->GetFirst(), nullptr);
}

TEST_F(HeroGrowthTest, SkillEffectsTeachSpellsRefreshMoraleAndWidenTheView)
{
	SHeroInfo info = HeroInfo();
	GiveSkill(&info, 1, 1);
	GiveSkill(&info, 22, 1);
	CObj<CHero> hero = Hero(info);
	// The hero has to stand on the map before the explored maps are set up, as the view is
	// uncovered around it.
	game.world->PlaceHero(hero, 10, 10, 0);
	game.human->InitExploredMaps(game.world);
	const CRMBoolArray2D *map = game.human->GetExploredMap(0);
	ASSERT_NE(map, nullptr);
	// Cell 15 is 5 cells from the hero at 10 and just within radius 5; cell 17 is 7 away.
	EXPECT_TRUE(map->IsExplored(15, 10));
	EXPECT_FALSE(map->IsExplored(17, 10));

	// Skill 3 widens the radius to 7, and the map already handed out must show it without a new
	// InitExploredMaps.
	hero->ApplyLevelUpChoice(game.world, 3);
	EXPECT_EQ(hero->GetViewRadius(), 7);
	EXPECT_TRUE(map->IsExplored(17, 10));
	EXPECT_TRUE(map->IsExplored(10, 3));
	EXPECT_FALSE(map->IsExplored(15, 15)); // 50 > 49

	// Skill 50 is a sub-skill of 22, which the hero knows; it teaches spell 18 but not 13.
	hero->ApplyLevelUpChoice(game.world, 50);
	EXPECT_TRUE(SpellListContains(hero, NDb::Get<NDb::SSpell>(18)));
	EXPECT_FALSE(SpellListContains(hero, NDb::Get<NDb::SSpell>(13)));
	SHeroSkill teaches;
	teaches.pSkill = NDb::Get<NDb::SSkill>(55);
	// Applied directly: the hero has learnt neither feat 55 nor its base 15, yet the effect
	// teaches spell 12.
	hero->ApplySkillEffect(game.world, teaches);
	EXPECT_TRUE(SpellListContains(hero, NDb::Get<NDb::SSpell>(12)));

	// Learning skill 15 raises the stacks' morale at once.
	CObj<CCreature> stack = CreateCreature(game.tracker, 2, 5);
	hero->AddCreatures(stack, -1);
	// The stack joined with morale 0; skill 15 at level 1 makes it 1 without any call to
	// AddMorale.
	hero->ApplyLevelUpChoice(game.world, 15);
	EXPECT_EQ(stack->GetInfo().nMorale, 1);
}

TEST_F(HeroGrowthTest, ExperienceShowsAGreenTagOverTheHeroForAHumanPlayer)
{
	CObj<CHero> hero = Hero(HeroInfo());
	hero->AddExperience(500, game.world); // not on the map: no tag
	EXPECT_EQ(game.Log()->GetFirst(), nullptr);
	game.world->PlaceHero(hero, 5, 5, 0);
	// 500 + 400 = 900 stays below 1000, so no level-up entry can get in the way of the tag.
	hero->AddExperience(400, game.world);
	const CMessage *tag = dynamic_cast<CMessage *>(game.Log()->GetFirst());
	ASSERT_NE(tag, nullptr);
	EXPECT_TRUE(tag->GetText() == u"<color=FF09bf40>+400");
	ASSERT_NE(tag->GetIcon(), nullptr);
	EXPECT_EQ(tag->GetIcon()->GetRecordNumber(), 993);
	EXPECT_EQ(tag->GetFlag(), 1);
	EXPECT_EQ(tag->GetPlayer(), game.human.GetPtr());
	// The centre of cell 5 lies at (5 + 0.5) * 2 = 11, and the tag is set 6 above the ground.
	EXPECT_TRUE(tag->GetPosition() == CVec3(11, 11, 6));

	CObj<CHero> rival = Hero(HeroInfo(), game.computer);
	game.world->PlaceHero(rival, 8, 8, 0);
	// Removes the human player's tag, so the log is empty unless the rival adds something.
	game.Log()->RemoveFirst();
	rival->AddExperience(400, game.world);
	EXPECT_EQ(game.Log()->GetFirst(), nullptr);
}

TEST_F(HeroGrowthTest, DailyMovementAndSpellPoints)
{
	SHeroInfo info = HeroInfo();
	CObj<CHero> hero = Hero(info);
	hero->AddCreatures(CreateCreature(game.tracker, 5, 1), -1);
	hero->RecomputeMaxMovement(0);
	// The slowest creature sets the distance: speed 5 gives 1700, and speed 4 below lowers it to
	// 1600.
	EXPECT_EQ(hero->GetMaxMovementPoints(), 1700);
	hero->AddCreatures(CreateCreature(game.tracker, 2, 1), -1); // speed 4 is slower
	hero->RecomputeMaxMovement(0);
	EXPECT_EQ(hero->GetMaxMovementPoints(), 1600);

	GiveSkill(&info, 1, 2);
	CObj<CHero> walker = Hero(info);
	walker->AddCreatures(CreateCreature(game.tracker, 5, 1), -1);
	walker->RecomputeMaxMovement(0);
	// Skill 1 at level 2 adds a fifth: 1700 * 1.2 = 2040.
	EXPECT_EQ(walker->GetMaxMovementPoints(), 2040);
	walker->EquipArtifact(new CArtifact(game.tracker, ArtifactOfKind(23)), 2);
	walker->EquipArtifact(new CArtifact(game.tracker, ArtifactOfKind(23)), 5);
	walker->EquipArtifact(new CArtifact(game.tracker, ArtifactOfKind(23)), -1); // carried only
	// Values of a day already partly spent, so that each reset done by NewDay is visible.
	walker->SetSpellPoints(9);
	walker->SetMovementPoints(3);
	walker->SetCastsToday(1);
	walker->SetDayFlag();
	walker->NewDay(FLAME_WEEK);
	// The two worn artifacts account for 600 and the week for 300; the next day, without that
	// week, gives 2040 + 600 = 2640.
	EXPECT_EQ(walker->GetMaxMovementPoints(), 2040 + 900);
	EXPECT_EQ(walker->GetMovementPoints(), 2940);
	// Knowledge 1 allows 10 points, so 9 rises to 10 and the following day leaves it there.
	EXPECT_EQ(walker->GetSpellPoints(), 10);
	EXPECT_EQ(walker->GetCastsToday(), 0);
	EXPECT_FALSE(walker->GetDayFlag());
	walker->NewDay(0);
	EXPECT_EQ(walker->GetSpellPoints(), 10);
	EXPECT_EQ(walker->GetMovementPoints(), 2640);
}

TEST_F(HeroGrowthTest, DailyIncome)
{
	struct SCase
	{
		int32_t speciality;
		bool goldSkill;
		int32_t purses, pouches;
		int32_t gold;
	};
	// Speciality 0 yields 250 and the skill another 250. The last case adds 2000 from its
	// artifacts: 250 + 250 + 2000 = 2500.
	const SCase cases[] = {{0, false, 0, 0, 250}, {3, false, 0, 0, 0}, {3, true, 0, 0, 250}, {0, true, 1, 2, 2500}};
	for (const SCase &c : cases)
	{
		SHeroInfo info = HeroInfo();
		info.nSpeciality = c.speciality;
		if (c.goldSkill)
		{
			GiveSkill(&info, 5, 1);
			GiveSkill(&info, 14, 1); // a sub-skill of 5
		}
		CObj<CHero> hero = Hero(info, game.computer);
		for (int i = 0; i < c.purses; ++i)
			hero->EquipArtifact(new CArtifact(game.tracker, ArtifactOfKind(27)), -1);
		// These artifacts are only carried and still count, unlike kind 23 in the movement test,
		// which has to be worn.
		for (int i = 0; i < c.pouches; ++i)
			hero->EquipArtifact(new CArtifact(game.tracker, ArtifactOfKind(28)), -1);
		SResources income;
		hero->GetDailyIncome(&income);
		EXPECT_EQ(income, SResources(0, 0, 0, 0, 0, 0, c.gold)) << c.speciality << " " << c.goldSkill;
	}
}

TEST_F(HeroGrowthTest, SpellRules)
{
	NDb::SSpell *fourth = NDb::Get<NDb::SSpell>(12); // level 3, school 1
	// Alters the shared record; clearing the cache after the test undoes it.
	fourth->level = 4;
	SHeroInfo info = HeroInfo();
	GiveSkill(&info, 15, 2);
	GiveSkill(&info, 37, 1);
	CObj<CHero> schooled = Hero(info);
	EXPECT_EQ(schooled->GetSchoolLevel(fourth), 2);
	// A spell is within reach when the school level plus 2 is at least its level: 2 + 2 >= 4.
	EXPECT_TRUE(schooled->CanLearnSpell(fourth));
	info = HeroInfo();
	GiveSkill(&info, 15, 2);
	GiveSkill(&info, 35, 1);
	CObj<CHero> other = Hero(info);
	// Skill 35 serves school 0 instead of school 1, so the school level is 0 here and 0 + 2 < 4.
	EXPECT_FALSE(other->CanLearnSpell(fourth));
	// 0 + 2 >= 2: spells up to level 2 need no school skill.
	EXPECT_TRUE(other->CanLearnSpell(NDb::Get<NDb::SSpell>(8)));   // level 2
	EXPECT_TRUE(other->CanLearnSpell(NDb::Get<NDb::SSpell>(11)));  // level 3, school 0 at level 2: 2 + 2 >= 3
	EXPECT_FALSE(other->CanLearnSpell(NDb::Get<NDb::SSpell>(14))); // kind 4

	info = HeroInfo();
	GiveSkill(&info, 22, 1);
	GiveSkill(&info, 43, 1);
	CObj<CHero> caster = Hero(info);
	// The record of spell 4 asks for a target, but this caster's skills lift that; spell 9 keeps
	// its target.
	EXPECT_FALSE(IsSpellTargeted(caster, NDb::Get<NDb::SSpell>(4)));
	EXPECT_TRUE(IsSpellTargeted(caster, NDb::Get<NDb::SSpell>(9)));
	// Without a hero the record alone decides: spell 4 needs a target and spell 10 does not.
	EXPECT_TRUE(IsSpellTargeted(nullptr, NDb::Get<NDb::SSpell>(4)));
	EXPECT_FALSE(IsSpellTargeted(nullptr, NDb::Get<NDb::SSpell>(10)));
	// The roll is passed in rather than drawn, which makes the pick repeatable. This check stops
	// the test before the next line would dereference null.
	ASSERT_NE(PickShrineSpell(2, 0.5f), nullptr);
	EXPECT_EQ(PickShrineSpell(2, 0.5f)->GetRecordNumber(), 10);
	// No test spell has level 7, so the pick is null.
	EXPECT_EQ(PickShrineSpell(7, 0.5f), nullptr);
}
