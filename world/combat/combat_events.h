#pragma once
// What a battle's players still have to see: every visible outcome of an
// action (a blow or a shot, a spell, a hit, a death) becomes a small world
// object that the battle queues once for each player in turn-based play
// (ICombat::AddEvent). A player's arena screen plays its front event and
// removes it. Being world objects, the events are saved with the battle and
// are the same on every peer and in every replay. Creators skip both making
// and queueing an event while the battle runs without visuals.
#include <cstdint>

#include "misc/vectors.h"
#include "world/state/combat_interface.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CRMVersionTracker;

// A creature stack's blow or shot made without an ability, a tower's shot or
// a catapult's shot.
class CCombatEventAction : public CRMBase, public ICombatEvent
{
	OBJECT_BASIC_METHODS(CCombatEventAction);

public:
	static constexpr uint32_t CLASS_ID = 0xB4420140;
	static constexpr uint8_t KIND_MELEE = 0;
	static constexpr uint8_t KIND_SHOT = 1;

	CCombatEventAction() = default;
	CCombatEventAction(CRMVersionTracker *tracker, uint8_t kind, uint32_t time, ICombatBase *actor, ICombatBase *target);

	uint8_t GetKind() const { return nKind; }
	uint32_t GetTime() const { return nTime; }
	ICombatBase *GetActor() const { return pActor; }
	ICombatBase *GetTarget() const { return pTarget; }

	// Chunk 1 the world-object part, 2 kind, 3 time, 4 actor, 5 target.
	int Serialize(IBinSaver &saver) override;

private:
	uint8_t nKind = 0;
	uint32_t nTime = 0;
	CPtr<ICombatBase> pActor;
	CPtr<ICombatBase> pTarget;
};

// A unit's death; the time is the end of its death animation.
class CCombatEventDeath : public CRMBase, public ICombatEvent
{
	OBJECT_BASIC_METHODS(CCombatEventDeath);

public:
	static constexpr uint32_t CLASS_ID = 0xB4420141;

	CCombatEventDeath() = default;
	CCombatEventDeath(CRMVersionTracker *tracker, ICombatBase *unit, uint32_t time);

	uint32_t GetTime() const { return nTime; }
	ICombatBase *GetUnit() const { return pUnit; }

	// Chunk 1 the world-object part, 2 time, 3 unit.
	int Serialize(IBinSaver &saver) override;

private:
	uint32_t nTime = 0;
	CPtr<ICombatBase> pUnit;
};

// Damage dealt to a creature stack and the creatures it cost (0 included).
class CCombatEventHit : public CRMBase, public ICombatEvent
{
	OBJECT_BASIC_METHODS(CCombatEventHit);

public:
	static constexpr uint32_t CLASS_ID = 0xB4420142;

	CCombatEventHit() = default;
	CCombatEventHit(CRMVersionTracker *tracker, ICombatBase *unit, uint32_t time, int32_t killed);

	int32_t GetKilled() const { return nKilled; }
	uint32_t GetTime() const { return nTime; }
	ICombatBase *GetUnit() const { return pUnit; }

	// Chunk 1 the world-object part, 2 killed, 3 time, 4 unit.
	int Serialize(IBinSaver &saver) override;

private:
	int32_t nKilled = 0;
	uint32_t nTime = 0;
	CPtr<ICombatBase> pUnit;
};

// A spell, a special ability or a hero's strike: the spell record shown, the
// point it is aimed at, the caster and the target.
class CCombatEventSpell : public CRMBase, public ICombatEvent
{
	OBJECT_BASIC_METHODS(CCombatEventSpell);

public:
	static constexpr uint32_t CLASS_ID = 0xB4526170;

	CCombatEventSpell() = default;
	CCombatEventSpell(CRMVersionTracker *tracker, int32_t spell, uint32_t time, const CVec3 &point, ICombatBase *caster,
		ICombatBase *target);

	int32_t GetSpell() const { return nSpell; }
	const CVec3 &GetPoint() const { return vPoint; }
	uint32_t GetTime() const { return nTime; }
	ICombatBase *GetCaster() const { return pCaster; }
	ICombatBase *GetTarget() const { return pTarget; }

	// Chunk 1 the world-object part, 2 spell, 3 point (three floats), 4 time,
	// 5 caster, 6 target.
	int Serialize(IBinSaver &saver) override;

protected:
	int32_t nSpell = 0;
	CVec3 vPoint;
	uint32_t nTime = 0;
	CPtr<ICombatBase> pCaster;
	CPtr<ICombatBase> pTarget;
};

// The spell event's layout under a class of its own, whose first value is
// the creator's; no rule makes one, saved games may hold one.
class CCombatEventHero : public CCombatEventSpell
{
	OBJECT_BASIC_METHODS(CCombatEventHero);

public:
	static constexpr uint32_t CLASS_ID = 0xB4526171;

	CCombatEventHero() = default;
	CCombatEventHero(CRMVersionTracker *tracker, int32_t value, uint32_t time, const CVec3 &point, ICombatBase *caster,
		ICombatBase *target)
		: CCombatEventSpell(tracker, value, time, point, caster, target)
	{
	}
};

// The battle's tracker, or null when the battle or its tracker is missing.
CRMVersionTracker *GetCombatTracker(ICombat *combat);
// Queues a new event on the battle (which keeps it only in turn-based
// play); an event nobody holds afterwards is freed here. Creators test
// IsNoVisuals before they make the event.
void QueueCombatEvent(ICombat *combat, ICombatEvent *event);
} // namespace NWorld
