/*
 * Keeps the state of one side and marks the player changed only when something really changes, so
 * setting an equal value or clearing an empty set leaves it unmarked. Heroes move between the
 * active list and the pool, and the income follows the active list: it grows when a hero joins and
 * shrinks when one leaves. Explored maps are created by InitExploredMaps, and until then reveals
 * find no map and do nothing. Reveals go through RevealArea, which clips to the map, down to
 * single cells that mark both map and player.
 */
#include "world/kingdom/player.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/hero.h"
#include "world/rules/hero_rules.h"
#include "world/state/version_tracker.h"
#include "world/state/world_interface.h"

REGISTER_CLASS(NWorld::CPlayer::CLASS_ID, NWorld::CPlayer)
REGISTER_CLASS(CRMBoolArray2D::CLASS_ID, CRMBoolArray2D)

bool CRMBoolArray2D::SetCell(int x, int y, bool explored)
{
	// The bounds test has to come first, since the cell is read only when it lies inside the map.
	if (!value.IsInside(x, y) || value.Get(x, y) == explored)
		return false;
	MarkChanged();
	value.Get(x, y) = explored;
	++nChangeCount;
	return true;
}

namespace NWorld
{
namespace
{
// Floors 0 and 1 have explored maps.
constexpr int EXPLORED_FLOORS = 2;
// The radius revealed around every cell of an owned object.
constexpr int32_t OWNED_OBJECT_RADIUS = 2;

struct SCell
{
	int32_t x;
	int32_t y;
};

SCell CellOf(IAdvMapObject *object)
{
	const CVec3 position = object->GetPosition();
	return SCell{WorldToCell(position.x), WorldToCell(position.y)};
}

// A covered cell: the offset added to the object's cell, truncated toward zero.
SCell OffsetCell(const SCell &cell, const CVec2 &offset)
{
	// With cell 3 an offset of -0.5 gives 2.5 and so cell 2, but with cell 0 it gives -0.5 and
	// stays at cell 0.
	return SCell{int32_t(offset.x + float(cell.x)), int32_t(offset.y + float(cell.y))};
}
} // namespace

CPlayer::CPlayer(CRMVersionTracker *tracker, int32_t id, int32_t kind) : CRMBase(tracker), nKind(kind), nID(id) {}

ICombat *CPlayer::GetCombat() const { return pCombat.GetPtr(); }

ITown *CPlayer::GetTown() const { return pTown.GetPtr(); }

ICutscene *CPlayer::GetCutscene() const { return pCutscene.GetPtr(); }

void CPlayer::SetTown(ITown *town)
{
	if (pTown != town)
	{
		MarkChanged();
		pTown = town;
	}
}

void CPlayer::SetCombat(ICombat *combat)
{
	if (pCombat != combat)
	{
		MarkChanged();
		pCombat = combat;
	}
}

void CPlayer::SetCutscene(ICutscene *cutscene)
{
	if (pCutscene != cutscene)
	{
		MarkChanged();
		pCutscene = cutscene;
	}
}

void CPlayer::SetFlag(bool flag) { ChangeValue(&bFlag, uint8_t(flag ? 1 : 0)); }

// The caller must not add a hero that is already listed: there is no test for it, and its daily
// income would be counted a second time. A hero earning 250 gold lifts an income of 0 to 250.
void CPlayer::AddHero(CHero *hero)
{
	if (hero == nullptr)
		return;
	MarkChanged();
	heroes.push_back(hero);
	SResources heroIncome;
	hero->GetDailyIncome(&heroIncome);
	SResources total;
	SetIncome(income.Add(&total, heroIncome));
}

void CPlayer::AddTown(IAdvMapTown *town)
{
	MarkChanged();
	towns.push_back(town);
}

// Only the first match goes, and the loop ends there because erasing shifts the entries behind it.
// An unknown town leaves the player unmarked.
void CPlayer::RemoveTown(IAdvMapTown *town)
{
	for (size_t i = 0; i < towns.size(); ++i)
	{
		if (towns[i] == town)
		{
			MarkChanged();
			towns.erase(towns.begin() + i);
			return;
		}
	}
}

void CPlayer::SetResources(const SResources &value) { ChangeValue(&resources, value); }

void CPlayer::SetIncome(const SResources &value) { ChangeValue(&income, value); }

void CPlayer::SetVisited(int32_t key)
{
	if (visited.count(key) != 0)
		return;
	MarkChanged();
	// The presence of the key is what counts as visited; the stored 1 is not looked at by
	// IsVisited.
	visited[key] = 1;
}

void CPlayer::SetVisitedThisWeek(int32_t key)
{
	if (visitedThisWeek.count(key) != 0)
		return;
	MarkChanged();
	visitedThisWeek[key] = 1;
}

void CPlayer::ClearWeeklyVisits()
{
	if (visitedThisWeek.empty())
		return;
	MarkChanged();
	visitedThisWeek.clear();
}

// Empties both hero places of the player's towns first, even for a hero that is not in the list,
// and then undoes AddHero if the hero is found.
void CPlayer::RemoveHero(CHero *hero)
{
	// Copied: clearing a hero place may release the last reference of a town.
	const nstl::vector<CPtr<IAdvMapTown>> ownTowns = towns;
	for (const CPtr<IAdvMapTown> &town : ownTowns)
	{
		if (!IsValid(town))
			continue;
		if (town->GetHero(true) == hero)
			town->SetHero(nullptr, true);
		if (town->GetHero(false) == hero)
			town->SetHero(nullptr, false);
	}
	for (size_t i = 0; i < heroes.size(); ++i)
	{
		if (heroes[i] != hero)
			continue;
		// The reference is held until the income is taken out.
		const CObj<CHero> held = heroes[i];
		// The income is asked for afresh, not remembered from AddHero, so a change in the hero's
		// earnings in between must already have reached the player's income, or the subtraction
		// would not balance.
		SResources heroIncome;
		hero->GetDailyIncome(&heroIncome);
		SResources total;
		SetIncome(income.Subtract(&total, heroIncome));
		MarkChanged();
		heroes.erase(heroes.begin() + i);
		return;
	}
}

void CPlayer::PoolHeroWithStartingArmy(CHero *hero)
{
	if (hero == nullptr)
		return;
	hero->ResetToStartingArmy();
	PoolHero(hero);
}

void CPlayer::PoolHero(CHero *hero)
{
	if (hero == nullptr)
		return;
	MarkChanged();
	// The pool takes its reference before RemoveHero drops the one in the list, so the hero
	// outlives the move.
	heroPool.push_back(hero);
	RemoveHero(hero);
}

CHero *CPlayer::GetLastPooledHero() const { return heroPool.empty() ? nullptr : heroPool.back().GetPtr(); }

// The last pool entry is dropped without comparing it with the hero, so the caller passes the one
// GetLastPooledHero gave. Joining the list first keeps the hero referenced while the pool lets go.
void CPlayer::TakePooledHero(CHero *hero)
{
	AddHero(hero);
	if (!heroPool.empty())
	{
		MarkChanged();
		heroPool.pop_back();
	}
}

void CPlayer::LeaveTown()
{
	// Keeps the open town alive while its hero place is emptied and the player gives up its own
	// reference.
	const CObj<ITown> town = pTown;
	if (town == nullptr)
		return;
	if (IAdvMapTown *mapTown = town->GetAdvMapTown())
		mapTown->SetHero(nullptr, false);
	SetTown(nullptr);
}

void CPlayer::ExitTown() { SetTown(nullptr); }

CRMBoolArray2D *CPlayer::GetExploredMap(int floor) const
{
	if (floor < 0 || floor >= int(exploredMaps.size()))
		return nullptr;
	return exploredMaps[size_t(floor)].GetPtr();
}

// Expects a cell inside the map. Outside, IsExplored answers false and a reveal would mark the
// player although SetCell refuses the cell; RevealArea clips beforehand for this reason.
void CPlayer::SetExploredCell(CRMBoolArray2D *map, int32_t x, int32_t y, bool value)
{
	if (map->IsExplored(x, y) == value)
		return;
	MarkChanged();
	map->SetCell(x, y, value);
}

void CPlayer::RevealArea(int floor, int32_t centreX, int32_t centreY, int32_t radius, bool value)
{
	CRMBoolArray2D *map = GetExploredMap(floor);
	// A radius of -1 has to be refused here: its square is 1, so the centre cell would still pass
	// the distance test below.
	if (!IsValid(map) || radius < 0)
		return;
	// Only the part of the square around the centre that lies on the map is walked.
	const int64_t r = radius;
	// The sums and squares are taken in 64 bits so that large centres or radii do not overflow. A
	// centre far off the map gives a start beyond the end, and nothing is walked.
	const int64_t x0 = std::max<int64_t>(int64_t(centreX) - r - 1, 0);
	const int64_t x1 = std::min<int64_t>(int64_t(centreX) + r + 1, map->GetWidth() - 1);
	const int64_t y0 = std::max<int64_t>(int64_t(centreY) - r - 1, 0);
	const int64_t y1 = std::min<int64_t>(int64_t(centreY) + r + 1, map->GetHeight() - 1);
	for (int64_t y = y0; y <= y1; ++y)
	{
		for (int64_t x = x0; x <= x1; ++x)
		{
			const int64_t dx = x - centreX;
			const int64_t dy = y - centreY;
			// The area is a disc: with radius 2 the offset (2, 0) gives 4 and is in, while (2, 1)
			// gives 5 and is out, which leaves 13 cells.
			if (dx * dx + dy * dy <= r * r)
				SetExploredCell(map, int32_t(x), int32_t(y), value);
		}
	}
}

// Starts each valid floor from an unexplored map, so anything explored there before is lost.
// Owners and hero players must be set beforehand, as they decide what is revealed.
void CPlayer::InitExploredMaps(IWorld *world)
{
	MarkChanged();
	exploredMaps.resize(EXPLORED_FLOORS);
	if (world == nullptr)
		return;
	for (int floorIndex = 0; floorIndex < EXPLORED_FLOORS; ++floorIndex)
	{
		if (!world->IsValidFloor(floorIndex))
			continue;
		IAdvMapFloor *floor = world->GetFloor(floorIndex);
		if (!IsValid(floor))
			continue;
		int32_t width = 0;
		int32_t height = 0;
		if (ITerrain *terrain = floor->GetTerrain(); IsValid(terrain))
			terrain->GetGridSize(&width, &height);
		CArray2D<bool> cells(width, height);
		cells.FillEvery(false);
		// The map must be in its place before the walk, because RevealArea looks it up by floor.
		// Without a terrain it is 0 by 0 and reveals do nothing.
		exploredMaps[size_t(floorIndex)] = new CRMBoolArray2D(GetVersionTracker(), cells);

		// Copied: revealing marks objects changed but must not disturb the walk.
		const nstl::vector<CPtr<IAdvMapObject>> objects = floor->GetInteractiveObjects();
		for (const CPtr<IAdvMapObject> &object : objects)
		{
			if (!IsValid(object) || object->GetFloor() != floorIndex)
				continue;
			const SCell cell = CellOf(object);
			IAdvMapFlagged *flagged = dynamic_cast<IAdvMapFlagged *>(object.GetPtr());
			if (flagged != nullptr && flagged->GetOwner() == this)
			{
				nstl::vector<SCell> covered;
				for (const CVec2 &offset : object->GetFootprintCells())
					covered.push_back(OffsetCell(cell, offset));
				// The object's own cell is added in case the footprint does not include it; cells
				// named twice do no harm, since an explored cell is not changed again.
				covered.push_back(cell);
				for (const CVec2 &offset : object->GetActiveCells())
					covered.push_back(OffsetCell(cell, offset));
				for (const SCell &c : covered)
					RevealArea(floorIndex, c.x, c.y, OWNED_OBJECT_RADIUS, true);
			}
			IAdvMapHero *mapHero = dynamic_cast<IAdvMapHero *>(object.GetPtr());
			if (mapHero != nullptr && mapHero->GetPlayer() == this)
			{
				const CHero *hero = mapHero->GetHero();
				const int radius = IsValid(hero) ? hero->GetViewRadius() : 5;
				RevealArea(floorIndex, cell.x, cell.y, radius, true);
			}
		}
	}
}

// The chunk numbers tie saved data to the fields, so a number must not be moved to another field.
int CPlayer::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &pCombat);
	saver.Add(3, &pTown);
	saver.Add(4, &pCutscene);
	saver.Add(5, &heroes);
	saver.Add(6, &heroPool);
	saver.Add(7, &resources);
	saver.Add(8, &income);
	saver.Add(9, &nKind);
	saver.Add(10, &nID);
	saver.Add(11, &visited);
	saver.Add(12, &towns);
	saver.Add(13, &visitedThisWeek);
	saver.Add(14, &exploredMaps);
	saver.Add(15, &bFlag);
	return 0;
}

// Without a world the player has no tracker and is added nowhere, so the caller alone has to keep
// it.
IPlayer *CreatePlayer(IWorld *world, int32_t id, int32_t kind)
{
	CRMVersionTracker *tracker = world != nullptr ? world->GetVersionTracker() : nullptr;
	CPlayer *player = new CPlayer(tracker, id, kind);
	player->SetFlag(true);
	if (world != nullptr)
		world->AddPlayer(player);
	return player;
}
} // namespace NWorld
