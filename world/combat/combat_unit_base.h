#pragma once
// The part every actor on the combat arena shares: where it stands and
// faces, its battle and side, its active-time bar and the time owed to it,
// the time until which its animations occupy it, its render object, and the
// common animation, luck and morale rules. Heroes, creature stacks, war
// machines and town buildings derive from it and answer the slots that
// differ. A replicated world object: every change is marked before it is
// made, and all random numbers come from the battle's tracker.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"
#include "world/rules/atb_info.h"
#include "world/state/combat_interface.h"
#include "world/view/render_object.h"
#include "world/view/rm_sync_base.h"

namespace NWorld
{
class CCombatBase : public CRMSyncBase, public virtual ICombatBase
{
public:
	// Spell records whose visuals show morale and luck, and the flash of a hit.
	static constexpr int32_t SPELL_BAD_LUCK = 19;
	static constexpr int32_t SPELL_GOOD_LUCK = 20;
	static constexpr int32_t SPELL_BAD_MORALE = 21;
	static constexpr int32_t SPELL_GOOD_MORALE = 22;
	static constexpr int32_t SPELL_HIT_FLASH = 28;
	// How long a spell visual lasts, in ms.
	static constexpr uint32_t SPELL_VISUAL_LENGTH = 2500;
	// The walking speed of a unit without a "move" animation, in units per ms.
	static constexpr float WALK_SPEED = 0.003f;
	// Week kind 5 switches luck and morale off.
	static constexpr int32_t WEEK_WITHOUT_LUCK = 5;

	CCombatBase() = default;
	CCombatBase(const CCombatBase &) = default;

	ICombat *GetCombat() override { return pCombat; }
	ICombatArmy *GetArmy() override { return pArmy; }
	void VisitAI(NVisit::IAIVisitor *visitor) override;
	void VisitRender(NVisit::IRenderVisitor *visitor) override;
	void Visit(NVisit::IAIVisitor *visitor) override { VisitAI(visitor); }
	void Visit(NVisit::IRenderVisitor *visitor) override { VisitRender(visitor); }
	const CVec3 *GetPosition() override { return &vPosition; }
	float GetDirection() const { return fDirection; }
	bool OccupiesCell(int32_t x, int32_t y) override;
	// The anchor cell; for a large unit (x, y), (x-1, y), (x-1, y-1), (x, y-1).
	void GetCells(TCombatCells *cells) override;
	void BeginAction() override;

	// ---- Animations ------------------------------------------------------------
	uint32_t FaceTarget(uint32_t time, ICombatBase *target) override;
	uint32_t MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &path, bool atStart) override;
	uint32_t PlayShot(uint32_t time, ICombatBase *target) override;
	uint32_t PlayMeleeAttack(uint32_t time, ICombatBase *target, int32_t variant, nstl::vector<uint32_t> *hitTimes) override;
	uint32_t PlayCast(uint32_t time, ICombatBase *target, NDb::SSpell *spell) override;
	uint32_t PlayHit(uint32_t time, ICombatBase *source, bool showEffect, int32_t variant) override;
	uint32_t PlayDeath(uint32_t time) override;
	void SettleOnPath() override;
	uint32_t ShowSpellVisual(uint32_t time, NDb::SSpell *spell, ICombatBase *target, bool keep) override;

	// ---- Morale and luck -------------------------------------------------------
	void LoseTurnByMorale(uint32_t time) override;
	void GainTurnByMorale(uint32_t time) override;
	void ShowBadLuck(uint32_t time) override;
	void ShowGoodLuck(uint32_t time) override;
	bool RollBadMorale() override;
	bool RollGoodMorale() override;
	int32_t RollLuck() override;

	// ---- The bar ---------------------------------------------------------------
	uint32_t GetBusyUntil() override { return nBusyUntil; }
	float GetATBDuration() override;
	void ResetATB(uint32_t time) override;
	uint32_t GetTimeToTurn() override;
	CATBInfo *GetATBInfo() override { return pATB; }
	int32_t GetCarriedTime() const { return nCarriedTime; }
	void AddCarriedTime(int32_t ms) override;
	void Defend() override;

	void GetUnitsNear(nstl::vector<CPtr<ICombatBase>> *units, bool enemies) override;
	CRenderObject *GetRenderObject() const { return pRenderObject; }

	// Chunk 1 the synchronised part, 2 model, 3 animation set, 4 position,
	// 5 direction, 6 busy-until, 7 combat, 8 army, 9 bar, 10 carried time,
	// 11 render object.
	int Serialize(IBinSaver &saver) override;

protected:
	// Registers with the arena's source and tracker and draws the bar's start.
	CCombatBase(ICombat *combat, ICombatArmy *army, const CVec3 &position, float direction);

	// The unit's visual: a visible render object of the model and animation
	// set, its figure at the unit's position and facing.
	void CreateRenderObject(NDb::SModel *model, NDb::SAnimSet *animSet);
	// The bar moves on by the elapsed and the carried time (the common step
	// of every class's AdvanceATB).
	void AdvanceBar(uint32_t elapsedMs);
	// The keyframe (position, time) of the bar.
	void SetBar(float position, uint32_t time);
	// The special animation: aimed at the target, else at the cell's centre;
	// turned only with a target and a cell other than (0, 0).
	uint32_t PlaySpecialAnimation(uint32_t time, ICombatBase *target, const TCombatCell &cell, nstl::vector<uint32_t> *hitTimes);
	// Anchor cells of the unit are free in the map (the occupancy test).
	static bool AreCellsFree(SCombatOccupancy &map, const TCombatCells &cells);
	uint32_t GetCombatTime();
	bool IsQuiet();
	void RaiseBusyUntil(uint32_t time);
	void SetPlacement(const CVec3 &position, float direction);
	// The facing that looks from a to b: atan2(dy, dx) + pi/2.
	static float FacingTo(const CVec3 &from, const CVec3 &to);

private:
	// Queues the action, turned to the aim when there is one; answers its end.
	uint32_t QueueAction(int32_t kind, uint32_t time, const CVec3 *aim, nstl::vector<uint32_t> *hitTimes);
	uint32_t ShowRecordVisual(uint32_t time, int32_t spellRecord);
	// floor(random * range / 2^32) of the battle tracker's next number.
	int32_t DrawBelow(int32_t range);
	bool IsLuckOff();

	// A model whose collision shape would stand in for the drawn one's, and
	// its animations. No unit is given one (each offers the shape of the
	// model it is drawn with); the fields stay empty but are saved, and a
	// set one would be read back and used.
	NDb::CRecordRef<NDb::SModel> modelRecord;
	NDb::CRecordRef<NDb::SAnimSet> animSetRecord;
	CVec3 vPosition;
	float fDirection = 0;
	uint32_t nBusyUntil = 0;
	CPtr<ICombat> pCombat;
	CPtr<ICombatArmy> pArmy;
	CObj<CATBInfo> pATB;
	int32_t nCarriedTime = 0;
	CObj<CRenderObject> pRenderObject;
};

// A unit that is not dead and, for a creature stack, visible (what the arena
// screen lets a player pick).
bool IsLivingVisibleUnit(CObjectBase *object);
} // namespace NWorld
