// The town, army and hero commands on a small world: slots set, exchanged
// and merged between heroes and town garrisons, heroes in towns and from
// the tavern, the ballista, the open town's look and clock, artifacts and
// the spell book's page; each with its refusals.
#include <gtest/gtest.h>

#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/army_commands.h"
#include "world/advmap/hero_book_commands.h"
#include "world/advmap/town_view_commands.h"
#include "world/kingdom/war_machine.h"
#include "world/game/tests/cmd_test_support.h"

namespace
{
using namespace NCmdTest;
using NTownMapTest::CTownMapTest;
using NTownMapTest::FREE_TOWN;

using CArmyCommandsTest = CTownMapTest;

// ---- Exchanges and merges --------------------------------------------------------

enum EArmy
{
	// The first four values double as indexes into SArmies::State(), and the case tables write
	// them as plain numbers 0 to 3. Their order must stay the same as in State(); the values after
	// them name things that have no army to compare.
	TOWN,
	OTHER_TOWN,
	HERO,
	OTHER_HERO,
	NO_ARMY,
	GONE_HERO,
	// A valid object that holds no army, to show that the commands check what kind of object they
	// are given.
	PLAYER,
};

struct SArmies
{
	// Declared first so that the world is built before the members that point into it and
	// destroyed after them.
	SWorld game;
	CPtr<CAdvMapTown> town;
	CPtr<CAdvMapTown> otherTown;
	CPtr<CHero> hero;
	CPtr<CHero> otherHero;
	CObj<CHero> goneHero;

	SArmies()
	{
		town = game.town;
		otherTown = game.MakeTown(FREE_TOWN, TCell(16, 4));
		hero = game.humanHero->GetHero();
		otherHero = game.computerHero->GetHero();
		goneHero = game.MakeHero(game.human);
		// Destroyed while still held, so the pointer is not null but the hero is no longer valid.
		goneHero->ForceDestroyContents();
		// Each pair is creature and count, {0, 0} is an empty slot, and slots past the end of the
		// list are empty too. The case tables below rely on these numbers, so a change here means
		// working out their results again.
		SetGarrison(game, town, {{1, 10}, {0, 0}, {0, 0}, {3, 30}, {0, 0}, {5, 50}});
		SetGarrison(game, otherTown, {{1, 11}});
		SetArmy(game, hero, {{2, 20}, {3, 5}, {0, 0}, {4, 40}});
		SetArmy(game, otherHero, {{6, 60}, {2, 7}});
		// Commits the set-up as a version of its own, so the command under test starts from a
		// settled state.
		game.tracker->CommitVersion();
	}
	// Turns a table value into the object handed to a command. The result is a plain CObjectBase
	// because towns, heroes and a player go through the same parameter; NO_ARMY leaves the switch
	// and gives null.
	CObjectBase *Army(EArmy army)
	{
		switch (army)
		{
		case TOWN:
			return town.GetPtr();
		case OTHER_TOWN:
			return otherTown.GetPtr();
		case HERO:
			return hero.GetPtr();
		case OTHER_HERO:
			return otherHero.GetPtr();
		case GONE_HERO:
			return goneHero.GetPtr();
		case PLAYER:
			return game.human.GetPtr();
		case NO_ARMY:
			break;
		}
		return nullptr;
	}
	// The contents of the four armies as seven pairs each, in the order of EArmy. Comparing all
	// four also catches a change in an army the command was not meant to touch.
	std::vector<TArmy> State() { return {ArmyOf(town->GetGarrison()), ArmyOf(otherTown->GetGarrison()), ArmyOf(hero->GetArmy()), ArmyOf(otherHero->GetArmy())}; }
};

struct SMoveCase
{
	// One swap or join between two slots; join chooses the command. The changes list only slots
	// that end up different, so an empty list means that all four armies stay as they were.
	const char *name;
	bool join;
	EArmy first;
	int32_t firstSlot;
	EArmy second;
	int32_t secondSlot;
	bool answer;
	// The slots that change: (army, slot, creature, count).
	std::vector<std::tuple<int, int, int32_t, int32_t>> changes;
};

TEST_F(CArmyCommandsTest, SwapAndJoinMoveStacksOrRefuseChangingNothing)
{
	// Results follow from the set-up in SArmies. Swapping town slot 0 with hero slot 1 puts {3, 5}
	// in the town and {1, 10} with the hero; joining 20 and 7 of creature 2 gives 27 and empties
	// the source. A join with nothing to merge still answers true, unlike a bad slot or a missing
	// army. Stacks do not pass directly between two towns.
	const SMoveCase cases[] = {
		{"swap within a town", false, TOWN, 3, TOWN, 5, true, {{0, 3, 5, 50}, {0, 5, 3, 30}}},
		{"swap within a hero", false, HERO, 0, HERO, 2, true, {{2, 0, 0, 0}, {2, 2, 2, 20}}},
		{"swap town with hero", false, TOWN, 0, HERO, 1, true, {{0, 0, 3, 5}, {2, 1, 1, 10}}},
		{"swap hero with town", false, HERO, 3, TOWN, 1, true, {{2, 3, 0, 0}, {0, 1, 4, 40}}},
		{"swap two heroes", false, HERO, 0, OTHER_HERO, 0, true, {{2, 0, 6, 60}, {3, 0, 2, 20}}},
		{"swap two towns", false, TOWN, 0, OTHER_TOWN, 0, false, {}},
		{"swap slot 7", false, HERO, 7, HERO, 0, false, {}},
		{"swap slot -1", false, TOWN, 0, TOWN, -1, false, {}},
		{"swap with no army", false, HERO, 0, NO_ARMY, 0, false, {}},
		{"swap with a hero that is gone", false, GONE_HERO, 0, HERO, 0, false, {}},
		{"swap with a player", false, PLAYER, 0, HERO, 0, false, {}},
		{"join the same creature", true, HERO, 0, OTHER_HERO, 1, true, {{2, 0, 0, 0}, {3, 1, 2, 27}}},
		{"join into an empty slot moves nothing", true, HERO, 0, HERO, 2, true, {}},
		{"join another creature moves nothing", true, TOWN, 0, HERO, 0, true, {}},
		{"join a slot to itself moves nothing", true, HERO, 0, HERO, 0, true, {}},
		{"join from an empty slot moves nothing", true, TOWN, 1, HERO, 0, true, {}},
		{"join two towns", true, TOWN, 0, OTHER_TOWN, 0, false, {}},
		{"join slot 7", true, HERO, 0, HERO, 7, false, {}},
		{"join with no army", true, NO_ARMY, 0, HERO, 0, false, {}},
	};
	for (const SMoveCase &test : cases)
	{
		// A new world for each case, so that no case sees the moves of an earlier one.
		SArmies armies;
		// The expected state is the state before the command with the listed slots overwritten, so
		// slots that are not listed are checked to be unchanged.
		std::vector<TArmy> expected = armies.State();
		for (const auto &[army, slot, creature, count] : test.changes)
			expected[size_t(army)][size_t(slot)] = {creature, count};
		CObjectBase *first = armies.Army(test.first);
		CObjectBase *second = armies.Army(test.second);
		// The cast gives both branches one common type, since two different command classes cannot
		// be mixed in a conditional expression.
		CWorldCmd *command = test.join ? static_cast<CWorldCmd *>(new CJoinCreaturesCmd(first, test.firstSlot, second, test.secondSlot))
									   : new CSwapCreaturesCmd(first, test.firstSlot, second, test.secondSlot);
		EXPECT_EQ(ExecuteCommand(armies.game.tracker, command), test.answer) << test.name;
		EXPECT_EQ(armies.State(), expected) << test.name;
	}
}

TEST_F(CArmyCommandsTest, SwappedStacksAreTheSameObjects)
{
	SArmies armies;
	// Both pointers are taken before the swap and compared after it. Equal contents would not be
	// enough: a swap must move the stacks themselves, not build copies and drop the originals.
	CCreature *fromTown = armies.town->GetGarrison()[0];
	CCreature *fromHero = armies.hero->GetStack(1);
	EXPECT_TRUE(ExecuteCommand(armies.game.tracker, new CSwapCreaturesCmd(armies.town, 0, armies.hero, 1)));
	EXPECT_EQ(armies.town->GetGarrison()[0].GetPtr(), fromHero);
	EXPECT_EQ(armies.hero->GetStack(1), fromTown);
	// Each stack leaves one army before or while it enters the other, and must survive that
	// moment.
	EXPECT_TRUE(IsValid(fromTown));
	EXPECT_TRUE(IsValid(fromHero));
}

struct SSplitCase
{
	// One split inside a single army: count creatures go from sourceSlot to targetSlot, and
	// changes has the same form as in SMoveCase.
	const char *name;
	EArmy army;
	int32_t sourceSlot;
	int32_t targetSlot;
	int32_t count;
	bool answer;
	// The slots that change: (army, slot, creature, count).
	std::vector<std::tuple<int, int, int32_t, int32_t>> changes;
};

TEST_F(CArmyCommandsTest, ASplitLeavesPartOfAStackInAnEmptySlotOrIsRefusedChangingNothing)
{
	// At least one creature must move and at least one must stay. From 40, a split of 39 leaves 1;
	// from 20, a split of 20 is refused, as is 6 from a stack of 5. The target must be empty, so a
	// split never merges.
	const SSplitCase cases[] = {
		{"half of a hero's stack", HERO, 0, 2, 10, true, {{2, 0, 2, 10}, {2, 2, 2, 10}}},
		{"one of a town's stack", TOWN, 3, 4, 1, true, {{0, 3, 3, 29}, {0, 4, 3, 1}}},
		{"all but one", HERO, 3, 6, 39, true, {{2, 3, 4, 1}, {2, 6, 4, 39}}},
		{"the whole stack", HERO, 0, 2, 20, false, {}},
		{"more than the stack", HERO, 1, 2, 6, false, {}},
		{"no creature", HERO, 0, 2, 0, false, {}},
		{"a negative count", HERO, 0, 2, -5, false, {}},
		{"into an occupied slot", HERO, 0, 1, 10, false, {}},
		{"into the same creature's slot", TOWN, 3, 5, 10, false, {}},
		{"onto itself", HERO, 0, 0, 10, false, {}},
		{"from an empty slot", HERO, 2, 4, 1, false, {}},
		{"slot 7", HERO, 0, 7, 10, false, {}},
		{"slot -1", HERO, -1, 2, 1, false, {}},
		{"a hero that is gone", GONE_HERO, 0, 2, 1, false, {}},
		{"a player", PLAYER, 0, 2, 1, false, {}},
		{"no army", NO_ARMY, 0, 2, 1, false, {}},
	};
	for (const SSplitCase &test : cases)
	{
		SArmies armies;
		std::vector<TArmy> expected = armies.State();
		for (const auto &[army, slot, creature, count] : test.changes)
			expected[size_t(army)][size_t(slot)] = {creature, count};
		EXPECT_EQ(ExecuteCommand(armies.game.tracker,
					  new CSplitCreaturesCmd(armies.Army(test.army), test.sourceSlot, test.targetSlot, test.count)),
			test.answer)
			<< test.name;
		// Checked for refusals too: the source must not shrink when no new stack was made.
		EXPECT_EQ(armies.State(), expected) << test.name;
	}
}

TEST_F(CArmyCommandsTest, ASplitStackIsANewStackOfTheWorldOfTheSameCreature)
{
	SArmies armies;
	CCreature *source = armies.hero->GetStack(0);
	EXPECT_TRUE(ExecuteCommand(armies.game.tracker, new CSplitCreaturesCmd(armies.hero, 0, 5, 7)));
	// Slot 5 was empty, so whatever is there now was made by the split.
	CCreature *made = armies.hero->GetStack(5);
	ASSERT_TRUE(IsValid(made));
	EXPECT_NE(made, source);
	// The source stack is reduced in place and stays the same object, so pointers to it remain
	// good.
	EXPECT_EQ(armies.hero->GetStack(0), source);
	EXPECT_EQ(made->GetCreature(), source->GetCreature());
	// The new stack must belong to the same version tracker as the rest of the world, so that its
	// changes are followed together with theirs.
	EXPECT_EQ(made->GetVersionTracker(), armies.game.tracker.GetPtr());
	// A split neither creates nor loses creatures: 13 stay and 7 move.
	EXPECT_EQ(source->GetCount() + made->GetCount(), 20);
}

// ---- Slots set one by one and all at once --------------------------------------------

TEST_F(CArmyCommandsTest, SlotsAreSetOrRefused)
{
	SArmies armies;
	SWorld &game = armies.game;
	const CObj<CCreature> stack = Stack(game, 9, 90);
	const CObj<CCreature> gone = Stack(game, 9, 1);
	gone->ForceDestroyContents();

	// Slot 6 is the last one. The hero gets the given stack object itself, which the next line
	// checks by pointer.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetHeroCreatureCmd(armies.hero, stack, 6)));
	EXPECT_EQ(armies.hero->GetStack(6), stack.GetPtr());
	// Setting null is the way to empty a slot and is accepted, unlike a stack that has been
	// destroyed.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetHeroCreatureCmd(armies.hero, nullptr, 0)));
	EXPECT_EQ(armies.hero->GetStack(0), nullptr);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetTownCreatureCmd(armies.town, Stack(game, 8, 80), 2)));
	EXPECT_EQ(ArmyOf(armies.town->GetGarrison())[2], std::make_pair(8, 80));

	// Taken after the successful commands above; the refusals down to the next comparison must
	// leave this state alone.
	const std::vector<TArmy> before = armies.State();
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreatureCmd(armies.hero, stack, 7)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreatureCmd(armies.hero, stack, -1)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreatureCmd(armies.goneHero, stack, 0)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreatureCmd(armies.hero, gone, 0)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetTownCreatureCmd(armies.town, stack, 7)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetTownCreatureCmd(nullptr, stack, 0)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetTownCreatureCmd(armies.town, gone, 0)));

	// All eight entries are null, so the length alone causes the refusal for a valid hero.
	nstl::vector<CObj<CCreature>> eight(8);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreaturesCmd(armies.hero, eight)));
	// One destroyed stack refuses the whole list. The null before it would be fine, and slot 0
	// must not be changed before the bad entry is found.
	nstl::vector<CObj<CCreature>> withGone(2);
	withGone[1] = gone;
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreaturesCmd(armies.hero, withGone)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroCreaturesCmd(nullptr, eight)));
	EXPECT_EQ(armies.State(), before);

	// The list replaces the army as a whole, and its null entries empty their slots. The stack of
	// creature 9 was in slot 6 and is now named only in slot 4, so slot 6 ends up empty.
	nstl::vector<CObj<CCreature>> army(7);
	army[1] = Stack(game, 11, 3);
	army[4] = stack;
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetHeroCreaturesCmd(armies.hero, army)));
	EXPECT_EQ(ArmyOf(armies.hero->GetArmy()), (TArmy{{0, 0}, {11, 3}, {0, 0}, {0, 0}, {9, 90}, {0, 0}, {0, 0}}));
}

// ---- Heroes in towns -----------------------------------------------------------------

TEST_F(CArmyCommandsTest, AGarrisonHeroNeedsRoomForEveryGarrisonCreature)
{
	SArmies armies;
	SWorld &game = armies.game;
	// Three kinds the hero lacks, two empty slots.
	SetArmy(game, armies.hero, {{2, 20}, {3, 5}, {4, 40}, {6, 1}, {7, 1}});
	// Creature 3 joins the hero's own stack and needs no slot. Creatures 1, 8 and 9 need three,
	// and only two are free.
	SetGarrison(game, armies.town, {{1, 10}, {8, 8}, {9, 9}, {3, 3}, {0, 0}, {0, 0}, {0, 0}});
	const std::vector<TArmy> before = armies.State();
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetTownHero(game.world, armies.town, armies.hero, true)));
	EXPECT_EQ(armies.State(), before);
	// With true, GetHero gives the hero in the garrison; with false, the visiting one.
	EXPECT_EQ(armies.town->GetHero(true), nullptr);

	// With creature 9 gone, two kinds are left for the two empty slots, so the same command now
	// succeeds.
	armies.town->SetCreature(2, nullptr);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetTownHero(game.world, armies.town, armies.hero, true)));
	EXPECT_EQ(armies.town->GetHero(true), armies.hero.GetPtr());
	// The hero's stacks keep their slots. Creature 3 grows from 5 to 8, and creatures 1 and 8 fill
	// slots 5 and 6 in garrison order.
	EXPECT_EQ(ArmyOf(armies.hero->GetArmy()), (TArmy{{2, 20}, {3, 8}, {4, 40}, {6, 1}, {7, 1}, {1, 10}, {8, 8}}));
	// The garrison's creatures have moved to the hero, so the town must not keep a second copy.
	EXPECT_EQ(ArmyOf(armies.town->GetGarrison()), TArmy(7, {0, 0}));
}

TEST_F(CArmyCommandsTest, TheTavernHeroIsHiredIntoTheVisitingPlace)
{
	SWorld game;
	// A hero with a price of its own, not the one every creation gives.
	SHeroInfo info = NHeroTest::HeroInfo(1, 2);
	info.nPrice = 1750;
	CHero *offered = CreateHeroForPlayer(game.human, game.tracker, info);
	CHero *older = game.MakeHero(game.human);
	// The order matters: the tavern offers the hero pooled last, so the older one goes in first
	// and becomes the offer only after the other has been hired.
	game.human->PoolHero(older);
	game.human->PoolHero(offered);
	const int32_t price = GetHeroHirePrice(offered);
	// Makes sure the price comes from the hero's own record; the sums of gold below are worked out
	// from it.
	ASSERT_EQ(price, 1750);
	SResources funds = game.human->GetResources();
	// One gold short of the price, 1749, for the refusals.
	funds.nGold = price - 1;
	game.human->SetResources(funds);
	game.tracker->CommitVersion();
	ASSERT_EQ(game.human->GetLastPooledHero(), offered);

	struct SCase
	{
		const char *name;
		IPlayer *player;
		CAdvMapTown *town;
		CHero *hero;
	};
	const CPtr<CAdvMapTown> foreign = game.MakeTown(FREE_TOWN, TCell(16, 4));
	// The wrong hero, the wrong town, each missing argument, and finally a request that lacks
	// nothing but one gold.
	const SCase refusals[] = {
		{"not the hero the tavern offers", game.human, game.town, older},
		{"not the player's town", game.human, foreign, offered},
		{"no player", nullptr, game.town, offered},
		{"no town", game.human, nullptr, offered},
		{"no hero", game.human, game.town, nullptr},
		{"one gold short of the price", game.human, game.town, offered},
	};
	for (const SCase &test : refusals)
	{
		EXPECT_FALSE(ExecuteCommand(game.tracker, new CHireHeroCmd(game.world, test.player, test.town, test.hero))) << test.name;
		// After each refusal the offer, the visiting place and the gold must all be untouched, so
		// no step of a hire may happen before the checks are done.
		EXPECT_EQ(game.human->GetLastPooledHero(), offered) << test.name;
		EXPECT_EQ(game.town->GetHero(false), nullptr) << test.name;
		EXPECT_EQ(game.human->GetResources().nGold, price - 1) << test.name;
	}

	// The tavern's price is what the hire takes.
	funds.nGold = price + 30;
	// The player has 1780 gold, the price is 1750, and 30 must remain.
	game.human->SetResources(funds);
	const size_t heroes = game.human->GetHeroes().size();
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CHireHeroCmd(game.world, game.human, game.town, offered)));
	EXPECT_EQ(game.human->GetResources().nGold, 30);
	// A hero in the pool is not yet in the player's list of heroes, so hiring makes the list
	// longer by one.
	EXPECT_EQ(game.human->GetHeroes().size(), heroes + 1);
	EXPECT_EQ(game.human->GetLastPooledHero(), older);
	EXPECT_EQ(game.town->GetHero(false), offered);
	// The hired hero is put into the world too, not only into the town.
	EXPECT_NE(game.world->FindHero(offered), nullptr);
	// The visiting place is taken now.
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CHireHeroCmd(game.world, game.human, game.town, older)));
	EXPECT_EQ(game.human->GetLastPooledHero(), older);
}

// ---- The open town -------------------------------------------------------------------

TEST_F(CArmyCommandsTest, TheOpenTownShowsLevelsKeepsTimeAndCloses)
{
	SWorld game;
	const CObj<CTestTownView> view = new CTestTownView(game.town);
	// The model is found by its name and the number chooses its look. Look 2 exists and 3 does
	// not, so the upper limit is tested right at its edge.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CShowBuildingUpgradeCmd(view, "fort", 2)));
	EXPECT_EQ(view->pFort->nState, 2);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CShowBuildingUpgradeCmd(view, "fort", 3))) << "no such look";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CShowBuildingUpgradeCmd(view, "fort", -1)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CShowBuildingUpgradeCmd(view, "moat", 1))) << "no such model";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CShowBuildingUpgradeCmd(nullptr, "fort", 1)));
	// Still the look set by the one successful command.
	EXPECT_EQ(view->pFort->nState, 2);

	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetTownTime(view, 4321)));
	EXPECT_EQ(view->nTime, 4321);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetTownTime(nullptr, 5)));

	// Closing without a hero leaving keeps the visiting hero.
	CHero *visitor = game.humanHero->GetHero();
	// The hero is placed as a visitor, with false, because the two ways of closing a town differ
	// in what they do with him.
	game.town->SetHero(visitor, false);
	game.human->SetTown(view);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CExitTown(game.human)));
	EXPECT_EQ(game.human->GetTown(), nullptr);
	EXPECT_EQ(game.town->GetHero(false), visitor);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CExitTown(game.human))) << "no open town: nothing to do";
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CExitTown(nullptr)));

	// The town is opened again because the exit closed it. The visitor is still there, so leaving
	// has someone to send out.
	game.human->SetTown(view);
	// Leaving closes the town like an exit but also empties the visiting place. With no open town
	// it succeeds and does nothing, as an exit does.
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CLeaveTown(game.human)));
	EXPECT_EQ(game.human->GetTown(), nullptr);
	EXPECT_EQ(game.town->GetHero(false), nullptr);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CLeaveTown(game.human)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CLeaveTown(nullptr)));
}

TEST_F(CArmyCommandsTest, TheBallistaIsPaidInGoldNeverBelowZero)
{
	struct SCase
	{
		int32_t gold;
		int32_t price;
		bool answer;
		int32_t goldAfter;
	};
	// A price equal to the gold is accepted and leaves 0, while one gold less is refused. A
	// negative price is refused as well; subtracting -50 from 100 would give the player 150.
	const SCase cases[] = {{2500, 2500, true, 0}, {3000, 2500, true, 500}, {2499, 2500, false, 2499}, {100, -50, false, 100}};
	for (const SCase &test : cases)
	{
		SWorld game;
		game.SetGold(game.human, test.gold);
		EXPECT_EQ(ExecuteCommand(game.tracker, new CBuildBalistaCmd(game.human, test.price)), test.answer) << test.gold;
		EXPECT_EQ(game.human->GetResources().nGold, test.goldAfter) << test.gold;
	}
	// Called directly on the command, without a world or tracker, since a missing player must be
	// refused before anything else is needed.
	EXPECT_FALSE(CBuildBalistaCmd(nullptr, 10).Execute());
}

TEST_F(CArmyCommandsTest, TheBallistaBoughtForAHeroJoinsHisWarMachines)
{
	enum EBuyer
	{
		// Who the ballista is bought for. Only the player's own living hero without a ballista may
		// get one.
		OWN_HERO,
		OWN_HERO_WITH_BALLISTA,
		OTHER_PLAYERS_HERO,
		GONE_HERO,
	};
	struct SCase
	{
		EBuyer buyer;
		bool answer;
	};
	// The element type is written out in each entry because a range-based loop cannot deduce it
	// from bare braces.
	for (const SCase &test : {SCase{OWN_HERO, true}, SCase{OWN_HERO_WITH_BALLISTA, false}, SCase{OTHER_PLAYERS_HERO, false}, SCase{GONE_HERO, false}})
	{
		SWorld game;
		game.SetGold(game.human, 1000);
		CObj<CHero> gone = game.MakeHero(game.human);
		CHero *hero = test.buyer == OTHER_PLAYERS_HERO ? game.computerHero->GetHero()
			: test.buyer == GONE_HERO                  ? gone.GetPtr()
													   : game.humanHero->GetHero();
		// Given before the machines are counted, so the count below includes it and a refused
		// purchase must leave it unchanged.
		if (test.buyer == OWN_HERO_WITH_BALLISTA)
			hero->AddWarMachine(CreateWarMachine(game.tracker, CBuildBalistaCmd::BALLISTA_CREATURE, CBuildBalistaCmd::BALLISTA_KIND));
		if (test.buyer == GONE_HERO)
			gone->ForceDestroyContents();
		// A destroyed hero must not be asked for his machines, so he counts as having none, and
		// the check at the end skips him.
		const size_t machines = IsValid(hero) ? hero->GetWarMachines().size() : 0;
		EXPECT_EQ(ExecuteCommand(game.tracker, new CBuildBalistaCmd(game.human, 1000, hero)), test.answer) << test.buyer;
		// The price is all the player has: 0 is left after a purchase, and the full 1000 after a
		// refusal, so no gold goes without a machine.
		EXPECT_EQ(game.human->GetResources().nGold, test.answer ? 0 : 1000) << test.buyer;
		if (IsValid(hero))
		{
			EXPECT_EQ(hero->GetWarMachines().size(), machines + (test.answer ? 1 : 0)) << test.buyer;
		}
	}
}

// ---- Artifacts and the spell book ----------------------------------------------------------

TEST_F(CArmyCommandsTest, ArtifactsAreWornAndCarriedAsTheScreenLeftThem)
{
	SWorld game;
	CHero *hero = game.humanHero->GetHero();
	const CObj<CArtifact> helm = new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(1));
	const CObj<CArtifact> ring = new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(2));
	const CObj<CArtifact> cloak = new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(3));
	hero->EquipArtifact(helm, 0);
	// Slot -1 means carried and not worn.
	hero->EquipArtifact(ring, -1);
	// The state to come back to: helm in slot 0, ring carried. It is compared as a whole after the
	// round trip and again after the refusals.
	const SHeroInfo withHelm = hero->GetInfo();

	// The helm moves to slot 2, the ring goes on, the cloak is carried.
	nstl::vector<CObj<CArtifact>> worn(4);
	// The index in this list is the slot, and null entries are empty slots.
	worn[2] = helm;
	worn[3] = ring;
	nstl::vector<CObj<CArtifact>> unworn;
	unworn.push_back(cloak);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, worn, unworn)));
	EXPECT_EQ(hero->GetEquipped(0), nullptr);
	EXPECT_EQ(hero->GetEquipped(2), helm.GetPtr());
	EXPECT_EQ(hero->GetEquipped(3), ring.GetPtr());
	// The command sets both lists as a whole. The cloak, which the hero was not given before, is
	// carried, and the ring is worn and no longer in the carried list.
	ASSERT_EQ(hero->GetUnequipped().size(), 1u);
	EXPECT_EQ(hero->GetUnequipped()[0].GetPtr(), cloak.GetPtr());

	// Back as before: the helm's bonus counts once.
	nstl::vector<CObj<CArtifact>> back(4);
	back[0] = helm;
	nstl::vector<CObj<CArtifact>> carried;
	carried.push_back(ring);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, back, carried)));
	// Equality here shows that taking an artifact off removes its bonus in full and putting it on
	// adds it once, however often it has moved.
	EXPECT_EQ(hero->GetInfo(), withHelm);

	// Refusals change nothing.
	const CObj<CArtifact> gone = new CArtifact(game.tracker, NHeroTest::ArtifactOfKind(4));
	gone->ForceDestroyContents();
	// Ten entries are too many slots, even though all of them are empty.
	nstl::vector<CObj<CArtifact>> ten(10);
	nstl::vector<CObj<CArtifact>> withGone(1);
	withGone[0] = gone;
	// Null is an empty slot in the worn list but has no meaning among carried artifacts, so it is
	// refused there.
	nstl::vector<CObj<CArtifact>> withNull(1);
	// One artifact can be in one place only: neither in two slots, nor worn and carried at once.
	// Either would let the same object count twice.
	nstl::vector<CObj<CArtifact>> helmTwice(4);
	helmTwice[0] = helm;
	helmTwice[1] = helm;
	nstl::vector<CObj<CArtifact>> helmCarried;
	helmCarried.push_back(helm);
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, helmTwice, carried)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, back, helmCarried)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, ten, carried)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, withGone, carried)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(hero, back, withNull)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSwapArtifactsCmd(nullptr, back, carried)));
	// The helm, the carried list and the hero's values are all as before, so the lists are checked
	// in full before anything is taken off.
	EXPECT_EQ(hero->GetEquipped(0), helm.GetPtr());
	EXPECT_EQ(hero->GetUnequipped().size(), 1u);
	EXPECT_EQ(hero->GetInfo(), withHelm);
}

TEST_F(CArmyCommandsTest, TheSpellBookPageIsRememberedForAHeroAndAStack)
{
	SWorld game;
	CHero *hero = game.humanHero->GetHero();
	CCreature *stack = hero->GetStack(0);
	ASSERT_NE(stack, nullptr);
	// One start for each page of the book: 0, 6, 12 and so on. The commands accept only a list of
	// exactly this length.
	nstl::vector<int32_t> starts;
	for (int32_t i = 0; i < SPELL_BOOK_PAGES; ++i)
		starts.push_back(i * 6);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetHeroPageCmd(hero, 3, starts)));
	EXPECT_EQ(hero->GetInfo().nSpellBookTab, 3);
	EXPECT_EQ(hero->GetInfo().pageStarts, starts);
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CSetCreaturePageCmd(stack, 2, starts)));
	EXPECT_EQ(stack->GetInfo().nSpellBookTab, 2);
	EXPECT_EQ(stack->GetInfo().pageStarts, starts);
	// The page is kept in the same record as the count, so storing it must not disturb the 20
	// creatures.
	EXPECT_EQ(stack->GetCount(), 20);

	// One entry short of the required length; an empty list is refused for the same reason.
	nstl::vector<int32_t> shorter = starts;
	shorter.pop_back();
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroPageCmd(hero, 5, shorter)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroPageCmd(hero, 5, nstl::vector<int32_t>())));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetHeroPageCmd(nullptr, 5, starts)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetCreaturePageCmd(stack, 5, shorter)));
	EXPECT_FALSE(ExecuteCommand(game.tracker, new CSetCreaturePageCmd(nullptr, 5, starts)));
	// The refused commands asked for tab 5, so the earlier 3 and 2 show that the tab is not stored
	// before the list is checked.
	EXPECT_EQ(hero->GetInfo().nSpellBookTab, 3);
	EXPECT_EQ(stack->GetInfo().nSpellBookTab, 2);
}
} // namespace
