// The animations of a combat unit: each queues its action on the unit's
// figure, raises the time until which the unit is busy and answers the time
// the action ends. A quiet battle (no visuals) queues nothing.
#include "world/combat/combat_unit_base.h"
#include "world/records/db_spell.h"
#include "world/view/animation_kinds.h"

namespace NWorld
{
// hitTimes is in and out: the shift below covers the whole list, so pass it empty. Without a
// figure, or in a quiet battle, the list stays untouched and the start time comes back, so an
// action then takes no time for the caller.
uint32_t CCombatBase::QueueAction(int32_t kind, uint32_t time, const CVec3 *aim, nstl::vector<uint32_t> *hitTimes)
{
	CAnimatedCreature *figure = IsValid(pRenderObject) ? pRenderObject->GetFigure() : nullptr;
	if (IsQuiet() || figure == nullptr)
		return time;
	// The figure turns to a target point; the origin stands for none.
	const CVec3 target = aim != nullptr ? *aim : CVec3();
	const float facing = aim != nullptr ? FacingTo(vPosition, *aim) : fDirection;
	figure->PlayAction(kind, time, target, vPosition, facing, hitTimes);
	if (hitTimes != nullptr)
	{
		// The figure reports hits counted from the start of the action. Adding time puts them on
		// the battle clock: a hit 400 ms into an action started at 10000 becomes 10400.
		for (uint32_t &hit : *hitTimes)
			hit += time;
	}
	const uint32_t end = time + figure->GetActionDuration(kind, false, false);
	RaiseBusyUntil(end);
	MarkChanged();
	return end;
}

uint32_t CCombatBase::FaceTarget(uint32_t time, ICombatBase *target)
{
	CAnimatedCreature *figure = IsValid(pRenderObject) ? pRenderObject->GetFigure() : nullptr;
	if (IsQuiet() || figure == nullptr)
		return time;
	// With a valid target the turn starts at once. Without one it waits for the running
	// animations: asked at 1000 with nBusyUntil 1800, it starts at 1800. Neither the stored
	// direction nor the busy time changes here.
	uint32_t start = time;
	CVec3 aim;
	float facing = fDirection;
	if (IsValid(target))
	{
		aim = *target->GetPosition();
		facing = FacingTo(vPosition, aim);
	}
	else if (nBusyUntil > start)
		start = nBusyUntil;
	MarkChanged();
	figure->PlayAction(NVisit::ANIMATION_IDLE, start, aim, vPosition, facing);
	return start;
}

uint32_t CCombatBase::MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &path, bool atStart)
{
	if (path.empty())
		return time;
	// The unit is placed at the path's end before the walk is drawn, so a quiet battle moves it
	// too. With atStart it is only put on the first point and no walk is queued.
	SetPlacement(atStart ? path.front() : path.back(), fDirection);
	CAnimatedCreature *figure = IsValid(pRenderObject) ? pRenderObject->GetFigure() : nullptr;
	if (atStart || path.size() < 2 || IsQuiet() || figure == nullptr)
		return time;
	const uint32_t length = figure->MoveAlongPath(CAnimatedCreature::MODE_WALK, time, path, vPosition, fDirection, WALK_SPEED);
	RaiseBusyUntil(time + length);
	return time + length;
}

uint32_t CCombatBase::PlayShot(uint32_t time, ICombatBase *target)
{
	return QueueAction(NVisit::ANIMATION_RANGE_ATTACK, time, IsValid(target) ? target->GetPosition() : nullptr, nullptr);
}

uint32_t CCombatBase::PlayMeleeAttack(uint32_t time, ICombatBase *target, int32_t, nstl::vector<uint32_t> *hitTimes)
{
	// The figure has one attack animation; the variant picks among the
	// attack's sounds, which the views choose themselves.
	return QueueAction(NVisit::ANIMATION_ATTACK, time, IsValid(target) ? target->GetPosition() : nullptr, hitTimes);
}

uint32_t CCombatBase::PlayCast(uint32_t time, ICombatBase *target, NDb::SSpell *)
{
	// A cast on oneself has no aim: facing one's own position would give atan2(0, 0) + pi/2, a
	// fixed direction unrelated to the present one.
	const bool aimed = IsValid(target) && target != static_cast<ICombatBase *>(this);
	return QueueAction(NVisit::ANIMATION_CAST, time, aimed ? target->GetPosition() : nullptr, nullptr);
}

uint32_t CCombatBase::PlayHit(uint32_t time, ICombatBase *source, bool showEffect, int32_t)
{
	const uint32_t end = QueueAction(NVisit::ANIMATION_HIT, time, IsValid(source) ? source->GetPosition() : nullptr, nullptr);
	// The flash is shown without keep, so only the hit animation prolongs the busy time and sets
	// the answered end.
	if (showEffect)
		ShowRecordVisual(time, SPELL_HIT_FLASH);
	return end;
}

uint32_t CCombatBase::PlayDeath(uint32_t time) { return QueueAction(NVisit::ANIMATION_DEATH, time, nullptr, nullptr); }

uint32_t CCombatBase::PlaySpecialAnimation(uint32_t time, ICombatBase *target, const TCombatCell &cell, nstl::vector<uint32_t> *hitTimes)
{
	// Cell (0, 0) stands for no cell. The cell only decides whether the unit turns; the aim itself
	// is the target's position.
	const bool turns = IsValid(target) && !(cell.x == 0 && cell.y == 0);
	if (!turns)
		return QueueAction(NVisit::ANIMATION_SPEC_ABILITY, time, nullptr, hitTimes);
	const CVec3 aim = *target->GetPosition();
	return QueueAction(NVisit::ANIMATION_SPEC_ABILITY, time, &aim, hitTimes);
}

// Ends the walk early: MoveAlongPath has already stored the path's end, so the place and heading
// the figure has reached by now replace it. When the figure has no path placement to give, the
// stored ones stay.
void CCombatBase::SettleOnPath()
{
	if (nBusyUntil != 0)
	{
		MarkChanged();
		nBusyUntil = 0;
	}
	CAnimatedCreature *figure = IsValid(pRenderObject) ? pRenderObject->GetFigure() : nullptr;
	CVec3 position;
	float heading = 0;
	if (figure != nullptr && figure->GetPathPlacement(GetCombatTime(), &position, &heading))
	{
		MarkChanged();
		vPosition = position;
		fDirection = heading;
	}
}

uint32_t CCombatBase::ShowSpellVisual(uint32_t time, NDb::SSpell *spell, ICombatBase *target, bool keep)
{
	if (spell == nullptr || IsQuiet() || !IsValid(pRenderObject))
		return time;
	const float angle = IsValid(target) ? FacingTo(vPosition, *target->GetPosition()) : fDirection;
	pRenderObject->AddEffectAt(time, vPosition, angle, spell->effect.GetPtr(), spell->sound.GetPtr());
	const uint32_t end = time + SPELL_VISUAL_LENGTH;
	// The end is answered either way, but only keep makes the unit busy until then: from 1000 that
	// is 3500.
	if (keep)
		RaiseBusyUntil(end);
	return end;
}

uint32_t CCombatBase::ShowRecordVisual(uint32_t time, int32_t spellRecord)
{
	NDb::SSpell *spell = NDb::Get<NDb::SSpell>(spellRecord);
	return ShowSpellVisual(time, spell, nullptr, false);
}
} // namespace NWorld
