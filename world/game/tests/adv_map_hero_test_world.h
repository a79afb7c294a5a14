#pragma once
// Shared by the tests of the hero's map object and the ship: the world
// tests' terrain (grass, a road along row 10, a lake in the top right corner)
// in a real world with two players, heroes placed as CAdvMapHero objects, the
// world clock advanced in 200 ms segments, and an arrival handler that
// records what the walks end at.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_ship.h"
#include "world/game/tests/world_test_game.h"
#include "world/rules/cell_geometry.h"

namespace NHeroMapTest
{
using namespace NWorld;
using namespace NWorldTest;

constexpr uint32_t SEGMENT = 200;
constexpr int32_t SHIP_RECORD = 71;

// What walks ended at: (hero object, object met).
struct SArrival
{
	CObjectBase *hero = nullptr;
	CObjectBase *object = nullptr;
};
inline std::vector<SArrival> &Arrivals()
{
	static std::vector<SArrival> arrivals;
	return arrivals;
}
inline void RecordArrival(IWorld *, IAdvMapHero *hero, CObjectBase *object) { Arrivals().push_back({hero, object}); }

// The ship type every ship of the tests shows.
inline NDb::SAdvMapBuildingShared *ShipType()
{
	NDb::SAdvMapBuildingShared *shared = NHeroTest::MakeRecord<NDb::SAdvMapBuildingShared>(SHIP_RECORD);
	shared->kind = CAdvMapShip::SHIP_BUILDING_KIND;
	return shared;
}

// Records installed, the arrival recorded unless a test wants the real one.
class CHeroMapTest : public CWorldRecordsTest
{
protected:
	void SetUp() override
	{
		CWorldRecordsTest::SetUp();
		ShipType();
		Arrivals().clear();
		previousArrival = SetHeroArrival(&RecordArrival);
	}
	void TearDown() override
	{
		SetHeroArrival(previousArrival);
		Arrivals().clear();
		CWorldRecordsTest::TearDown();
	}
	void UseDefaultArrival() { SetHeroArrival(nullptr); }

private:
	THeroArrival previousArrival = nullptr;
};

struct SHeroWorld
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorld> world;
	CPtr<IPlayer> human;
	CPtr<IPlayer> computer;

	explicit SHeroWorld(uint32_t time = 1000)
	{
		world = CreateWorld(tracker, 3, time);
		world->AddFloor(MakeTestTerrain());
		human = CreatePlayer(world, 1, PLAYER_HUMAN);
		computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		human->InitExploredMaps(world);
		computer->InitExploredMaps(world);
		tracker->CommitVersion();
	}
	IAdvMapFloor *Floor() const { return world->GetFloor(0); }
	CVec3 Centre(const TCell &cell) const { return TileToWorldOnFloor(cell, Floor()->GetTerrain()); }
	CHero *MakeHero(IPlayer *player, int32_t points)
	{
		CHero *hero = CreateHeroForPlayer(player, tracker, NHeroTest::HeroInfo(1, 2));
		hero->AddCreatures(CreateCreature(tracker, 2, 20), -1);
		hero->SetMovementPoints(points);
		return hero;
	}
	// A hero of the player on the map at the cell, with the movement points.
	CAdvMapHero *AddHero(IPlayer *player, const TCell &cell, int32_t points = 1000)
	{
		const CObj<CAdvMapHero> mapHero = new CAdvMapHero(world, MakeHero(player, points), Centre(cell), 0);
		Floor()->AddObject(mapHero);
		world->AddHero(mapHero);
		return mapHero;
	}
	CAdvMapShip *AddShip(const TCell &cell)
	{
		SMapPlacement placement;
		placement.vPosition = Centre(cell);
		const CObj<CAdvMapShip> ship = new CAdvMapShip(world, ShipType(), placement);
		Floor()->AddObject(ship);
		return ship;
	}
	template <class T> T *Place(T *object)
	{
		Floor()->AddObject(object);
		return object;
	}
	// One command segment: the changes committed, the history dropped.
	void Segment()
	{
		const int32_t version = tracker->CommitVersion();
		tracker->DropVersionsBefore(version);
	}
	void Advance()
	{
		world->SetWorldTime(world->GetWorldTime() + SEGMENT);
		Segment();
	}
	void WalkUntilStopped(IAdvMapHero *hero)
	{
		for (int i = 0; i < 500 && hero->IsMoving(); ++i)
			Advance();
	}
	// The hero is given the path and starts at the world's time.
	void Walk(CAdvMapHero *hero, const TCellPath &path)
	{
		hero->SetWalkPath(path);
		hero->StartMove(world->GetWorldTime());
		Segment();
	}
};

// The cells from one cell to another along a row or a column, both included.
inline TCellPath Line(const TCell &from, const TCell &to)
{
	TCellPath path;
	const int32_t dx = to.x > from.x ? 1 : (to.x < from.x ? -1 : 0);
	const int32_t dy = to.y > from.y ? 1 : (to.y < from.y ? -1 : 0);
	for (TCell cell = from;; cell = TCell(cell.x + dx, cell.y + dy))
	{
		path.push_back(cell);
		if (cell == to)
			break;
	}
	return path;
}

inline TCellPath Path(std::initializer_list<TCell> cells)
{
	TCellPath path;
	for (const TCell &cell : cells)
		path.push_back(cell);
	return path;
}
} // namespace NHeroMapTest
