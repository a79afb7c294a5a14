/*
 * Implements the behaviour common to all actors on the arena: placement and occupied cells,
 * drawing and picking, the active-time bar, and the luck and morale rolls. Derived classes supply
 * values such as initiative, luck, morale and the anchor cell through virtual calls, and the
 * shared code works from those. Bar positions are stored as keyframes stamped with battle time,
 * while time owed to a unit is kept apart until the next advance uses it up. The rolls draw from
 * the tracker that replicates the battle, so the number and order of draws matter.
 */
#include "world/combat/combat_unit_base.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "scene/records/model_records.h"
#include "world/state/version_tracker.h"
#include "world/view/animated_creature.h"
#include "world/view/render_visitor.h"

namespace NWorld
{
namespace
{
constexpr float HALF_PI = 1.5707964f;
constexpr float NEAR_DISTANCE = 3.0f;
} // namespace

// A target along +x gives atan2(0, 1) + pi/2 = pi/2, and one along -y gives 0, so direction 0
// looks along -y. The result lies between -pi/2 and 3pi/2 and is not normalised.
float CCombatBase::FacingTo(const CVec3 &from, const CVec3 &to) { return std::atan2(to.y - from.y, to.x - from.x) + HALF_PI; }

bool IsLivingVisibleUnit(CObjectBase *object)
{
	ICombatBase *unit = dynamic_cast<ICombatBase *>(object);
	if (!IsValid(unit) || unit->IsDead())
		return false;
	// Only creature stacks are asked whether they are visible; any other living unit passes.
	return dynamic_cast<ICombatCreature *>(unit) == nullptr || unit->IsVisible();
}

CCombatBase::CCombatBase(ICombat *combat, ICombatArmy *army, const CVec3 &position, float direction)
	: CRMSyncBase(combat != nullptr ? combat->GetSyncSource() : nullptr, combat != nullptr ? combat->GetVersionTracker() : nullptr),
	  vPosition(position), fDirection(direction), pCombat(combat), pArmy(army)
{
	CRMVersionTracker *tracker = CRMBase::GetVersionTracker();
	pATB = new CATBInfo(tracker, DrawATBStart(tracker));
}

void CCombatBase::CreateRenderObject(NDb::SModel *model, NDb::SAnimSet *animSet)
{
	MarkChanged();
	pRenderObject = new CRenderObject(CRMBase::GetVersionTracker(), model, nullptr, animSet);
	if (CAnimatedCreature *figure = pRenderObject->GetFigure(); figure != nullptr)
		figure->SetAnimation(0, vPosition, fDirection, false);
}

void CCombatBase::VisitAI(NVisit::IAIVisitor *visitor)
{
	// The model record when one is given, else the model the unit is drawn
	// with (every creature, hero and war machine has one).
	NDb::SModel *model = modelRecord ? modelRecord.GetPtr() : (IsValid(pRenderObject) ? pRenderObject->GetModel() : nullptr);
	NDb::SGeometry *geometry = model != nullptr ? model->Geometry.GetPtr() : nullptr;
	// A fallen unit lies as its corpse: it no longer stands in the way of
	// what the screens pick.
	if (visitor == nullptr || geometry == nullptr || IsDead())
		return;
	// A unit drawn with a skeleton is met where its limbs are as it moves;
	// the view's skeleton pose stands where the unit does, so the shape
	// needs no placement of its own.
	CObjectBase *pose = model->Skeleton ? visitor->FindSkeletonPose(static_cast<CObjectBase *>(this)) : nullptr;
	// When the visitor knows no pose for this unit, the rigid shape is placed by the unit's own
	// position and direction instead.
	if (pose != nullptr)
		visitor->AddSkinnedAIGeometry(geometry->AIGeometry.GetPtr(), pose, model->Skeleton->GetRecordNumber(), 0, nullptr, 0, -1);
	else
		visitor->AddAIGeometry(geometry->AIGeometry.GetPtr(), MakeFigurePlacement(vPosition, fDirection).forward, nullptr, 0, -1);
}

void CCombatBase::VisitRender(NVisit::IRenderVisitor *visitor)
{
	if (visitor == nullptr || !IsValid(pRenderObject))
		return;
	NVisit::SFaderDesc fader;
	fader.owner = this;
	pRenderObject->Visit(visitor, false, 0, 0, CRenderObjectSync::NO_OWNER, fader);
}

bool CCombatBase::OccupiesCell(int32_t x, int32_t y)
{
	// GetCells is virtual, so a class that overrides its footprint is tested by that footprint.
	TCombatCells cells;
	GetCells(&cells);
	for (const TCombatCell &cell : cells)
	{
		if (cell.x == x && cell.y == y)
			return true;
	}
	return false;
}

void CCombatBase::GetCells(TCombatCells *cells)
{
	TCombatCell anchor;
	GetCell(&anchor.x, &anchor.y);
	// Cells are appended without clearing, so callers pass an empty list. A large unit anchored at
	// (5, 4) adds (5, 4), (4, 4), (4, 3) and (5, 3).
	cells->push_back(anchor);
	if (!IsLarge())
		return;
	cells->push_back(TCombatCell(anchor.x - 1, anchor.y));
	cells->push_back(TCombatCell(anchor.x - 1, anchor.y - 1));
	cells->push_back(TCombatCell(anchor.x, anchor.y - 1));
}

bool CCombatBase::AreCellsFree(SCombatOccupancy &map, const TCombatCells &cells)
{
	for (const TCombatCell &cell : cells)
	{
		// Off the grid ends the test: the cells tested so far decide.
		if (cell.x < 0 || cell.y < 0 || cell.x >= map.width || cell.y >= map.height || cell.x >= SCombatOccupancy::SIZE ||
			cell.y >= SCombatOccupancy::SIZE)
			return true;
		if (map.At(cell.x, cell.y) != 0)
			return false;
	}
	return true;
}

uint32_t CCombatBase::GetCombatTime() { return IsValid(pCombat) ? static_cast<uint32_t>(pCombat->GetTime()) : 0; }

bool CCombatBase::IsQuiet() { return IsValid(pCombat) && pCombat->IsNoVisuals(); }

void CCombatBase::RaiseBusyUntil(uint32_t time)
{
	// The time only moves forward here, so a short action cannot cut a longer one: busy until
	// 5000, an action ending at 4200 changes nothing. SettleOnPath is what resets it to 0.
	if (time > nBusyUntil)
	{
		MarkChanged();
		nBusyUntil = time;
	}
}

void CCombatBase::SetPlacement(const CVec3 &position, float direction)
{
	// An unchanged placement returns before MarkChanged, so the object is not marked for nothing.
	if (vPosition == position && fDirection == direction)
		return;
	MarkChanged();
	vPosition = position;
	fDirection = direction;
}

void CCombatBase::BeginAction()
{
	MarkChanged();
	if (!IsValid(pRenderObject))
		return;
	pRenderObject->Clear();
	if (CAnimatedCreature *figure = pRenderObject->GetFigure(); figure != nullptr)
		figure->SetAnimation(GetCombatTime(), vPosition, fDirection, false);
}

////////////////////////////////////////////////////////////////////////////////
// The bar

float CCombatBase::GetATBDuration()
{
	// A unit without a battle counts as turn-based.
	const bool turnBased = IsValid(pCombat) ? pCombat->IsTurnBased() : true;
	return GetATBDurationFor(turnBased, GetInitiative());
}

uint32_t CCombatBase::GetTimeToTurn() { return IsValid(pATB) ? GetTimeToFill(GetATBDuration(), pATB->GetPosition()) : 0; }

void CCombatBase::SetBar(float position, uint32_t time)
{
	if (IsValid(pATB))
		pATB->SetKeyframe(position, static_cast<int32_t>(time));
}

void CCombatBase::AdvanceBar(uint32_t elapsedMs)
{
	const float duration = GetATBDuration();
	// Carried time may be negative; unsigned wraparound then subtracts it, so 500 elapsed and -200
	// carried give 300. The sum must not fall below zero. Carried time is used once and cleared
	// even when there is no bar.
	const uint32_t elapsed = elapsedMs + static_cast<uint32_t>(nCarriedTime);
	MarkChanged();
	nCarriedTime = 0;
	if (IsValid(pATB))
		SetBar(AdvancePosition(pATB->GetPosition(), duration, elapsed), GetCombatTime());
}

void CCombatBase::ResetATB(uint32_t time)
{
	const uint32_t now = GetCombatTime();
	// For a reset in the future the present position is pinned at now first. At 1000 with a reset
	// due at 1800, the bar gets its present position at 1000 and then 0 at 1800.
	if (IsValid(pATB) && time > now)
		SetBar(pATB->GetPosition(), now);
	SetBar(0.0f, time);
	MarkChanged();
	nCarriedTime = 0;
}

void CCombatBase::AddCarriedTime(int32_t ms)
{
	MarkChanged();
	nCarriedTime += ms;
}

void CCombatBase::Defend()
{
	MarkChanged();
	// Where ResetATB puts 0, the bar restarts at HALF. Carried time is left alone, so the next
	// AdvanceBar still adds it.
	SetBar(CATBInfo::HALF, GetCombatTime());
}

void CCombatBase::LoseTurnByMorale(uint32_t time)
{
	ShowRecordVisual(time, SPELL_BAD_MORALE);
	MarkChanged();
	SetBar(CATBInfo::HALF, time);
}

void CCombatBase::GainTurnByMorale(uint32_t time)
{
	// Gained and lost turns set the bar alike here and differ only in the visual shown.
	ShowRecordVisual(time, SPELL_GOOD_MORALE);
	MarkChanged();
	SetBar(CATBInfo::HALF, time);
}

void CCombatBase::ShowBadLuck(uint32_t time) { ShowRecordVisual(time, SPELL_BAD_LUCK); }

void CCombatBase::ShowGoodLuck(uint32_t time) { ShowRecordVisual(time, SPELL_GOOD_LUCK); }

////////////////////////////////////////////////////////////////////////////////
// Luck and morale

int32_t CCombatBase::DrawBelow(int32_t range)
{
	CRMVersionTracker *tracker = CRMBase::GetVersionTracker();
	if (tracker == nullptr || range <= 0)
		return 0;
	// The cast to 32 unsigned bits comes before widening, so a negative number is not
	// sign-extended. For range 100, a draw of 2^31 gives 50; the result stays within 0 to range -
	// 1. With no tracker or an empty range the answer is 0 and no number is drawn.
	const uint64_t r = static_cast<uint32_t>(tracker->Random());
	return static_cast<int32_t>((r * static_cast<uint64_t>(range)) >> 32);
}

bool CCombatBase::IsLuckOff() { return IsValid(pCombat) && pCombat->GetWeekKind() == WEEK_WITHOUT_LUCK; }

int32_t CCombatBase::RollLuck()
{
	if (IsLuckOff())
		return 0;
	const int32_t luck = GetLuck();
	// The draw plus one runs from 1 to 100 and must be strictly below 10 * luck: luck 3 succeeds
	// on 1 to 29, and luck 11 or more always does.
	if (luck > 0)
		return DrawBelow(100) + 1 < 10 * luck ? 1 : 0;
	if (luck < 0)
		return DrawBelow(100) + 1 < -10 * luck ? -1 : 0;
	// In test mode neutral luck becomes -1 or 1, never 0.
	if (IsValid(pCombat) && pCombat->GetTestMode())
		return DrawBelow(2) * 2 - 1;
	return 0;
}

bool CCombatBase::RollGoodMorale()
{
	if (IsLuckOff())
		return false;
	// Test mode answers before morale is read and draws no number. RollBadMorale instead checks
	// for negative morale first, and its test mode grants one chance in five.
	if (IsValid(pCombat) && pCombat->GetTestMode())
		return true;
	const int32_t morale = GetMorale();
	return morale > 0 && DrawBelow(100) + 1 < 10 * morale;
}

bool CCombatBase::RollBadMorale()
{
	if (IsLuckOff())
		return false;
	const int32_t morale = GetMorale();
	if (morale < 0)
		return DrawBelow(100) + 1 < -10 * morale;
	if (IsValid(pCombat) && pCombat->GetTestMode())
		return DrawBelow(5) == 0;
	return false;
}

void CCombatBase::GetUnitsNear(nstl::vector<CPtr<ICombatBase>> *units, bool enemies)
{
	// Clearing first leaves an empty list on every early return. The distance must be strictly
	// below NEAR_DISTANCE, and with enemies false this unit itself is not filtered out.
	units->clear();
	if (!IsValid(pCombat) || !IsValid(pArmy))
		return;
	ICombatArmy *army = enemies ? pCombat->GetEnemyArmy(pArmy) : pArmy.GetPtr();
	if (!IsValid(army))
		return;
	nstl::vector<CPtr<ICombatBase>> candidates;
	army->GetActiveUnits(&candidates);
	for (const CPtr<ICombatBase> &unit : candidates)
	{
		if (IsValid(unit) && pCombat->GetDistance(this, unit) < NEAR_DISTANCE)
			units->push_back(unit);
	}
}

////////////////////////////////////////////////////////////////////////////////
// Saving

int CCombatBase::Serialize(IBinSaver &saver)
{
	// The chunk numbers tie saved data to fields, so a new field needs an unused number. The CPtr
	// links to battle and army go through AddPtr, the CObj members through AddObj.
	saver.AddBase<CRMSyncBase>(this);
	saver.AddRecordRef(2, &modelRecord);
	saver.AddRecordRef(3, &animSetRecord);
	saver.Add(4, &vPosition);
	saver.Add(5, &fDirection);
	saver.Add(6, &nBusyUntil);
	saver.AddPtr(7, &pCombat);
	saver.AddPtr(8, &pArmy);
	saver.AddObj(9, &pATB);
	saver.Add(10, &nCarriedTime);
	saver.AddObj(11, &pRenderObject);
	return 0;
}
} // namespace NWorld
