// The computer player's plans: walks of the current hero to the objects near
// it, each tried on the world itself and rolled back, and the choice among
// them.
#include "world/computer/player_ai.h"

#include "world/advmap/adv_map_commands.h"
#include "world/advmap/movement_rules.h"
#include "world/combat/combat_commands.h"
#include "world/kingdom/hero.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
namespace
{
// Builds walks for the current hero, measures them on the real world and posts the best.
// GeneratePlans turns nearby objects into command pairs, EvaluatePlans fills in their scores, and
// ExecuteBestPlan takes the choice of FindBestPlan and hands control back to hero selection.
// nCandidatePosition and nPlanPosition let the first two resume in a later step. The version
// tracker is committed before a trial and restored after it, so the plans are scored from the same
// starting point.
int64_t SquaredDistance(const TCell &a, const TCell &b)
{
	const int64_t dx = int64_t(a.x) - b.x;
	const int64_t dy = int64_t(a.y) - b.y;
	return dx * dx + dy * dy;
}

int32_t MovementPointsOf(const CHero *hero) { return IsValid(hero) ? hero->GetMovementPoints() : 0; }
} // namespace

// ---- Candidates and plans ----------------------------------------------------------------

nstl::vector<CPtr<IAdvMapObject>> CPlayerAI::SelectCandidates(IAdvMapFloor *floor, const TCell &tile) const
{
	nstl::vector<CPtr<IAdvMapObject>> candidates;
	if (!IsValid(floor))
		return candidates;
	for (const CPtr<IAdvMapObject> &object : floor->GetInteractiveObjects())
	{
		if (!IsValid(object))
			continue;
		if (candidates.size() < size_t(MAX_CANDIDATES))
		{
			candidates.push_back(object);
			continue;
		}
		// A later object takes the place of the first candidate farther away than it.
		const int64_t distance = SquaredDistance(GetObjectCell(object), tile);
		// The one replaced need not be the farthest: with squared distances 25 and 100 at the head
		// of the list, an object at 16 takes the place of the 25. An equal distance replaces
		// nothing.
		for (CPtr<IAdvMapObject> &candidate : candidates)
			if (SquaredDistance(GetObjectCell(candidate), tile) > distance)
			{
				candidate = object;
				break;
			}
	}
	return candidates;
}

void CPlayerAI::GeneratePlans()
{
	nState = STATE_GENERATE_PLANS;
	IAdvMapHero *mapHero = IsValid(pWorld) ? pWorld->FindHero(pCurrentHero) : nullptr;
	IAdvMapObject *heroObject = dynamic_cast<IAdvMapObject *>(mapHero);
	nstl::vector<CPtr<IAdvMapObject>> candidates;
	int floorIndex = 0;
	TCell heroTile;
	if (IsValid(heroObject))
	{
		floorIndex = heroObject->GetFloor();
		heroTile = GetObjectCell(heroObject);
		candidates = SelectCandidates(pWorld->GetFloor(floorIndex), heroTile);
	}
	int planned = 0;
	for (; nCandidatePosition < int32_t(candidates.size()) && planned < MAX_CANDIDATES; ++nCandidatePosition, ++planned)
	{
		IAdvMapObject *candidate = candidates[size_t(nCandidatePosition)];
		if (candidate == heroObject || !IsValid(candidate))
			continue;
		const nstl::vector<CVec2> &cells = candidate->GetActiveCells();
		if (cells.empty())
			continue;
		const TCell tile = GetObjectCell(candidate);
		// Active cells are offsets from the object's cell: an object at (10, 4) whose first active
		// cell is (1, -1) is approached at (11, 3).
		const TCell target(tile.x + int32_t(cells[0].x), tile.y + int32_t(cells[0].y));
		TCellPath path;
		FindHeroPath(&path, pWorld, heroTile, target, floorIndex, candidate, mapHero, false);
		if (path.empty())
			continue;
		SPlan plan;
		// The path must be set first, because the start command sends the hero along the path it
		// already has.
		plan.commands.push_back(new CSetWalkPathCmd(pWorld, mapHero, path));
		plan.commands.push_back(new CStartMoveHeroCmd(pWorld, mapHero));
		plans.push_back(plan);
	}
	// An empty list ends up here too: with no plans to try, ExecuteBestPlan finds no best one and
	// finishes the hero.
	if (nCandidatePosition >= int32_t(candidates.size()))
	{
		nPlanPosition = 0;
		nState = STATE_EVALUATE_PLANS;
	}
}

// ---- Trying plans ------------------------------------------------------------------------

bool CPlayerAI::EvaluatePlan(SPlan *plan, double baseline)
{
	IRMVersionTracker *tracker = IsValid(pWorld) ? pWorld->GetVersionTracker() : nullptr;
	if (tracker == nullptr)
		return false;
	const int32_t movementBefore = MovementPointsOf(pCurrentHero);
	// From here on each way out restores this version, or the trial would stay in the world.
	const int32_t version = tracker->CommitVersion();
	for (const CObj<CWorldCmd> &command : plan->commands)
		if (!ExecuteCommand(tracker, command))
		{
			plan->fScore = NO_SCORE;
			plan->nMovementUsed = 0;
			tracker->RestoreVersion(version);
			return false;
		}
	bool succeeded = true;
	// The walk runs to its end: the first clock command schedules nothing
	// that is due yet, the second takes every step up to that time.
	if (IAdvMapHero *moving = pWorld->GetMovingHero(); IsValid(moving))
	{
		const uint32_t end = moving->GetMoveEndTime();
		succeeded = ExecuteCommand(tracker, new CSetWorldTime(pWorld, end));
		if (succeeded)
			succeeded = ExecuteCommand(tracker, new CSetWorldTime(pWorld, end));
	}
	// A battle the walk led into counts as won.
	if (ICombat *combat = IsValid(pPlayer) ? pPlayer->GetCombat() : nullptr; IsValid(combat))
	{
		const CPtr<ICombatArmy> army = combat->GetArmy(0);
		// The answers of these three commands are not checked, so the walk alone decides whether
		// the plan succeeded.
		ExecuteCommand(tracker, new CKillCombatEnemyCmd(combat, army));
		ExecuteCommand(tracker, new CFinishCombat(pWorld, combat, army, 1));
		ExecuteCommand(tracker, new CCloseCombat(combat));
	}
	if (succeeded)
	{
		// Worth and movement must be read before the rollback, which gives the hero its movement
		// points back.
		plan->fScore = Evaluate() - baseline;
		plan->nMovementUsed = movementBefore - MovementPointsOf(pCurrentHero);
	}
	else
	{
		plan->fScore = NO_SCORE;
		plan->nMovementUsed = 0;
	}
	tracker->RestoreVersion(version);
	return succeeded;
}

void CPlayerAI::EvaluatePlans()
{
	// One baseline serves the whole step because each trial is rolled back before the next.
	const double baseline = Evaluate();
	for (int tried = 0; nPlanPosition < int32_t(plans.size()) && tried < PLANS_PER_STEP; ++nPlanPosition, ++tried)
		EvaluatePlan(&plans[size_t(nPlanPosition)], baseline);
	nState = nPlanPosition >= int32_t(plans.size()) ? STATE_EXECUTE_PLAN : STATE_EVALUATE_PLANS;
}

// Two plans that both move are compared by worth gained per movement point, so a smaller gain on a
// short walk can win: 10 over 200 points (0.05) beats 12 over 400 (0.03). On a tie the earlier
// plan stays. The result points into plans and is no longer usable once that list is cleared or
// grows.
CPlayerAI::SPlan *CPlayerAI::FindBestPlan()
{
	SPlan *best = nullptr;
	for (SPlan &plan : plans)
	{
		if (best == nullptr)
		{
			best = &plan;
			continue;
		}
		const bool bestMoves = best->nMovementUsed > 0;
		const bool planMoves = plan.nMovementUsed > 0;
		bool better = false;
		if (bestMoves && !planMoves)
			better = true;
		else if (bestMoves && planMoves)
			better = plan.fScore / plan.nMovementUsed > best->fScore / best->nMovementUsed;
		else if (!bestMoves && !planMoves)
			better = plan.fScore > best->fScore;
		if (better)
			best = &plan;
	}
	return best;
}

void CPlayerAI::ExecuteBestPlan()
{
	SPlan *best = FindBestPlan();
	if (best != nullptr && best->fScore > 0)
	{
		for (const CObj<CWorldCmd> &command : best->commands)
			Post(command);
		best->commands.clear();
		best->fScore = NO_SCORE;
	}
	else
		FinishHero();
	plans.clear();
	nCandidatePosition = 0;
	// After a posted plan the current hero is kept, so it is planned for again until no plan gains
	// anything or its movement is gone.
	nState = STATE_SELECT_HERO;
}
} // namespace NWorld
