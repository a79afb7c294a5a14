// A computer hero's week on a small map, through the real pieces end to end:
// the hero walks onto a guarded dwelling by the walk commands, the arrival
// gives a fight-guards entry, the world log has the computer attack, the
// battle starts, the combat's computer player fights it to the end, the
// world applies the result and the dwelling changes hands; the same week
// leaves the same checksum twice. And the meetings with wandering monsters
// by their disposition, answered by the computer the same way.
#include <gtest/gtest.h>

#include <string>

#include "world/advmap/adv_map_commands.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_run.h"
#include "world/game/tests/battle_test_world.h"

namespace
{
using namespace NBattleTest;

class HeroWeekTest : public CBattleTest
{
};

bool OnFloor(SBattleWorld *game, CObjectBase *object)
{
	for (const CObj<CObjectBase> &placed : game->Floor()->GetObjects())
		if (placed.GetPtr() == object)
			return true;
	return false;
}

// The computer hero walks from its cell onto the target's cell with the
// commands its computer player posts, and the world clock runs the walk to
// its end (where the arrival rules act on the target).
void WalkOnto(SBattleWorld *game, CAdvMapHero *hero, const TCell &target)
{
	TCellPath path;
	path.push_back(hero->GetTile());
	path.push_back(target);
	ASSERT_TRUE(ExecuteCommand(game->tracker, new CSetWalkPathCmd(game->world, hero, path)));
	ASSERT_TRUE(hero->EndsWithAction());
	ASSERT_TRUE(ExecuteCommand(game->tracker, new CStartMoveHeroCmd(game->world, hero)));
	ASSERT_TRUE(hero->IsMoving());
	for (int segment = 0; segment < 50 && hero->IsMoving(); ++segment)
		ExecuteCommand(game->tracker, new CSetWorldTime(game->world, game->world->GetWorldTime() + 200));
	EXPECT_FALSE(hero->IsMoving());
}

// The battle the computer's player holds is fought to its end by the
// combat's computer player on both sides, then closed.
// Answers the combat time spent waiting for bars.
uint32_t FightOut(SBattleWorld *game, IPlayer *player)
{
	CCombat *combat = BattleOf(player);
	if (combat == nullptr)
		return 0;
	const uint32_t waited = RunCombatToEnd(combat, 0);
	game->tracker->CommitVersion();
	return waited;
}

struct SWeekResult
{
	int32_t checksum = 0;
	int32_t state = 0;
	int32_t result = 0;
	int32_t experienceGained = 0;
	int32_t footmenLeft = 0;
	bool captured = false;
	bool unowned = false;
	bool pooled = false;
	bool guardsGone = false;
	bool heroOnMap = false;
	bool battleClosed = false;
	int32_t logLeft = -1;
	uint32_t waited = 0;
};

// The week of one computer hero with footmen (20 health each) next to
// nobody's dwelling guarded by six archers (300 health).
SWeekResult PlayDwellingWeek(int32_t footmen)
{
	SWeekResult outcome;
	SBattleWorld game;
	CAdvMapHero *hero = game.AddHero(game.MakeHero(game.computer, {{FOOTMAN, footmen}}), TCell(4, 4));
	// Held: a beaten hero's map object leaves the map.
	const CObj<CAdvMapHero> heldHero(hero);
	const CObj<CHero> worldHero(hero->GetHero());
	worldHero->SetMovementPoints(1000);
	CAdvMapDwelling *dwelling = game.AddDwelling(TCell(5, 4), 0);
	game.TakeLog();
	game.tracker->CommitVersion();
	const int32_t experience = worldHero->GetInfo().nExperience;

	WalkOnto(&game, hero, TCell(5, 4));
	// The arrival's fight-guards entry was answered at once by an attack.
	CCombat *combat = BattleOf(game.computer);
	EXPECT_NE(combat, nullptr) << "the computer attacked the guards";
	if (combat == nullptr)
		return outcome;
	EXPECT_EQ(combat->GetArmy(1)->GetPlayer(), game.computer.GetPtr()) << "the hero attacks";
	EXPECT_FALSE(combat->IsFinished());

	outcome.waited = FightOut(&game, game.computer);
	outcome.state = combat->GetState();
	outcome.result = combat->GetResult();
	EXPECT_TRUE(ExecuteCommand(game.tracker, new CCloseCombat(combat)));
	outcome.battleClosed = BattleOf(game.computer) == nullptr;

	outcome.experienceGained = worldHero->GetInfo().nExperience - experience;
	outcome.footmenLeft = IsValid(worldHero->GetStack(0)) ? worldHero->GetStack(0)->GetCount() : 0;
	outcome.captured = dwelling->GetOwner() == game.computer.GetPtr();
	outcome.unowned = dwelling->GetOwner() == nullptr;
	outcome.guardsGone = dwelling->GetGuards().empty();
	outcome.heroOnMap = game.world->FindHero(worldHero) == static_cast<IAdvMapHero *>(hero);
	outcome.pooled = game.computer->GetLastPooledHero() == worldHero.GetPtr();
	outcome.logLeft = int32_t(game.TakeLog().size());
	game.tracker->CommitVersion();
	outcome.checksum = game.tracker->GetCRC();
	return outcome;
}

TEST_F(HeroWeekTest, AComputerHeroWalksOntoAGuardedDwellingFightsTheGuardsAndTakesIt)
{
	const SWeekResult week = PlayDwellingWeek(50);
	EXPECT_EQ(week.state, CCombat::STATE_ATTACKER_WON);
	EXPECT_EQ(week.result, 1) << "the guards were beaten, not sent away";
	EXPECT_GT(week.waited, 0u) << "fought turn by turn, not decided at once";
	EXPECT_TRUE(week.battleClosed);
	EXPECT_TRUE(week.guardsGone);
	EXPECT_TRUE(week.captured) << "the winner's visit flags the dwelling";
	EXPECT_TRUE(week.heroOnMap);
	EXPECT_FALSE(week.pooled);
	EXPECT_GT(week.footmenLeft, 0);
	EXPECT_LE(week.footmenLeft, 50);
	EXPECT_EQ(week.experienceGained, 6 * 50) << "experience for the guards' lost health";
	EXPECT_EQ(week.logLeft, 0) << "the computer's entries are answered, never kept waiting";
}

TEST_F(HeroWeekTest, AHeroBeatenByTheGuardsLeavesTheMapAndTheDwellingStaysAsItWas)
{
	const SWeekResult week = PlayDwellingWeek(2);
	EXPECT_EQ(week.state, CCombat::STATE_DEFENDER_WON);
	EXPECT_EQ(week.result, 1);
	EXPECT_GT(week.waited, 0u);
	EXPECT_TRUE(week.battleClosed);
	EXPECT_FALSE(week.heroOnMap);
	EXPECT_TRUE(week.pooled) << "the beaten hero went back to the pool";
	EXPECT_TRUE(week.unowned);
	EXPECT_FALSE(week.guardsGone);
	EXPECT_EQ(week.logLeft, 0);
}

TEST_F(HeroWeekTest, TheSameWeekLeavesTheSameChecksumTwice)
{
	const SWeekResult first = PlayDwellingWeek(50);
	const SWeekResult second = PlayDwellingWeek(50);
	ASSERT_EQ(first.state, CCombat::STATE_ATTACKER_WON);
	EXPECT_EQ(first.waited, second.waited);
	EXPECT_EQ(first.checksum, second.checksum);
	EXPECT_EQ(first.footmenLeft, second.footmenLeft);
	EXPECT_EQ(first.experienceGained, second.experienceGained);
}

TEST_F(HeroWeekTest, AMonsterJoinsOrIsFoughtByItsDispositionAndTheComputersAnswer)
{
	// Seven different creatures fill the army: a band of footmen finds no room.
	const std::initializer_list<std::pair<int32_t, int32_t>> full = {{1, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}, {8, 9}};
	const std::initializer_list<std::pair<int32_t, int32_t>> footmen = {{FOOTMAN, 40}};
	struct SCase
	{
		const char *name;
		int32_t disposition;
		bool fullArmy;
		// "join": the band joined and left the map; "fight": a battle, fought
		// to the end, after which the beaten band left the map. A computer's
		// entries never wait in the log, so the answer shows in the outcome:
		// a band of disposition 0 never attacks, so its battle is the
		// computer's answer to the flee-or-fight entry.
		const char *outcome;
	};
	const SCase cases[] = {
		{"disposition 0 with room: the join offer is taken", 0, false, "join"},
		{"disposition 0 without room: flee or fight, and the computer fights", 0, true, "fight"},
		{"disposition 1: a fight at once", 1, false, "fight"},
		{"another disposition: a fight at once", 5, false, "fight"},
	};
	for (const SCase &test : cases)
	{
		SBattleWorld game;
		CAdvMapHero *hero = game.AddHero(game.MakeHero(game.computer, test.fullArmy ? full : footmen), TCell(4, 4));
		hero->GetHero()->SetMovementPoints(1000);
		CAdvMapMonster *band = game.AddMonster(TCell(5, 4), 5, test.disposition);
		const CObj<CAdvMapMonster> held(band);
		game.TakeLog();
		game.tracker->CommitVersion();

		WalkOnto(&game, hero, TCell(5, 4));
		EXPECT_TRUE(game.TakeLog().empty()) << test.name;

		CCombat *combat = BattleOf(game.computer);
		if (std::string(test.outcome) == "join")
		{
			EXPECT_EQ(combat, nullptr) << test.name;
			EXPECT_FALSE(OnFloor(&game, band)) << test.name << ": the band left the map";
			ASSERT_TRUE(IsValid(hero->GetHero()->GetStack(0)));
			EXPECT_EQ(hero->GetHero()->GetStack(0)->GetCount(), 45) << test.name << ": merged into the footmen";
			continue;
		}
		ASSERT_NE(combat, nullptr) << test.name;
		EXPECT_TRUE(OnFloor(&game, band)) << test.name << ": the band stands until the battle ends";
		EXPECT_GT(FightOut(&game, game.computer), 0u) << test.name;
		EXPECT_EQ(combat->GetState(), CCombat::STATE_ATTACKER_WON) << test.name;
		EXPECT_FALSE(OnFloor(&game, band)) << test.name << ": the beaten band left the map";
		EXPECT_EQ(game.world->FindHero(hero->GetHero()), static_cast<IAdvMapHero *>(hero)) << test.name;
	}
}
} // namespace
