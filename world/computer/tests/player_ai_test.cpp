// The computer player: the worth it measures, plans tried on the world and
// rolled back, the choice among plans, the candidates near a hero, the steps
// of a turn (forced end, time limit, one build per town, the scripted
// scenario), its progress and its saved form.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/structure_saver.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/town_building_cmd.h"
#include "world/computer/player_ai.h"
#include "world/computer/tests/ai_test_world.h"
#include "world/kingdom/player_worth.h"

namespace
{
using namespace NWorldTest;

using CPlayerAITest = CComputerPlayerTest;

// A command that changes the world and then reports failure.
class CFailingCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CFailingCmd);

public:
	CPtr<IPlayer> pPlayer;

	CFailingCmd() = default;
	explicit CFailingCmd(IPlayer *player) : pPlayer(player) {}
	bool Execute() override
	{
		// The balance is overwritten before the failure is reported, so a test can tell whether a
		// failed command's changes are undone as well.
		pPlayer->SetResources(SResources(1, 1, 1, 1, 1, 1, 1));
		return false;
	}
};

// The plan the computer player makes for a walk of the hero to the object.
CPlayerAI::SPlan PlanTo(SAiWorld *game, IAdvMapObject *target)
{
	// The path leads from the hero's present cell to the cell of the target, so the plan holds
	// only while the hero stays where it is.
	const TCell cell = GetObjectCell(target);
	TCellPath path;
	FindHeroPath(&path, game->world, game->hero->GetCell(), cell, 0, target, game->hero, false);
	CPlayerAI::SPlan plan;
	// The order matters: the first command gives the hero its path and the second sets it walking
	// along that path. Score and movement are left at their defaults, because EvaluatePlan fills
	// them in.
	plan.commands.push_back(new CSetWalkPathCmd(game->world, game->hero, path));
	plan.commands.push_back(new CStartMoveHeroCmd(game->world, game->hero));
	return plan;
}

// ---- Worth ---------------------------------------------------------------------------------------

TEST(PlayerWorth, ResourcesCountWithTruncatingDivisions)
{
	// Each amount is divided on its own and truncated toward zero. Gold counts 1/200, so 399 gives
	// 1 and -399 gives -1, where rounding down would give -2. The first two resources count half,
	// so 3 and 5 give 1 + 2, and the next four count in full. The last case is 2 * 1073741823 + 4
	// * 2147483647 = 10737418234, which needs 64 bits.
	struct SCase
	{
		SResources resources;
		int64_t worth;
	} cases[] = {
		{SResources(0, 0, 0, 0, 0, 0, 399), 1},
		{SResources(0, 0, 0, 0, 0, 0, -399), -1},
		{SResources(3, 5, 0, 0, 0, 0, 0), 1 + 2},
		{SResources(-3, 0, 0, 0, 0, 0, 0), -1},
		{SResources(0, 0, 1, 2, 3, 4, 0), 10},
		{SResources(0, 0, 0, 0, 0, 0, 2147483647), 10737418},
		{SResources(2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 0), 10737418234ll},
	};
	for (const SCase &test : cases)
		EXPECT_EQ(GetResourcesWorth(test.resources), test.worth);
}

TEST_F(CPlayerAITest, PlayerWorthAddsIncomeHeroesAndTowns)
{
	SAiWorld game;
	CHero *hero = game.hero->GetHero();
	// These amounts give 4 / 2 + 1000 / 200 = 7 for the stock. The income below is worth 400 / 200
	// = 2, which the player's worth counts ten times.
	game.computer->SetResources(SResources(4, 0, 0, 0, 0, 0, 1000));
	game.computer->SetIncome(SResources(0, 0, 0, 0, 0, 0, 400));
	game.town->garrison.push_back(CreateCreature(game.tracker, ARMY_CREATURE, 7));
	hero->EquipArtifact(new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(1)), -1);

	const SHeroInfo &info = hero->GetInfo();
	// The expected worth is rebuilt from the hero's own record, so it follows changes to the test
	// hero. The army term is 0.1 * 10 health * 20 creatures = 20.
	const double heroWorth = 0.1 * ARMY_HEALTH * 20 + 3.0 * (1 + 1 + 1 + 2) + 0.005 * info.nExperience + info.nLuck +
		info.nMorale + 2.0 * double(info.skills.size()) + 0.05 * hero->GetSpellPoints() + 2.0 * double(info.spells.size()) +
		10.0;
	EXPECT_DOUBLE_EQ(GetHeroWorth(hero), heroWorth);
	EXPECT_DOUBLE_EQ(GetTownWorth(game.town), 10000.0 + 0.1 * ARMY_HEALTH * 7);
	// Stock 7, income 20, the hero, the town's flat 10000 and its garrison of seven creatures at
	// 0.1 * 10 * 7 = 7.
	EXPECT_DOUBLE_EQ(GetPlayerWorth(game.computer), (5 + 2) + 10.0 * 2 + heroWorth + 10000.0 + 7.0);
	const CObj<CPlayerAI> ai = CreatePlayerAI(game.world, game.computer, nullptr);
	EXPECT_DOUBLE_EQ(ai->Evaluate(), GetPlayerWorth(game.computer));
}

// ---- Trying plans -------------------------------------------------------------------------------

TEST_F(CPlayerAITest, TryingAPlanScoresItAndLeavesTheWorldAsItWas)
{
	SAiWorld game;
	// A chest that is taken away makes the trial remove an object from the floor, so the rollback
	// has to restore the floor's object list as well as plain values.
	CGoldChest *chest = game.AddChest(TCell(8, 8), 1000, true);
	const CObj<CRecordingSink> sink = new CRecordingSink;
	const CObj<CPlayerAI> ai = game.MakeAI(sink);
	ai->SelectAndPlan();
	ASSERT_EQ(ai->GetCurrentHero(), game.hero->GetHero());
	const int32_t points = game.hero->GetHero()->GetMovementPoints();

	CPlayerAI::SPlan plan = PlanTo(&game, chest);
	// The snapshot is taken after the plan is built, so the comparison below covers the trial
	// alone. State() commits first, which brings pending changes into the checksums.
	const nstl::vector<int32_t> before = game.State();
	// The second argument is the worth before the plan, and the score is the gain over it: 1000 /
	// 200 = 5 for the chest's gold.
	EXPECT_TRUE(ai->EvaluatePlan(&plan, ai->Evaluate()));
	EXPECT_EQ(game.State(), before) << "the trial is rolled back";
	EXPECT_DOUBLE_EQ(plan.fScore, 5.0) << "1000 gold is worth 5";
	// The walk from (4, 8) to (8, 8) is four straight steps over plain ground. The hero's own
	// points, checked below, are back at their old value, so the cost survives only in the plan.
	EXPECT_EQ(plan.nMovementUsed, 4 * STEP_COST_PLAIN);
	EXPECT_EQ(game.hero->GetCell(), TCell(4, 8));
	EXPECT_EQ(game.hero->GetHero()->GetMovementPoints(), points);
	EXPECT_FALSE(game.hero->IsMoving());
	EXPECT_EQ(game.world->GetWorldTime(), 0u);
	EXPECT_TRUE(IsValid(chest));
	EXPECT_EQ(chest->bFull, 1);
	// The three are the hero, the town and the chest.
	EXPECT_EQ(game.world->GetFloor(0)->GetInteractiveObjects().size(), 3u) << "the chest is back on the floor";
	EXPECT_TRUE(sink->received.empty()) << "a trial posts nothing";
}

TEST_F(CPlayerAITest, APlanWhoseFirstCommandFailsScoresNothingAndChangesNothing)
{
	SAiWorld game;
	const CObj<CPlayerAI> ai = game.MakeAI(nullptr);
	ai->SelectAndPlan();
	CPlayerAI::SPlan plan = PlanTo(&game, game.AddChest(TCell(8, 8), 1000));
	// The failing command goes in front of a walk that would earn 1000 gold, so a trial that
	// carried on after a failure would show up as a gain and as movement used.
	plan.commands.insert(plan.commands.begin(), CObj<CWorldCmd>(new CFailingCmd(game.computer)));
	// Stale values are set on purpose: the trial must overwrite both even when it fails, with -100
	// for the score and 0 for the movement.
	plan.fScore = 7;
	plan.nMovementUsed = 7;
	const nstl::vector<int32_t> before = game.State();
	EXPECT_FALSE(ai->EvaluatePlan(&plan, ai->Evaluate()));
	EXPECT_EQ(plan.fScore, -100.0);
	EXPECT_EQ(plan.nMovementUsed, 0);
	EXPECT_EQ(game.State(), before);
	// The failing command had set each resource to 1, so an empty stock shows that its change was
	// undone.
	EXPECT_EQ(game.computer->GetResources(), SResources());
}

TEST_F(CPlayerAITest, ABattleThatAPlanLeadsIntoCountsAsWon)
{
	SAiWorld game;
	// Visiting the guards only gives the player a combat. The gold comes from FinishCombat, so the
	// plan has a gain only if the trial also settles the battle with the defender as the loser.
	CGuardPost *guards = game.Add(new CGuardPost(game.world, TCell(8, 8), 0));
	const CObj<CPlayerAI> ai = game.MakeAI(nullptr);
	ai->SelectAndPlan();
	CPlayerAI::SPlan plan = PlanTo(&game, guards);
	const nstl::vector<int32_t> before = game.State();
	EXPECT_TRUE(ai->EvaluatePlan(&plan, ai->Evaluate()));
	// The prize of 2000 gold is worth 2000 / 200 = 10.
	EXPECT_DOUBLE_EQ(plan.fScore, CTestCombat::PRIZE / 200.0) << "the battle was decided and closed in the trial";
	EXPECT_EQ(game.State(), before);
	EXPECT_EQ(game.computer->GetCombat(), nullptr);
	EXPECT_EQ(game.computer->GetResources().nGold, 0);
}

// ---- Choosing a plan -----------------------------------------------------------------------------

TEST_F(CPlayerAITest, TheBestPlanPrefersFreePlansThenGainPerMovementPointAndKeepsTheEarlierOnTies)
{
	// Each pair is a score and the movement used, and a plan that uses no movement is free. Moving
	// plans compare by score per point: 10 / 100 and 20 / 200 tie at 0.1, so the earlier stays,
	// while 21 / 200 = 0.105 wins. A failed plan, with -100 and 0, counts as free and so beats a
	// moving plan with a gain.
	struct SCase
	{
		const char *name;
		std::vector<std::pair<double, int32_t>> plans;
		int best;
	} cases[] = {
		{"a free plan beats a moving one whatever the scores", {{50, 100}, {0, 0}}, 1},
		{"a moving plan never replaces a free one", {{0, 0}, {50, 100}}, 0},
		{"even a failed plan is free", {{50, 100}, {-100, 0}}, 1},
		{"equal gain per point: the earlier", {{10, 100}, {20, 200}}, 0},
		{"more gain per point", {{10, 100}, {21, 200}}, 1},
		{"free plans by score", {{0, 0}, {5, 0}, {5, 0}}, 1},
		{"one plan", {{-3, 50}}, 0},
	};
	SAiWorld game;
	const CObj<CPlayerAI> ai = game.MakeAI(nullptr);
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		// The plans of the previous case must go first, since the expected index counts from the
		// start of the list.
		ai->GetPlans().clear();
		for (const auto &[score, used] : test.plans)
		{
			CPlayerAI::SPlan plan;
			plan.fScore = score;
			plan.nMovementUsed = used;
			ai->GetPlans().push_back(plan);
		}
		// The result points into the plan list itself, so it must be used before the list is
		// changed.
		EXPECT_EQ(ai->FindBestPlan(), &ai->GetPlans()[size_t(test.best)]);
	}
	ai->GetPlans().clear();
	EXPECT_EQ(ai->FindBestPlan(), nullptr);
}

TEST_F(CPlayerAITest, AHeroWhoseBestPlanGainsNothingIsFinishedWithoutMoving)
{
	SAiWorld game;
	const CObj<CRecordingSink> sink = new CRecordingSink;
	const CObj<CPlayerAI> ai = game.MakeAI(sink);
	ai->SelectAndPlan();
	// The plans made by SelectAndPlan are replaced by two with known scores. The moving one would
	// gain 50, but the free one is preferred, and its gain of 0 finishes the hero.
	ai->GetPlans().clear();
	CPlayerAI::SPlan moving = PlanTo(&game, game.AddChest(TCell(8, 8), 10000));
	moving.fScore = 50;
	moving.nMovementUsed = 400;
	CPlayerAI::SPlan free;
	free.fScore = 0;
	ai->GetPlans().push_back(moving);
	ai->GetPlans().push_back(free);
	ai->ExecuteBestPlan();
	EXPECT_TRUE(sink->received.empty());
	EXPECT_EQ(ai->GetCurrentHero(), nullptr);
	ASSERT_EQ(ai->GetFinishedHeroes().size(), 1u);
	EXPECT_EQ(ai->GetFinishedHeroes()[0].GetPtr(), game.hero->GetHero());
	EXPECT_TRUE(ai->GetPlans().empty());
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_SELECT_HERO);
}

TEST_F(CPlayerAITest, APlanThatGainsIsPostedAndTheHeroWalksItWhenItRuns)
{
	SAiWorld game;
	// The farther chest is added first and holds the same gold, so the nearer one can win only by
	// its lower movement cost, not by its place in the list.
	game.AddChest(TCell(14, 8), 1000);
	CGoldChest *nearChest = game.AddChest(TCell(8, 8), 1000);
	const CObj<CRecordingSink> sink = new CRecordingSink;
	const CObj<CPlayerAI> ai = game.MakeAI(sink);
	// Each step does one stage of the hero's planning: the first collects the plans, the second
	// scores them and the third posts the best one. The plan's two commands reach the sink only in
	// the third.
	ai->Step(false);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_EVALUATE_PLANS);
	EXPECT_EQ(ai->GetPlans().size(), 3u) << "the two chests and the town";
	ai->Step(false);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_EXECUTE_PLAN);
	ai->Step(false);
	ASSERT_EQ(sink->received.size(), 2u);
	const std::vector<CSetWalkPathCmd *> walks = sink->All<CSetWalkPathCmd>();
	ASSERT_EQ(walks.size(), 1u);
	EXPECT_EQ(walks[0]->GetPath().back(), nearChest->GetCell()) << "the same gain for fewer points";
	EXPECT_EQ(sink->Count<CStartMoveHeroCmd>(), 1);
	EXPECT_EQ(ai->GetCurrentHero(), game.hero->GetHero()) << "the hero plans again after its walk";

	// Running the segment only sets the hero walking; the clock commands below carry it along the
	// path.
	sink->RunSegment(game.tracker);
	ASSERT_TRUE(game.hero->IsMoving());
	const uint32_t end = game.hero->GetMoveEndTime();
	// The clock advances in the 200 ms segments of the game. The bound a little past the expected
	// end stops the loop if the hero never arrives, and the checks below then fail.
	for (uint32_t time = 200; game.hero->IsMoving() && time < end + 400; time += 200)
		ExecuteCommand(game.tracker, new CSetWorldTime(game.world, time));
	EXPECT_EQ(game.computer->GetResources().nGold, 1000);
	EXPECT_EQ(nearChest->bFull, 0);
}

// ---- Candidates ----------------------------------------------------------------------------------

TEST_F(CPlayerAITest, CandidatesAreTheFirstTenUnlessLaterObjectsAreNearer)
{
	SAiWorld game;
	const CObj<CPlayerAI> ai = game.MakeAI(nullptr);
	// The hero and the town come first; eight chests far away, then five
	// chests farther still.
	std::vector<CGoldChest *> chests;
	// These eight fill the list to ten, after the hero and the town. They stand in two rows, at x
	// 15 to 18 and y 12 to 13.
	for (int i = 0; i < 8; ++i)
		chests.push_back(game.AddChest(TCell(15 + (i % 4), 12 + i / 4), 100));
	// The five that follow lie farther from the hero than any of the first ten, so none of them
	// may displace a candidate.
	for (int i = 0; i < 5; ++i)
		chests.push_back(game.AddChest(TCell(18 + i, 16), 100));
	IAdvMapFloor *floor = game.world->GetFloor(0);
	ASSERT_EQ(floor->GetInteractiveObjects().size(), 15u);
	nstl::vector<CPtr<IAdvMapObject>> candidates = ai->SelectCandidates(floor, game.hero->GetCell());
	ASSERT_EQ(candidates.size(), 10u);
	for (size_t i = 0; i < 10; ++i)
		EXPECT_EQ(candidates[i].GetPtr(), floor->GetInteractiveObjects()[i].GetPtr());

	// A nearer chest takes the place of the first candidate farther than it:
	// not the hero, but the town (8 cells down).
	CGoldChest *nearer = game.AddChest(TCell(10, 9), 100);
	candidates = ai->SelectCandidates(floor, game.hero->GetCell());
	ASSERT_EQ(candidates.size(), 10u);
	EXPECT_EQ(candidates[0].GetPtr(), static_cast<IAdvMapObject *>(game.hero.GetPtr()));
	EXPECT_EQ(candidates[1].GetPtr(), static_cast<IAdvMapObject *>(nearer));
	// The newcomer replaces the town rather than being inserted before it: the first chest keeps
	// index 2 and the list stays at ten.
	EXPECT_EQ(candidates[2].GetPtr(), static_cast<IAdvMapObject *>(chests[0]));

	ai->SelectAndPlan();
	EXPECT_LE(ai->GetPlans().size(), 9u) << "ten candidates, the hero itself not planned for";
}

// ---- The steps of a turn ---------------------------------------------------------------------

TEST_F(CPlayerAITest, AForcedStepPostsOneEndOfTurnAndTheSameDayDoesNotStartAgain)
{
	SAiWorld game;
	const CObj<CRecordingSink> sink = new CRecordingSink;
	// The player is created directly because MakeAI would already start its turn, and the test
	// needs one that has not begun.
	const CObj<CPlayerAI> ai = CreatePlayerAI(game.world, game.computer, sink);
	EXPECT_EQ(ai->GetAIDay(), 0);
	ai->Step(true);
	EXPECT_EQ(sink->received.size(), 1u);
	EXPECT_EQ(sink->Count<CEndOfTurn>(), 1);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_WAIT_FOR_TURN);
	// Ending the turn moves the player's own day one past the world's day 0. Until the world
	// reaches that day, neither a step nor a direct StartTurn begins another turn.
	EXPECT_EQ(ai->GetAIDay(), 1);

	ai->Step(false);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_WAIT_FOR_TURN) << "day 1 has not come";
	ai->StartTurn();
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_WAIT_FOR_TURN);
	EXPECT_EQ(sink->received.size(), 1u);

	game.world->NewDay();
	ai->Step(false);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_SELECT_HERO);
	EXPECT_EQ(ai->GetHeroCount(), 1);
}

TEST_F(CPlayerAITest, ATurnLongerThanTheTimeLimitEnds)
{
	SAiWorld game;
	// The turn starts at 5000 rather than 0, so the test shows that the limit is measured from the
	// start of the turn and not from the start of the game.
	ExecuteCommand(game.tracker, new CSetWorldTime(game.world, 5000));
	const CObj<CRecordingSink> sink = new CRecordingSink;
	const CObj<CPlayerAI> ai = game.MakeAI(sink);
	ASSERT_EQ(ai->GetState(), CPlayerAI::STATE_SELECT_HERO);

	ExecuteCommand(game.tracker, new CSetWorldTime(game.world, 5000 + CPlayerAI::TURN_TIME_LIMIT));
	ai->Step(false);
	EXPECT_EQ(sink->Count<CEndOfTurn>(), 0) << "at the limit the turn goes on";
	EXPECT_NE(ai->GetState(), CPlayerAI::STATE_WAIT_FOR_TURN);

	// The limit itself still belongs to the turn; one millisecond more ends it.
	ExecuteCommand(game.tracker, new CSetWorldTime(game.world, 5001 + CPlayerAI::TURN_TIME_LIMIT));
	const int32_t steps = ai->GetStepCount();
	ai->Step(false);
	EXPECT_EQ(sink->Count<CEndOfTurn>(), 1);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_WAIT_FOR_TURN);
	EXPECT_EQ(ai->GetStepCount(), steps) << "ending for time is no step of the turn";
	EXPECT_TRUE(ai->GetPlans().empty());
	EXPECT_EQ(ai->GetCurrentHero(), nullptr);
}

TEST_F(CPlayerAITest, EachTownBuildsOneBuildingATurnTheFirstItCanPay)
{
	SAiWorld game;
	CBuildingTown *second = game.Add(new CBuildingTown(game.world, TCell(16, 16), 0, game.computer, u"Ashford"));
	game.computer->AddTown(second);
	CBuildingTown *refusing = game.Add(new CBuildingTown(game.world, TCell(3, 3), 0, game.computer, u"Stonegate"));
	game.computer->AddTown(refusing);
	for (CBuildingTown *town : {game.town.GetPtr(), second, refusing})
	{
		// At 1000000 gold the castle is out of reach of the 5000 the player has, so it must be
		// passed over wherever it stands in the table.
		town->AddBuilding("castle", 0, {1000000});
		town->AddBuilding("market", 0, {100});
		// This one starts at level 1 of 2, so it can still be raised and is as good a choice as
		// the other two.
		town->AddBuilding("tavern", 1, {100, 100});
		town->AddBuilding("wall", 0, {100});
	}
	// This town turns down paid upgrades even though the player has the gold, so its builds fail
	// when tried and nothing may be posted for it.
	refusing->bRefuses = 1;
	game.SetGold(game.computer, 5000);
	// The order in which the town's table offers its buildings.
	std::vector<nstl::string> affordable;
	// The expected building is read from the table's own iteration order, not from the order of
	// the AddBuilding calls. The three towns share the same keys, so one list serves for all.
	for (const auto &entry : game.town->GetBuildings())
		if (entry.first != nstl::string("castle"))
			affordable.push_back(entry.first);

	const CObj<CRecordingSink> sink = new CRecordingSink;
	const CObj<CPlayerAI> ai = game.MakeAI(sink);
	const nstl::vector<int32_t> before = game.State();
	ai->BuildInTowns();
	EXPECT_EQ(game.State(), before) << "the builds were only tried";
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_WAIT);
	const std::vector<CUpgradeTownBuildingCmd *> builds = sink->All<CUpgradeTownBuildingCmd>();
	ASSERT_EQ(builds.size(), 2u);
	EXPECT_EQ(builds[0]->GetTown(), static_cast<CObjectBase *>(game.town.GetPtr()));
	EXPECT_EQ(builds[1]->GetTown(), static_cast<CObjectBase *>(second));
	EXPECT_EQ(builds[0]->GetBuilding(), affordable[0]);
	EXPECT_EQ(builds[1]->GetBuilding(), affordable[0]);

	sink->RunSegment(game.tracker);
	// Two builds at 100 gold each leave 5000 - 200 = 4800.
	EXPECT_EQ(game.computer->GetResources().nGold, 4800);
	EXPECT_EQ(game.town->GetLevel(affordable[0].c_str()), second->GetLevel(affordable[0].c_str()));
}

TEST_F(CPlayerAITest, AWholeTurnCollectsTheChestsThenBuildsWaitsAndEnds)
{
	SAiWorld game;
	game.AddChest(TCell(8, 8), 1000);
	game.AddChest(TCell(6, 12), 600);
	// The player begins without gold, so the market can be paid for only because the walks to the
	// chests come before the building.
	game.town->AddBuilding("market", 0, {100});
	SComputerGame loop(game.world);
	CPlayerAI *ai = loop.AddComputer(game.computer);
	// The cap of 400 segments makes a turn that never ends fail at the assertion below instead of
	// hanging the test.
	for (int i = 0; i < 400 && loop.pSink->Count<CEndOfTurn>() == 0; ++i)
		loop.Segment();
	ASSERT_EQ(loop.pSink->Count<CEndOfTurn>(), 1);
	EXPECT_EQ(loop.pSink->Count<CSetWalkPathCmd>(), 2);
	EXPECT_EQ(loop.pSink->Count<CUpgradeTownBuildingCmd>(), 1);
	// A command posted during a segment waits in the sink's queue until the next one, so one more
	// segment is needed for the end of turn to take effect.
	loop.Segment();
	EXPECT_EQ(game.computer->GetResources().nGold, 1000 + 600 - 100);
	EXPECT_EQ(game.town->GetLevel("market"), 1);
	EXPECT_EQ(game.world->GetCurrentPlayer(), game.rival.GetPtr());
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_WAIT_FOR_TURN);
	EXPECT_EQ(ai->GetAIDay(), 1);
}

TEST_F(CPlayerAITest, AHeroOffTheMapIsFinishedAndTheNextHeroPlays)
{
	SAiWorld game;
	// The player's first hero leaves the map (as into a town's garrison).
	CHero *garrisoned = game.hero->GetHero();
	// The hero leaves the map but stays in the player's list, which is why that list still holds
	// two heroes below and the computer player comes across this one first.
	game.world->RemoveHero(garrisoned);
	CVisitingHero *second = PlaceVisitingHero(game.world, game.MakeHero(game.computer), TCell(4, 8));
	ASSERT_EQ(game.computer->GetHeroes().size(), 2u);
	game.AddChest(TCell(8, 8), 1000);
	const CObj<CPlayerAI> ai = game.MakeAI(nullptr);
	// One call both finishes the hero without a map object and goes on to plan for the next.
	ai->SelectAndPlan();
	EXPECT_EQ(ai->GetCurrentHero(), second->GetHero());
	ASSERT_EQ(ai->GetFinishedHeroes().size(), 1u);
	EXPECT_EQ(ai->GetFinishedHeroes()[0].GetPtr(), garrisoned);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_EVALUATE_PLANS);
}

TEST_F(CPlayerAITest, ScriptedHeroesWaitUntilDayTwelveIsOverThenHeadForTheirTarget)
{
	SAiWorld game(u"Seeker");
	PlaceVisitingHero(game.world, game.MakeHero(game.computer, u"Idle"), TCell(2, 2));
	// A town of the player's own with the target's name is no target.
	CBuildingTown *own = game.Add(new CBuildingTown(game.world, TCell(12, 4), 0, game.computer, u"Target"));
	game.computer->AddTown(own);
	CBuildingTown *target = game.Add(new CBuildingTown(game.world, TCell(16, 8), 0, game.rival, u"Target"));
	game.rival->AddTown(target);
	SAIScenarioNames names;
	names.idleHero = u"Idle";
	names.seekingHero = u"Seeker";
	names.targetHero = u"Nobody";
	names.targetTown = u"Target";
	// The names are shared by all computer players, so the former ones are kept and put back at
	// the end for the tests that follow.
	const SAIScenarioNames previous = SetAIScenarioNames(names);
	// The world starts at day 0, so this many new days brings it to the last day on which the
	// scripted hero still waits.
	for (int day = 1; day <= SCRIPTED_TARGET_DAY; ++day)
		game.world->NewDay();
	game.tracker->CommitVersion();

	const CObj<CRecordingSink> sink = new CRecordingSink;
	CObj<CPlayerAI> ai = game.MakeAI(sink);
	// Each step deals with one hero, and the third finds none left and moves on to building. No
	// command is posted on the way.
	ai->Step(false);
	EXPECT_EQ(ai->GetFinishedHeroes().size(), 1u) << "no target on day 12: the seeker is finished";
	ai->Step(false);
	EXPECT_EQ(ai->GetFinishedHeroes().size(), 2u) << "the idle hero never moves";
	ai->Step(false);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_BUILD);
	EXPECT_TRUE(sink->received.empty());

	game.world->NewDay();
	game.tracker->CommitVersion();
	// A new computer player is made because the first is still in the middle of its turn for the
	// previous day. The sink is still empty, so the walk counted below comes from this one.
	ai = game.MakeAI(sink);
	ai->Step(false);
	EXPECT_EQ(ai->GetState(), CPlayerAI::STATE_SELECT_HERO);
	EXPECT_TRUE(ai->GetPlans().empty()) << "the scripted hero tries no plans";
	const std::vector<CSetWalkPathCmd *> walks = sink->All<CSetWalkPathCmd>();
	ASSERT_EQ(walks.size(), 1u);
	EXPECT_EQ(walks[0]->GetPath().front(), TCell(4, 8));
	// The walk ends one row below the town's own cell, at (16, 9) for the town at (16, 8).
	EXPECT_EQ(walks[0]->GetPath().back(), target->GetCell() + TCell(0, 1)) << "the town's entrance";
	EXPECT_EQ(sink->Count<CStartMoveHeroCmd>(), 1);
	EXPECT_EQ(ai->GetCurrentHero(), game.hero->GetHero());
	SetAIScenarioNames(previous);
}

TEST_F(CPlayerAITest, ProgressFollowsTheStatesAndTheHeroesMovement)
{
	SAiWorld game;
	PlaceVisitingHero(game.world, game.MakeHero(game.computer), TCell(2, 2));
	CObj<CPlayerAI> ai = CreatePlayerAI(game.world, game.computer, nullptr);
	EXPECT_FLOAT_EQ(ai->GetProgress(), 1.0f) << "waiting for the turn";
	ai->StartTurn();
	EXPECT_EQ(ai->GetHeroCount(), 2);
	EXPECT_FLOAT_EQ(ai->GetProgress(), 0.0f) << "no hero chosen yet";
	ai->SelectAndPlan();
	CHero *hero = ai->GetCurrentHero();
	ASSERT_NE(hero, nullptr);
	hero->SetMovementPoints(hero->GetMaxMovementPoints() / 2);
	// The heroes share 0.9 of the progress. With none of the two finished and the current one at
	// half its movement, that gives 0.9 * 0.5 / 2 = 0.225. The tolerance leaves room for rounding
	// when the points are halved.
	EXPECT_NEAR(ai->GetProgress(), 0.9f * 0.5f / 2, 1e-3);
	// With no chest on the map there is nothing to gain, so this finishes the hero, and its whole
	// share counts whatever movement it has left: 0.9 * 1 / 2 = 0.45.
	ai->ExecuteBestPlan();
	EXPECT_NEAR(ai->GetProgress(), 0.9f * 1 / 2, 1e-6) << "one hero of two finished";
	ai->BuildInTowns();
	EXPECT_FLOAT_EQ(ai->GetProgress(), 0.9f);
}

TEST_F(CPlayerAITest, AComputerPlayerComesBackFromASaveWithItsPlans)
{
	SAiWorld game;
	game.AddChest(TCell(8, 8), 1000);
	CObj<CRecordingSink> sink = new CRecordingSink;
	CObj<CPlayerAI> ai = game.MakeAI(sink);
	// Two steps collect and score the plans, so the save holds finished scores and commands that
	// have not been posted yet.
	ai->Step(false);
	ai->Step(false);
	ASSERT_EQ(ai->GetState(), CPlayerAI::STATE_EXECUTE_PLAN);
	ASSERT_EQ(ai->GetPlans().size(), 2u);

	CMemoryStream stream;
	{
		// The block releases the saver before the stream is rewound and read.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game.tracker);
		saver->AddObj(2, &game.world);
		saver->AddObj(3, &ai);
		// The sink is saved because the computer player refers to it. Its Serialize writes
		// nothing, so the loaded sink starts with no commands recorded.
		saver->AddObj(4, &sink);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<CPlayerAI> loaded;
	CObj<CRecordingSink> loadedSink;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		// The numbers must match those used for writing, since they tell which saved object goes
		// into which pointer.
		loader->AddObj(1, &tracker);
		loader->AddObj(2, &world);
		loader->AddObj(3, &loaded);
		loader->AddObj(4, &loadedSink);
	}
	ASSERT_TRUE(IsValid(loaded));
	// The loaded player must refer to the world loaded beside it, neither to the original nor to a
	// second copy.
	EXPECT_EQ(loaded->GetWorld(), static_cast<IWorld *>(world.GetPtr()));
	EXPECT_EQ(loaded->GetPlayer()->GetID(), 1);
	EXPECT_EQ(loaded->GetState(), ai->GetState());
	EXPECT_EQ(loaded->GetStepCount(), ai->GetStepCount());
	EXPECT_EQ(loaded->GetAIDay(), ai->GetAIDay());
	EXPECT_EQ(loaded->GetHeroCount(), 1);
	ASSERT_NE(loaded->GetCurrentHero(), nullptr);
	// The loaded hero is a different object in memory, so the two are matched by their object IDs.
	EXPECT_EQ(loaded->GetCurrentHero()->GetObjectID(), game.hero->GetHero()->GetObjectID());
	ASSERT_EQ(loaded->GetPlans().size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		EXPECT_EQ(loaded->GetPlans()[i].fScore, ai->GetPlans()[i].fScore);
		EXPECT_EQ(loaded->GetPlans()[i].nMovementUsed, ai->GetPlans()[i].nMovementUsed);
		ASSERT_EQ(loaded->GetPlans()[i].commands.size(), 2u);
		EXPECT_NE(dynamic_cast<CSetWalkPathCmd *>(loaded->GetPlans()[i].commands[0].GetPtr()), nullptr);
	}
	// The loaded player goes on with its turn on the loaded world.
	loaded->Step(false);
	// The step carries on at the saved stage and posts the walk to the loaded sink. The original
	// sink stays empty, which shows that the loaded player keeps no tie to it.
	EXPECT_EQ(loadedSink->Count<CSetWalkPathCmd>(), 1);
	EXPECT_EQ(sink->received.size(), 0u);
}
} // namespace
