// The combat: its sides and state, the combat step that fills the bars once
// per segment in turn-based and real-time play, who acts next, the event
// queue, distances, random obstacles, and the battle saved, loaded, cloned
// and rolled back after a trial.
#include <gtest/gtest.h>

#include "world/combat/tests/combat_test_support.h"
#include "world/kingdom/player.h"
#include "world/records/db_arena.h"

namespace
{
using namespace NCombatTest;

class CTestEvent : public ICombatEvent
{
	OBJECT_BASIC_METHODS(CTestEvent);

public:
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace

// Loading a battle recreates its units, armies and events from their class ids, so a test class
// missing here could not come back from the saved bytes. Each id has to differ from that of every
// other registered class.
REGISTER_CLASS(0x0CB00001, NCombatTest::CTestUnit)
REGISTER_CLASS(0x0CB00002, NCombatTest::CTestArmy)
REGISTER_CLASS(0x0CB00003, CTestEvent)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
// Arena 40 gets an obstacle group in the fixture and arena 41 is left without one, so a test picks
// its case by the number it hands to CreateObjectSet.
constexpr int32_t OBSTACLE_ARENA = 40;
constexpr int32_t BARE_ARENA = 41;

template <class T> T *MakeRecord(int32_t number)
{
	return NDb::GetOrCreate<T>(number);
}

class CombatStateTest : public ::testing::Test
{
protected:
	// The cache is cleared first because GetOrCreate hands back a record that already exists:
	// otherwise the next test would add the three kinds to group 1 again and make six. PostLoadAll
	// comes last, once group, kinds and arenas are linked.
	CombatStateTest()
	{
		NDb::ClearCache();
		SetUpBarRecord();
		// Obstacle kinds of 1, 2 and 3 cells for the arena with obstacles.
		NDb::SArenaObstaclesGroup *group = MakeRecord<NDb::SArenaObstaclesGroup>(1);
		// Cells are offsets within the obstacle. The three-cell kind is an L with its corner at
		// (0, 1).
		const nstl::vector<nstl::vector<CVec2>> shapes = {{CVec2(0, 0)}, {CVec2(0, 0), CVec2(1, 0)}, {CVec2(0, 0), CVec2(0, 1), CVec2(1, 1)}};
		for (size_t i = 0; i < shapes.size(); ++i)
		{
			NDb::SArenaObstacle *kind = MakeRecord<NDb::SArenaObstacle>(static_cast<int32_t>(i + 1));
			kind->cells = shapes[i];
			group->obstacles.push_back(kind);
		}
		MakeRecord<NDb::SArenaDesc>(OBSTACLE_ARENA)->obstacleGroup = group;
		MakeRecord<NDb::SArenaDesc>(BARE_ARENA);
		NDb::PostLoadAll();
	}
	~CombatStateTest() override { NDb::ClearCache(); }

	// A bar runs from 0 to 1. A filled bar is exactly 1.0, so tests compare it with EXPECT_EQ,
	// while a bar on its way there needs a tolerance.
	static float Bar(CTestUnit *unit) { return unit->GetATBInfo()->GetPosition(); }
};

TEST_F(CombatStateTest, SidesStateAndResult)
{
	SBattle battle;
	CCombat *combat = battle.combat;
	EXPECT_EQ(combat->GetArmy(1), static_cast<ICombatArmy *>(battle.attacker));
	EXPECT_EQ(combat->GetArmy(true), static_cast<ICombatArmy *>(battle.attacker));
	EXPECT_EQ(combat->GetArmy(0), static_cast<ICombatArmy *>(battle.defender));
	EXPECT_EQ(combat->GetEnemyArmy(battle.attacker), static_cast<ICombatArmy *>(battle.defender));
	EXPECT_EQ(combat->GetEnemyArmy(battle.defender), static_cast<ICombatArmy *>(battle.attacker));
	// This army belongs to the combat but is neither of its two sides, so it has no enemy to
	// return.
	CObj<CTestArmy> stranger = new CTestArmy(combat, nullptr);
	EXPECT_EQ(combat->GetEnemyArmy(stranger), nullptr);
	EXPECT_FALSE(combat->IsFinished());
	EXPECT_EQ(combat->GetLoserArmy(), nullptr);

	// Side true lost: side false won; only the first end counts.
	combat->FinishCombat(nullptr, battle.attacker, 2);
	EXPECT_TRUE(combat->IsFinished());
	EXPECT_EQ(combat->GetState(), CCombat::STATE_DEFENDER_WON);
	EXPECT_EQ(combat->GetResult(), 2);
	EXPECT_EQ(combat->GetWinnerArmy(), static_cast<ICombatArmy *>(battle.defender));
	EXPECT_EQ(combat->GetLoserArmy(), static_cast<ICombatArmy *>(battle.attacker));
	EXPECT_TRUE(combat->IsTimeHeld());
	combat->FinishCombat(nullptr, battle.defender, 1);
	EXPECT_EQ(combat->GetState(), CCombat::STATE_DEFENDER_WON);

	SBattle noLoser;
	noLoser.combat->FinishCombat(nullptr, nullptr, 3);
	EXPECT_EQ(noLoser.combat->GetState(), CCombat::STATE_NO_WINNER);
	// With no loser the getter still names the attacker, so the winner means something only after
	// the state or the loser has been checked.
	EXPECT_EQ(noLoser.combat->GetWinnerArmy(), static_cast<ICombatArmy *>(noLoser.attacker));
	EXPECT_EQ(noLoser.combat->GetLoserArmy(), nullptr);
}

TEST_F(CombatStateTest, TheFirstStepOnlyRecordsTheTime)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 4);
	const float start = Bar(unit);
	// There is no earlier time to measure from, so no time passes for the bars. Later tests rely
	// on this: their first SetTime sets the starting clock and leaves the bars they have just
	// prepared untouched.
	battle.combat->SetTime(200);
	EXPECT_EQ(battle.combat->GetTime(), 200);
	EXPECT_EQ(Bar(unit), start);
}

TEST_F(CombatStateTest, TurnBasedWaitingRunsFasterButNeverPastTheNextTurn)
{
	SBattle battle;
	CTestUnit *first = battle.Add(battle.attacker, 2, 2);
	CTestUnit *second = battle.Add(battle.defender, 8, 2);
	second->fInitiative = 2; // 6 s a bar
	first->SetBar(0, 0);
	second->SetBar(0, 0);
	battle.combat->SetTime(1000);
	// Each segment is 200 ms. Far from a turn it counts four times.
	const struct
	{
		int32_t time;
		// The first unit needs 2 s a bar, so a fourfold segment adds 800 / 2000 = 0.4. At 0.8
		// there are 400 ms left, less than 800, so the segment counts once and adds 200 / 2000 =
		// 0.1, and the same again up to 1.0.
		float first;
	} steps[] = {{1200, 0.4f}, {1400, 0.8f}, {1600, 0.9f}, {1800, 1.0f}};
	float secondExpected = 0;
	for (const auto &step : steps)
	{
		const float before = Bar(first);
		battle.combat->SetTime(step.time);
		EXPECT_FLOAT_EQ(Bar(first), step.first) << step.time;
		// Turns the first unit's gain into seconds (2 s a bar) and then into a share of the second
		// unit's 6 s bar: 0.4 * 2 / 6 = 0.133. Both units must have lived through the same stretch
		// of time.
		const float advanced = (Bar(first) - before) * 2.0f / 6.0f;
		secondExpected += advanced;
		EXPECT_NEAR(Bar(second), secondExpected, 1e-5f) << step.time;
	}
	EXPECT_EQ(Bar(first), 1.0f);
	EXPECT_EQ(first->GetATBInfo()->GetTime(), 1800);
	EXPECT_TRUE(battle.attacker->IsHoldingTime());
	EXPECT_TRUE(battle.combat->IsTimeHeld());
	EXPECT_EQ(battle.combat->GetArmy(1)->GetReadyUnit(), static_cast<ICombatBase *>(first));
	EXPECT_TRUE(battle.combat->HasReadyUnit());

	// Held: the clock moves but no bar does.
	const float held = Bar(second);
	battle.combat->SetTime(2000);
	EXPECT_EQ(Bar(second), held);

	// The unit acts; the next step releases the hold and the bars move again.
	first->ResetATB(2000);
	// The reset bar starts from 0 and gains one fourfold segment, 800 / 2000 = 0.4. The held step
	// from 1800 to 2000 adds nothing.
	battle.combat->SetTime(2200);
	EXPECT_FALSE(battle.attacker->IsHoldingTime());
	EXPECT_FLOAT_EQ(Bar(first), 0.4f);
}

TEST_F(CombatStateTest, AStepStopsExactlyAtTheNextFullBar)
{
	SBattle battle;
	CTestUnit *nearly = battle.Add(battle.attacker, 2, 2);
	CTestUnit *other = battle.Add(battle.defender, 8, 2);
	nearly->SetBar(0.95f, 0);
	other->SetBar(0, 0);
	// The missing 0.05 of a 2 s bar is about 100 ms. The turn has to fall inside one 200 ms
	// segment, or there would be nothing to cut short.
	const uint32_t left = nearly->GetTimeToTurn();
	ASSERT_LT(left, 200u);
	battle.combat->SetTime(1000);
	EXPECT_EQ(battle.combat->GetTimeToNextTurn(), left);
	battle.combat->SetTime(1200);
	EXPECT_EQ(Bar(nearly), 1.0f);
	// The step is cut for both sides alike: the other bar gains about 100 / 2000 = 0.05, not the
	// 0.1 of a whole segment.
	EXPECT_FLOAT_EQ(Bar(other), static_cast<float>(left) / 2000.0f);
}

TEST_F(CombatStateTest, RealTimeStepsAdvanceByTheClock)
{
	SBattle battle(2, false);
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	battle.Add(battle.defender, 8, 2)->SetBar(0, 0);
	unit->SetBar(0, 0);
	battle.combat->SetTime(500);
	battle.combat->SetTime(700);
	EXPECT_FLOAT_EQ(Bar(unit), 0.2f); // 1 s a bar in real time
	// Six more steps of 200 ms would take the bar to 0.2 + 1.2 = 1.4, but it stops at 1.0.
	for (int32_t t = 900; t <= 1900; t += 200)
		battle.combat->SetTime(t);
	EXPECT_EQ(Bar(unit), 1.0f);
	// Real-time play does not hold the clock for a full bar.
	EXPECT_FALSE(battle.combat->IsTimeHeld());
}

TEST_F(CombatStateTest, NoBarMovesWhileAUnitIsBusy)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	battle.Add(battle.defender, 8, 2);
	unit->SetBar(0, 0);
	battle.combat->SetTime(1000);
	// PlayShot answers with the time the shot ends. It must lie beyond 1200, or the step below
	// would run after the unit is free again and the bar could move.
	const uint32_t end = unit->PlayShot(1000, nullptr);
	ASSERT_GT(end, 1200u);
	EXPECT_TRUE(battle.combat->IsBusy());
	EXPECT_EQ(battle.combat->GetBusyUntil(), end);
	battle.combat->SetTime(1200);
	EXPECT_EQ(Bar(unit), 0.0f);
}

TEST_F(CombatStateTest, HeldTimeIsCarriedToTheNextAdvance)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	battle.Add(battle.defender, 8, 2);
	unit->SetBar(0.9f, 0);
	battle.attacker->SetHoldingTime(true);
	// While the army holds time, the 500 ms go into the unit's carried time and not into its bar.
	battle.attacker->AdvanceUnits(500);
	EXPECT_FLOAT_EQ(Bar(unit), 0.9f);
	EXPECT_EQ(unit->GetCarriedTime(), 500);
	battle.attacker->SetHoldingTime(false);
	// An advance of 0 ms is enough to spend what was carried: 0.9 + 500 / 2000 would be 1.15, so
	// the bar fills to 1.0 and the carried time returns to 0.
	battle.attacker->AdvanceUnits(0);
	EXPECT_EQ(Bar(unit), 1.0f);
	EXPECT_EQ(unit->GetCarriedTime(), 0);
}

TEST_F(CombatStateTest, BadMoraleTakesHalfABarWhenItFills)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	unit->nMorale = -10; // every roll fails
	unit->SetBar(0.99f, 0);
	// Gives the battle a clock of 100 without moving the bar, so the time stamp checked below has
	// a known value.
	battle.combat->SetTime(100);
	battle.attacker->AdvanceUnits(1000);
	// The bar needed about 20 ms and got 1000. The failed roll puts it at exactly half, and the
	// surplus is not added on top. The army does not hold time either, since no unit is ready.
	EXPECT_EQ(Bar(unit), 0.5f);
	EXPECT_EQ(unit->GetATBInfo()->GetTime(), 100);
	EXPECT_FALSE(battle.attacker->IsHoldingTime());
}

TEST_F(CombatStateTest, TheHeroActsFirstThenTheUnitList)
{
	SBattle battle;
	CTestUnit *a = battle.Add(battle.attacker, 2, 2);
	CTestUnit *b = battle.Add(battle.attacker, 2, 4);
	CTestUnit *hero = battle.Add(battle.defender, 0, 0);
	nstl::vector<CPtr<ICombatBase>> units;
	units.push_back(a);
	units.push_back(b);
	a->SetBar(0.5f, 0);
	b->SetBar(1.0f, 0);
	hero->SetBar(0.2f, 0);
	EXPECT_EQ(GetArmyReadyUnit(hero, units), static_cast<ICombatBase *>(b));
	// The shortest wait among the bars still filling counts: 1000 ms for a at 0.5 against 1600 ms
	// for the hero at 0.2. The full bar of b is passed over and does not answer 0.
	EXPECT_EQ(GetArmyTimeToNextTurn(hero, units), a->GetTimeToTurn());
	hero->SetBar(1.0f, 0);
	EXPECT_EQ(GetArmyReadyUnit(hero, units), static_cast<ICombatBase *>(hero));
	a->SetBar(1.0f, 0);
	// Nothing left filling: the longest wait.
	EXPECT_EQ(GetArmyTimeToNextTurn(hero, units), 0xFFFFFFu);
	// Both stacks still have full bars, so a null answer below shows that dead units are skipped
	// whatever their bar says.
	a->bDead = 1;
	b->bDead = 1;
	hero->SetBar(0, 0);
	EXPECT_EQ(GetArmyReadyUnit(hero, units), nullptr);
}

TEST_F(CombatStateTest, EventsAreQueuedPerPlayerInTurnBasedPlayOnly)
{
	SBattle battle;
	CObj<CPlayer> red = new CPlayer(battle.tracker, 1, 0);
	CObj<CPlayer> blue = new CPlayer(battle.tracker, 2, 0);
	battle.attacker->pPlayer = red.GetPtr();
	battle.defender->pPlayer = blue.GetPtr();
	CObj<CTestEvent> event = new CTestEvent;
	battle.combat->SetTurnBased(false);
	battle.combat->AddEvent(event);
	EXPECT_TRUE(battle.combat->GetEvents().empty());
	battle.combat->SetTurnBased(true);
	battle.combat->AddEvent(event);
	// One AddEvent makes two entries, one for each side, and both point to the same event object.
	// Nothing is left over from the real-time call, which queued nothing.
	ASSERT_EQ(battle.combat->GetEvents().size(), 2u);
	EXPECT_EQ(battle.combat->FindEvent(red), static_cast<ICombatEvent *>(event));
	EXPECT_EQ(battle.combat->FindEvent(blue), static_cast<ICombatEvent *>(event));
	// Takes out the entry of this player alone; the other player has yet to receive the same
	// event.
	battle.combat->RemoveEvent(red, event);
	EXPECT_EQ(battle.combat->FindEvent(red), nullptr);
	EXPECT_EQ(battle.combat->FindEvent(blue), static_cast<ICombatEvent *>(event));
}

TEST_F(CombatStateTest, DistancesBetweenUnits)
{
	SBattle battle;
	CTestUnit *a = battle.Add(battle.attacker, 3, 3);
	CTestUnit *right = battle.Add(battle.defender, 4, 3);
	CTestUnit *diagonal = battle.Add(battle.defender, 4, 4);
	CTestUnit *large = battle.Add(battle.defender, 7, 4, true);
	// Neighbouring cells lie 2.0 apart, which makes a diagonal neighbour 2 * 1.414 = 2.828.
	EXPECT_FLOAT_EQ(battle.combat->GetDistance(a, right), 2.0f);
	EXPECT_NEAR(battle.combat->GetDistance(a, diagonal), 2.828427f, 1e-5f);
	// The nearest of the large unit's cells is (6, 3).
	EXPECT_FLOAT_EQ(battle.combat->GetDistance(a, large), 6.0f);

	// Units nearer than 3.0; one at exactly 3.0 is not among them.
	nstl::vector<CPtr<ICombatBase>> near;
	a->GetUnitsNear(&near, true);
	ASSERT_EQ(near.size(), 2u);
	EXPECT_EQ(near[0].GetPtr(), static_cast<ICombatBase *>(right));
	EXPECT_EQ(near[1].GetPtr(), static_cast<ICombatBase *>(diagonal));

	SBattle hex(1);
	CTestUnit *h1 = hex.Add(hex.attacker, 2, 2);
	CTestUnit *h2 = hex.Add(hex.defender, 5, 6);
	EXPECT_FLOAT_EQ(hex.combat->GetDistance(h1, h2), 10.0f);
}

TEST_F(CombatStateTest, CellLookUpsFindLivingUnitsAndTheLatestCorpse)
{
	SBattle battle;
	CTestUnit *living = battle.Add(battle.defender, 5, 5);
	CTestUnit *early = battle.Add(battle.attacker, 3, 3);
	CTestUnit *late = battle.Add(battle.defender, 3, 3);
	battle.combat->SetTime(100);
	early->Kill(100);
	// The time of death may lie ahead of the battle's clock, here 900 against 100. The corpse
	// lookup goes by the larger death time, not by the order in which the units were added or
	// killed.
	late->Kill(900);
	EXPECT_EQ(FindUnitAt(battle.combat, TCombatCell(5, 5)), static_cast<ICombatBase *>(living));
	EXPECT_EQ(FindUnitAt(battle.combat, TCombatCell(3, 3)), nullptr);
	EXPECT_EQ(FindVisibleCorpseAt(battle.combat, TCombatCell(3, 3)), static_cast<ICombatBase *>(late));
	// A living unit on the cell hides every corpse there.
	battle.Add(battle.attacker, 3, 3);
	EXPECT_EQ(FindVisibleCorpseAt(battle.combat, TCombatCell(3, 3)), nullptr);
	EXPECT_EQ(FindTownBuildingAt(battle.combat, TCombatCell(5, 5)), nullptr);
}

TEST_F(CombatStateTest, EachStepShowsOnlyTheLatestCorpseOfACell)
{
	SBattle battle;
	CTestUnit *early = battle.Add(battle.attacker, 3, 3);
	CTestUnit *late = battle.Add(battle.defender, 3, 3);
	CTestUnit *alone = battle.Add(battle.defender, 6, 6);
	battle.combat->SetTime(100);
	early->Kill(100);
	late->Kill(900);
	alone->Kill(100);
	// The step refreshes bShown for the corpses, so the flags are read after it and not straight
	// after Kill.
	battle.combat->SetTime(300);
	EXPECT_EQ(early->bShown, 0);
	EXPECT_EQ(late->bShown, 1);
	EXPECT_EQ(alone->bShown, 1);
	// A living unit walking onto the cell hides the corpses under it.
	battle.Add(battle.attacker, 6, 6);
	battle.combat->SetTime(500);
	EXPECT_EQ(alone->bShown, 0);
}

TEST_F(CombatStateTest, WithoutAGridModelTheGridLevelIsUnknown)
{
	SBattle battle;
	battle.combat->CreateObjectSet(BARE_ARENA, true);
	EXPECT_EQ(battle.combat->GetGridLevel(), -1);
	// Setting a level has no effect without a grid model: the getter keeps answering -1.
	battle.combat->SetGridLevel(1);
	EXPECT_EQ(battle.combat->GetGridLevel(), -1);
}

TEST_F(CombatStateTest, RandomObstaclesStayInsideTheGridAndTheLimit)
{
	for (int32_t kind : {2, 3, 4})
	{
		SBattle battle(kind);
		// Built in the same way as the first battle, so equal cells show that the random placement
		// can be repeated from the same starting state.
		SBattle twin(kind);
		battle.combat->CreateObjectSet(OBSTACLE_ARENA, true);
		twin.combat->CreateObjectSet(OBSTACLE_ARENA, true);
		const nstl::vector<CObj<CArenaTownObstacle>> &placed = battle.combat->GetObstacles();
		ASSERT_GE(placed.size(), 1u) << kind;
		ASSERT_LE(placed.size(), 7u);
		TCombatCells cells, twinCells;
		battle.combat->GetObstacleCells(&cells);
		twin.combat->GetObstacleCells(&twinCells);
		EXPECT_EQ(cells, twinCells);
		int32_t width = 0, height = 0;
		battle.combat->GetGridSize(&width, &height);
		// The division drops the remainder: an 11 by 9 grid allows 7 * 7 / 4 = 12 cells for all
		// obstacles together.
		EXPECT_LE(static_cast<int32_t>(cells.size()), ((width - 4) * (height - 2)) / 4);
		// Obstacles keep clear of the grid's edges. On an 11 by 9 grid these bounds leave columns
		// 4 to 6 and rows 3 to 5.
		for (const TCombatCell &cell : cells)
		{
			EXPECT_GE(cell.x, 4);
			EXPECT_LE(cell.x, width - 5);
			EXPECT_GE(cell.y, 3);
			EXPECT_LE(cell.y, height - 4);
		}
		// Different obstacles never share a row or a column.
		size_t start = 0;
		for (const CObj<CArenaTownObstacle> &obstacle : placed)
		{
			// GetObstacleCells lists the cells obstacle by obstacle in the order of GetObstacles,
			// so each obstacle owns the run from start to start + count. Comparing a run with what
			// follows it covers each pair of obstacles once; cells of one obstacle may share a
			// row.
			const size_t count = obstacle->GetCells().size();
			for (size_t i = start; i < start + count; ++i)
				for (size_t j = start + count; j < cells.size(); ++j)
					EXPECT_TRUE(cells[i].x != cells[j].x && cells[i].y != cells[j].y);
			start += count;
		}
		// Each obstacle is also one of the arena's objects.
		EXPECT_EQ(battle.combat->GetObjects().size(), placed.size() + 1);
	}
}

TEST_F(CombatStateTest, NoRandomObstaclesForAWalledSiegeOrWithoutKinds)
{
	SBattle walled;
	// This Init makes the battle a walled siege. The arena that gives other battles at least one
	// obstacle then gives none.
	walled.combat->Init(nullptr, 4, 0, 4, true, 6, 0);
	walled.combat->CreateObjectSet(OBSTACLE_ARENA, true);
	EXPECT_TRUE(walled.combat->GetObstacles().empty());
	SBattle bare;
	bare.combat->CreateObjectSet(BARE_ARENA, true);
	EXPECT_TRUE(bare.combat->GetObstacles().empty());
	SBattle untouched(0);
	untouched.combat->CreateObjectSet(OBSTACLE_ARENA, true);
	EXPECT_TRUE(untouched.combat->GetObstacles().empty());
}

TEST_F(CombatStateTest, ATrialIsRolledBackToTheSameChecksum)
{
	SBattle battle;
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2);
	battle.Add(battle.defender, 8, 2);
	battle.combat->CreateObjectSet(OBSTACLE_ARENA, true);
	battle.combat->SetTime(1000);
	// Closes the version to return to. Whatever the trial changes has to come after this commit,
	// or the restore would keep it.
	const int32_t version = battle.tracker->CommitVersion();
	const int32_t crc = battle.tracker->GetCRC();
	const float bar = Bar(unit);

	battle.combat->SetTime(1200);
	unit->ResetATB(1900);
	unit->RollLuck();
	battle.combat->AddEvent(new CTestEvent);
	battle.combat->FinishCombat(nullptr, battle.defender, 1);
	// The trial is committed too, so the restore has to go back over a finished version and not
	// merely drop pending changes.
	battle.tracker->CommitVersion();
	// Guards the checks below: had the trial left the checksum unchanged, an equal value after the
	// restore would prove nothing.
	EXPECT_NE(battle.tracker->GetCRC(), crc);

	battle.tracker->RestoreVersion(version);
	EXPECT_EQ(battle.tracker->GetCRC(), crc);
	EXPECT_EQ(Bar(unit), bar);
	EXPECT_EQ(battle.combat->GetTime(), 1000);
	EXPECT_FALSE(battle.combat->IsFinished());
	EXPECT_TRUE(battle.combat->GetEvents().empty());
}

TEST_F(CombatStateTest, ASavedBattleLoadsAndClonesWithEverything)
{
	SBattle battle(3);
	CObj<CPlayer> red = new CPlayer(battle.tracker, 1, 0);
	battle.attacker->pPlayer = red.GetPtr();
	CTestUnit *unit = battle.Add(battle.attacker, 2, 2, true);
	battle.Add(battle.defender, 8, 2);
	battle.combat->CreateObjectSet(OBSTACLE_ARENA, true);
	battle.combat->SetTestMode(true);
	battle.combat->SetNoVisuals(true);
	battle.combat->AddEvent(new CTestEvent);
	battle.combat->SetTime(600);
	// A value other than 0, so that a carried time lost in saving would show up in the copy.
	unit->AddCarriedTime(40);
	battle.tracker->CommitVersion();
	const int32_t crc = battle.tracker->GetCRC();

	const std::vector<uint8_t> bytes = SaveBattle(&battle.tracker, &battle.combat);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &tracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(tracker->GetCRC(), crc);
	EXPECT_EQ(loaded->GetArenaKind(), 3);
	EXPECT_EQ(loaded->GetTime(), 600);
	EXPECT_TRUE(loaded->GetTestMode());
	EXPECT_TRUE(loaded->IsNoVisuals());
	EXPECT_TRUE(loaded->IsTurnBased());
	EXPECT_EQ(loaded->GetTerrainKind(), 6);
	EXPECT_EQ(loaded->GetWorldParamA(), 4);
	// One event was added and only the attacker has a player, yet there are two entries: the queue
	// gets one for each side.
	EXPECT_EQ(loaded->GetEvents().size(), 2u);
	EXPECT_EQ(loaded->GetObstacles().size(), battle.combat->GetObstacles().size());
	TCombatCells before, after;
	battle.combat->GetObstacleCells(&before);
	loaded->GetObstacleCells(&after);
	EXPECT_EQ(before, after);
	CTestArmy *army = dynamic_cast<CTestArmy *>(loaded->GetArmy(1));
	ASSERT_NE(army, nullptr);
	ASSERT_EQ(army->units.size(), 1u);
	CTestUnit *copy = dynamic_cast<CTestUnit *>(army->units[0].GetPtr());
	ASSERT_NE(copy, nullptr);
	// The unit must point to the battle it was loaded with. A link to the old battle would let the
	// copy change the original.
	EXPECT_EQ(copy->GetCombat(), static_cast<ICombat *>(loaded));
	EXPECT_EQ(copy->GetATBInfo()->GetPosition(), unit->GetATBInfo()->GetPosition());
	EXPECT_EQ(copy->GetCarriedTime(), 40);
	EXPECT_EQ(*copy->GetPosition(), *unit->GetPosition());
	EXPECT_TRUE(copy->IsLarge());

	CObj<CCombat> clone = dynamic_cast<CCombat *>(battle.combat->Clone());
	// Unlike a loaded battle, a clone shares its armies with the original, so a change made to a
	// unit through one is seen through the other.
	EXPECT_EQ(clone->GetArmy(1), battle.combat->GetArmy(1));
	EXPECT_EQ(clone->GetEvents().size(), 2u);
	EXPECT_EQ(clone->GetObstacles().size(), battle.combat->GetObstacles().size());
	// The clone also keeps the object id, so the id alone cannot tell the two apart.
	EXPECT_EQ(clone->GetObjectID(), battle.combat->GetObjectID());
}
} // namespace
