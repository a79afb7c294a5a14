// The hero's map object: walks driven by the world clock in 200 ms segments
// (steps in time, movement points, revealing, running out of points,
// cancelling, acting on objects at the end), the placement at a town and
// leaving its entrance, the record answers, and saving, loading and cloning
// in the middle of a walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fileio/chunkless_serializer.h"
#include "fileio/data_stream.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/map_object_creators.h"
#include "world/game/tests/adv_map_hero_test_world.h"
#include "world/game/world_population.h"
#include "world/state/world_cmd.h"

namespace
{
using namespace NHeroMapTest;

// Sends CAdvMapHero along cell paths and checks where it stands, what it has paid and what it
// still plans to do. StartMove turns the path into a list of step times, and every advance of the
// world clock carries out the steps that have come due. A walk ends at its last cell, at an object
// to act on, when the points run out, or at a cancel; the last two can leave the rest of the path
// for later. Arrivals at objects are recorded in Arrivals() unless a test switches to the default
// arrival.
class AdvMapHeroTest : public CHeroMapTest
{
};

// A visited object that counts its visits.
class CCountingObject : public CTestObject, public IAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CCountingObject);

public:
	int32_t nVisits = 0;

	CCountingObject() = default;
	// The active offset (0, 0) makes the object's own cell the one to act on, so a path that ends
	// there ends with an action.
	CCountingObject(IWorld *world, const TCell &cell) : CTestObject(world, cell, 0) { active.push_back(CVec2(0, 0)); }
	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override { ChangeValue(&nVisits, nVisits + 1); }
	// The object stays on the map, so one test can visit it twice.
	bool IsRemovedAfterVisit() override { return false; }
};

// A town whose visiting hero stands on the cell below it.
class CEntranceTown : public CTestTown
{
	OBJECT_BASIC_METHODS(CEntranceTown);

public:
	CEntranceTown() = default;
	CEntranceTown(IWorld *world, const TCell &cell, IPlayer *owner) : CTestTown(world, cell, 0, owner, u"Harbour") {}
	// One row further in y: a town at (8, 5) has its entrance at (8, 6).
	TCell GetEntranceCell() override { return TCell(GetCell().x, GetCell().y + 1); }
};

// Looks at floor 0 only, where these tests put their heroes.
bool IsExplored(IPlayer *player, const TCell &cell) { return player->GetExploredMap(0)->IsExplored(cell.x, cell.y); }

// Walks started at time 0 and later: after every segment the hero stands on
// the last cell whose step time the previous clock time had reached.
class WalkStartTest : public AdvMapHeroTest, public ::testing::WithParamInterface<uint32_t>
{
};

// Rebuilds the expected cell from the step times after each segment and then checks that the walk
// touched each path cell once and in order.
TEST_P(WalkStartTest, TheHeroStepsCellByCellAsTheClockPasses)
{
	SHeroWorld game(GetParam());
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 10), 1000);
	const TCellPath path = Line(TCell(3, 10), TCell(8, 10));
	EXPECT_FALSE(IsExplored(game.human, TCell(12, 10)));
	game.Walk(hero, path);
	ASSERT_TRUE(hero->IsMoving());
	// Copied before the clock moves, so the expectation does not rest on a list the hero may
	// change while walking.
	const std::vector<uint32_t> schedule(hero->GetStepTimes().begin(), hero->GetStepTimes().end());
	ASSERT_EQ(schedule.size(), path.size());
	// The first entry belongs to the cell the hero already stands on. A walk started at time 0
	// gets 1 instead, so a step time is never 0.
	EXPECT_EQ(schedule[0], std::max<uint32_t>(GetParam(), 1));
	// A straight cell is 2 world units: about 667 ms at the default speed.
	for (size_t i = 1; i < schedule.size(); ++i)
		EXPECT_NEAR(double(schedule[i] - schedule[0]), i * 2.0 / CAdvMapHero::DEFAULT_WALK_SPEED, 1.0) << i;
	EXPECT_EQ(hero->GetMoveEndTime(), schedule.back());

	std::vector<TCell> visited;
	// Five cells of about 667 ms need some 18 segments of 200 ms. The limit of 100 only keeps a
	// walk that never ends from hanging the run.
	for (int segment = 0; segment < 100 && hero->IsMoving(); ++segment)
	{
		// Steps are judged by the time before the advance. Started at 0, the second cell is due at
		// about 668, so the hero is still on the first cell after the segment from 600 and on the
		// second after the one from 800.
		const uint32_t previous = game.world->GetWorldTime();
		game.Advance();
		size_t due = 0;
		while (due < schedule.size() && schedule[due] <= previous)
			++due;
		// Nothing is due in the very first segment from time 0, because the first step time is 1;
		// the hero is then expected on its starting cell.
		const TCell expected = due == 0 ? path[0] : path[due - 1];
		ASSERT_EQ(hero->GetTile(), expected) << "after the segment from " << previous;
		// Repeated cells are folded into one, so the final comparison fails if a cell was skipped
		// or entered out of order.
		if (visited.empty() || !(visited.back() == hero->GetTile()))
			visited.push_back(hero->GetTile());
	}
	EXPECT_FALSE(hero->IsMoving());
	EXPECT_EQ(visited, std::vector<TCell>(path.begin(), path.end()));
	// Five road steps of 50 points; the map is revealed around the end.
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 1000 - 5 * 50);
	// The walk ends at (8, 10), so the cell 4 to the right is revealed and the one 12 to the right
	// is not.
	EXPECT_TRUE(IsExplored(game.human, TCell(12, 10)));
	EXPECT_FALSE(IsExplored(game.human, TCell(20, 10)));
	// Walking towards larger x gives a facing of a quarter turn.
	EXPECT_NEAR(hero->GetDirection(), float(M_PI / 2), 1e-5f);
	EXPECT_TRUE(hero->GetWalkPath().empty());
	EXPECT_TRUE(Arrivals().empty());
	EXPECT_FALSE(game.world->IsBusy());
}

// Time 0 covers the step time raised to 1, and 1000 covers an ordinary start in a running world.
INSTANTIATE_TEST_SUITE_P(StartTimes, WalkStartTest, ::testing::Values(0u, 1000u));

TEST_F(AdvMapHeroTest, AWalkCutShortByTheMovementPointsKeepsTheRestOfThePath)
{
	SHeroWorld game;
	// A cell in this row costs 100, so 250 points pay for two of the five steps.
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 250);
	game.Walk(hero, Line(TCell(3, 12), TCell(8, 12)));
	EXPECT_TRUE(hero->IsCutShort());
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetTile(), TCell(5, 12));
	// The 50 points left are too few for a third cell, and the walk does not keep them: the hero
	// ends with 0.
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 0);
	EXPECT_EQ(hero->GetWalkPath(), Path({TCell(6, 12), TCell(7, 12), TCell(8, 12)}));
	EXPECT_EQ(hero->GetDestination(), TCell(8, 12));
	// Without points nothing starts; the next day the walk goes on.
	hero->StartMove(game.world->GetWorldTime());
	// The refused start must not lose the remaining path, as the next start uses it.
	EXPECT_FALSE(hero->IsMoving());
	hero->GetHero()->SetMovementPoints(1000);
	hero->StartMove(game.world->GetWorldTime());
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetTile(), TCell(8, 12));
	// The three remaining cells cost 300 of the 1000.
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 700);
}

// The hero finishes the step it is in, since stopping at once would leave it between two cells.
// Later steps are dropped and not paid for.
TEST_F(AdvMapHeroTest, ACancelledWalkStopsAtTheStepTheTimeFallsInAndKeepsThePoints)
{
	SHeroWorld game;
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 1000);
	game.Walk(hero, Line(TCell(3, 12), TCell(9, 12)));
	game.Advance();
	game.Advance();
	game.Advance();
	// 600 ms in: the first step (666 ms) is not reached yet.
	const CObj<CCancelActionCmd> cancel = new CCancelActionCmd(game.world, hero);
	// Runs the cancel as a command, the way a player's order reaches the hero, and not by a direct
	// call.
	EXPECT_TRUE(ExecuteCommand(game.tracker, cancel));
	EXPECT_TRUE(hero->IsStopRequested());
	ASSERT_EQ(hero->GetStepTimes().size(), 1u);
	// Kept to show that the second cancel, 5000 ms later, does not move the stop to another step.
	const uint32_t stop = hero->GetStepTimes()[0];
	// A second cancel is ignored.
	hero->CancelMove(game.world->GetWorldTime() + 5000);
	EXPECT_EQ(hero->GetStepTimes().size(), 1u);
	EXPECT_EQ(hero->GetStepTimes()[0], stop);
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetTile(), TCell(4, 12));
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 900);
	// The path keeps its unwalked cells, so the hero can set out again later. The cut-short flag
	// stays false, as it stands for running out of points only.
	EXPECT_EQ(hero->GetWalkPath(), Line(TCell(5, 12), TCell(9, 12)));
	EXPECT_FALSE(hero->IsCutShort());
}

TEST_F(AdvMapHeroTest, CancellingPastEveryStepKeepsOnlyTheFirstStepTime)
{
	SHeroWorld game;
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 1000);
	game.Walk(hero, Line(TCell(3, 12), TCell(7, 12)));
	const uint32_t first = hero->GetStepTime(0);
	// One millisecond after the last step no step matches the time. Only the first step time is
	// kept, which belongs to the hero's own cell, so the hero never leaves (3, 12).
	hero->CancelMove(hero->GetMoveEndTime() + 1);
	ASSERT_EQ(hero->GetStepTimes().size(), 1u);
	EXPECT_EQ(hero->GetStepTime(0), first);
	// An index past the end of the list answers 0.
	EXPECT_EQ(hero->GetStepTime(1), 0u);
	// Not walking: nothing to cancel.
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetTile(), TCell(3, 12));
	hero->CancelMove(0);
	EXPECT_TRUE(hero->GetStepTimes().empty());
	EXPECT_FALSE(hero->IsMoving());
}

TEST_F(AdvMapHeroTest, AnObjectNextToTheHeroIsActedOnWithoutMoving)
{
	SHeroWorld game;
	CCountingObject *object = game.Place(new CCountingObject(game.world, TCell(5, 12)));
	CAdvMapHero *hero = game.AddHero(game.human, TCell(4, 12), 1000);
	// The path holds the hero's own cell and the object's cell. Both count as reachable, but the
	// object's cell is never stepped onto.
	hero->SetWalkPath(Path({TCell(4, 12), TCell(5, 12)}));
	EXPECT_TRUE(hero->EndsWithAction());
	EXPECT_EQ(hero->GetReachableCount(), 2);
	hero->StartMove(game.world->GetWorldTime());
	// The single step time is that of the own cell; the action takes the place of a second step.
	EXPECT_EQ(hero->GetStepTimes().size(), 1u);
	game.Advance();
	EXPECT_FALSE(hero->IsMoving());
	EXPECT_EQ(hero->GetTile(), TCell(4, 12));
	EXPECT_NEAR(hero->GetDirection(), float(M_PI / 2), 1e-5f);
	// Acting costs the same 100 points as entering the cell would, although the hero stays where
	// it is and only turns to face the object.
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 900);
	ASSERT_EQ(Arrivals().size(), 1u);
	EXPECT_EQ(Arrivals()[0].hero, static_cast<CObjectBase *>(hero));
	EXPECT_EQ(Arrivals()[0].object, static_cast<CObjectBase *>(object));
	EXPECT_TRUE(hero->GetWalkPath().empty());
}

TEST_F(AdvMapHeroTest, TheDefaultArrivalVisitsTheObject)
{
	// Replaces the recording arrival, so the object's own Visit runs and is counted.
	UseDefaultArrival();
	SHeroWorld game;
	CCountingObject *object = game.Place(new CCountingObject(game.world, TCell(5, 12)));
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 1000);
	game.Walk(hero, Line(TCell(3, 12), TCell(5, 12)));
	game.WalkUntilStopped(hero);
	// The hero stops one cell before the object and acts from there.
	EXPECT_EQ(hero->GetTile(), TCell(4, 12));
	EXPECT_EQ(object->nVisits, 1);
	// Visit runs the same arrival.
	hero->Visit(game.world, object);
	EXPECT_EQ(object->nVisits, 2);
}

// Whether a path ends with an action is decided when it is set, from what lies on its last cell.
// The town's active cell is an exception that the hero simply enters.
TEST_F(AdvMapHeroTest, ATownCellIsSteppedOntoAndOtherTargetsEndWithAnAction)
{
	SHeroWorld game;
	// The town's active cell is the one below it.
	game.Place(new CTestTown(game.world, TCell(10, 15), 0, game.human, u"Brightwater"));
	game.Place(new CCountingObject(game.world, TCell(6, 14)));
	CAdvMapHero *hero = game.AddHero(game.human, TCell(8, 16), 1000);
	hero->SetWalkPath(Path({TCell(9, 16), TCell(10, 16)}));
	EXPECT_FALSE(hero->EndsWithAction());
	hero->SetWalkPath(Path({TCell(7, 15), TCell(6, 14)}));
	EXPECT_TRUE(hero->EndsWithAction());
	// The cell (6, 15) lies next to the object at (6, 14) but not on it, so being near is not
	// enough for an action.
	hero->SetWalkPath(Path({TCell(7, 15), TCell(6, 15)}));
	EXPECT_FALSE(hero->EndsWithAction());
	hero->SetWalkPath(TCellPath());
	// An empty path has no last cell and answers (0, 0), which is also a real cell, so callers
	// must check for an empty path themselves.
	EXPECT_EQ(hero->GetDestination(), TCell(0, 0));
	// The path stays as it is while walking.
	hero->SetWalkPath(Path({TCell(9, 16)}));
	hero->StartMove(game.world->GetWorldTime());
	// Ignored while moving: the step times were made for the old path, and a new one would no
	// longer match them.
	hero->SetWalkPath(Path({TCell(8, 17)}));
	EXPECT_EQ(hero->GetDestination(), TCell(9, 16));
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetTile(), TCell(9, 16));
	// A step that does not match the path ends the walk where it is.
	hero->SetWalkPath(Path({TCell(10, 16)}));
	hero->StartMove(game.world->GetWorldTime());
	// The next cell of the path is (10, 16), so a step to (3, 3) stops the walk and leaves the
	// hero on (9, 16).
	hero->StepTo(3, 3);
	EXPECT_FALSE(hero->IsMoving());
	EXPECT_EQ(hero->GetTile(), TCell(9, 16));
}

TEST_F(AdvMapHeroTest, AWalkCutShortNextToAMonsterMeetsIt)
{
	SHeroWorld game;
	CTestMonster *monster = game.Place(new CTestMonster(game.world, TCell(7, 14), 0, 5, 12));
	// 300 points pay for exactly three cells, to (6, 13), which touches the monster at (7, 14)
	// diagonally.
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 13), 300);
	game.Walk(hero, Line(TCell(3, 13), TCell(9, 13)));
	game.WalkUntilStopped(hero);
	EXPECT_EQ(hero->GetTile(), TCell(6, 13));
	EXPECT_EQ(hero->GetHero()->GetMovementPoints(), 0);
	ASSERT_EQ(Arrivals().size(), 1u);
	EXPECT_EQ(Arrivals()[0].object, static_cast<CObjectBase *>(monster));
	// Unlike a plain cut-short walk, a meeting drops the rest of the path, so the hero does not
	// walk on by itself afterwards.
	EXPECT_TRUE(hero->GetWalkPath().empty());
}

TEST_F(AdvMapHeroTest, AHeroPlacedAtATownLeavesItsEntranceFree)
{
	SHeroWorld game;
	CEntranceTown *town = game.Place(new CEntranceTown(game.world, TCell(8, 5), game.human));
	game.human->AddTown(town);
	CHero *hero = game.MakeHero(game.human, 1000);
	IAdvMapHero *placed = PlaceHeroAtTown(game.world, town, hero);
	ASSERT_NE(placed, nullptr);
	CAdvMapHero *mapHero = dynamic_cast<CAdvMapHero *>(placed);
	ASSERT_NE(mapHero, nullptr);
	EXPECT_EQ(mapHero->GetTile(), TCell(8, 6));
	EXPECT_EQ(game.world->FindHero(hero), placed);
	EXPECT_TRUE(IsExplored(game.human, TCell(8, 10)));
	bool onFloor = false;
	// Searches the floor's object list, because being known to the world as a hero does not prove
	// that the object was put on the floor.
	for (const CObj<CObjectBase> &object : game.Floor()->GetObjects())
		onFloor = onFloor || object.GetPtr() == static_cast<CObjectBase *>(mapHero);
	EXPECT_TRUE(onFloor);
	// Registers the hero as the town's visitor. Walking off the entrance must clear this, or the
	// town would still name a hero who has left.
	town->SetHero(hero, false);
	game.Walk(mapHero, Line(TCell(8, 6), TCell(8, 8)));
	game.WalkUntilStopped(mapHero);
	EXPECT_EQ(mapHero->GetTile(), TCell(8, 8));
	EXPECT_EQ(town->GetHero(false), nullptr);
	// Without a town there is no cell to place the hero on, and the answer is null.
	EXPECT_EQ(PlaceHeroAtTown(game.world, nullptr, hero), nullptr);
}

TEST_F(AdvMapHeroTest, TheRecordAnswersAndThePopulationCreator)
{
	SHeroWorld game;
	NDb::SAdvMapHero *record = NHeroTest::MakeRecord<NDb::SAdvMapHero>(31);
	record->owner = 1;
	record->position = CVec3(4, 4, 0);
	CAdvMapHero *atPosition = game.AddHero(game.human, TCell(2, 2));
	// A hero made without a map record answers 0 for both class and number, which tells it from
	// one created from a record.
	EXPECT_EQ(atPosition->GetRecordClassId(), 0u);
	EXPECT_EQ(atPosition->GetRecordNumber(), 0);

	// The creator is shared by the whole program. It is put back right after the one call, before
	// any assertion can leave the test early.
	const TMapHeroCreator previous = SetMapHeroCreator(&CreateAdvMapHero);
	SMapPlacement placement;
	placement.vPosition = game.Centre(TCell(4, 4));
	IAdvMapHero *created = CreateMapHero(game.world, record, placement);
	SetMapHeroCreator(previous);
	CAdvMapHero *fromRecord = dynamic_cast<CAdvMapHero *>(created);
	ASSERT_NE(fromRecord, nullptr);
	// Holds a reference to the created hero until the test ends.
	const CObj<CObjectBase> held(fromRecord);
	EXPECT_EQ(fromRecord->GetRecordClassId(), NDb::SAdvMapHero::typeID);
	EXPECT_EQ(fromRecord->GetRecordNumber(), 31);
	// Owner 1 in the record leads to the human player.
	EXPECT_EQ(fromRecord->GetPlayer(), game.human.GetPtr());
	EXPECT_EQ(game.world->FindHero(fromRecord->GetHero()), created);
	EXPECT_EQ(fromRecord->GetActiveCells().size(), 1u);
}

TEST_F(AdvMapHeroTest, TheWalkAnimationAndTheEffectsGoToTheHerosFigure)
{
	SHeroWorld game;
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 1000);
	game.Walk(hero, Line(TCell(3, 12), TCell(5, 12)));
	const CAnimatedCreature *figure = hero->GetRenderObject()->GetFigure();
	// Three points for two steps, since the starting cell is included.
	ASSERT_EQ(figure->GetPathPoints().size(), 3u);
	EXPECT_EQ(figure->GetPathPoints()[2], game.Centre(TCell(5, 12)));
	EXPECT_EQ(figure->GetPathStartTime(), game.world->GetWorldTime());
	// Halfway through the first step the figure is between the two cells.
	CVec3 position;
	float facing = 0;
	// 333 ms is about half of the 667 ms a cell takes, so the figure has to be strictly between
	// the two cell centres while the hero's tile has not changed yet.
	hero->GetAnimatedPlacement(hero->GetStepTime(0) + 333, &position, &facing);
	EXPECT_GT(position.x, game.Centre(TCell(3, 12)).x);
	EXPECT_LT(position.x, game.Centre(TCell(4, 12)).x);

	const CRenderObject *look = hero->GetRenderObject();
	// Without a spell nothing is added and the given time comes back, so a caller that waits for
	// the returned time does not wait at all.
	EXPECT_EQ(hero->AddEffectAt(500, position, nullptr), 500u);
	EXPECT_TRUE(look->GetEffectsAt().empty());
	NDb::SSpell *spell = NHeroTest::MakeRecord<NDb::SSpell>(2);
	// With a spell the answer is the end of the effect, the start plus EFFECT_DURATION.
	EXPECT_EQ(hero->AddEffectAt(500, position, spell), 500u + CAdvMapHero::EFFECT_DURATION);
	ASSERT_EQ(look->GetEffectsAt().size(), 1u);
	EXPECT_EQ(look->GetEffectsAt()[0].time, 500u);
	hero->AddEffect(700, false);
	ASSERT_FALSE(look->GetVisibility().empty());
	EXPECT_EQ(look->GetVisibility().back().time, 700u);
	EXPECT_EQ(look->GetVisibility().back().visible, 0);
	// The returned time equals the start, so this animation adds no waiting time.
	EXPECT_EQ(hero->PlayAnimation(900, position, 1.0f), 900u);
}

// ---- Saved state --------------------------------------------------------------------------

// The object's state as the tracker snapshots it (other objects as their ids).
std::vector<uint8_t> Snapshot(CRMVersionTracker *tracker, CObjectBase *object)
{
	CMemoryStream stream;
	{
		// The inner block releases the saver before the buffer is read, so nothing writes to the
		// stream any more.
		const CObj<CChunklessSerializer> saver = new CChunklessSerializer(tracker, &stream, CHUNKLESS_WRITE);
		object->Serialize(*saver);
	}
	const char *data = stream.GetBuffer();
	// Copied out, as the buffer belongs to the local stream and ends with it.
	return std::vector<uint8_t>(data, data + stream.GetSize());
}

TEST_F(AdvMapHeroTest, ACloneSavesAsTheOriginalAndResetEmptiesTheObject)
{
	SHeroWorld game;
	// 250 points for five cells make this walk a cut-short one, so the clone has to carry that
	// flag as well as the path and the times.
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 250);
	game.Walk(hero, Line(TCell(3, 12), TCell(8, 12)));
	game.Advance();
	const CObj<CObjectBase> clone(hero->Clone());
	// Comparing the saved bytes covers every saved field at once, including any that have no
	// getter here.
	EXPECT_EQ(Snapshot(game.tracker, hero), Snapshot(game.tracker, clone));
	CAdvMapHero *copy = dynamic_cast<CAdvMapHero *>(clone.GetPtr());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetHero(), hero->GetHero());
	EXPECT_EQ(copy->GetWalkPath(), hero->GetWalkPath());
	EXPECT_EQ(copy->GetStepTimes(), hero->GetStepTimes());
	EXPECT_TRUE(copy->IsMoving());
	EXPECT_TRUE(copy->IsCutShort());
	// Resets the copy only. It must end up as an empty, usable object and not one marked as
	// destroyed.
	copy->DestroyContents();
	EXPECT_FALSE(copy->IsContentsDestroyed());
	EXPECT_EQ(copy->GetHero(), nullptr);
	EXPECT_TRUE(copy->GetWalkPath().empty());
	EXPECT_FALSE(copy->IsMoving());
}

TEST_F(AdvMapHeroTest, AWorldSavedMidWalkLoadsWithTheSameChecksumAndWalksOnIdentically)
{
	SHeroWorld game;
	// 450 points pay for four of the six cells, so both worlds must stop at (7, 12).
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 450);
	game.AddHero(game.computer, TCell(3, 16), 1000);
	game.Walk(hero, Line(TCell(3, 12), TCell(9, 12)));
	game.Advance();
	game.Advance();
	game.Advance();
	game.Advance();

	CObj<CRMVersionTracker> loadedTracker;
	CObj<CWorld> loadedWorld;
	LoadWorld(SaveWorld(&game.tracker, &game.world), &loadedTracker, &loadedWorld);
	ASSERT_TRUE(IsValid(loadedWorld));
	// Equal checksums right after loading show that nothing was lost or altered in the save before
	// the two worlds run on.
	EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());
	ASSERT_EQ(loadedWorld->GetHeroesOnMap().size(), 2u);
	CAdvMapHero *loaded = dynamic_cast<CAdvMapHero *>(loadedWorld->GetHeroesOnMap()[0].GetPtr());
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetWalkPath(), hero->GetWalkPath());
	EXPECT_EQ(loaded->GetStepTimes(), hero->GetStepTimes());
	EXPECT_TRUE(loaded->IsMoving());
	EXPECT_TRUE(loaded->IsCutShort());
	EXPECT_EQ(loaded->GetTile(), hero->GetTile());
	EXPECT_EQ(loaded->GetHero()->GetMovementPoints(), hero->GetHero()->GetMovementPoints());

	// Both worlds get the same 30 segments, 6000 ms in all, well over the 2700 ms or so that four
	// cells take.
	for (CWorld *world : {game.world.GetPtr(), loadedWorld.GetPtr()})
		for (int segment = 0; segment < 30; ++segment)
			world->SetWorldTime(world->GetWorldTime() + SEGMENT);
	// Both trackers close their current version before the checksums are compared, so that the
	// walk's changes are taken in on both sides alike.
	game.tracker->CommitVersion();
	loadedTracker->CommitVersion();
	EXPECT_EQ(loaded->GetTile(), TCell(7, 12));
	EXPECT_EQ(hero->GetTile(), TCell(7, 12));
	EXPECT_EQ(loadedTracker->GetCRC(), game.tracker->GetCRC());
}

TEST_F(AdvMapHeroTest, DamagedSavesLoadWithoutCrashing)
{
	SHeroWorld game;
	CAdvMapHero *hero = game.AddHero(game.human, TCell(3, 12), 450);
	game.Walk(hero, Line(TCell(3, 12), TCell(9, 12)));
	game.Advance();
	const std::vector<uint8_t> bytes = SaveWorld(&game.tracker, &game.world);
	// The step grows with the save, which gives at most 97 cuts for any size. The first cut is an
	// empty save.
	for (size_t cut = 0; cut < bytes.size(); cut += bytes.size() / 97 + 1)
	{
		std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
		CObj<CRMVersionTracker> tracker;
		CObj<CWorld> world;
		LoadWorld(damaged, &tracker, &world);
		// A cut that loses the world leaves nothing to call, and loading it without a crash is
		// enough.
		if (!IsValid(world))
			continue;
		// Whatever was loaded answers and walks without touching anything outside its lists.
		for (const CPtr<IAdvMapHero> &mapHero : world->GetHeroesOnMap())
			if (IsValid(mapHero))
			{
				mapHero->GetReachableCount();
				mapHero->CancelMove(world->GetWorldTime());
				// The cell (4, 12) is the next one on the saved path, so a hero that kept its walk
				// takes a real step here, while others have to refuse it.
				mapHero->StepTo(4, 12);
			}
		// One jump of 5000 ms is longer than the whole walk, so all step times still in the list
		// come due at once.
		world->SetWorldTime(world->GetWorldTime() + 5000);
	}
}
} // namespace
