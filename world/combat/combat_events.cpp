/*
 * Builds, saves and queues the small records of what happened in a battle. Each class fills its
 * fields once in its constructor, and a single Serialize both writes and reads them by chunk
 * number. Units are kept as CPtr links and saved with AddPtr. QueueCombatEvent is the way into the
 * battle's queue.
 */
#include "world/combat/combat_events.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

// Ties each class to its number so that loading can create the right event. Changing a CLASS_ID
// would make saved events unreadable.
REGISTER_CLASS(NWorld::CCombatEventAction::CLASS_ID, NWorld::CCombatEventAction)
REGISTER_CLASS(NWorld::CCombatEventDeath::CLASS_ID, NWorld::CCombatEventDeath)
REGISTER_CLASS(NWorld::CCombatEventHit::CLASS_ID, NWorld::CCombatEventHit)
REGISTER_CLASS(NWorld::CCombatEventSpell::CLASS_ID, NWorld::CCombatEventSpell)
REGISTER_CLASS(NWorld::CCombatEventHero::CLASS_ID, NWorld::CCombatEventHero)

namespace NWorld
{
CCombatEventAction::CCombatEventAction(CRMVersionTracker *tracker, uint8_t kind, uint32_t time, ICombatBase *actor, ICombatBase *target)
	: CRMBase(tracker), nKind(kind), nTime(time), pActor(actor), pTarget(target)
{
}

// The chunk numbers are the saved format: fields may be reordered in the class, but each has to
// keep its number.
int CCombatEventAction::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &nKind);
	saver.Add(3, &nTime);
	saver.AddPtr(4, &pActor);
	saver.AddPtr(5, &pTarget);
	return 0;
}

CCombatEventDeath::CCombatEventDeath(CRMVersionTracker *tracker, ICombatBase *unit, uint32_t time)
	: CRMBase(tracker), nTime(time), pUnit(unit)
{
}

int CCombatEventDeath::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &nTime);
	saver.AddPtr(3, &pUnit);
	return 0;
}

CCombatEventHit::CCombatEventHit(CRMVersionTracker *tracker, ICombatBase *unit, uint32_t time, int32_t killed)
	: CRMBase(tracker), nKilled(killed), nTime(time), pUnit(unit)
{
}

int CCombatEventHit::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &nKilled);
	saver.Add(3, &nTime);
	saver.AddPtr(4, &pUnit);
	return 0;
}

CCombatEventSpell::CCombatEventSpell(CRMVersionTracker *tracker, int32_t spell, uint32_t time, const CVec3 &point, ICombatBase *caster,
	ICombatBase *target)
	: CRMBase(tracker), nSpell(spell), vPoint(point), nTime(time), pCaster(caster), pTarget(target)
{
}

int CCombatEventSpell::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &nSpell);
	// Three raw floats, whatever the vector type holds besides.
	float point[3] = {vPoint.x, vPoint.y, vPoint.z};
	saver.DataChunk(3, point, sizeof(point), 1);
	// The local array is filled from the member before the call, so writing saves the point; only
	// reading has to copy it back.
	if (saver.IsReading())
		vPoint = CVec3(point[0], point[1], point[2]);
	saver.Add(4, &nTime);
	saver.AddPtr(5, &pCaster);
	saver.AddPtr(6, &pTarget);
	return 0;
}

CRMVersionTracker *GetCombatTracker(ICombat *combat) { return IsValid(combat) ? combat->GetVersionTracker() : nullptr; }

void QueueCombatEvent(ICombat *combat, ICombatEvent *event)
{
	// Held before any test, so an event that is refused, or that comes without a valid battle, is
	// released on return.
	const CObj<ICombatEvent> held(event);
	if (IsValid(combat) && event != nullptr)
		combat->AddEvent(event);
}
} // namespace NWorld
