/*
 * Gives tests small map objects whose state can be read back directly, so that world rules run
 * without real game content. The shared base holds position, floor and cell lists, and the derived
 * classes add just the fields their interfaces report. A hero's walk runs in a fixed order:
 * SetWalkPath stores the cells, StartMove gives them times, and StepTo then consumes one cell per
 * call while paying its cost. Objects reach the world through the helpers at the end, which hand
 * them to a floor and, for heroes, also to the world's hero list.
 */
#pragma once
// Stand-ins of the adventure-map objects for the tests of the world, its
// clock and the movement rules: a hero on the map that walks its path cell by
// cell as the world time passes, a wandering monster, an owned mine, a town,
// a dwelling, a treasure, a ship, a shipyard and paired buildings. They are
// world objects of the world's tracker, saved and rolled back like the real
// ones, and implement just what the world and the rules ask of them.
#include <cstdint>
#include <initializer_list>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/movement_rules.h"
#include "world/game/world.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"
#include "world/state/rm_base.h"
#include "world/state/world_interface.h"

namespace NWorldTest
{
using namespace NWorld;

// Walks from world to floor to terrain and gives null as soon as one link is missing, so callers
// need no checks of their own before asking.
inline const NVisit::STerrainInfo *TerrainOf(IWorld *world, int floor)
{
	IAdvMapFloor *mapFloor = world != nullptr ? world->GetFloor(floor) : nullptr;
	ITerrain *terrain = mapFloor != nullptr ? mapFloor->GetTerrain() : nullptr;
	return terrain != nullptr ? terrain->GetTerrainInfo() : nullptr;
}

// Converts through the terrain of the given floor, so the floor must already have its terrain when
// an object is built for the result to take that terrain into account. A missing terrain is passed
// on as null.
inline CVec3 CellCentre(IWorld *world, int floor, const TCell &cell)
{
	return TileToWorld(float(cell.x), float(cell.y), TerrainOf(world, floor));
}

// Exists because the cell lists are nstl vectors: it copies a braced list into one, keeping the
// order given.
inline nstl::vector<CVec2> Cells(std::initializer_list<CVec2> cells)
{
	nstl::vector<CVec2> result;
	for (const CVec2 &cell : cells)
		result.push_back(cell);
	return result;
}

// Position, floor and cell lists of every stand-in.
class CTestObject : public CRMBase, public IAdvMapObject
{
public:
	// A CPtr does not keep its target alive, so an object placed in the world does not hold that
	// world in memory.
	CPtr<IWorld> pWorld;
	CVec3 vPosition;
	float fDirection = 0;
	int32_t nFloor = 0;
	nstl::vector<CVec2> footprint;
	nstl::vector<CVec2> active;
	uint8_t bEnabled = 1;

	CTestObject() = default;
	// The world must not be null here, since its tracker is read for the base class before
	// anything else. The position is worked out from the arguments and not from the members, so it
	// does not depend on the order in which the fields are declared.
	CTestObject(IWorld *world, const TCell &cell, int32_t floor)
		: CRMBase(world->GetVersionTracker()), pWorld(world), vPosition(CellCentre(world, floor, cell)), nFloor(floor)
	{
	}

	// MarkChanged comes before the write, as in the other setters here; a new setter should keep
	// that order for rollback to see the change.
	void SetPosition(const CVec3 &position) override
	{
		MarkChanged();
		vPosition = position;
	}
	CVec3 GetPosition() override { return vPosition; }
	float GetDirection() override { return fDirection; }
	int GetFloor() override { return nFloor; }
	const nstl::vector<CVec2> &GetFootprintCells() override { return footprint; }
	const nstl::vector<CVec2> &GetActiveCells() override { return active; }
	bool IsEnabled() override { return bEnabled != 0; }
	TCell GetCell() { return GetObjectCell(this); }

	// The base part goes first and the fields are numbered from 2. Derived classes start again at
	// 2 inside their own part, so a new field needs a number unused in its own class only.
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.AddPtr(2, &pWorld);
		saver.Add(3, &vPosition);
		saver.Add(4, &fDirection);
		saver.Add(5, &nFloor);
		saver.Add(6, &footprint);
		saver.Add(7, &active);
		saver.Add(8, &bEnabled);
		return 0;
	}
};

// What a hero's presentation was asked for: 0 hide, 1 show, 2 effect, 3 place.
struct SShown
{
	// Fields that do not apply to a kind keep their zero defaults, which lets a test compare whole
	// records with the defaulted equality: a show at time 1000 is {1000, 1, 0, default position}.
	uint32_t nTime = 0;
	int32_t nKind = 0;
	int32_t nSpell = 0;
	CVec3 vPosition;

	bool operator==(const SShown &) const = default;
};

// A hero on the map: its walk path (the cells still to step to) and the time
// each is reached, STEP_TIME apart from the start of the walk.
class CTestHero : public CTestObject, public IAdvMapHero
{
	OBJECT_BASIC_METHODS(CTestHero);

public:
	// With a start at 1000, a path of three cells is reached at 1300, 1600 and 1900.
	static constexpr uint32_t STEP_TIME = 300;

	// An owning reference: the map object keeps its hero alive, so dropping the map object may
	// also drop the hero.
	CObj<CHero> pHero;
	TCellPath path;
	// Runs parallel to path once StartMove has filled it: entry i is the arrival time at path[i].
	// It is empty between SetWalkPath and StartMove.
	nstl::vector<uint32_t> stepTimes;
	uint8_t bMoving = 0;
	uint8_t bShip = 0;
	nstl::vector<SShown> shown;

	CTestHero() = default;
	CTestHero(IWorld *world, CHero *hero, const TCell &cell, int32_t floor) : CTestObject(world, cell, floor), pHero(hero)
	{
		active.push_back(CVec2(0, 0));
	}

	CHero *GetHero() override { return pHero; }
	IPlayer *GetPlayer() override { return IsValid(pHero) ? pHero->GetPlayer() : nullptr; }
	bool IsMoving() override { return bMoving != 0; }
	// Gives the time of the last cell of the whole path, even when the movement points run out
	// earlier. It is 0 before StartMove and after the last step.
	uint32_t GetMoveEndTime() override { return stepTimes.empty() ? 0 : stepTimes.back(); }
	// An index outside the list gives 0, which the world clock reads as "no step due" and stops
	// at.
	uint32_t GetStepTime(int index) override
	{
		return index >= 0 && index < int(stepTimes.size()) ? stepTimes[size_t(index)] : 0;
	}
	// A path from the finder starts with the hero's own cell, which is not a step.
	void SetWalkPath(const TCellPath &newPath) override
	{
		MarkChanged();
		path.clear();
		// Cells equal to the hero's own are dropped only while nothing has been stored yet. From
		// (5,5), the path (5,5), (5,6), (5,5) becomes (5,6), (5,5), so a later return to the start
		// is kept.
		for (const TCell &cell : newPath)
			if (!(path.empty() && cell == GetCell()))
				path.push_back(cell);
		// The old times belong to the old path. Clearing them and the moving flag leaves the hero
		// standing until StartMove is called again.
		stepTimes.clear();
		bMoving = 0;
	}
	const TCellPath &GetWalkPath() override { return path; }
	// Counts the steps the hero can still pay for by asking the movement rules, so the answer
	// shrinks as points are spent.
	int GetReachableCount() override
	{
		TCellPath full;
		// The rules get the path with the hero's own cell in front, which SetWalkPath had removed.
		// With that cell at index 0, an end of 3 stands for three steps; a negative end is
		// returned as 0.
		full.push_back(GetCell());
		for (const TCell &cell : path)
			full.push_back(cell);
		int32_t total = 0;
		const int end = GetReachablePathEnd(pHero, &total, pWorld, TerrainOf(pWorld, nFloor), full);
		return end > 0 ? end : 0;
	}
	void StartMove(uint32_t time) override
	{
		MarkChanged();
		stepTimes.clear();
		// The first cell is reached one full STEP_TIME after the start, hence i + 1. Cells beyond
		// the hero's reach get times too, but the clock looks only at the reachable ones.
		for (size_t i = 0; i < path.size(); ++i)
			stepTimes.push_back(time + uint32_t(i + 1) * STEP_TIME);
		// A hero with an empty path or without enough points for the first cell does not start
		// moving, though the times are set.
		bMoving = GetReachableCount() > 0 ? 1 : 0;
	}
	// Moves the hero to the given cell without comparing it with the front of the path, so the
	// caller must pass the next path cell. On a non-empty path StartMove must have run before,
	// because an entry of stepTimes is removed as well.
	void StepTo(int32_t x, int32_t y) override
	{
		MarkChanged();
		const TCell cell(x, y);
		// The cost depends on the cell being left, so it has to be taken before vPosition changes
		// below.
		const int32_t cost = GetStepCost(pHero, pWorld, TerrainOf(pWorld, nFloor), GetCell(), cell);
		pHero->SetMovementPoints(pHero->GetMovementPoints() - cost);
		vPosition = CellCentre(pWorld, nFloor, cell);
		if (!path.empty())
		{
			// Both lists lose their front together, so index 0 remains the next step in each.
			path.erase(path.begin());
			stepTimes.erase(stepTimes.begin());
		}
		// Evaluated last because the reach depends on the new position, the reduced points and the
		// shortened path. When the points run out the hero stops but keeps the rest of the path.
		bMoving = !path.empty() && GetReachableCount() > 0 ? 1 : 0;
	}
	bool HasShip() override { return bShip != 0; }
	void AddEffect(uint32_t time, bool visible) override
	{
		MarkChanged();
		shown.push_back(SShown{time, visible ? 1 : 0, 0, CVec3()});
	}
	// Without a spell nothing is recorded and the time comes back unchanged. Otherwise the result
	// is 2500 later, so a call at 1000 returns 3500.
	uint32_t AddEffectAt(uint32_t time, const CVec3 &position, NDb::SSpell *spell) override
	{
		if (spell == nullptr)
			return time;
		MarkChanged();
		shown.push_back(SShown{time, 2, spell->GetRecordNumber(), position});
		return time + 2500;
	}
	// Takes no world time: the time returned is the one passed in. The float argument is not
	// recorded.
	uint32_t PlayAnimation(uint32_t time, const CVec3 &position, float) override
	{
		MarkChanged();
		shown.push_back(SShown{time, 3, 0, position});
		return time;
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.Add(2, &pHero);
		saver.Add(3, &path);
		saver.Add(4, &stepTimes);
		saver.Add(5, &bMoving);
		saver.Add(6, &bShip);
		saver.Add(7, &shown);
		return 0;
	}
};

// A band of wandering creatures that grows by a tenth every week.
class CTestMonster : public CTestObject, public IAdvMapInteractive, public IAdvMapMonster, public IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CTestMonster);

public:
	int32_t nCreature = 0;
	int32_t nCount = 0;

	CTestMonster() = default;
	CTestMonster(IWorld *world, const TCell &cell, int32_t floor, int32_t creature, int32_t count)
		: CTestObject(world, cell, floor), nCreature(creature), nCount(count)
	{
		// The offset (0, 0) makes the band's own cell the active one, while the footprint stays
		// empty.
		active.push_back(CVec2(0, 0));
	}

	using CTestObject::Visit;
	// Visiting changes nothing here; a test sees only what the world does around the call. The
	// using line above keeps the inherited Visit from being hidden by this one.
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return true; }
	int32_t GetStrengthClass() override { return 1; }
	int32_t GetDisposition() override { return 2; }
	// Integer division drops the remainder: a band of 10 becomes 11 and one of 25 becomes 27,
	// while a band below 10 stays as it is.
	void WeeklyUpdate(IWorld *) override { ChangeValue(&nCount, nCount + nCount / 10); }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.Add(2, &nCreature);
		saver.Add(3, &nCount);
		return 0;
	}
};

// The weekly spawn of a creature week: a band of 10.
inline CObjectBase *SpawnTestMonster(IWorld *world, int32_t creature, const SMapPlacement &placement)
{
	// Turns the placement back into a cell, from which the constructor computes the position anew.
	// The object is returned without being added to a floor, since SpawnMonsters does that with
	// the result.
	return new CTestMonster(world, WorldToTile(placement.vPosition.x, placement.vPosition.y), placement.nFloor, creature, 10);
}

// An owned object with a daily production (a mine): three cells wide, entered from below.
class CTestMine : public CTestObject, public IAdvMapInteractive, public IAdvMapFlagged
{
	OBJECT_BASIC_METHODS(CTestMine);

public:
	CPtr<IPlayer> pOwner;
	SResources production;

	CTestMine() = default;
	CTestMine(IWorld *world, const TCell &cell, int32_t floor, IPlayer *owner, const SResources &daily)
		: CTestObject(world, cell, floor), pOwner(owner), production(daily)
	{
		// Offsets from the mine's own cell: at (10, 10) they cover (9, 10) to (11, 10), and the
		// active cell below is (10, 11).
		footprint = Cells({CVec2(-1, 0), CVec2(0, 0), CVec2(1, 0)});
		active = Cells({CVec2(0, 1)});
	}

	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	IPlayer *GetOwner() override { return pOwner; }
	// Overwrites the target instead of adding to it; RecomputeIncome does the adding.
	void GetProduction(SResources *out) override { *out = production; }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.AddPtr(2, &pOwner);
		saver.Add(3, &production);
		return 0;
	}
};

// A town: a name, an owner, its daily updates counted.
class CTestTown : public CTestObject, public IAdvMapInteractive, public IAdvMapFlagged, public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CTestTown);

public:
	CPtr<IPlayer> pOwner;
	nstl::wstring name;
	int32_t nDays = 0;
	CObj<CHero> pGarrison;
	CObj<CHero> pVisiting;

	CTestTown() = default;
	CTestTown(IWorld *world, const TCell &cell, int32_t floor, IPlayer *owner, const nstl::wstring &townName)
		: CTestObject(world, cell, floor), pOwner(owner), name(townName)
	{
		// Two rows of three cells, the town's own row and the one at y - 1, with the entrance
		// outside them at y + 1.
		footprint = Cells({CVec2(-1, 0), CVec2(0, 0), CVec2(1, 0), CVec2(-1, -1), CVec2(0, -1), CVec2(1, -1)});
		active = Cells({CVec2(0, 1)});
	}

	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	IPlayer *GetOwner() override { return pOwner; }
	// The flag picks the slot to write, and the other slot is left alone. Moving a hero between
	// garrison and gate therefore takes two calls, one of them with null.
	void SetHero(CHero *hero, bool garrison) override
	{
		MarkChanged();
		(garrison ? pGarrison : pVisiting) = hero;
	}
	CHero *GetHero(bool garrison) override { return garrison ? pGarrison : pVisiting; }
	void NewDay(IWorld *) override { ChangeValue(&nDays, nDays + 1); }
	nstl::wstring GetName() override { return name; }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.AddPtr(2, &pOwner);
		saver.Add(3, &name);
		saver.Add(4, &nDays);
		saver.Add(5, &pGarrison);
		saver.Add(6, &pVisiting);
		return 0;
	}
};

// An owned dwelling: the growth it moved into its owner's towns, its weeks.
class CTestDwelling : public CTestObject,
					  public IAdvMapInteractive,
					  public IAdvMapFlagged,
					  public IAdvMapDwelling,
					  public IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CTestDwelling);

public:
	CPtr<IPlayer> pOwner;
	int32_t nGrowth = 0;
	int32_t nWeeks = 0;

	CTestDwelling() = default;
	CTestDwelling(IWorld *world, const TCell &cell, int32_t floor, IPlayer *owner) : CTestObject(world, cell, floor), pOwner(owner)
	{
		footprint = Cells({CVec2(0, 0)});
		active = Cells({CVec2(0, 1)});
	}

	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	IPlayer *GetOwner() override { return pOwner; }
	bool CanHire() override { return true; }
	// Reached through UpdateDwellingsOf. It sums the deltas, so +5 followed by -5 ends at 0, and
	// without an owner nothing is counted.
	void AdjustOwnerTowns(IWorld *, int32_t delta) override
	{
		if (pOwner)
			ChangeValue(&nGrowth, nGrowth + delta);
	}
	void WeeklyUpdate(IWorld *) override { ChangeValue(&nWeeks, nWeeks + 1); }

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.AddPtr(2, &pOwner);
		saver.Add(3, &nGrowth);
		saver.Add(4, &nWeeks);
		return 0;
	}
};

// Collected by stepping onto it.
class CTestTreasure : public CTestObject, public IAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CTestTreasure);

public:
	CTestTreasure() = default;
	CTestTreasure(IWorld *world, const TCell &cell, int32_t floor) : CTestObject(world, cell, floor)
	{
		active.push_back(CVec2(0, 0));
	}
	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return true; }
	int Serialize(IBinSaver &saver) override { return CTestObject::Serialize(saver); }
};

// A ship that is not removed by a visit. To be found by cell it must be in the world's ship list
// as well as carry the right floor and position.
class CTestShip : public CTestObject, public IAdvMapInteractive, public IAdvMapShip
{
	OBJECT_BASIC_METHODS(CTestShip);

public:
	// Stays null until a test sets it; the constructor puts nobody aboard. As a CPtr it does not
	// keep the hero alive.
	CPtr<IAdvMapHero> pAboard;

	CTestShip() = default;
	CTestShip(IWorld *world, const TCell &cell, int32_t floor) : CTestObject(world, cell, floor)
	{
		active.push_back(CVec2(0, 0));
	}
	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	IAdvMapHero *GetHero() override { return pAboard; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.AddPtr(2, &pAboard);
		return 0;
	}
};

// Has neither footprint nor active cells after construction, so a test that needs them must fill
// the lists itself.
class CTestShipyard : public CTestObject, public IAdvMapInteractive, public IAdvMapShipyard
{
	OBJECT_BASIC_METHODS(CTestShipyard);

public:
	CTestShipyard() = default;
	CTestShipyard(IWorld *world, const TCell &cell, int32_t floor) : CTestObject(world, cell, floor) {}
	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	int Serialize(IBinSaver &saver) override { return CTestObject::Serialize(saver); }
};

// A building that sends its visitor on to another building of its group.
class CTestPairedBuilding : public CTestObject, public IAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CTestPairedBuilding);

public:
	int32_t nGroup = 0;

	CTestPairedBuilding() = default;
	CTestPairedBuilding(IWorld *world, const TCell &cell, int32_t floor, int32_t group)
		: CTestObject(world, cell, floor), nGroup(group)
	{
		active.push_back(CVec2(0, 0));
	}
	using CTestObject::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return false; }
	bool IsPairedWith(IAdvMapObject *other) override
	{
		// The cast gives null both for a null argument and for an object of another class, and
		// either means "not paired". The group is the sole criterion, so a building also matches
		// itself.
		CTestPairedBuilding *building = dynamic_cast<CTestPairedBuilding *>(other);
		return building != nullptr && building->nGroup == nGroup;
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestObject>(this);
		saver.Add(2, &nGroup);
		return 0;
	}
};

// Places an object on a floor of the world.
template <class T> T *Place(IWorld *world, int floor, T *object)
{
	// The floor index must exist, as the result of GetFloor is used unchecked. The object is
	// returned with its own type, so a test can go on using it without a cast.
	world->GetFloor(floor)->AddObject(object);
	return object;
}

// Puts a hero on the map: on the floor and in the world's heroes.
inline CTestHero *PlaceHero(IWorld *world, CHero *hero, const TCell &cell, int floor = 0)
{
	// The floor takes the object before the world's hero list does: that list holds CPtr entries,
	// which do not own the hero.
	CTestHero *mapHero = Place(world, floor, new CTestHero(world, hero, cell, floor));
	// Needed in addition to the floor, because the clock, FindHero and IsBusy look only through
	// the world's hero list.
	world->AddHero(mapHero);
	return mapHero;
}
} // namespace NWorldTest

REGISTER_CLASS(0x7E57D001, NWorldTest::CTestHero)
REGISTER_CLASS(0x7E57D002, NWorldTest::CTestMonster)
REGISTER_CLASS(0x7E57D003, NWorldTest::CTestMine)
REGISTER_CLASS(0x7E57D004, NWorldTest::CTestTown)
REGISTER_CLASS(0x7E57D005, NWorldTest::CTestDwelling)
REGISTER_CLASS(0x7E57D006, NWorldTest::CTestTreasure)
REGISTER_CLASS(0x7E57D007, NWorldTest::CTestShip)
REGISTER_CLASS(0x7E57D008, NWorldTest::CTestShipyard)
REGISTER_CLASS(0x7E57D009, NWorldTest::CTestPairedBuilding)
