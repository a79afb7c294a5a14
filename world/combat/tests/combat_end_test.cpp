// The end of a battle on real worlds, armies and units: the results 1 to 3
// applied to the world (experience, carried artifacts, the loser hero sent
// to the pool, the surrender price), beaten guards and monsters, the
// winner's visit, the one reinforcement of a hero with skill 58, and the
// checksum kept through a trial that is rolled back and through saving.
#include <gtest/gtest.h>

#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/dialog_entries.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_creature.h"
#include "world/combat/combat_end.h"
#include "world/game/tests/battle_test_world.h"

namespace
{
using namespace NBattleTest;
using NWorldTest::LoadWorld;
using NWorldTest::SaveWorld;

// Adds nothing to its base. Each test builds its own world, kills or finishes through commands,
// and then reads the results from heroes, players, map and battle.
class CombatEndTest : public CBattleTest
{
};

// A red hero attacking a blue hero.
struct SHeroBattle : SBattleWorld
{
	// Plain pointers to the map objects of the two heroes; what the tests look up in the world is
	// the CHero behind each.
	CAdvMapHero *redHero = nullptr;
	CAdvMapHero *blueHero = nullptr;
	CPtr<CCombat> combat;

	// Puts the heroes on neighbouring cells and starts the battle with blue as the target and red
	// as the attacker. The commit at the end makes the started battle the state that trials and
	// checksums build on.
	SHeroBattle(std::initializer_list<std::pair<int32_t, int32_t>> redArmy, std::initializer_list<std::pair<int32_t, int32_t>> blueArmy,
		std::initializer_list<int32_t> blueSkills = {})
	{
		redHero = AddHero(MakeHero(red, redArmy), TCell(4, 4));
		blueHero = AddHero(MakeHero(blue, blueArmy, blueSkills), TCell(5, 4));
		EXPECT_TRUE(StartAdventureCombat(world, blueHero, redHero));
		combat = BattleOf(red);
		tracker->CommitVersion();
	}
	// Army 1 is the attacker and army 0 the defender; the tests rely on this numbering throughout.
	ICombatArmy *Attackers() { return combat->GetArmy(1); }
	ICombatArmy *Defenders() { return combat->GetArmy(0); }
	void Kill(ICombatArmy *army) { EXPECT_TRUE(ExecuteCommand(tracker, new CKillCombatEnemyCmd(combat, army))); }
	// One step of the battle's clock: the reinforcement and end checks run.
	void Step() { combat->SetTime(combat->GetTime() + 200); }
	// Ends the battle directly, without waiting for the check that Step triggers, so a test can
	// choose the loser and the result itself.
	void Finish(ICombatArmy *loser, int32_t result) { EXPECT_TRUE(ExecuteCommand(tracker, new CFinishCombat(world, combat, loser, result))); }
	// Changes a copy of the resources and sets it back, which leaves the other kinds as they were.
	void SetGold(IPlayer *player, int32_t gold)
	{
		SResources resources = player->GetResources();
		resources.nGold = gold;
		player->SetResources(resources);
	}
};

// Slot -1 puts the artifact among the carried, unequipped ones, which are the ones a winner takes
// over.
CArtifact *Carry(CHero *hero, int32_t kind)
{
	CArtifact *artifact = new CArtifact(hero->GetVersionTracker(), NHeroTest::ArtifactOfKind(kind));
	hero->EquipArtifact(artifact, -1);
	return artifact;
}

// The full course of a defeat: kill the defenders, let one step find the end, then check what each
// hero gained or lost.
TEST_F(CombatEndTest, ABeatenHeroGivesExperienceAndItsCarriedArtifactsAndGoesBackToThePool)
{
	SHeroBattle game({{FOOTMAN, 10}}, {{ARCHER, 4}});
	CHero *winner = game.redHero->GetHero();
	CHero *loser = game.blueHero->GetHero();
	CArtifact *first = Carry(loser, 2);
	CArtifact *second = Carry(loser, 3);
	const int32_t experience = winner->GetInfo().nExperience;
	EXPECT_EQ(game.Defenders()->GetStartHealth(), 4 * 50);

	game.Kill(game.Defenders());
	// Read between the kill and the step, because the step settles the battle and the beaten hero
	// leaves with a different army. The health lost counts one for one as experience.
	const int32_t lost = game.Defenders()->GetStartHealth() - game.Defenders()->GetCurrentHealth();
	game.Step();
	ASSERT_TRUE(game.combat->IsFinished());
	EXPECT_EQ(game.combat->GetState(), CCombat::STATE_ATTACKER_WON);
	EXPECT_EQ(game.combat->GetResult(), COMBAT_RESULT_BEATEN);
	EXPECT_EQ(game.combat->GetLoserArmy(), game.Defenders());
	EXPECT_EQ(winner->GetInfo().nExperience, experience + lost + BEATEN_HERO_EXPERIENCE);

	ASSERT_EQ(winner->GetUnequipped().size(), 2u);
	// The winner holds the very same objects in the order the loser carried them; they are moved,
	// not copied.
	EXPECT_EQ(winner->GetUnequipped()[0].GetPtr(), first);
	EXPECT_EQ(winner->GetUnequipped()[1].GetPtr(), second);
	EXPECT_TRUE(loser->GetUnequipped().empty());

	EXPECT_EQ(game.world->FindHero(loser), nullptr) << "the loser left the map";
	EXPECT_EQ(game.blue->GetLastPooledHero(), loser);
	ASSERT_NE(loser->GetStack(0), nullptr);
	EXPECT_EQ(loser->GetStack(0)->GetCreatureID(), 2) << "pooled with the starting army";
	EXPECT_EQ(game.world->FindHero(winner), static_cast<IAdvMapHero *>(game.redHero));
	EXPECT_EQ(winner->GetStack(0)->GetCount(), 10);
}

// Here the attacker is the one who gives up. A hero that retreats keeps the gold but gets the
// starting army, one that surrenders pays and keeps its own troops.
TEST_F(CombatEndTest, RetreatAndSurrenderSendTheHeroAwayWithoutTheBeatenHerosExperience)
{
	struct SCase
	{
		int32_t result;
		int32_t gold;
		int32_t goldAfter;
		bool reset;
	};
	// Eight footmen are worth 1600 gold: the surrender costs 800.
	const SCase cases[] = {
		{COMBAT_RESULT_RETREAT, 500, 500, true},
		{COMBAT_RESULT_SURRENDER, 500, 0, false},
		{COMBAT_RESULT_SURRENDER, 1000, 200, false},
	};
	for (const SCase &test : cases)
	{
		SHeroBattle game({{FOOTMAN, 8}}, {{ARCHER, 4}});
		CHero *loser = game.redHero->GetHero();
		CHero *winner = game.blueHero->GetHero();
		game.SetGold(game.red, test.gold);
		EXPECT_EQ(game.Attackers()->GetSurrenderCost(), 800);
		const int32_t experience = winner->GetInfo().nExperience;
		game.Finish(game.Attackers(), test.result);
		EXPECT_EQ(game.combat->GetState(), CCombat::STATE_DEFENDER_WON) << test.result;
		EXPECT_EQ(game.combat->GetResult(), test.result);
		// Experience comes from lost health and the bonus for a beaten hero; no blow was struck,
		// and giving up does not earn the bonus.
		EXPECT_EQ(winner->GetInfo().nExperience, experience) << "nothing lost, no hero beaten";
		EXPECT_EQ(game.world->FindHero(loser), nullptr) << test.result;
		EXPECT_EQ(game.red->GetLastPooledHero(), loser) << test.result;
		EXPECT_EQ(loser->GetStack(0)->GetCreatureID(), test.reset ? 2 : FOOTMAN) << test.result;
		EXPECT_EQ(game.red->GetResources().nGold, test.goldAfter) << test.result;
	}
}

// With a null loser the battle closes without a winner, and both heroes remain on the map.
TEST_F(CombatEndTest, OnlyTheFirstFinishCountsAndAnEndWithoutLoserSettlesBothSides)
{
	SHeroBattle game({{FOOTMAN, 8}}, {{ARCHER, 4}});
	game.Finish(nullptr, COMBAT_RESULT_RETREAT);
	EXPECT_EQ(game.combat->GetState(), CCombat::STATE_NO_WINNER);
	EXPECT_EQ(game.combat->GetResult(), COMBAT_RESULT_RETREAT);
	EXPECT_NE(game.world->FindHero(game.redHero->GetHero()), nullptr);
	EXPECT_NE(game.world->FindHero(game.blueHero->GetHero()), nullptr);
	const int32_t checksum = game.tracker->GetCRC();
	// The second finish is accepted as a command but does nothing: the first result stands and the
	// checksum does not move, although a surrender would cost gold.
	game.Finish(game.Attackers(), COMBAT_RESULT_SURRENDER);
	EXPECT_EQ(game.combat->GetResult(), COMBAT_RESULT_RETREAT);
	EXPECT_EQ(game.tracker->GetCRC(), checksum);
	// A finish whose battle is gone is refused.
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CFinishCombat(game.world, nullptr, game.Attackers(), 1)));
}

// Both armies are killed before the clock moves, so a single check finds two defeated sides and
// has to choose one.
TEST_F(CombatEndTest, WhenBothSidesFallInOneStepTheAttackerLoses)
{
	SHeroBattle game({{FOOTMAN, 8}}, {{ARCHER, 4}});
	game.Kill(game.Attackers());
	game.Kill(game.Defenders());
	game.Step();
	EXPECT_EQ(game.combat->GetState(), CCombat::STATE_DEFENDER_WON);
	EXPECT_EQ(game.combat->GetResult(), COMBAT_RESULT_BEATEN);
}

// An attacker without living stacks can still be the winner, but cannot stay on the map, so both
// heroes are gone afterwards.
TEST_F(CombatEndTest, AWinnerWhoseLastStackDiedLeavesTheMap)
{
	SHeroBattle game({{FOOTMAN, 8}}, {{ARCHER, 4}});
	CHero *winner = game.redHero->GetHero();
	game.Kill(game.Attackers());
	// Named as the result directly. A step of the clock would find the attacker defeated and give
	// the battle to the defender.
	game.Finish(game.Defenders(), COMBAT_RESULT_BEATEN);
	EXPECT_EQ(game.combat->GetState(), CCombat::STATE_ATTACKER_WON);
	EXPECT_EQ(game.world->FindHero(winner), nullptr);
	EXPECT_EQ(game.world->FindHero(game.blueHero->GetHero()), nullptr);
}

// The same fight against a dwelling's guards and against a monster. Both give experience for lost
// health alone; what happens to the target differs.
TEST_F(CombatEndTest, BeatenGuardsMakeTheWinnerVisitTheirBuildingButAMonsterJustLeaves)
{
	for (bool monster : {false, true})
	{
		SBattleWorld game;
		CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}}), TCell(4, 4));
		CObjectBase *target = monster ? static_cast<CObjectBase *>(game.AddMonster(TCell(5, 4), 12, 1))
									  : static_cast<CObjectBase *>(game.AddDwelling(TCell(5, 4), 0));
		ASSERT_TRUE(StartAdventureCombat(game.world, target, hero));
		// Takes away the entries written up to now, so that the later count only sees visits
		// caused by the end of the battle.
		game.TakeLog();
		CCombat *combat = BattleOf(game.red);
		const int32_t experience = hero->GetHero()->GetInfo().nExperience;
		EXPECT_TRUE(ExecuteCommand(game.tracker, new CKillCombatEnemyCmd(combat, combat->GetArmy(0))));
		const int32_t lost = combat->GetArmy(0)->GetStartHealth() - combat->GetArmy(0)->GetCurrentHealth();
		combat->SetTime(combat->GetTime() + 200);
		ASSERT_EQ(combat->GetState(), CCombat::STATE_ATTACKER_WON) << monster;
		EXPECT_EQ(hero->GetHero()->GetInfo().nExperience, experience + lost) << "no hero and no town beaten";
		int visits = 0;
		// A visit can be logged as either of two entry types, and both count.
		for (const CObj<CObjectBase> &entry : game.TakeLog())
			if (dynamic_cast<CHeroVisitDwellingDialogLogEntry *>(entry.GetPtr()) != nullptr ||
				dynamic_cast<CHeroVisitDialogLogEntry *>(entry.GetPtr()) != nullptr)
				++visits;
		if (monster)
		{
			EXPECT_EQ(visits, 0);
			bool onFloor = false;
			// The target's address is only compared, not followed, so it does not matter whether
			// the monster still exists.
			for (const CObj<CObjectBase> &object : game.Floor()->GetObjects())
				onFloor = onFloor || object.GetPtr() == target;
			EXPECT_FALSE(onFloor) << "the beaten band leaves the map";
		}
		else
		{
			// The guards are gone, and the visit made the dwelling red's, which shows that it took
			// effect and was not merely logged.
			EXPECT_TRUE(dynamic_cast<IAdvMapGuarded *>(target)->GetGuards().empty());
			EXPECT_EQ(visits, 1) << "the winner visits the dwelling at once";
			EXPECT_EQ(dynamic_cast<IAdvMapFlagged *>(target)->GetOwner(), game.red.GetPtr());
		}
	}
}

// The town is held by a garrison without a hero, so the bonus is the one for a town and not the
// one for a beaten hero.
TEST_F(CombatEndTest, BeatingATownsDefendersGivesMoreExperienceAndTheWinnerEntersTheTown)
{
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.red, {{FOOTMAN, 10}}), TCell(8, 17));
	CWalledTown *town = game.Place(new CWalledTown(game.world, TCell(8, 16), game.blue, 0));
	// Two archers in the first slot give the town defenders; these are the army 0 that is killed
	// below.
	town->SetCreature(0, CreateCreature(game.tracker, ARCHER, 2));
	ASSERT_TRUE(StartAdventureCombat(game.world, town, hero));
	CCombat *combat = BattleOf(game.red);
	const int32_t experience = hero->GetHero()->GetInfo().nExperience;
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CKillCombatEnemyCmd(combat, combat->GetArmy(0))));
	const int32_t lost = combat->GetArmy(0)->GetStartHealth() - combat->GetArmy(0)->GetCurrentHealth();
	combat->SetTime(combat->GetTime() + 200);
	EXPECT_EQ(combat->GetState(), CCombat::STATE_ATTACKER_WON);
	EXPECT_EQ(hero->GetHero()->GetInfo().nExperience, experience + lost + BEATEN_TOWN_EXPERIENCE);
	EXPECT_EQ(town->GetHero(false), hero->GetHero()) << "the winner entered the town";
}

// The reinforcement the tests count: a real stack of one creature of the
// record, added as the unit commands' add-creature command adds it.
int reinforcements = 0;
// Stands in for the usual reinforcer and really adds a stack; a function that only counted would
// leave the side beaten and the battle would end. Column 2 is used for side true and column 8 for
// side false.
bool CountReinforcement(ICombat *combat, ICombatArmy *army, bool side)
{
	++reinforcements;
	CCombat *battle = dynamic_cast<CCombat *>(combat);
	CCreature *stack = CreateCreature(battle->GetVersionTracker(), REINFORCEMENT_CREATURE, 1);
	const CObj<CCombatCreature> unit =
		new CCombatCreature(combat, stack, army, combat->CellToPosition(TCombatCell(side ? 2 : 8, REINFORCEMENT_ROW)), 0);
	combat->AddObject(unit);
	army->AddUnit(unit);
	return true;
}

// The first defeat of the defenders brings one stack instead of the end of the battle, the second
// one ends it.
TEST_F(CombatEndTest, AHeroWithSkill58RegainsOneStackOncePerBattle)
{
	reinforcements = 0;
	// Keeps the installed function so that it can be put back at the end; the next test depends on
	// the usual one being in place.
	const TCombatReinforcer previous = SetCombatReinforcer(&CountReinforcement);
	SHeroBattle game({{FOOTMAN, 10}}, {{ARCHER, 4}}, {REINFORCEMENTS});
	game.Kill(game.Defenders());
	game.Step();
	EXPECT_EQ(reinforcements, 1);
	EXPECT_FALSE(game.combat->IsFinished()) << "the new stack keeps the side in the battle";
	EXPECT_FALSE(game.Defenders()->IsDefeated());
	// False asks about the defending side, whose hero has the skill. The attacker has used
	// nothing.
	EXPECT_TRUE(game.combat->HasReinforced(false));
	EXPECT_FALSE(game.combat->HasReinforced(true));

	// Saved and loaded, the battle still knows the side was reinforced.
	const std::vector<uint8_t> bytes = SaveWorld(&game.tracker, &game.world);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	LoadWorld(bytes, &tracker, &world);
	EXPECT_EQ(tracker->GetCRC(), game.tracker->GetCRC());
	ASSERT_NE(BattleOf(world->GetPlayer(1)), nullptr);
	EXPECT_TRUE(BattleOf(world->GetPlayer(1))->HasReinforced(false));

	// Kills the stack that was just added, so the side is beaten again with its one reinforcement
	// already spent.
	game.Kill(game.Defenders());
	game.Step();
	EXPECT_EQ(reinforcements, 1) << "a second regain would let two such heroes fight for ever";
	EXPECT_EQ(game.combat->GetState(), CCombat::STATE_ATTACKER_WON);
	EXPECT_EQ(SetCombatReinforcer(previous), &CountReinforcement);
}

// Uses the reinforcer that is installed by default and checks the stack that it really adds.
TEST_F(CombatEndTest, TheReinforcementIsOneCreatureOfRecord3AddedByTheUnitCommand)
{
	SHeroBattle game({{FOOTMAN, 10}}, {{ARCHER, 4}}, {REINFORCEMENTS});
	game.Kill(game.Defenders());
	game.Step();
	EXPECT_FALSE(game.combat->IsFinished());
	const std::vector<ICombatCreature *> stacks = CreaturesOf(game.Defenders());
	// The killed archers stay in the army's list as its first entry, so the new stack is the
	// second.
	ASSERT_EQ(stacks.size(), 2u);
	ASSERT_NE(stacks[1]->GetStack(), nullptr);
	EXPECT_EQ(stacks[1]->GetStack()->GetCreatureID(), REINFORCEMENT_CREATURE);
	EXPECT_EQ(stacks[1]->GetStack()->GetCount(), 1);
	EXPECT_EQ(CellOf(stacks[1]).y, REINFORCEMENT_ROW);
	game.Kill(game.Defenders());
	game.Step();
	EXPECT_EQ(game.combat->GetState(), CCombat::STATE_ATTACKER_WON);
}

// Runs one finish command as a trial and then for real. The trial must leave no trace; the real
// run must survive saving and loading.
TEST_F(CombatEndTest, ATrialOfTheEndIsRolledBackAndTheEndedBattleSavesWithItsChecksum)
{
	SHeroBattle game({{FOOTMAN, 10}}, {{ARCHER, 4}});
	CHero *loser = game.blueHero->GetHero();
	// Gives the end something to move between the heroes, so the rollback has to return an
	// artifact as well as the hero.
	Carry(loser, 2);
	game.Kill(game.Defenders());
	// Taken after the kill, so the difference under test is the finish alone.
	const int32_t before = game.tracker->GetCRC();
	const CObj<CFinishCombat> finish = new CFinishCombat(game.world, game.combat, game.Defenders(), COMBAT_RESULT_BEATEN);
	// Carries the command out and then restores the version before it, reporting whether it would
	// have succeeded.
	EXPECT_TRUE(TryExecuteCommand(game.tracker, finish));
	EXPECT_EQ(game.tracker->GetCRC(), before);
	EXPECT_FALSE(game.combat->IsFinished());
	EXPECT_EQ(game.world->FindHero(loser), static_cast<IAdvMapHero *>(game.blueHero));
	EXPECT_EQ(loser->GetUnequipped().size(), 1u);

	// The same command object runs again, so the trial must not have used it up.
	EXPECT_TRUE(ExecuteCommand(game.tracker, finish));
	EXPECT_TRUE(game.combat->IsFinished());
	const int32_t after = game.tracker->GetCRC();
	EXPECT_NE(after, before);
	const std::vector<uint8_t> bytes = SaveWorld(&game.tracker, &game.world);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	LoadWorld(bytes, &tracker, &world);
	// The ended battle is still attached to its players after loading, with its outcome and the
	// same checksum.
	EXPECT_EQ(tracker->GetCRC(), after);
	ASSERT_NE(BattleOf(world->GetPlayer(1)), nullptr);
	EXPECT_EQ(BattleOf(world->GetPlayer(1))->GetState(), CCombat::STATE_ATTACKER_WON);
}
} // namespace
