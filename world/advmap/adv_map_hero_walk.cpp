// The hero's walk: the path and what the movement points reach of it, the
// schedule of step times, the steps the world's clock runs, the end of a walk
// and its cancellation, and the walk animation of the hero and its ship.
#include "world/advmap/adv_map_hero.h"

#include <cmath>

#include "world/advmap/adv_map_ship.h"
#include "world/advmap/movement_rules.h"
#include "world/kingdom/hero.h"
#include "world/view/animated_creature.h"

namespace NWorld
{
namespace
{
// The walk of a figure over the points (the default speed without a figure).
uint32_t WalkDuration(const CAnimatedCreature *figure, const nstl::vector<CVec3> &points)
{
	if (figure != nullptr)
		return figure->GetWalkDuration(CAnimatedCreature::MODE_WALK, points, CAdvMapHero::DEFAULT_WALK_SPEED);
	float length = 0;
	for (size_t i = 1; i < points.size(); ++i)
	{
		const CVec3 d = points[i] - points[i - 1];
		length += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
	}
	// Whole milliseconds, the fraction cut off: 6 units at 0.003 units per millisecond take about
	// 2000. A single point has no length and takes no time.
	return uint32_t(length / CAdvMapHero::DEFAULT_WALK_SPEED);
}
} // namespace

// ---- The path ---------------------------------------------------------------------------------

void CAdvMapHero::SetWalkPath(const TCellPath &path)
{
	if (bMoving)
		return;
	walkPath = path;
	stepTimes.clear();
	bEndsWithAction = 0;
	bMoving = 0;
	MarkChanged();
	if (walkPath.empty())
		return;
	const TCell target = walkPath.back();
	IAdvMapFloor *floor = IsValid(pWorld) ? pWorld->GetFloor(GetFloor()) : nullptr;
	IAdvMapObject *object = FindObjectAtCell(target, floor, this);
	// A town's cell is stepped onto; the town is entered at the end of the walk.
	if (object != nullptr && dynamic_cast<IAdvMapTown *>(object) == nullptr)
		bEndsWithAction = 1;
	// At sea, a path to land ends at the shore.
	if (HasShip() && IsLand(target))
		bEndsWithAction = 1;
	MarkChanged();
}

// The rules count paid steps from the hero's own cell, so that cell must head the list exactly
// once. With 3 affordable steps the answer is 4 when the path begins at the hero, whose own cell
// counts, and 3 when it begins at the next cell.
int CAdvMapHero::GetReachableCount()
{
	if (walkPath.empty())
		return 0;
	const TCell current = GetTile();
	const bool startsHere = walkPath[0] == current;
	TCellPath cells;
	if (!startsHere)
		cells.push_back(current);
	for (const TCell &cell : walkPath)
		cells.push_back(cell);
	int32_t total = 0;
	const int paid = GetReachablePathEnd(pHero.GetPtr(), &total, pWorld.GetPtr(), GetTerrainInfo(), cells);
	return paid + (startsHere ? 1 : 0);
}

// ---- Starting a walk ------------------------------------------------------------------------------

void CAdvMapHero::FillStepTimes(uint32_t time, const nstl::vector<CVec3> &worldPath, int count)
{
	stepTimes.clear();
	CAnimatedCreature *shipFigure = GetShipFigure();
	const CAnimatedCreature *figure = shipFigure != nullptr ? shipFigure : GetFigure();
	if (shipFigure != nullptr)
		time += shipFigure->GetActionDuration(SHIP_DEPARTURE, false, false);
	// A walk with no cell to step on still gets one time: a one-cell path that ends with an action
	// comes here with count 0.
	if (count <= 0)
		stepTimes.push_back(time);
	else
	{
		// The leg grows by one point per turn and is measured from its start, so the entries are
		// times on the clock, not durations of single steps. Without a figure, legs of 0, 3 and 6
		// units from time 1000 give about 1000, 2000 and 3000.
		nstl::vector<CVec3> leg;
		for (int i = 0; i < count && size_t(i) < worldPath.size(); ++i)
		{
			leg.push_back(worldPath[size_t(i)]);
			stepTimes.push_back(time + WalkDuration(figure, leg));
		}
	}
	if (shipFigure != nullptr && !stepTimes.empty())
		stepTimes.back() += shipFigure->GetActionDuration(SHIP_ARRIVAL, false, false);
}

void CAdvMapHero::AnimateWalk(uint32_t time, const nstl::vector<CVec3> &worldPath, const CVec3 &finalPosition, float finalFacing,
	bool withDeparture)
{
	CAnimatedCreature *shipFigure = GetShipFigure();
	if (shipFigure != nullptr && !worldPath.empty())
	{
		const CVec3 &first = worldPath[0];
		const CVec3 &second = worldPath.size() > 1 ? worldPath[1] : worldPath[0];
		const float heading = FacingTowards(first, second);
		shipFigure->SetAnimation(0, first, heading, false);
		uint32_t departure = 0;
		if (withDeparture)
			departure = shipFigure->PlayAction(SHIP_DEPARTURE, time, second, first, heading);
		const uint32_t voyage = shipFigure->MoveAlongPath(CAnimatedCreature::MODE_WALK, time + departure, worldPath, finalPosition,
			finalFacing, DEFAULT_WALK_SPEED);
		shipFigure->PlayAction(SHIP_ARRIVAL, time + departure + voyage, CVec3(0, 0, 0), finalPosition, finalFacing);
	}
	if (CAnimatedCreature *figure = GetFigure())
		figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, time, worldPath, finalPosition, finalFacing, DEFAULT_WALK_SPEED);
}

// Only plans the walk: the path is cut to what the points reach, turned into step times and handed
// to the animation. The movement points are charged later, by StepTo and FinishMove.
void CAdvMapHero::StartMove(uint32_t time)
{
	if (bMoving || walkPath.empty() || !IsValid(pHero) || pHero->GetMovementPoints() == 0)
		return;
	// Step time 0 ends the clock's scan of the schedule: start 1 ms later.
	if (time == 0)
		time = 1;
	stepTimes.clear();
	PoseFigures(GetPosition(), GetDirection());
	const TCell current = GetTile();
	// Step times and path cells pair by index and lose their first entries together, so the path
	// has to begin with the hero's own cell.
	if (!(walkPath[0] == current))
		walkPath.insert(walkPath.begin(), current);
	const int length = int(walkPath.size());
	int count = GetReachableCount();
	// Decided before the object's cell is taken off the count, so stopping in front of a reachable
	// object is no cut. On 5 cells with an action at the end, reaching 5 gives count 4 and no cut;
	// reaching 3 gives count 3 and a cut, for which FinishMove takes the remaining points.
	bCutShort = count < length ? 1 : 0;
	// The hero stops in front of the object it acts on.
	if (count == length && bEndsWithAction)
		--count;
	nstl::vector<CVec3> worldPath;
	for (int i = 0; i < count; ++i)
		worldPath.push_back(CellPosition(walkPath[size_t(i)]));
	FillStepTimes(time, worldPath, count);
	if (count > 1)
	{
		const CVec3 &finalPosition = worldPath.back();
		float facing = FacingTowards(worldPath[size_t(count - 2)], finalPosition);
		if (count == length - 1 && bEndsWithAction)
			facing = FacingTowards(finalPosition, CellPosition(walkPath.back()));
		AnimateWalk(time, worldPath, finalPosition, facing, false);
	}
	else
	{
		const CVec3 position = GetPosition();
		const TCell &next = walkPath.size() > 1 ? walkPath[1] : walkPath[0];
		SetFacing(FacingTowards(position, CellPosition(next)));
		PoseFigures(position, GetDirection());
	}
	bMoving = 1;
	bStopRequested = 0;
	MarkChanged();
}

// ---- Steps ---------------------------------------------------------------------------------------

void CAdvMapHero::PopFirstStep()
{
	// Each list is tested by itself, because FinishMove empties the step times, and after an
	// arrival the path too, before StepTo comes here.
	if (!walkPath.empty())
		walkPath.erase(walkPath.begin());
	if (!stepTimes.empty())
		stepTimes.erase(stepTimes.begin());
	MarkChanged();
}

void CAdvMapHero::StepTo(int32_t x, int32_t y)
{
	const TCell cell(x, y);
	if (walkPath.empty() || !(walkPath[0] == cell))
	{
		// A step that does not match the path stops the walk without an arrival.
		ChangeValue(&bMoving, uint8_t(0));
		return;
	}
	if (!bMoving)
		return;
	const TCell current = GetTile();
	// The first step of a walk is the hero's own cell and costs nothing. If no other step is
	// scheduled, the walk ends on the spot, facing the next cell.
	if (cell == current)
	{
		if (stepTimes.size() <= 1)
		{
			if (walkPath.size() > 1)
				SetFacing(FacingTowards(GetPosition(), CellPosition(walkPath[1])));
			FinishMove();
		}
		PopFirstStep();
		return;
	}
	LeaveTownAt(current);
	if (IsValid(pHero))
	{
		const int32_t points = pHero->GetMovementPoints() - StepCost(current, cell);
		// A step dearer than what is left is still made and leaves 0, not a negative number: 50
		// points and a cost of 70 give 0.
		pHero->SetMovementPoints(points > 0 ? points : 0);
	}
	SetFacing(FacingTowards(CellPosition(current), CellPosition(cell)));
	const bool actionTarget = walkPath.size() == 1 && bEndsWithAction;
	if (!actionTarget)
	{
		MoveTo(CellPosition(cell));
		RevealAround(cell);
	}
	MarkChanged();
	// FinishMove has to run before the pop: it expects the cell just entered still at the head of
	// the path, with the action's cell behind it.
	if (walkPath.size() == 1 || stepTimes.size() <= 1)
		FinishMove();
	PopFirstStep();
}

// ---- The end of a walk --------------------------------------------------------------------------

void CAdvMapHero::FinishMove()
{
	const TCell current = GetTile();
	TCell target = current;
	// With at most two cells left, the target is the next cell. On a path A, B, C with an action
	// at C the schedule ends at B, where the path still holds B and C; if the points cover the
	// step from B to C, C becomes the target. A walk that stops further away keeps the hero's own
	// cell as target.
	if (bEndsWithAction && walkPath.size() <= 2 && !walkPath.empty() && !(walkPath.back() == current) && IsValid(pHero))
	{
		// The step onto the object is paid when the points reach it; the hero stays where it is.
		const int32_t cost = StepCost(current, walkPath.back());
		if (pHero->GetMovementPoints() >= cost)
		{
			pHero->SetMovementPoints(pHero->GetMovementPoints() - cost);
			target = walkPath.back();
		}
	}
	if (bCutShort && IsValid(pHero))
		pHero->SetMovementPoints(0);
	bCutShort = 0;
	// The walk is closed before the arrival, so that the arrival finds a hero at rest;
	// SetWalkPath, for one, ignores a moving hero.
	bMoving = 0;
	stepTimes.clear();
	MarkChanged();
	IAdvMapFloor *floor = IsValid(pWorld) ? pWorld->GetFloor(GetFloor()) : nullptr;
	CObjectBase *met = FindObjectAtCell(target, floor, this);
	if (!IsValidObject(met))
		met = FindMonsterNearCell(target, floor, this);
	if (IsValidObject(met))
	{
		ArriveAtObject(pWorld, this, met);
		walkPath.clear();
		MarkChanged();
	}
	else if (HasShip() && IsLand(target))
		Disembark(target);
}

// ---- Cancelling ------------------------------------------------------------------------------------

void CAdvMapHero::GetAnimatedPlacement(uint32_t time, CVec3 *position, float *facing)
{
	*position = GetPosition();
	*facing = GetDirection();
	if (stepTimes.empty() || time < stepTimes[0])
		return;
	CVec3 placed;
	float heading = 0;
	bool found = false;
	if (CAnimatedCreature *shipFigure = GetShipFigure())
		found = shipFigure->GetPathPlacement(time - shipFigure->GetActionDuration(SHIP_DEPARTURE, false, false), &placed, &heading);
	else if (CAnimatedCreature *figure = GetFigure())
		found = figure->GetPathPlacement(time, &placed, &heading);
	if (!found)
		return;
	// The path's heading is turned by half a circle and wrapped back to at most pi: 2.0 becomes
	// 5.14 and then about -1.14.
	heading += float(M_PI);
	if (heading > float(M_PI))
		heading -= float(2 * M_PI);
	*position = placed;
	*facing = heading;
}

void CAdvMapHero::CancelMove(uint32_t time)
{
	if (!bMoving || bStopRequested)
		return;
	// Steps already taken are gone from the schedule, so the first entry is normally the next
	// step: with 200 and 300 left at time 150, only 200 is kept. At least one entry stays, because
	// StepTo needs a last step to run FinishMove.
	size_t keep = 1;
	for (size_t i = 0; i < stepTimes.size(); ++i)
		if (stepTimes[i] > time)
		{
			keep = i > 0 ? i : 1;
			break;
		}
	if (stepTimes.size() > keep)
		stepTimes.resize(keep);
	CVec3 position;
	float facing = 0;
	GetAnimatedPlacement(time, &position, &facing);
	PoseFigures(position, facing);
	// The rest of the way is animated anew, from where the figure is now, which may be between two
	// cells, to the cell of the last step kept.
	if (!stepTimes.empty() && stepTimes.size() - 1 < walkPath.size())
	{
		const CVec3 target = CellPosition(walkPath[stepTimes.size() - 1]);
		nstl::vector<CVec3> leg;
		leg.push_back(position);
		leg.push_back(target);
		AnimateWalk(time, leg, target, FacingTowards(position, target), true);
	}
	bStopRequested = 1;
	if (CAnimatedCreature *shipFigure = GetShipFigure(); shipFigure != nullptr && !stepTimes.empty())
		stepTimes.back() += shipFigure->GetActionDuration(SHIP_ARRIVAL, false, false);
	// With the flag still set, FinishMove would take the remaining movement points.
	bCutShort = 0;
	MarkChanged();
}
} // namespace NWorld
