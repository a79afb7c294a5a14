// Random obstacles on a new arena and the cell look-ups of the combat.
#include "fileio/resource_db.h"
#include "world/combat/combat.h"
#include "world/records/db_arena.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// A new arena gets 1 to 7 passes, and each pass places at most one obstacle.
constexpr int32_t MAX_PLACEMENT_PASSES = 7;
// Random anchors tried for one obstacle before it is given up.
constexpr int32_t PLACEMENT_ATTEMPTS = 100;

// floor(r * range / 2^32) of the tracker's next number taken as unsigned.
int32_t DrawBelow(CRMVersionTracker *tracker, int32_t range)
{
	// Drawn before the range is tested, so a range of 0 or less still uses up one number. With r =
	// 2^31 and a range of 7 the result is 3, the whole part of 3.5.
	const uint64_t r = static_cast<uint32_t>(tracker->Random());
	if (range <= 0)
		return 0;
	return static_cast<int32_t>((r * static_cast<uint64_t>(range)) >> 32);
}

TCombatCell OffsetCell(const TCombatCell &anchor, const CVec2 &offset)
{
	// The sum is cut toward zero after adding: anchor 6 with offset -1.5 gives 4.5 and so cell 4.
	return TCombatCell(static_cast<int32_t>(static_cast<float>(anchor.x) + offset.x), static_cast<int32_t>(static_cast<float>(anchor.y) + offset.y));
}
} // namespace

CObjectBase *CCombat::CreateObjectSet(int32_t arenaDesc, bool lightsEnabled)
{
	CObjectBase *set = CArenaTownBase::CreateObjectSet(arenaDesc, lightsEnabled);
	PlaceRandomObstacles();
	return set;
}

void CCombat::PlaceRandomObstacles()
{
	CRMVersionTracker *tracker = CArenaTownBase::GetVersionTracker();
	NDb::SArenaDesc *desc = GetArenaDesc();
	// These tests come before the first draw, so an arena that gets no obstacles takes no numbers
	// from the tracker here.
	if (nArenaKind == 0 || bWalledSiege || tracker == nullptr || desc == nullptr || desc->obstacleGroup.GetPtr() == nullptr)
		return;
	const nstl::vector<NDb::CRecordRef<NDb::SArenaObstacle>> &kinds = desc->obstacleGroup->obstacles;
	if (kinds.empty())
		return;
	int32_t width = 0, height = 0;
	GetGridSize(&width, &height);
	// The most cells all obstacles together may cover, about a quarter of the grid less a margin:
	// 13 x 13 gives 9 * 11 / 4 = 24.
	const int32_t limit = ((width - 4) * (height - 2)) / 4;
	const int32_t passes = 1 + DrawBelow(tracker, MAX_PLACEMENT_PASSES);
	nstl::vector<TCombatCell> placed;
	for (int32_t pass = 0; pass < passes; ++pass)
	{
		nstl::vector<NDb::SArenaObstacle *> candidates;
		for (const NDb::CRecordRef<NDb::SArenaObstacle> &kind : kinds)
			candidates.push_back(kind.GetPtr());
		const int32_t used = static_cast<int32_t>(placed.size());
		NDb::SArenaObstacle *chosen = nullptr;
		// Draws kinds without putting them back until one fits under the limit or none is left.
		// With a limit of 24 and 20 cells used, a kind of 6 cells is dropped and one of 4 is
		// taken. The next pass starts again from the full list.
		while (!candidates.empty())
		{
			const int32_t index = DrawBelow(tracker, static_cast<int32_t>(candidates.size()));
			NDb::SArenaObstacle *kind = candidates[index];
			const int32_t cellCount = kind != nullptr ? static_cast<int32_t>(kind->cells.size()) : 0;
			if (kind != nullptr && cellCount + used <= limit)
			{
				chosen = kind;
				break;
			}
			candidates.erase(candidates.begin() + index);
		}
		// The result is ignored: an obstacle that finds no room simply costs its pass.
		if (chosen != nullptr)
			PlaceObstacle(chosen, &placed);
	}
}

// Tries random anchors until the whole shape fits. Cells are added to the placed list only after
// every one has passed, so a failed attempt leaves the list unchanged.
bool CCombat::PlaceObstacle(NDb::SArenaObstacle *kind, nstl::vector<TCombatCell> *placed)
{
	CRMVersionTracker *tracker = CArenaTownBase::GetVersionTracker();
	int32_t width = 0, height = 0;
	GetGridSize(&width, &height);
	for (int32_t attempt = 0; attempt < PLACEMENT_ATTEMPTS; ++attempt)
	{
		// Keeps the anchor 4 columns from either side and 3 rows from top and bottom: on a 13 x 13
		// grid x is 4 to 8 and y is 3 to 9. The test below holds the other cells of the shape to
		// the same bounds.
		const int32_t x0 = 4 + DrawBelow(tracker, width - 8);
		const int32_t y0 = 3 + DrawBelow(tracker, height - 6);
		const TCombatCell anchor(x0, y0);
		bool fits = true;
		for (const CVec2 &offset : kind->cells)
		{
			const TCombatCell cell = OffsetCell(anchor, offset);
			if (cell.x < 4 || cell.x > width - 5 || cell.y < 3 || cell.y > height - 4)
				fits = false;
			// Stricter than a test for overlap: a cell is refused if it shares a column or a row
			// with a cell of an earlier obstacle. The shape's own cells are not in the list yet,
			// so they may share both.
			for (const TCombatCell &taken : *placed)
				fits = fits && taken.x != cell.x && taken.y != cell.y;
			if (!fits)
				break;
		}
		if (!fits)
			continue;
		for (const CVec2 &offset : kind->cells)
			placed->push_back(OffsetCell(anchor, offset));
		MarkChanged();
		obstacles.push_back(new CArenaTownObstacle(this, kind, CellToPosition(anchor)));
		return true;
	}
	return false;
}

////////////////////////////////////////////////////////////////////////////////
// Cell look-ups

namespace
{
// Units that are not mobile, such as the heroes, are passed over even when they cover the cell.
ICombatBase *FindMobileAt(ICombatArmy *army, const TCombatCell &cell)
{
	if (!IsValid(army))
		return nullptr;
	nstl::vector<CPtr<ICombatBase>> units;
	army->GetActiveUnits(&units);
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (IsValid(unit) && unit->IsMobile() && unit->OccupiesCell(cell.x, cell.y))
			return unit;
	}
	return nullptr;
}
} // namespace

ICombatBase *FindUnitAt(ICombat *combat, const TCombatCell &cell)
{
	if (!IsValid(combat))
		return nullptr;
	ICombatBase *unit = FindMobileAt(combat->GetArmy(1), cell);
	if (IsValid(unit))
		return unit;
	return FindMobileAt(combat->GetArmy(0), cell);
}

// The latest time is both input and output, so a caller can carry it from one list to the next.
// Only a strictly later busy time wins; on a tie the corpse found first stays.
ICombatBase *FindLatestCorpseAt(const nstl::vector<CPtr<ICombatBase>> &units, const TCombatCell &cell, uint32_t *latest)
{
	ICombatBase *found = nullptr;
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit) || !unit->IsMobile() || !unit->IsDead() || !unit->OccupiesCell(cell.x, cell.y))
			continue;
		if (unit->GetBusyUntil() > *latest)
		{
			*latest = unit->GetBusyUntil();
			found = unit;
		}
	}
	return found;
}

ICombatBase *FindVisibleCorpseAt(ICombat *combat, const TCombatCell &cell)
{
	if (!IsValid(combat))
		return nullptr;
	// Shared by both sides: a corpse of side 0 replaces one of side 1 only if its busy time ends
	// later.
	uint32_t latest = 0;
	ICombatBase *corpse = nullptr;
	for (int side : {1, 0})
	{
		ICombatArmy *army = combat->GetArmy(side);
		if (!IsValid(army))
			continue;
		nstl::vector<CPtr<ICombatBase>> units;
		army->GetUnits(&units);
		if (ICombatBase *found = FindLatestCorpseAt(units, cell, &latest); found != nullptr)
			corpse = found;
	}
	if (corpse == nullptr)
		return nullptr;
	// A unit on any cell the corpse covers hides it, not only one on the cell asked for.
	TCombatCells cells;
	corpse->GetCells(&cells);
	for (const TCombatCell &covered : cells)
	{
		if (FindUnitAt(combat, covered) != nullptr)
			return nullptr;
	}
	return corpse;
}

// Looks only among the active units of side 0 and picks them by interface, so it does not ask
// whether they are mobile.
ICombatBase *FindTownBuildingAt(ICombat *combat, const TCombatCell &cell)
{
	ICombatArmy *army = IsValid(combat) ? combat->GetArmy(0) : nullptr;
	if (!IsValid(army))
		return nullptr;
	nstl::vector<CPtr<ICombatBase>> units;
	army->GetActiveUnits(&units);
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (IsValid(unit) && dynamic_cast<ICombatTownBuilding *>(unit.GetPtr()) != nullptr && unit->OccupiesCell(cell.x, cell.y))
			return unit;
	}
	return nullptr;
}
} // namespace NWorld
