// The fort's world side on the small town world: hiring into the garrison
// (gold taken; refused without room or money; a free creature offered
// whole), moving, swapping and joining stacks between the garrison and the
// visiting hero (a hero keeps his last stack, the town's garrison may be
// emptied), exchanging the heroes, and the town counted gone when it is
// closed, removed or captured. Every change is a trial first and a posted
// command after; the posted commands run as the next segment would.
#include <gtest/gtest.h>

#include "screens/fort/fort_armies.h"
#include "screens/fort/fort_reserve_figures.h"
#include "world/game/tests/cmd_test_support.h"
#include "world/kingdom/hero.h"
#include "world/state/world_cmd.h"

namespace
{
using namespace NCmdTest;
using namespace NUI;
using NTownMapTest::CTownMapTest;

// Trials run on the world and are rolled back; posted commands wait for RunPosted.
class CTrialTransceiver : public ITransceiver
{
	OBJECT_NOCOPY_METHODS(CTrialTransceiver);

public:
	CPtr<CRMVersionTracker> tracker;
	// Counted references keep the posted commands alive until RunPosted has executed them.
	nstl::vector<CObj<CWorldCmd>> posted;

	CTrialTransceiver() = default;
	explicit CTrialTransceiver(CRMVersionTracker *worldTracker) : tracker(worldTracker) {}
	void AddCommand(CWorldCmd *command) override { posted.push_back(command); }
	bool ExecuteNow(CWorldCmd *command) override { return TryExecuteCommand(tracker, command); }
	// Each posted command's answer, in order.
	std::vector<bool> RunPosted()
	{
		std::vector<bool> answers;
		for (CObj<CWorldCmd> &command : posted)
			answers.push_back(ExecuteCommand(tracker, command));
		// Emptied so that a second call does not carry out the same commands again.
		posted.clear();
		return answers;
	}
};

// A town world with the human player's town view open and two buildings raised, which supply the
// two recruit offers. The hero exists but is not in the town until a test calls Visit or places
// him itself.
struct SFort
{
	SWorld game;
	CObj<CTestTownView> view;
	CObj<CTrialTransceiver> transceiver;
	CHero *hero = nullptr;

	SFort()
	{
		view = new CTestTownView(game.town);
		game.human->SetTown(view);
		transceiver = new CTrialTransceiver(game.tracker);
		hero = game.humanHero->GetHero();
		game.Raise(game.town, "thornfield");
		game.Raise(game.town, "reedbank");
		game.tracker->CommitVersion();
	}
	// Every call makes a new object over the same world and transceiver, so posted commands gather
	// in one list while a selection must be kept by the test.
	CFortArmies Armies() { return CFortArmies(game.world, game.human, transceiver); }
	// The flag of SetHero chooses the place: false for the visiting hero, true for the garrison
	// hero.
	void Visit() { game.town->SetHero(hero, false); }
};

using CFortArmiesTest = CTownMapTest;

// Runs plan, trial and posted command for each case. The count is the smaller of what is available
// and what the gold pays for: 1000 / 200 = 5, 100000 / 200 = 500 cut to 12, and 1499 / 500 = 2.
// Offers 2 and -1 do not exist and are ignored.
TEST_F(CFortArmiesTest, HiringAsksForWhatThePlayerCanPayAndTakesTheGold)
{
	// Offer 0 sells creature 2 (200 gold, 12 available), offer 1 creature 5 (500 gold, 15 available).
	struct SCase
	{
		int32_t gold;
		int32_t offer;
		EFortHire answer;
		int32_t count;
	};
	const SCase cases[] = {
		{1000, 0, FORT_HIRE_ASK, 5},
		{100000, 0, FORT_HIRE_ASK, 12},
		{199, 0, FORT_HIRE_NO_MONEY, 0},
		{1499, 1, FORT_HIRE_ASK, 2},
		{5000, 2, FORT_HIRE_IGNORED, 0},
		{5000, -1, FORT_HIRE_IGNORED, 0},
	};
	for (const SCase &test : cases)
	{
		// A new world for each case, so neither spent gold nor hired stacks carry over.
		SFort fort;
		fort.game.SetGold(fort.game.human, test.gold);
		const SFortHirePlan plan = fort.Armies().PlanHire(test.offer);
		EXPECT_EQ(plan.eAnswer, test.answer) << test.gold << " " << test.offer;
		EXPECT_EQ(plan.nCount, test.count) << test.gold << " " << test.offer;
		// The refused cases end here; the price below is known for offers 0 and 1 only.
		if (plan.eAnswer != FORT_HIRE_ASK)
			continue;
		const int32_t price = test.offer == 0 ? 200 : 500;
		EXPECT_EQ(plan.total.nGold, price * test.count);
		ASSERT_TRUE(fort.Armies().Hire(plan.nCreature, plan.nCount));
		// Hire has run its trial by now, yet the gold is whole; it is taken only when the posted
		// command runs.
		EXPECT_EQ(fort.game.human->GetResources().nGold, test.gold) << "the trial is undone";
		ASSERT_EQ(fort.transceiver->posted.size(), 1u);
		EXPECT_EQ(fort.transceiver->RunPosted(), std::vector<bool>{true});
		// With 1499 gold and two creatures at 500 each, 499 remain.
		EXPECT_EQ(fort.game.human->GetResources().nGold, test.gold - price * test.count);
		// The garrison starts empty, so the new stack lands in slot 0.
		EXPECT_EQ(ArmyOf(fort.game.town->GetGarrison())[0], std::make_pair(plan.nCreature, test.count));
	}
}

// Shows which army must have the room: the town's own garrison, or the garrison hero's army when
// there is one.
TEST_F(CFortArmiesTest, HiringGoesToTheGarrisonHeroAndNeedsAnEmptySlot)
{
	SFort fort;
	fort.game.SetGold(fort.game.human, 100000);
	// All seven slots are filled and none holds creature 2, the one offer 0 sells, so there is
	// neither an empty slot nor a stack to join.
	SetGarrison(fort.game, fort.game.town, {{1, 1}, {3, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}});
	EXPECT_EQ(fort.Armies().PlanHire(0).eAnswer, FORT_HIRE_NO_ROOM);

	// With a garrison hero his army is the garrison row: room there is what counts.
	SFort withHero;
	withHero.game.SetGold(withHero.game.human, 100000);
	withHero.game.town->SetHero(withHero.hero, true);
	// The town's garrison is full again, so a plan that looked there instead of at the hero would
	// answer FORT_HIRE_NO_ROOM.
	SetGarrison(withHero.game, withHero.game.town, {{1, 1}, {3, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}});
	const SFortHirePlan plan = withHero.Armies().PlanHire(0);
	ASSERT_EQ(plan.eAnswer, FORT_HIRE_ASK);
	ASSERT_TRUE(withHero.Armies().Hire(plan.nCreature, plan.nCount));
	withHero.transceiver->RunPosted();
	// The gold would pay for 500, so all 12 available are hired: 20 + 12 = 32.
	EXPECT_EQ(ArmyOf(withHero.hero->GetArmy())[0], std::make_pair(2, 32)) << "joined to the hero's stack of 20";
	EXPECT_EQ(ArmyOf(withHero.game.town->GetGarrison())[0], std::make_pair(1, 1)) << "the town's own garrison is left alone";
}

// With no price, the funds put no limit on the count, so even a player with 0 gold is offered all
// 12.
TEST_F(CFortArmiesTest, ACreatureOfNoPriceIsOfferedWhole)
{
	SFort fort;
	// The price is cleared in the creature's record, which the plan reads, and so before the plan
	// is made.
	NDb::GetOrCreate<NDb::SCreature>(2)->cost = SResources();
	fort.game.SetGold(fort.game.human, 0);
	const SFortHirePlan plan = fort.Armies().PlanHire(0);
	EXPECT_EQ(plan.eAnswer, FORT_HIRE_ASK);
	EXPECT_EQ(plan.nCount, 12);
}

// Calls Hire directly, without a plan that would have cut the count: five creatures cost 1000 gold
// and the player has 300.
TEST_F(CFortArmiesTest, ARefusedHirePostsNothing)
{
	SFort fort;
	fort.game.SetGold(fort.game.human, 300);
	// More than the player can pay: the command refuses in its trial.
	EXPECT_FALSE(fort.Armies().Hire(2, 5));
	EXPECT_TRUE(fort.transceiver->posted.empty());
	EXPECT_EQ(fort.game.human->GetResources().nGold, 300);
}

// ---- Moving stacks ------------------------------------------------------------------

struct SClick
{
	int32_t row;
	int32_t position;
	// The expected answer to this click, given what the clicks before it have selected.
	EFortClick answer;
};

// One scene: the two armies, the clicks in order and the armies expected after the posted commands
// have run. An army lists its slots from 0 as creature and count; {0, 0} is an empty slot, and
// slots past the end of the list are empty too.
struct SMoveCase
{
	const char *name;
	// When set, a hero holds the garrison row, and the garrison and garrisonAfter lists are not
	// used.
	bool garrisonHero;
	TArmy garrison;
	TArmy visiting;
	std::vector<SClick> clicks;
	TArmy garrisonAfter;
	TArmy visitingAfter;
};

// Pads an expected army to the seven slots that ArmyOf gives, so the short lists in the table can
// be compared whole.
TArmy Seven(TArmy army)
{
	army.resize(7, {0, 0});
	return army;
}

// Plays each scene through ClickArmySlot: the first click selects a stack, the next one decides
// what happens to it. Equal creatures join (5 + 20 = 25), different ones change places, and an
// empty slot takes the stack.
TEST_F(CFortArmiesTest, ClicksSelectMoveSwapAndJoinStacks)
{
	const int32_t G = FORT_ROW_GARRISON;
	const int32_t V = FORT_ROW_VISITING;
	// In the case of the hero's last stack, both an empty slot and an occupied one in the garrison
	// refuse it, so not even a swap takes it out of his row; moving it inside the row is allowed.
	const SMoveCase cases[] = {
		{"garrison stack to an empty hero slot", false, {{1, 10}}, {{2, 20}},
			{{G, 0, FORT_CLICK_SELECTED}, {V, 3, FORT_CLICK_POSTED}}, {}, {{2, 20}, {0, 0}, {0, 0}, {1, 10}}},
		{"same creature joins", false, {{2, 5}}, {{2, 20}},
			{{G, 0, FORT_CLICK_SELECTED}, {V, 0, FORT_CLICK_POSTED}}, {}, {{2, 25}}},
		{"another creature swaps", false, {{1, 10}}, {{2, 20}, {3, 3}},
			{{G, 0, FORT_CLICK_SELECTED}, {V, 1, FORT_CLICK_POSTED}}, {{3, 3}}, {{2, 20}, {1, 10}}},
		{"a hero keeps his last stack", false, {{1, 10}}, {{2, 20}},
			{{V, 0, FORT_CLICK_SELECTED}, {G, 3, FORT_CLICK_NOTHING}, {G, 0, FORT_CLICK_NOTHING}}, {{1, 10}}, {{2, 20}}},
		{"a hero moves his last stack within his row", false, {}, {{2, 20}},
			{{V, 0, FORT_CLICK_SELECTED}, {V, 4, FORT_CLICK_POSTED}}, {}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 20}}},
		{"a second click deselects", false, {{1, 10}}, {{2, 20}},
			{{G, 0, FORT_CLICK_SELECTED}, {G, 0, FORT_CLICK_DESELECTED}}, {{1, 10}}, {{2, 20}}},
		{"an empty slot selects nothing", false, {{1, 10}}, {{2, 20}}, {{G, 5, FORT_CLICK_NOTHING}}, {{1, 10}}, {{2, 20}}},
		{"a garrison hero keeps his last stack too", true, {}, {{2, 20}},
			{{G, 0, FORT_CLICK_SELECTED}, {V, 3, FORT_CLICK_NOTHING}}, {}, {{2, 20}}},
	};
	for (const SMoveCase &test : cases)
	{
		SFort fort;
		SetGarrison(fort.game, fort.game.town, {});
		CHero *visiting = fort.hero;
		if (test.garrisonHero)
		{
			// The garrison hero holds the garrison row; another hero visits.
			CObj<CHero> other = fort.game.MakeHero(fort.game.human);
			fort.game.town->SetHero(fort.hero, true);
			visiting = other;
			fort.game.town->SetHero(other, false);
			// The garrison hero is left with a single stack, so that the rule about the last stack
			// applies to him.
			for (int slot = 0; slot < 7; ++slot)
				fort.hero->SetCreature(slot, nullptr);
			fort.hero->SetCreature(0, Stack(fort.game, 5, 9));
		}
		else
			fort.Visit();
		// The list position is the slot number, so an empty entry must still advance the slot.
		int slot = 0;
		for (const auto &stack : test.garrison)
			if (!test.garrisonHero)
				fort.game.town->SetCreature(slot++, stack.first == 0 ? nullptr : Stack(fort.game, stack.first, stack.second));
		// All seven slots are written, which also clears the stacks the hero had from the set-up.
		for (int i = 0; i < 7; ++i)
			visiting->SetCreature(i, i < int(test.visiting.size()) && test.visiting[i].first != 0
					? Stack(fort.game, test.visiting[i].first, test.visiting[i].second)
					: nullptr);
		fort.game.tracker->CommitVersion();

		// One selection serves all clicks of the scene, since the second click depends on what the
		// first one selected.
		SFortSelection selection;
		CFortArmies armies = fort.Armies();
		for (const SClick &click : test.clicks)
			EXPECT_EQ(armies.ClickArmySlot(&selection, click.row, click.row == G ? V : G, click.position), click.answer) << test.name;
		// The commands run after the last click, so every click sees the armies as they were at
		// the start.
		for (bool answer : fort.transceiver->RunPosted())
			EXPECT_TRUE(answer) << test.name;
		// The town's own garrison is compared only where it is the garrison row.
		if (!test.garrisonHero)
		{
			EXPECT_EQ(ArmyOf(fort.game.town->GetGarrison()), Seven(test.garrisonAfter)) << test.name;
		}
		EXPECT_EQ(ArmyOf(visiting->GetArmy()), Seven(test.visitingAfter)) << test.name;
	}
}

// The counterpart of the rule for heroes: a single stack may leave the town's garrison, but not
// the visiting hero's army.
TEST_F(CFortArmiesTest, TheTownsOwnGarrisonMayBeEmptied)
{
	SFort fort;
	fort.Visit();
	SetGarrison(fort.game, fort.game.town, {{1, 10}});
	fort.game.tracker->CommitVersion();
	EXPECT_TRUE(fort.Armies().CanTakeFrom(FORT_ROW_GARRISON));
	EXPECT_FALSE(fort.Armies().CanTakeFrom(FORT_ROW_VISITING)) << "the hero's single stack of 20";
	SFortSelection selection;
	CFortArmies armies = fort.Armies();
	armies.ClickArmySlot(&selection, FORT_ROW_GARRISON, FORT_ROW_VISITING, 0);
	// Slot 1 of the hero takes the garrison's only stack; the move is posted, and the garrison
	// becomes empty only in RunPosted.
	EXPECT_EQ(armies.ClickArmySlot(&selection, FORT_ROW_VISITING, FORT_ROW_GARRISON, 1), FORT_CLICK_POSTED);
	EXPECT_TRUE(selection.IsIn(FORT_ROW_GARRISON)) << "the selection stays until the rows are rebuilt";
	fort.transceiver->RunPosted();
	EXPECT_EQ(ArmyOf(fort.game.town->GetGarrison()), Seven({}));
}

// Visit is not called, so the visiting row has no army behind it, while the garrison row belongs
// to the town itself.
TEST_F(CFortArmiesTest, WithoutAVisitingHeroTheVisitingRowHasNoArmy)
{
	SFort fort;
	EXPECT_EQ(fort.Armies().GetArmy(FORT_ROW_VISITING), nullptr);
	EXPECT_EQ(fort.Armies().GetOwner(FORT_ROW_GARRISON), static_cast<CObjectBase *>(fort.game.town.GetPtr()));
	SFortSelection selection;
	CFortArmies armies = fort.Armies();
	SetGarrison(fort.game, fort.game.town, {{1, 10}});
	armies.ClickArmySlot(&selection, FORT_ROW_GARRISON, FORT_ROW_VISITING, 0);
	// A garrison stack is already selected here, and still the click has no army to move it to.
	EXPECT_EQ(armies.ClickArmySlot(&selection, FORT_ROW_VISITING, FORT_ROW_GARRISON, 0), FORT_CLICK_NOTHING);
	EXPECT_TRUE(fort.transceiver->posted.empty());
}

// Only the visiting place is taken at first, so the exchange amounts to moving that hero into the
// garrison and leaving the other place empty. It still takes two posted commands, and both must
// succeed.
TEST_F(CFortArmiesTest, TheHeroesChangePlacesInTwoCommands)
{
	SFort fort;
	fort.Visit();
	fort.game.tracker->CommitVersion();
	ASSERT_TRUE(fort.Armies().SwapHeroes());
	ASSERT_EQ(fort.transceiver->posted.size(), 2u);
	EXPECT_EQ(fort.game.town->GetHero(false), fort.hero) << "the trial is undone";
	EXPECT_EQ(fort.transceiver->RunPosted(), (std::vector<bool>{true, true}));
	EXPECT_EQ(fort.game.town->GetHero(true), fort.hero);
	EXPECT_EQ(fort.game.town->GetHero(false), nullptr);
}

// Each block has its own world and loses the town in one way: the player's view is closed, the
// owner changes, or the town's contents are destroyed.
TEST_F(CFortArmiesTest, TheTownIsGoneWhenClosedRemovedOrCaptured)
{
	{
		SFort fort;
		EXPECT_NE(fort.Armies().GetTown(), nullptr);
		fort.game.human->SetTown(nullptr);
		EXPECT_EQ(fort.Armies().GetTown(), nullptr);
	}
	{
		SFort fort;
		// The view is still open here; the change of owner alone must make the town, its army, the
		// hiring and the exchange unavailable.
		fort.game.town->SetOwner(fort.game.computer);
		EXPECT_EQ(fort.Armies().GetTown(), nullptr);
		EXPECT_EQ(fort.Armies().GetArmy(FORT_ROW_GARRISON), nullptr);
		EXPECT_EQ(fort.Armies().PlanHire(0).eAnswer, FORT_HIRE_IGNORED);
		EXPECT_FALSE(fort.Armies().SwapHeroes());
	}
	{
		SFort fort;
		fort.game.town->ForceDestroyContents();
		EXPECT_EQ(fort.Armies().GetTown(), nullptr);
	}
}
// ---- The figures in the yard ------------------------------------------------------

TEST_F(CFortArmiesTest, TheYardsPlacesAreTakenInReserveOrderUntilEachListIsUsedUp)
{
	// Creatures 1 to 9 are small, 10 to 14 large; 29 and 31 are war machines.
	for (int32_t id = 10; id <= 14; ++id)
		NDb::GetOrCreate<NDb::SCreature>(id)->size = 2;
	// The third offer has 0 available, and its creatures take places all the same: the count plays
	// no part in who stands in the yard.
	nstl::vector<SRecruitOffer> offers;
	offers.push_back(SRecruitOffer{5, {1, 2, 3}});
	offers.push_back(SRecruitOffer{5, {29, 10, 11}});
	offers.push_back(SRecruitOffer{0, {4, 5, 6, 7, 8, 9}});
	offers.push_back(SRecruitOffer{5, {31, 12, 13, 14, 10, 11, 12}});
	// Creature and place name are paired in the order of assignment, so the comparison checks the
	// sequence as well as the places.
	std::vector<std::pair<int32_t, std::string>> placed;
	for (const SFigurePlace &place : AssignFigurePlaces(offers))
		placed.emplace_back(place.nCreature, place.place.c_str());
	// Small and large creatures use separate lists, each from its highest number down: 1, 2 and 3
	// take ph1_8 to ph1_6, and creature 4 goes on at ph1_5 although large ones came in between.
	// After creature 8 the small places are used up, so 9 is left out.
	const std::vector<std::pair<int32_t, std::string>> expected = {
		{1, "ph1_8"}, {2, "ph1_7"}, {3, "ph1_6"}, {29, "ph_wm"}, {10, "ph2_6"}, {11, "ph2_5"}, {4, "ph1_5"}, {5, "ph1_4"},
		{6, "ph1_3"}, {7, "ph1_2"}, {8, "ph1_1"}, {12, "ph2_4"}, {13, "ph2_3"}, {14, "ph2_2"}, {10, "ph2_1"}};
	EXPECT_EQ(placed, expected) << "the ninth small creature, the second war machine and the seventh large one stand nowhere";
}
} // namespace
