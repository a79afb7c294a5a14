// From a target to a command: the occupancy map of a square and a hexagonal
// arena, the walk checks, the move-attack, hero-attack and shoot builders
// with their refusals and paths, the action commands' effects and refusals,
// and the commands' saved forms (chunked and as command records).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fileio/chunkless_serializer.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_town.h"
#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_target_commands.h"
#include "world/combat/tests/combat_blow_test_support.h"
#include "world/kingdom/player.h"
#include "world/records/tests/chunk_order_recorder.h"

REGISTER_CLASS(0x0CB20011, NBlowTest::CBlowUnit)
REGISTER_CLASS(0x0CB20012, NBlowTest::CHeroArmy)
REGISTER_CLASS(0x0CB20013, NBlowTest::CTestHero)

namespace
{
using namespace NBlowTest;
using TBytes = std::vector<uint8_t>;

// The map is one flat array with rows GRID_SIDE cells long, whatever the arena's own width.
// Neither coordinate is checked, so callers must stay inside the map.
bool Blocked(const SBlockMap &map, int32_t x, int32_t y) { return map.cells[x + GRID_SIDE * y] != 0; }

// Turns a command's path back into cells, one for each point and in the same order, so that tests
// can compare it or ask for its cost.
TCombatCells CellsOf(ICombat *combat, const nstl::vector<CVec3> &points)
{
	TCombatCells cells;
	for (const CVec3 &point : points)
		cells.push_back(combat->PositionToCell(point));
	return cells;
}

class CombatTargetTest : public ::testing::Test
{
protected:
	// The holder owns the battle; the plain pointer beside it is a shorthand that Start keeps in
	// step.
	std::unique_ptr<SBlowBattle> holder;
	SBlowBattle *battle = nullptr;
	std::unique_ptr<SBlockMap> map{new SBlockMap};

	void SetUp() override { Start(2); }
	// Replaces the whole battle, so units taken from the previous one must not be used afterwards.
	// The bar record is set up before the battle that is built on it.
	void Start(int32_t arenaKind)
	{
		SetUpBarRecord();
		holder.reset(new SBlowBattle(arenaKind));
		battle = holder.get();
	}
	// Builds without a preview text. A null overBudget is a choice of its own and not just a
	// left-out answer: it makes the builder refuse a target that is out of reach.
	CObj<CMoveAttackCreatureCmd> Move(CBlowUnit *stack, ICombatBase *target, TCombatCell destination, bool *overBudget = nullptr,
		bool flag = false)
	{
		return BuildMoveAttackCommand(nullptr, overBudget, battle->combat, stack, target, destination, flag);
	}
};

TEST_F(CombatTargetTest, ASquareArenaClosesItsSecondAndLastButOneColumnsExceptUnderUnits)
{
	CBlowUnit *edge = battle->Add(battle->attacker, 1, 3);
	battle->Add(battle->defender, 5, 4);
	BuildBlockMap(battle->combat, map.get(), false, edge);
	EXPECT_EQ(map->width, 11);
	EXPECT_EQ(map->height, 9);
	// Column 1 is closed, as (1, 4) shows, but the cell the moving unit stands on stays open.
	EXPECT_FALSE(Blocked(*map, 1, 3));
	EXPECT_TRUE(Blocked(*map, 1, 4));
	EXPECT_TRUE(Blocked(*map, 9, 4));
	EXPECT_TRUE(Blocked(*map, 5, 4));
	EXPECT_FALSE(Blocked(*map, 4, 4));
	EXPECT_TRUE(Blocked(*map, 0, 4));
	EXPECT_TRUE(Blocked(*map, 10, 4));
	// Ignoring blockers frees the other unit's cell but not the closed columns.
	BuildBlockMap(battle->combat, map.get(), true, edge);
	EXPECT_FALSE(Blocked(*map, 5, 4));
	EXPECT_TRUE(Blocked(*map, 1, 4));
}

TEST_F(CombatTargetTest, TheHexagonalArenaKeepsItsInnerColumnsOpen)
{
	Start(1);
	battle->Add(battle->defender, 5, 4);
	// With no moving unit the map is made for a body of one cell.
	BuildBlockMap(battle->combat, map.get(), false, nullptr);
	EXPECT_EQ(map->kind, GRID_KIND_HEX);
	EXPECT_FALSE(Blocked(*map, 1, 4));
	EXPECT_TRUE(Blocked(*map, 5, 4));
}

TEST_F(CombatTargetTest, ALargeUnitSeesEveryCellItsBodyCannotTake)
{
	CBlowUnit *large = battle->Add(battle->attacker, 3, 3, true);
	battle->Add(battle->defender, 5, 4);
	BuildBlockMap(battle->combat, map.get(), false, large);
	// A large body at (x, y) also covers x - 1 and y - 1. A unit on (5, 4) therefore blocks four
	// positions: at (6, 5), for instance, the body would take (5, 4), (6, 4), (5, 5) and (6, 5).
	for (TCombatCell cell : {TCombatCell(5, 4), TCombatCell(6, 4), TCombatCell(5, 5), TCombatCell(6, 5)})
		EXPECT_TRUE(Blocked(*map, cell.x, cell.y)) << cell.x << "," << cell.y;
	EXPECT_FALSE(Blocked(*map, 4, 4));
	EXPECT_FALSE(Blocked(*map, 7, 6));
	// The frame column next to the closed one blocks the body too.
	EXPECT_TRUE(Blocked(*map, 2, 4));
	// A large stack cannot end where its body would cover the other unit.
	large->nSpeed = 10;
	EXPECT_EQ(Move(large, nullptr, TCombatCell(6, 5)), nullptr);
	// At (7, 6) the body covers columns 6 and 7 and rows 5 and 6, just clear of the unit on (5,
	// 4).
	EXPECT_NE(Move(large, nullptr, TCombatCell(7, 6)), nullptr);
}

TEST_F(CombatTargetTest, CanMoveToStaysOnTheGridAndWithinTheSpeed)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	for (int32_t y = 0; y < 9; ++y)
	{
		// Columns -1 and 11 lie just outside the grid. In a flat map such a column is the index of
		// some other cell or of none, so the refusal has to come from a range check and not from
		// looking the cell up.
		EXPECT_FALSE(CanMoveTo(battle->combat, stack, TCombatCell(-1, y), 10));
		EXPECT_FALSE(CanMoveTo(battle->combat, stack, TCombatCell(11, y), 10));
	}
	// From column 2 to column 4 is two cells, exactly the speed given; column 5 would take three.
	// The last check fails in spite of speed 10 because column 1 is closed.
	EXPECT_TRUE(CanMoveTo(battle->combat, stack, TCombatCell(4, 4), 2));
	EXPECT_FALSE(CanMoveTo(battle->combat, stack, TCombatCell(5, 4), 2));
	EXPECT_FALSE(CanMoveTo(battle->combat, stack, TCombatCell(1, 4), 10));
}

TEST_F(CombatTargetTest, RemovingRepeatsMovesTheLastCellIntoTheGap)
{
	// The second (1, 1) is overwritten by the last cell, (2, 2), which is itself a repeat and is
	// overwritten by (3, 3). The order survives here by chance of the input: A, A, B, C would
	// become A, C, B.
	CGridPath cells = {{1, 1}, {2, 2}, {1, 1}, {3, 3}, {2, 2}};
	RemoveDuplicateCells(&cells);
	const CGridPath expected = {{1, 1}, {2, 2}, {3, 3}};
	EXPECT_EQ(std::vector<SGridCell>(cells.begin(), cells.end()), std::vector<SGridCell>(expected.begin(), expected.end()));
}

TEST_F(CombatTargetTest, TheMoveBuilderRefusesWhatIsNotAllowed)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 4, 4);
	CBlowUnit *target = battle->Add(battle->defender, 5, 4);
	CBlowUnit *still = battle->Add(battle->defender, 7, 2);
	still->bMobile = 0;
	// A hero stands in the army but is no stack, which is what the second refusal needs.
	CTestHero *hero = battle->AddHero(battle->attacker, 0, 4, {});
	EXPECT_EQ(Move(stack, nullptr, TCombatCell(4, 4)), nullptr) << "its own cell";
	EXPECT_EQ(BuildMoveAttackCommand(nullptr, nullptr, battle->combat, hero, target, TCombatCell(5, 4), false), nullptr) << "no stack";
	EXPECT_EQ(Move(stack, still, TCombatCell(7, 2)), nullptr) << "an immobile target";
	EXPECT_EQ(Move(stack, nullptr, TCombatCell(9, 4)), nullptr) << "a closed column";
	EXPECT_EQ(Move(stack, nullptr, TCombatCell(4, 9)), nullptr) << "off the grid";
	// Next to the stack: an attack without a walk, one point.
	CObj<CMoveAttackCreatureCmd> command = Move(stack, target, TCombatCell(5, 4));
	ASSERT_NE(command, nullptr);
	EXPECT_EQ(command->GetTarget(), target);
	// The path holds just the cell the stack stands on, so a command's path is not empty even when
	// nobody walks.
	EXPECT_EQ(CellsOf(battle->combat, command->GetPath()), TCombatCells(1, TCombatCell(4, 4)));
	// Done last, because the attack above needs the target alive.
	target->bDead = 1;
	EXPECT_EQ(Move(stack, target, TCombatCell(5, 4)), nullptr) << "a dead target";
}

TEST_F(CombatTargetTest, ATargetOutOfReachGivesAWalkOnlyWhenTheOverBudgetAnswerIsWanted)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	stack->nSpeed = 2;
	CBlowUnit *target = battle->Add(battle->defender, 5, 6);
	EXPECT_EQ(Move(stack, target, TCombatCell(5, 6)), nullptr);
	bool overBudget = false;
	// With somewhere to put the over-budget answer, the same order yields a command: a walk
	// towards the target, cut to what the stack can afford, with the target dropped because it
	// cannot be struck this turn.
	CObj<CMoveAttackCreatureCmd> command = Move(stack, target, TCombatCell(5, 6), &overBudget);
	ASSERT_NE(command, nullptr);
	EXPECT_TRUE(overBudget);
	EXPECT_EQ(command->GetTarget(), nullptr);
	const TCombatCells cells = CellsOf(battle->combat, command->GetPath());
	// The limit of 4 is twice the speed of 2. The full walk costs 5, as the last check shows, so
	// this path ends early but still leaves the starting cell.
	EXPECT_LE(battle->combat->GetPathCost(cells), 4);
	EXPECT_GE(cells.size(), 2u);
	// The flag keeps the whole path and the target.
	command = Move(stack, target, TCombatCell(5, 6), &overBudget, true);
	ASSERT_NE(command, nullptr);
	EXPECT_EQ(command->GetTarget(), target);
	EXPECT_EQ(battle->combat->GetPathCost(CellsOf(battle->combat, command->GetPath())), 5);
}

TEST_F(CombatTargetTest, AFlyingStackCarriesTwoPointsAWalkingOneOnePerCell)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	CObj<CMoveAttackCreatureCmd> walk = Move(stack, nullptr, TCombatCell(5, 4));
	ASSERT_NE(walk, nullptr);
	// Columns 2, 3, 4 and 5: the starting cell counts as a point.
	EXPECT_EQ(walk->GetPath().size(), 4u);
	stack->bFlies = 1;
	CObj<CMoveAttackCreatureCmd> flight = Move(stack, nullptr, TCombatCell(5, 4));
	ASSERT_NE(flight, nullptr);
	// A flight needs only its start and its landing cell, since the cells between do not matter to
	// it.
	ASSERT_EQ(flight->GetPath().size(), 2u);
	EXPECT_EQ(battle->combat->PositionToCell(flight->GetPath()[1]), TCombatCell(5, 4));
	nstl::wstring preview;
	CBlowUnit *target = battle->Add(battle->defender, 6, 4);
	CObj<CMoveAttackCreatureCmd> attack(BuildMoveAttackCommand(&preview, nullptr, battle->combat, stack, target, TCombatCell(6, 4), false));
	ASSERT_NE(attack, nullptr);
	EXPECT_FALSE(preview.empty());
}

TEST_F(CombatTargetTest, TheHeroBuilderNeedsAHeroAndAMobileTarget)
{
	CTestHero *hero = battle->AddHero(battle->attacker, 0, 4, {});
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	CBlowUnit *target = battle->Add(battle->defender, 8, 4);
	nstl::wstring preview;
	// The strike spell may be null; what gets this call refused is that the attacker is a stack
	// and not a hero.
	EXPECT_EQ(BuildHeroAttackCommand(&preview, battle->combat, stack, target, nullptr, false), nullptr);
	target->bMobile = 0;
	EXPECT_EQ(BuildHeroAttackCommand(&preview, battle->combat, hero, target, nullptr, false), nullptr);
	target->bMobile = 1;
	CObj<CHeroAttackCmd> command = BuildHeroAttackCommand(&preview, battle->combat, hero, target, nullptr, true);
	ASSERT_NE(command, nullptr);
	ASSERT_EQ(command->GetPath().size(), 2u);
	// The second point is the target's own position and not the cell before it.
	EXPECT_EQ(command->GetPath()[1], *target->GetPosition());
	EXPECT_TRUE(command->IsQuick());
	EXPECT_FALSE(preview.empty());
}

class CombatSiegeTargetTest : public CombatTargetTest
{
protected:
	CObj<CTestMachine> catapult;
	CObj<CTestBuilding> wall, keep, moat, tower;

	// The base set-up comes first because the machine and the buildings are created in its battle.
	// Calling Start later in a siege test would leave them tied to the battle it replaces.
	void SetUp() override
	{
		CombatTargetTest::SetUp();
		catapult = new CTestMachine(battle->combat, battle->attacker, 1, 2, 4);
		wall = new CTestBuilding(battle->combat, battle->defender, 0, 8, 2);
		keep = new CTestBuilding(battle->combat, battle->defender, 3, 9, 4);
		moat = new CTestBuilding(battle->combat, battle->defender, 4, 7, 4);
		tower = new CTestBuilding(battle->combat, battle->defender, 2, 8, 6);
		// The siege code finds the buildings through this list, while the CObj members above keep
		// them alive for the test.
		battle->defender->buildings = {wall.GetPtr(), keep.GetPtr(), moat.GetPtr(), tower.GetPtr()};
	}
	CObj<CShootCreatureCmd> Shoot(ICombatBase *shooter, ICombatBase *target, nstl::wstring *preview = nullptr)
	{
		// The preview may be null, as it is for the calls that only check whether a shot is
		// allowed.
		return BuildShootCommand(preview, battle->combat, shooter, target, 0, 0, false);
	}
};

TEST_F(CombatSiegeTargetTest, TheCatapultAimsAtTheKeepOnlyWhenEverythingElseIsDown)
{
	EXPECT_EQ(Shoot(catapult, moat), nullptr);
	EXPECT_EQ(Shoot(catapult, keep), nullptr);
	EXPECT_NE(Shoot(catapult, wall), nullptr);
	tower->bActive = 0;
	EXPECT_EQ(Shoot(catapult, tower), nullptr);
	nstl::vector<CPtr<ICombatTownBuilding>> targets;
	// Lists what a siege shot could hit besides the wall passed in. The moat and the keep are left
	// out; the tower stays in although it is inactive and was just refused as a direct aim.
	GetSiegeTargets(battle->combat, &targets, wall);
	ASSERT_EQ(targets.size(), 1u);
	EXPECT_EQ(targets[0].GetPtr(), tower.GetPtr());
	// Health 0 counts as down. With the wall gone the tower still shields the keep, so both have
	// to fall; the moat, which is still whole, does not count.
	wall->nHealth = 0;
	EXPECT_EQ(Shoot(catapult, keep), nullptr);
	tower->nHealth = 0;
	EXPECT_NE(Shoot(catapult, keep), nullptr);
	// A catapult is refused any stack, even one that stands in the open.
	CBlowUnit *stack = battle->Add(battle->defender, 6, 4);
	EXPECT_EQ(Shoot(catapult, stack), nullptr);
}

TEST_F(CombatSiegeTargetTest, TowersNeedTheirShooterAndOthersAMobileTarget)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 4, 4);
	CBlowUnit *archer = battle->Add(battle->defender, 6, 4);
	EXPECT_EQ(Shoot(tower, stack), nullptr);
	tower->bShooter = 1;
	EXPECT_NE(Shoot(tower, stack), nullptr);
	EXPECT_EQ(Shoot(tower, wall), nullptr);
	nstl::wstring preview;
	EXPECT_EQ(Shoot(archer, wall, &preview), nullptr);
	CObj<CShootCreatureCmd> shot = Shoot(archer, stack, &preview);
	ASSERT_NE(shot, nullptr);
	EXPECT_EQ(shot->GetTarget(), stack);
	EXPECT_FALSE(preview.empty());
}

// ---- The commands --------------------------------------------------------------------

TEST_F(CombatTargetTest, MoveAttackAttacksWalksOrDoesNothingAndAlwaysAnswersTrue)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	CBlowUnit *target = battle->Add(battle->defender, 5, 4);
	// The path ends on (4, 4), next to the target on (5, 4), which is where a stack strikes from.
	nstl::vector<CVec3> path;
	for (int32_t x : {2, 3, 4})
		path.push_back(battle->combat->CellToPosition(TCombatCell(x, 4)));

	// Refusals that change nothing still answer true.
	struct SCase
	{
		const char *name;
		ICombatBase *unit;
		ICombatBase *target;
	};
	// Both cases must leave the target's count and the stack's bar alone. The answer of true is
	// therefore no sign that anything happened.
	for (const SCase &c : {SCase{"no unit", nullptr, target}, SCase{"aimed at itself", stack, stack}})
	{
		CObj<CMoveAttackCreatureCmd> command = new CMoveAttackCreatureCmd(c.unit, path, c.target, false);
		EXPECT_TRUE(command->Execute()) << c.name;
		EXPECT_EQ(target->nCount, 10) << c.name;
		EXPECT_EQ(stack->nResets, 0) << c.name;
	}

	CObj<CMoveAttackCreatureCmd> walk = new CMoveAttackCreatureCmd(stack, path, nullptr, false);
	EXPECT_TRUE(walk->Execute());
	// The walk has used up the stack's turn: its bar was reset once, though nobody was struck.
	EXPECT_EQ(stack->nResets, 1);
	EXPECT_EQ(target->nCount, 10);

	// A quick attack: no events, and the battle's switch as it was.
	CObj<CMoveAttackCreatureCmd> attack = new CMoveAttackCreatureCmd(stack, path, target, true);
	EXPECT_TRUE(attack->Execute());
	EXPECT_EQ(target->nCount, 9);
	// This also covers the plain walk before it, which queued no event although it was not quick.
	EXPECT_TRUE(battle->combat->GetEvents().empty());
	EXPECT_FALSE(battle->combat->IsNoVisuals());
	attack = new CMoveAttackCreatureCmd(stack, path, target, false);
	EXPECT_TRUE(attack->Execute());
	// One attack, two entries: the queue holds the event once for each side.
	EXPECT_EQ(battle->combat->GetEvents().size(), 2u);
	// The switch must survive a command that finds it already on. Turning it off at the end
	// instead of putting the old value back would fail here.
	battle->combat->SetNoVisuals(true);
	attack = new CMoveAttackCreatureCmd(stack, path, target, false);
	EXPECT_TRUE(attack->Execute());
	EXPECT_TRUE(battle->combat->IsNoVisuals());
}

TEST_F(CombatSiegeTargetTest, ShotsAndTheirRefusals)
{
	CBlowUnit *archer = battle->Add(battle->attacker, 2, 4);
	archer->bCanShoot = 1;
	CBlowUnit *target = battle->Add(battle->defender, 6, 4);
	// The bonus of 30 is what later takes the target from 10 to 7.
	tower->nBonus = 30;
	tower->bShooter = 1;
	struct SCase
	{
		const char *name;
		ICombatBase *shooter;
		ICombatBase *target;
		bool answer;
	};
	const SCase refusals[] = {
		{"no shooter", nullptr, target, false},
		{"no target", archer, nullptr, false},
		{"aimed at itself", archer, archer, false},
		{"a building shot by a stack", archer, wall, false},
		{"a siege without a town", catapult, wall, false},
	};
	for (const SCase &c : refusals)
	{
		CObj<CShootCreatureCmd> command = new CShootCreatureCmd(c.shooter, c.target, false);
		EXPECT_EQ(command->Execute(), c.answer) << c.name;
	}
	// The refused shots must have changed nothing, so both possible victims are checked before the
	// ones that do hit.
	EXPECT_EQ(wall->nHealth, 400);
	EXPECT_EQ(target->nCount, 10);

	// The catapult's shot was refused above for want of a town; from here on the defending army
	// has one.
	CObj<CAdvMapTown> town = new CAdvMapTown;
	battle->defender->pTown = town.GetPtr();
	wall->bTargetable = 0;
	CObj<CShootCreatureCmd> command = new CShootCreatureCmd(catapult, wall, false);
	EXPECT_FALSE(command->Execute()) << "a building no siege shot may aim at";
	wall->bTargetable = 1;
	command = new CShootCreatureCmd(catapult, wall, false);
	EXPECT_TRUE(command->Execute());
	// Four buildings of 400 make 1600. Checking the sum lets the test hold whichever of them the
	// shot lands on.
	EXPECT_LT(wall->nHealth + tower->nHealth + keep->nHealth + moat->nHealth, 1600);

	command = new CShootCreatureCmd(tower, target, false);
	EXPECT_TRUE(command->Execute());
	EXPECT_EQ(target->nCount, 7);
	command = new CShootCreatureCmd(archer, target, true);
	EXPECT_TRUE(command->Execute());
	EXPECT_EQ(target->nCount, 6);
	EXPECT_FALSE(battle->combat->IsNoVisuals());
}

TEST_F(CombatTargetTest, AHeroAttackNeedsAHeroATargetAndAPath)
{
	CTestHero *hero = battle->AddHero(battle->attacker, 0, 4, {});
	hero->nLevel = 2;
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	CBlowUnit *target = battle->Add(battle->defender, 8, 4);
	target->nDefence = 0;
	nstl::vector<CVec3> path;
	path.push_back(*hero->GetPosition());
	path.push_back(*target->GetPosition());
	struct SCase
	{
		const char *name;
		ICombatBase *hero;
		ICombatBase *target;
		bool emptyPath;
	};
	for (const SCase &c : {SCase{"not a hero", stack, target, false}, SCase{"no target", hero, nullptr, false},
			 SCase{"no path", hero, target, true}})
	{
		// The path is emptied for the last case alone, so each refusal has a single cause.
		CObj<CHeroAttackCmd> command = new CHeroAttackCmd(c.hero, c.emptyPath ? nstl::vector<CVec3>() : path, c.target, nullptr, false);
		EXPECT_FALSE(command->Execute()) << c.name;
	}
	EXPECT_EQ(target->nCount, 10);
	// Throws away the lines logged so far, so that the empty log checked below speaks for the
	// quick strike alone.
	TakeLogLines();
	// The strike deals the hero's bonus for the hero's attack (spell 13).
	hero->nStrikeBonus = 20;
	CObj<CHeroAttackCmd> command = new CHeroAttackCmd(hero, path, target, NDb::GetOrCreate<NDb::SSpell>(13), true);
	EXPECT_TRUE(command->Execute());
	EXPECT_EQ(target->nCount, 8);
	EXPECT_TRUE(TakeLogLines().empty());
	EXPECT_FALSE(battle->combat->IsNoVisuals());
	// The flight passes the cell in front of the first point, towards the enemy.
	const nstl::vector<CVec3> flight = CHeroAttackCmd::BuildFlightPath(battle->combat, hero, path);
	ASSERT_EQ(flight.size(), 4u);
	EXPECT_EQ(battle->combat->PositionToCell(flight[1]).x, battle->combat->PositionToCell(path[0]).x - 1);
}

TEST_F(CombatTargetTest, DefendingNeedsACombatUnit)
{
	CBlowUnit *stack = battle->Add(battle->attacker, 2, 4);
	// A player is a game object but no combat unit, so it gets past the null check and must be
	// refused by its type.
	CObj<CPlayer> player = new CPlayer(battle->tracker, 1, 0);
	CObj<CDefendCreatureCmd> command = new CDefendCreatureCmd(nullptr);
	EXPECT_FALSE(command->Execute());
	command = new CDefendCreatureCmd(player);
	EXPECT_FALSE(command->Execute());
	command = new CDefendCreatureCmd(stack);
	EXPECT_TRUE(command->Execute());
	EXPECT_TRUE(stack->IsDefending());
	// Defending leaves the bar half full and not empty, so the stack's next turn comes sooner than
	// after a full reset.
	EXPECT_NEAR(stack->GetATBInfo()->GetPosition(), 0.5f, 1e-6f);
}

// ---- Saved forms -----------------------------------------------------------------------

TBytes Record(CRMVersionTracker *tracker, CObjectBase *command)
{
	// The serializer is gone before the buffer is read, so whatever it still had to write is in
	// the stream. The bytes hold the fields but not the class, which is why ReadRecord needs the
	// class id.
	CMemoryStream stream;
	{
		const CObj<CChunklessSerializer> saver = new CChunklessSerializer(tracker, &stream, CHUNKLESS_WRITE);
		command->Serialize(*saver);
	}
	const char *data = stream.GetBuffer();
	return TBytes(data, data + stream.GetSize());
}

CObj<CWorldCmd> ReadRecord(CRMVersionTracker *tracker, uint32_t classId, const TBytes &bytes)
{
	CObj<CWorldCmd> command = dynamic_cast<CWorldCmd *>(NClassRegistry::CreateObjectById(classId));
	CMemoryStream stream;
	// An empty vector may give a null data pointer, so nothing is written in that case.
	if (!bytes.empty())
		stream.Write(bytes.data(), int(bytes.size()));
	// Writing leaves the position at the end of the stream, and the loader reads from the current
	// position.
	stream.Seek(0);
	const CObj<CChunklessSerializer> loader = new CChunklessSerializer(tracker, &stream, CHUNKLESS_READ);
	command->Serialize(*loader);
	return command;
}

// One command of each kind in three lists that share an index: 0 move, 1 shot, 2 hero attack, 3
// defence. Tests pick commands by these numbers, so a new kind belongs at the end. With empty set,
// the path, the move's target and the strike are left out; the other targets stay.
struct SCommandSet
{
	std::vector<CObj<CWorldCmd>> all;
	std::vector<uint32_t> ids;
	std::vector<std::vector<int>> chunks;

	SCommandSet(SBlowBattle &battle, bool empty)
	{
		CTestHero *hero = battle.AddHero(battle.attacker, 0, 4, {});
		CBlowUnit *stack = battle.Add(battle.attacker, 2, 4);
		CBlowUnit *target = battle.Add(battle.defender, 8, 4);
		nstl::vector<CVec3> path;
		if (!empty)
		{
			// Six different values, so that two swapped coordinates would change the record.
			path.push_back(CVec3(1, 2, 3));
			path.push_back(CVec3(4, 5, 6));
		}
		NDb::SSpell *strike =
			empty ? nullptr : NDb::GetOrCreate<NDb::SSpell>(13);
		ICombatBase *moveTarget = nullptr;
		if (!empty)
			moveTarget = target;
		Add(new CMoveAttackCreatureCmd(stack, path, moveTarget, true), {2, 3, 4, 5});
		Add(new CShootCreatureCmd(stack, target, true), {2, 3, 4});
		Add(new CHeroAttackCmd(hero, path, target, strike, true), {2, 3, 4, 5, 6});
		Add(new CDefendCreatureCmd(stack), {2});
	}
	// Takes the concrete type because CLASS_ID belongs to the class and could not be read through
	// CWorldCmd. The CObj in the list takes over the new object.
	template <class T> void Add(T *command, std::vector<int> order)
	{
		all.push_back(command);
		ids.push_back(T::CLASS_ID);
		chunks.push_back(order);
	}
};

TEST_F(CombatTargetTest, EveryCommandHasItsIdItsChunksAndNoClone)
{
	SCommandSet set(*battle, false);
	// Written out as numbers on purpose: ids are how stored commands find their class, so a
	// changed constant must fail here and not be followed by the test.
	const uint32_t expected[] = {0x4E11EB80, 0x4E122440, 0x75131C80, 0x7512CD00};
	for (size_t i = 0; i < set.all.size(); ++i)
	{
		EXPECT_EQ(set.ids[i], expected[i]);
		EXPECT_EQ(NClassRegistry::GetClassId(set.all[i]), expected[i]);
		EXPECT_EQ(set.all[i]->Clone(), nullptr);
		// A fresh recorder for each command, or the chunks of one would be added to those of the
		// next.
		CObj<NDbTest::CChunkOrderRecorder> recorder = new NDbTest::CChunkOrderRecorder;
		set.all[i]->Serialize(*recorder);
		EXPECT_EQ(recorder->top, set.chunks[i]) << std::hex << expected[i];
	}
}

TEST_F(CombatTargetTest, CommandRecordsReadBackIntoTheSameFields)
{
	for (bool empty : {false, true})
	{
		// Each pass needs its own battle, since the command set puts a hero and two stacks on
		// fixed cells.
		Start(2);
		SCommandSet set(*battle, empty);
		battle->tracker->CommitVersion();
		for (size_t i = 0; i < set.all.size(); ++i)
		{
			const TBytes written = Record(battle->tracker, set.all[i]);
			const CObj<CWorldCmd> read = ReadRecord(battle->tracker, set.ids[i], written);
			ASSERT_NE(read, nullptr);
			// Writing the copy again and comparing bytes covers every recorded field, including
			// those without a getter.
			EXPECT_EQ(Record(battle->tracker, read), written) << std::hex << set.ids[i] << " empty " << empty;
		}
		const CObj<CWorldCmd> hero = ReadRecord(battle->tracker, set.ids[2], Record(battle->tracker, set.all[2]));
		const CHeroAttackCmd *attack = dynamic_cast<const CHeroAttackCmd *>(hero.GetPtr());
		ASSERT_NE(attack, nullptr);
		// The same pointer comes back: the record names the hero and the tracker finds it, so no
		// second hero is made.
		EXPECT_EQ(attack->GetHero(), dynamic_cast<CHeroAttackCmd *>(set.all[2].GetPtr())->GetHero());
		EXPECT_EQ(attack->GetPath().size(), empty ? 0u : 2u);
		EXPECT_EQ(attack->GetStrike() == nullptr, empty);
	}
}

TEST_F(CombatTargetTest, ASavedBattleReadsBackIntoTheSameCommandRecords)
{
	SCommandSet set(*battle, false);
	battle->tracker->CommitVersion();
	std::vector<TBytes> records;
	for (const CObj<CWorldCmd> &command : set.all)
		records.push_back(Record(battle->tracker, command));

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &battle->tracker);
		// Tracker, battle, commands: the loader below asks for the same chunk ids and numbers. The
		// commands are numbered from 1.
		saver->AddObj(2, &battle->combat);
		for (size_t i = 0; i < set.all.size(); ++i)
			saver->AddObj(3, &set.all[i], int(i + 1));
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> tracker;
	CObj<CCombat> combat;
	// Sized beforehand, because the loader fills the elements in place.
	std::vector<CObj<CWorldCmd>> read(set.all.size());
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &tracker);
		loader->AddObj(2, &combat);
		for (size_t i = 0; i < read.size(); ++i)
			loader->AddObj(3, &read[i], int(i + 1));
	}
	ASSERT_TRUE(IsValid(combat));
	for (size_t i = 0; i < read.size(); ++i)
	{
		ASSERT_NE(read[i], nullptr) << i;
		// The new record is written through the loaded tracker. Equal bytes mean that the units
		// have the same identity in the loaded battle as in the old one.
		EXPECT_EQ(Record(tracker, read[i]), records[i]) << std::hex << set.ids[i];
	}
	// A loaded defence acts on the loaded battle.
	EXPECT_TRUE(read[3]->Execute());
	CHeroArmy *army = dynamic_cast<CHeroArmy *>(combat->GetArmy(1));
	ASSERT_NE(army, nullptr);
	// The attacker was given a hero and a stack, but the hero is not counted among the units.
	ASSERT_EQ(army->units.size(), 1u);
	EXPECT_TRUE(army->units[0]->IsDefending());
}
} // namespace
