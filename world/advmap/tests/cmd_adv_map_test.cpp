// The adventure-map commands on a small world: walk paths, attacks through
// the battle start, level-ups, creatures joining for a price, the dialog
// log, adventure spells, the end of the game, cut scenes and the developer
// commands; each with its refusals.
#include <gtest/gtest.h>

#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/game/cutscene.h"
#include "world/game/game_control_commands.h"
#include "world/game/tests/cmd_test_support.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/records/db_anim_scene.h"

namespace
{
using namespace NCmdTest;
using NTownMapTest::CTownMapTest;

using CAdvMapCmdTest = CTownMapTest;

// ---- Walks ---------------------------------------------------------------------------

TEST_F(CAdvMapCmdTest, AnEmptyWalkPathIsRefused)
{
	SWorld game;
	TCellPath path;
	// The path starts on the cell the hero stands on, (3, 10), and that cell is not stored: of the
	// two cells given, only (4, 10) is left as a step still to walk.
	path.push_back(TCell(3, 10));
	path.push_back(TCell(4, 10));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetWalkPathCmd(game.world, game.humanHero, TCellPath())));
	EXPECT_TRUE(game.humanHero->path.empty());
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetWalkPathCmd(game.world, game.humanHero, path)));
	// An ASSERT, because the next line indexes the path and must not run on an empty one.
	ASSERT_EQ(game.humanHero->path.size(), 1u);
	EXPECT_EQ(game.humanHero->path[0], TCell(4, 10));
}

// ---- Attacks -------------------------------------------------------------------------

struct SStart
{
	// What the recording battle start saw, and the answer it is to give. A test sets answer to
	// choose whether the battle counts as started, and reads the rest after the command.
	int calls = 0;
	CObjectBase *target = nullptr;
	CObjectBase *attacker = nullptr;
	bool answer = true;
};
// Global because the battle start is a plain function with no argument through which a test could
// pass its own object. It keeps its values between calls, so a test resets it before use.
SStart lastStart;

// Stands in for the real battle start: it counts the call, keeps both sides and returns the chosen
// answer without fighting. The parameters must keep matching TAdventureCombatStart.
bool RecordStart(IWorld *, CObjectBase *target, CObjectBase *attacker)
{
	++lastStart.calls;
	lastStart.target = target;
	lastStart.attacker = attacker;
	return lastStart.answer;
}

// The battle start is shared state outside the world, so the test takes out whatever was installed
// and puts it back at the end. Only EXPECT is used in between: a failing ASSERT would return early
// and leave RecordStart installed for later tests.
TEST_F(CAdvMapCmdTest, AnAttackRunsTheBattleStartWhenOneIsInstalled)
{
	SWorld game;
	// Setting a battle start returns the one it replaces. Installing null both saves the old one
	// and gives the case where an attack has nothing to run.
	const TAdventureCombatStart installed = SetAdventureCombatStart(nullptr);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CAttackHeroCmd(game.world, game.humanHero, game.computerHero)))
		<< "no battle start installed: no battle";

	lastStart = SStart();
	const TAdventureCombatStart previous = SetAdventureCombatStart(&RecordStart);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CAttackHeroCmd(game.world, game.humanHero, game.computerHero)));
	EXPECT_EQ(lastStart.calls, 1);
	EXPECT_EQ(lastStart.target, static_cast<CObjectBase *>(game.computerHero.GetPtr()));
	EXPECT_EQ(lastStart.attacker, static_cast<CObjectBase *>(game.humanHero.GetPtr()));
	// A town is a valid target as well as a hero, and the command's result follows the battle
	// start's answer: true here, false after the answer is switched below.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CAttackHeroCmd(game.world, game.humanHero, game.town)));
	lastStart.answer = false;
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CAttackHeroCmd(game.world, game.humanHero, game.town)));
	// Three calls: one on the hero and two on the town. The refused battle counts too, since the
	// command did reach the battle start.
	EXPECT_EQ(lastStart.calls, 3);

	struct SCase
	{
		const char *name;
		IWorld *world;
		IAdvMapHero *attacker;
		CObjectBase *target;
	};
	// Each row spoils one argument of an otherwise valid attack. The player object is a real
	// object but not something that can be fought, so a non-null target alone is not enough.
	const SCase refusals[] = {
		{"no world", nullptr, game.humanHero, game.town},
		{"no attacker", game.world, nullptr, game.town},
		{"no target", game.world, game.humanHero, nullptr},
		{"a target that cannot fight", game.world, game.humanHero, game.human},
		{"the hero itself", game.world, game.humanHero, game.humanHero},
	};
	for (const SCase &test : refusals)
		EXPECT_FALSE(ExecuteCommand(game.tracker, new CAttackHeroCmd(test.world, test.attacker, test.target))) << test.name;
	// Still three, so the refusals came from the command's own checks before the battle start was
	// called.
	EXPECT_EQ(lastStart.calls, 3);
	// Restores in reverse order: first the null that was there before RecordStart, which also
	// proves RecordStart was still installed, then the one found at the start of the test.
	EXPECT_EQ(SetAdventureCombatStart(previous), &RecordStart);
	SetAdventureCombatStart(installed);
}

// ---- Level-ups -----------------------------------------------------------------------

TEST_F(CAdvMapCmdTest, ALevelUpRaisesLevelStatAndSkill)
{
	SWorld game;
	CHero *hero = game.humanHero->GetHero();
	// A copy, not a reference to live data, so the later values can be compared with those from
	// before the level-up.
	const SHeroInfo before = hero->GetInfo();
	// The first number is the skill and the second the stat. Stat 1 raises offence by one, and
	// skill 0 means that no skill is learned.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CLevelUpCmd(game.world, hero, 0, 1, 0)));
	EXPECT_EQ(hero->GetInfo().nLevel, before.nLevel + 1);
	EXPECT_EQ(hero->GetInfo().nOffence, before.nOffence + 1);
	EXPECT_EQ(hero->GetInfo().skills.size(), before.skills.size()) << "skill 0 adds none";
	// Skill 13 is new to the hero, so the list grows by one, while stat 2 raises knowledge.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CLevelUpCmd(game.world, hero, 13, 2, 0)));
	EXPECT_EQ(hero->GetInfo().nKnowledge, before.nKnowledge + 1);
	// The maximum follows knowledge at ten points each, so one more knowledge gives ten more spell
	// points without a separate update.
	EXPECT_EQ(hero->GetMaxSpellPoints(), 10 * (before.nKnowledge + 1));
	EXPECT_EQ(hero->GetInfo().skills.size(), before.skills.size() + 1);

	// Taken after both successful level-ups. Comparing the whole record at the end shows that no
	// refused command changed part of it, such as the level before the bad stat was noticed.
	const SHeroInfo raised = hero->GetInfo();
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CLevelUpCmd(game.world, hero, 0, 4, 0))) << "no stat 4";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CLevelUpCmd(game.world, hero, 0, -1, 0)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CLevelUpCmd(game.world, hero, 9999, 0, 0))) << "no such skill";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CLevelUpCmd(game.world, nullptr, 0, 0, 0)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CLevelUpCmd(nullptr, hero, 0, 0, 0)));
	EXPECT_EQ(hero->GetInfo(), raised);
}

// ---- Creatures that join ---------------------------------------------------------------

struct SJoinCase
{
	// One offer to join. The price is 600 gold in each case, gold is what the player has
	// beforehand, and goldAfter is what must be left whether the offer succeeds or is refused.
	const char *name;
	int32_t gold;
	int32_t creature;
	int32_t slot;
	bool fullArmy;
	bool answer;
	int32_t goldAfter;
};

TEST_F(CAdvMapCmdTest, CreaturesJoinForThePriceOrNothingIsPaid)
{
	// The price is checked against the exact sum: 600 leaves 0, while 599 is refused and stays
	// 599. Slots outside 0 to 6 are refused. A full army still takes creatures it already has,
	// because they need no slot of their own.
	const SJoinCase cases[] = {
		{"a new stack", 1000, 5, 0, false, true, 400},
		{"merged with the same creature", 1000, 2, 3, false, true, 400},
		{"exactly affordable", 600, 5, 6, false, true, 0},
		{"not affordable", 599, 5, 0, false, false, 599},
		{"slot 7", 1000, 5, 7, false, false, 1000},
		{"slot -1", 1000, 5, -1, false, false, 1000},
		{"a full army", 1000, 5, 0, true, false, 1000},
		{"a full army with the same creature", 1000, 2, 0, true, true, 400},
	};
	for (const SJoinCase &test : cases)
	{
		SWorld game;
		// The name is written to the database record, which the stack only refers to; the log
		// entry's title is expected to be this text.
		NDb::Get<NDb::SCreature>(test.creature)->name = "Wolves";
		CHero *hero = game.humanHero->GetHero();
		// Slot 0 keeps the hero's own 20 of creature 2, and slots 1 to 6 get creatures 7 to 12,
		// one of each. Creature 5 then finds no place, while creature 2 can merge.
		if (test.fullArmy)
			for (int slot = 1; slot < 7; ++slot)
				hero->SetCreature(slot, Stack(game, 6 + slot, 1));
		game.SetGold(game.human, test.gold);
		// Army and log are recorded after the set-up and before the command, so filling the slots
		// does not count as a change.
		const TArmy before = ArmyOf(hero->GetArmy());
		const size_t entries = game.world->GetWorldLog()->GetEntries().size();
		const CObj<CCreature> stack = Stack(game, test.creature, 12);
		EXPECT_EQ(ExecuteCommand(game.tracker, new CJoinCreatureCmd(game.world, hero, stack, test.slot, SResources(0, 0, 0, 0, 0, 0, 600))),
			test.answer)
			<< test.name;
		EXPECT_EQ(game.human->GetResources().nGold, test.goldAfter) << test.name;
		CWorldLogList *log = game.world->GetWorldLog();
		// A refusal must leave everything as it was: the gold checked above, every slot of the
		// army, and the log, which gets no message about a join that did not happen.
		if (!test.answer)
		{
			EXPECT_EQ(ArmyOf(hero->GetArmy()), before) << test.name;
			EXPECT_EQ(log->GetEntries().size(), entries) << test.name;
			continue;
		}
		const TArmy after = ArmyOf(hero->GetArmy());
		// Sums the creature over all slots, so the check holds whether the stack was merged or put
		// in a slot of its own.
		int32_t total = 0;
		for (const auto &[creature, count] : after)
			total += creature == test.creature ? count : 0;
		// Creature 2 ends at 20 + 12 = 32; creature 5, which the hero did not have, ends at 12.
		EXPECT_EQ(total, (test.creature == 2 ? 20 : 0) + 12) << test.name;
		ASSERT_EQ(log->GetEntries().size(), entries + 1) << test.name;
		// The newest entry is at the back of the log. The cast fails with null if a different kind
		// of entry was added.
		const CHeroVisitDialogLogEntry *entry = dynamic_cast<CHeroVisitDialogLogEntry *>(log->GetEntries().back().GetPtr());
		ASSERT_NE(entry, nullptr) << test.name;
		EXPECT_EQ(entry->GetTitle(), nstl::wstring(u"Wolves"));
		EXPECT_EQ(entry->GetText(), nstl::wstring(u"Join to you"));
		ASSERT_EQ(entry->GetItemTexts().size(), 1u);
		// The item's text is the number that joined, 12, and not the size of the merged stack.
		EXPECT_EQ(entry->GetItemTexts()[0], nstl::wstring(u"12"));
		EXPECT_EQ(entry->GetItemIcons().size(), 1u);
	}
}

TEST_F(CAdvMapCmdTest, AJoinOfAStackThatIsGoneIsRefused)
{
	SWorld game;
	game.SetGold(game.human, 1000);
	const CObj<CCreature> stack = Stack(game, 5, 3);
	// The pointer stays non-null after this, so the command has to notice that the stack is no
	// longer valid; a null check would let it through.
	stack->ForceDestroyContents();
	CHero *hero = game.humanHero->GetHero();
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CJoinCreatureCmd(game.world, hero, stack, 0, SResources(0, 0, 0, 0, 0, 0, 10))));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CJoinCreatureCmd(game.world, nullptr, Stack(game, 5, 3), 0, SResources())));
	// The hero could pay the 10 gold, so an unchanged sum shows that nothing is taken before the
	// stack is checked.
	EXPECT_EQ(game.human->GetResources().nGold, 1000);
}

// ---- The dialog log --------------------------------------------------------------------

TEST_F(CAdvMapCmdTest, TheShownEntryLeavesTheLogOnce)
{
	SWorld game;
	CWorldLogList *log = game.world->GetWorldLog();
	const CObj<CHeroVisitDialogLogEntry> first = new CHeroVisitDialogLogEntry(game.tracker, game.human, nullptr, u"a", u"b");
	const CObj<CHeroVisitDialogLogEntry> second = new CHeroVisitDialogLogEntry(game.tracker, game.human, nullptr, u"c", u"d");
	// The log is a queue: the entry added first is the one shown first.
	log->Add(first);
	log->Add(second);
	ASSERT_EQ(log->GetFirst(), static_cast<CObjectBase *>(first.GetPtr()));
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CRemoveLogEntry(game.world, first)));
	EXPECT_EQ(log->GetFirst(), static_cast<CObjectBase *>(second.GetPtr()));
	// An entry that has already left is refused, and the second entry must stay in front. Removing
	// simply the front entry on a repeated answer would lose a message the player has not seen.
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CRemoveLogEntry(game.world, first))) << "answered twice";
	EXPECT_EQ(log->GetFirst(), static_cast<CObjectBase *>(second.GetPtr()));
	// Null stands for whichever entry is first, so it also succeeds on an empty log, where there
	// is nothing to remove. Only a missing world is refused.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CRemoveLogEntry(game.world, nullptr))) << "no entry named: the first";
	EXPECT_EQ(log->GetFirst(), nullptr);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CRemoveLogEntry(game.world, nullptr))) << "an empty log";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CRemoveLogEntry(nullptr, nullptr)));
}

// ---- Spells ----------------------------------------------------------------------------

TEST_F(CAdvMapCmdTest, ASpellWithoutTheHeroOrTheSpellIsRefused)
{
	SWorld game;
	CHero *hero = game.humanHero->GetHero();
	const int32_t points = hero->GetSpellPoints();
	NDb::SSpell *spell = NDb::Get<NDb::SSpell>(30);
	// Without this record the refusals below would all come from a null spell and prove nothing
	// about the other arguments.
	ASSERT_NE(spell, nullptr);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CCastAdvSpellCmd(game.world, game.humanHero, nullptr, TCell(5, 10))));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CCastAdvSpellCmd(game.world, nullptr, spell, TCell(5, 10))));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CCastAdvSpellCmd(nullptr, game.humanHero, spell, TCell(5, 10))));
	// Hero, spell and world are all present here, so the lack of points is the thing under test.
	// The points are put back afterwards.
	hero->SetSpellPoints(0);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CCastAdvSpellCmd(game.world, game.humanHero, spell, TCell(5, 10))))
		<< "no spell points";
	hero->SetSpellPoints(points);
	// The hero is still on his starting cell and not on the target (5, 10).
	EXPECT_EQ(game.humanHero->GetCell(), TCell(3, 10));
}

// ---- The game, cut scenes and money -------------------------------------------------------

TEST_F(CAdvMapCmdTest, TheGameEndsAndCutScenesStartAndEnd)
{
	SWorld game;
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CEndOfGameCmd(nullptr)));
	EXPECT_FALSE(game.world->IsGameOver());
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CEndOfGameCmd(game.world)));
	EXPECT_TRUE(game.world->IsGameOver());

	// The same scene number is refused now and accepted once its record is made below, so the
	// missing record is what decides.
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CEnterCutsceneCmd(game.human, 4040, 100))) << "no such scene";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CEnterCutsceneCmd(nullptr, 4040, 100)));
	EXPECT_EQ(game.human->GetCutscene(), nullptr);
	NHeroTest::MakeRecord<NDb::SAnimScene>(4040);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CEnterCutsceneCmd(game.human, 4040, 100)));
	ASSERT_NE(game.human->GetCutscene(), nullptr);
	// The cut scene must point to the very record in the database, not to a copy of it.
	EXPECT_EQ(game.human->GetCutscene()->GetScene(), NDb::GetRecordObject(NDb::SAnimScene::typeID, 4040));
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CCutsceneLeave(game.human)));
	EXPECT_EQ(game.human->GetCutscene(), nullptr);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CCutsceneLeave(nullptr)));
}

TEST_F(CAdvMapCmdTest, MoneyIsAddedAndCleared)
{
	SWorld game;
	game.human->SetResources(SResources(1, 2, 3, 4, 5, 6, 7));
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CAddPlayerMoneyCmd(game.human)));
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CAddPlayerMoneyCmd(game.human)));
	// Each command adds 100 of the first six resources and 100000 gold. After two of them 1
	// becomes 201 and 7 becomes 200007, so the amounts are added to what the player has and do not
	// replace it.
	EXPECT_EQ(game.human->GetResources(), SResources(201, 202, 203, 204, 205, 206, 200007));
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CClearPlayerMoneyCmd(game.human)));
	EXPECT_EQ(game.human->GetResources(), SResources::Zero);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CAddPlayerMoneyCmd(nullptr)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CClearPlayerMoneyCmd(nullptr)));
}

TEST_F(CAdvMapCmdTest, AHeroIsDeployedWithItsArmy)
{
	SWorld game;
	SHeroInfo info = NHeroTest::HeroInfo(1, 2);
	info.wszName = u"Deployed";
	nstl::vector<SCreatureInfo> army(2);
	army[0].nCount = 4;
	army[0].pCreature = NDb::Get<NDb::SCreature>(3);
	army[1].nCount = 9;
	army[1].pCreature = NDb::Get<NDb::SCreature>(5);
	const nstl::vector<SWarMachineInfo> machines;
	const size_t heroes = game.human->GetHeroes().size();

	// One stack more than the seven slots of an army.
	nstl::vector<SCreatureInfo> eight(8, army[0]);
	// The second stack has a count but no creature record. One such stack refuses the whole
	// deployment, even though the first is good.
	nstl::vector<SCreatureInfo> withoutRecord = army;
	withoutRecord[1].pCreature = nullptr;
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CDeployHeroCmd(game.world, game.human, info, eight, machines, TCell(5, 5))));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CDeployHeroCmd(game.world, game.human, info, withoutRecord, machines, TCell(5, 5))));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CDeployHeroCmd(game.world, nullptr, info, army, machines, TCell(5, 5))));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CDeployHeroCmd(nullptr, game.human, info, army, machines, TCell(5, 5))));
	// No refused command may leave a half-made hero in the player's list.
	EXPECT_EQ(game.human->GetHeroes().size(), heroes);

	EXPECT_TRUE(ExecuteCommand(game.tracker, new CDeployHeroCmd(game.world, game.human, info, army, machines, TCell(5, 5))));
	ASSERT_EQ(game.human->GetHeroes().size(), heroes + 1);
	// The new hero is added at the end of the player's list.
	CHero *hero = game.human->GetHeroes().back();
	EXPECT_EQ(hero->GetInfo().wszName, nstl::wstring(u"Deployed"));
	// The pairs are creature and count, and the stacks keep the order of the given list, starting
	// at slot 0.
	EXPECT_EQ(ArmyOf(hero->GetArmy())[0], std::make_pair(3, 4));
	EXPECT_EQ(ArmyOf(hero->GetArmy())[1], std::make_pair(5, 9));
	// The hero must be on the map as well as in the player's list.
	EXPECT_NE(game.world->FindHero(hero), nullptr);
}
} // namespace
