/*
 * Holds the state of one battle and moves it forward in time. Init sets the arena kind, which the
 * grid conversions depend on, and SetArmy fills the two sides; until both are valid, SetTime
 * changes nothing but the clock. After that, a step refreshes corpses, checks reinforcements and
 * the end of the battle, and advances the units if nothing holds time. FinishCombat settles the
 * result, and in turn-based battles events wait in a queue until the player concerned removes
 * them.
 */
#include "world/combat/combat.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_end.h"
#include "world/combat/combat_grid.h"
#include "world/rules/world_rules.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CCombat::CLASS_ID, NWorld::CCombat)

namespace NWorld
{
namespace
{
// Within this many ms of the next full bar, turn-based waiting runs at the
// speed of the clock; further away it runs four times faster.
constexpr uint32_t FAST_WAIT_MARGIN = 500;
constexpr uint32_t FAST_WAIT_FACTOR = 4;
} // namespace

int CCombat::SEventEntry::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &event);
	saver.AddPtr(3, &player);
	return 0;
}

CCombat::CCombat(CRMVersionTracker *tracker) : CArenaTownBase(tracker) {}

CCombat *CreateCombat(CObjectBase *tracker)
{
	CRMVersionTracker *versionTracker = dynamic_cast<CRMVersionTracker *>(tracker);
	return versionTracker != nullptr ? new CCombat(versionTracker) : nullptr;
}

void CCombat::Init(IWorld *world, int32_t worldParamA, int32_t weekKind, int32_t arenaKind, bool walledSiege, int32_t terrainKind,
	int32_t siegeParam)
{
	MarkChanged();
	pWorld = world;
	nWorldParamA = worldParamA;
	nWeekKind = weekKind;
	nArenaKind = arenaKind;
	bWalledSiege = walledSiege;
	nTerrainKind = terrainKind;
	nSiegeParam = siegeParam;
}

////////////////////////////////////////////////////////////////////////////////
// The grid

void CCombat::GetGridSize(int32_t *width, int32_t *height) { GetCombatGridSize(nArenaKind, width, height); }

CVec3 CCombat::CellToPosition(const TCombatCell &cell) { return CombatCellToPosition(nArenaKind, cell); }

TCombatCell CCombat::PositionToCell(const CVec3 &point) { return CombatPositionToCell(nArenaKind, point); }

int32_t CCombat::GetPathCost(const TCombatCells &path) { return GetCombatPathCost(nArenaKind, path); }

void CCombat::TrimPath(TCombatCells *path, int32_t speed) { TrimCombatPath(nArenaKind, path, speed); }

void CCombat::GetObstacleCells(TCombatCells *cells)
{
	for (const CObj<CArenaTownObstacle> &obstacle : obstacles)
	{
		if (!IsValid(obstacle))
			continue;
		const TCombatCell anchor = PositionToCell(obstacle->GetPosition());
		// Offsets are added as floats and the sum is cut to a whole cell, so anchor 5 with offset
		// 1.5 gives 6. Cells are appended; the caller's list is not cleared.
		for (const CVec2 &offset : obstacle->GetCells())
			cells->push_back(TCombatCell(static_cast<int32_t>(static_cast<float>(anchor.x) + offset.x),
				static_cast<int32_t>(static_cast<float>(anchor.y) + offset.y)));
	}
}

// Grid kind 1 measures between one cell of each unit. On other kinds the closest pair of cells
// counts, so a unit covering several cells is reached at its nearest one. A missing unit, or one
// without cells, gives COMBAT_NO_DISTANCE.
float CCombat::GetDistance(ICombatBase *a, ICombatBase *b)
{
	if (!IsValid(a) || !IsValid(b))
		return COMBAT_NO_DISTANCE;
	if (nArenaKind == 1)
	{
		TCombatCell ca, cb;
		a->GetCell(&ca.x, &ca.y);
		b->GetCell(&cb.x, &cb.y);
		return CellDistance(ca.x, ca.y, cb.x, cb.y);
	}
	TCombatCells cellsA, cellsB;
	a->GetCells(&cellsA);
	b->GetCells(&cellsB);
	float best = COMBAT_NO_DISTANCE;
	for (const TCombatCell &ca : cellsA)
	{
		for (const TCombatCell &cb : cellsB)
		{
			const float d = CellDistance(ca.x, ca.y, cb.x, cb.y);
			if (d < best)
				best = d;
		}
	}
	return best;
}

////////////////////////////////////////////////////////////////////////////////
// The sides

void CCombat::SetArmy(ICombatArmy *army, bool side)
{
	MarkChanged();
	(side ? pAttackerArmy : pDefenderArmy) = army;
}

ICombatArmy *CCombat::GetArmy(int side)
{
	if (side == 1)
		return pAttackerArmy;
	return side == 0 ? pDefenderArmy.GetPtr() : nullptr;
}

ICombatArmy *CCombat::GetEnemyArmy(ICombatArmy *army)
{
	// Without this test null would match an unset attacker side and be answered with the defender.
	if (army == nullptr)
		return nullptr;
	if (army == pAttackerArmy.GetPtr())
		return pDefenderArmy;
	return army == pDefenderArmy.GetPtr() ? pAttackerArmy.GetPtr() : nullptr;
}

bool CCombat::AreArmiesValid() { return IsValid(pAttackerArmy) && IsValid(pDefenderArmy); }

bool CCombat::IsBusy()
{
	if (!AreArmiesValid())
		return false;
	const uint32_t now = static_cast<uint32_t>(GetTime());
	return !pAttackerArmy->IsIdle(now) || !pDefenderArmy->IsIdle(now);
}

uint32_t CCombat::GetBusyUntil()
{
	if (!AreArmiesValid())
		return 0;
	const uint32_t a = pAttackerArmy->GetBusyUntil();
	const uint32_t b = pDefenderArmy->GetBusyUntil();
	// The later of the two, since the battle is busy until both sides are done. GetTimeToNextTurn
	// takes the earlier one, because the first unit to be ready ends the wait.
	return a > b ? a : b;
}

bool CCombat::HasReadyUnit()
{
	return AreArmiesValid() && (pAttackerArmy->HasReadyUnit() || pDefenderArmy->HasReadyUnit());
}

uint32_t CCombat::GetTimeToNextTurn()
{
	if (!AreArmiesValid())
		return ICombat::GetTimeToNextTurn();
	const uint32_t a = pAttackerArmy->GetTimeToNextTurn();
	const uint32_t b = pDefenderArmy->GetTimeToNextTurn();
	return a < b ? a : b;
}

bool CCombat::IsTimeHeld()
{
	if (!AreArmiesValid())
		return false;
	// A finished battle also holds time.
	return pAttackerArmy->IsHoldingTime() || pDefenderArmy->IsHoldingTime() || IsFinished();
}

////////////////////////////////////////////////////////////////////////////////
// State

void CCombat::FinishCombat(IWorld *world, ICombatArmy *loser, int32_t result)
{
	// The first ending stands; a later call can neither change the result nor award it again.
	if (IsFinished())
		return;
	MarkChanged();
	if (world != nullptr)
		pWorld = world;
	nResult = result;
	// Stays in force if no loser is found below; otherwise the winning side replaces it.
	nState = STATE_NO_WINNER;
	ReturnVisitBonuses(this);
	// An army of another battle counts as none given.
	if (loser == nullptr || (loser != pAttackerArmy.GetPtr() && loser != pDefenderArmy.GetPtr()))
		loser = FindDefeatedArmy(this);
	if (loser == nullptr)
	{
		// Without a loser there is no award, and both armies are just settled.
		for (ICombatArmy *army : {pAttackerArmy.GetPtr(), pDefenderArmy.GetPtr()})
			if (IsValid(army))
				army->SettleArmy();
		return;
	}
	nState = loser == pAttackerArmy.GetPtr() ? STATE_DEFENDER_WON : STATE_ATTACKER_WON;
	AwardCombatEnd(pWorld, this, loser, result);
}

ICombatArmy *CCombat::GetWinnerArmy() { return nState == STATE_DEFENDER_WON ? pDefenderArmy.GetPtr() : pAttackerArmy.GetPtr(); }

ICombatArmy *CCombat::GetLoserArmy()
{
	// Null while neither side has lost, which includes a battle that ended without a winner.
	if (nState == STATE_DEFENDER_WON)
		return pAttackerArmy;
	return nState == STATE_ATTACKER_WON ? pDefenderArmy.GetPtr() : nullptr;
}

// The level is the state of the scene's object named "grid"; -1 means the scene has none.
int32_t CCombat::GetGridLevel()
{
	IModObject *grid = FindModObject("grid");
	return grid != nullptr ? grid->GetState() : -1;
}

void CCombat::SetGridLevel(int32_t level)
{
	IModObject *grid = FindModObject("grid");
	// Ignoring -1 lets a caller put back what GetGridLevel answered without testing it first.
	if (level == -1 || grid == nullptr)
		return;
	MarkChanged();
	grid->SetState(level);
}

////////////////////////////////////////////////////////////////////////////////
// Events

void CCombat::AddEvent(ICombatEvent *event)
{
	// Outside turn-based mode events are dropped, not queued.
	if (!bTurnBased)
		return;
	MarkChanged();
	// Both sides get an entry of their own for the same event, so one player removing it does not
	// take it from the other. An army without a valid owner is entered with a null player.
	for (ICombatArmy *army : {pAttackerArmy.GetPtr(), pDefenderArmy.GetPtr()})
	{
		SEventEntry entry;
		entry.event = event;
		entry.player = IsValid(army) ? army->GetPlayer() : nullptr;
		events.push_back(entry);
	}
}

ICombatEvent *CCombat::FindEvent(IPlayer *player)
{
	// Entries are appended, so the first match is the player's oldest waiting event.
	for (const SEventEntry &entry : events)
	{
		if (entry.player.GetPtr() == player)
			return entry.event;
	}
	return nullptr;
}

void CCombat::RemoveEvent(IPlayer *player, ICombatEvent *event)
{
	MarkChanged();
	// Runs backwards, so erasing an entry does not shift those still to be looked at. The test
	// before the decrement ends the loop at 0 without wrapping the unsigned index.
	for (size_t i = events.size(); i-- > 0;)
	{
		if (events[i].player.GetPtr() == player && events[i].event.GetPtr() == event)
			events.erase(events.begin() + i);
	}
}

////////////////////////////////////////////////////////////////////////////////
// The combat step

void CCombat::SetTime(int32_t time)
{
	// Read before the base class overwrites it; both the elapsed time and the corpse update need
	// the old value.
	const uint32_t oldTime = static_cast<uint32_t>(GetTime());
	MarkChanged();
	CArenaTownBase::SetTime(time);
	if (IsFinished() || !AreArmiesValid())
		return;
	UpdateCorpseVisibility(oldTime);
	pAttackerArmy->UpdateHoldingTime();
	pDefenderArmy->UpdateHoldingTime();
	CheckReinforcements(true);
	CheckReinforcements(false);
	// Comes after both reinforcement checks, so the end is judged on the armies as those left
	// them.
	if (CheckEnd())
		return;
	// An old time of 0 means the clock is being set for the first time; the difference would then
	// be the whole clock value and not a step.
	if (IsBusy() || IsTimeHeld() || oldTime == 0)
		return;
	uint32_t elapsed = static_cast<uint32_t>(time) - oldTime;
	if (bTurnBased)
	{
		const uint32_t next = GetTimeToNextTurn();
		// With 1000 ms to the next turn, a step of 100 becomes 400. With 300 ms left, 100 + 500 is
		// no longer below it, so the step stays 100.
		if (elapsed + FAST_WAIT_MARGIN < next)
			elapsed *= FAST_WAIT_FACTOR;
		// Stops the units at the next turn: with 800 ms left, a step of 250 grows to 1000 and is
		// cut back to 800.
		if (next < elapsed)
			elapsed = next;
	}
	if (IsValid(pAttackerArmy))
		pAttackerArmy->AdvanceUnits(elapsed);
	if (IsValid(pDefenderArmy))
		pDefenderArmy->AdvanceUnits(elapsed);
}

void CCombat::CheckReinforcements(bool side) { CheckReinforcement(this, GetArmy(side ? 1 : 0)); }

bool CCombat::CheckEnd() { return CheckCombatEnd(this, pWorld); }

// Corpses can share cells. One stays visible while it is the corpse FindVisibleCorpseAt names on
// each of its cells, so a corpse covered on one of two cells is hidden whole. War machines are
// skipped. Both armies are used unchecked, which relies on the test in SetTime.
void CCombat::UpdateCorpseVisibility(uint32_t oldTime)
{
	for (ICombatArmy *army : {pAttackerArmy.GetPtr(), pDefenderArmy.GetPtr()})
	{
		nstl::vector<CPtr<ICombatBase>> units;
		army->GetUnits(&units);
		for (const CPtr<ICombatBase> &unit : units)
		{
			if (!IsValid(unit) || !unit->IsDead() || dynamic_cast<ICombatWarMachine *>(unit.GetPtr()) != nullptr)
				continue;
			TCombatCells cells;
			unit->GetCells(&cells);
			bool visible = true;
			for (const TCombatCell &cell : cells)
				visible = visible && FindVisibleCorpseAt(this, cell) == unit.GetPtr();
			unit->SetVisible(oldTime, visible);
		}
	}
}

////////////////////////////////////////////////////////////////////////////////
// Saving

int CCombat::Serialize(IBinSaver &saver)
{
	// The numbers identify the fields in a save, so a new field needs a new number and existing
	// ones have to keep theirs.
	saver.AddBase<CArenaTownBase>(this);
	saver.AddPtr(2, &pWorld);
	saver.AddObj(3, &pAttackerArmy);
	saver.AddObj(4, &pDefenderArmy);
	saver.AddObjVector(5, &obstacles);
	saver.Add(6, &nWorldParamA);
	saver.Add(7, &bTurnBased);
	saver.Add(8, &bNoVisuals);
	saver.Add(9, &nState);
	saver.Add(10, &nResult);
	saver.Add(11, &nWeekKind);
	saver.Add(12, &nArenaKind);
	saver.Add(13, &bTestMode);
	saver.Add(14, &bWalledSiege);
	saver.AddVector(15, &events);
	saver.Add(16, &nTerrainKind);
	saver.Add(17, &nSiegeParam);
	saver.Add(18, &nReinforcedSides);
	return 0;
}
} // namespace NWorld
