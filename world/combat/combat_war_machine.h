#pragma once
// A war machine of an army on the arena: its kind (0 to 3) decides how it
// acts. Kind 0 shoots, kind 1 batters the walls of a besieged town and acts
// only while the town has buildings standing, kind 2 casts, kind 3 never
// takes a turn (it keeps the army's quivers full). A machine has a single
// health value and, for the kinds that have one, a wreck shown from its death.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/combat/combat_unit_base.h"
#include "world/kingdom/war_machine.h"

namespace NDb
{
struct SCreature;
}

namespace NWorld
{
class CCombatWarMachine : public CCombatBase, public ICombatWarMachine
{
	OBJECT_BASIC_METHODS(CCombatWarMachine);

public:
	static constexpr uint32_t CLASS_ID = 0x7513C400;

	static constexpr int32_t KIND_BALLISTA = 0;
	static constexpr int32_t KIND_CATAPULT = 1;
	static constexpr int32_t KIND_CASTER = 2;
	static constexpr int32_t KIND_CART = 3;
	// Hero skills that change a machine.
	static constexpr int32_t SKILL_ARTILLERY = 5;
	static constexpr int32_t SKILL_FAST_BALLISTA = 54;
	// The spell of the caster machine that the artillery skill strengthens.
	static constexpr int32_t SPELL_MACHINE_CAST = 23;

	CCombatWarMachine() = default;
	// The machine on the arena with the record's health and figure; the
	// catapult starts ready, the cart with an empty bar.
	CCombatWarMachine(ICombat *combat, CWarMachine *machine, ICombatArmy *army, const CVec3 &position, float direction);

	CWarMachine *GetWarMachine() override { return pMachine; }
	int32_t GetKind() const;
	CRenderObject *GetWreckRenderObject() const { return pWreckRenderObject; }
	uint32_t GetDeathTime() const { return nDeathTime; }

	void VisitRender(NVisit::IRenderVisitor *visitor) override;
	bool IsLarge() override;
	void GetCell(int32_t *x, int32_t *y) override;
	bool CanStandAt(SCombatOccupancy &, int32_t, int32_t) override { return true; }
	bool ActsOnItsOwn() override { return true; }

	uint32_t FaceTarget(uint32_t time, ICombatBase *target) override;
	uint32_t PlayShot(uint32_t time, ICombatBase *target) override;
	uint32_t PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &cells, int32_t ability,
		nstl::vector<uint32_t> *hitTimes) override;
	uint32_t PlayHit(uint32_t time, ICombatBase *source, bool showEffect, int32_t variant) override;
	uint32_t PlayDeath(uint32_t time) override;

	void AdvanceATB(uint32_t elapsedMs) override;
	bool IsDeadAt(uint32_t) override { return bDead != 0; }
	bool IsDead() override { return bDead != 0; }
	bool CanFly() override { return false; }
	nstl::wstring GetName() override;
	int32_t GetAttack() override;
	int32_t GetDefence() override;
	int32_t GetShots() override;
	int32_t GetSpeed() override;
	int32_t GetMaxHealth() override;
	float GetInitiative() override;
	int32_t GetCountAt(uint32_t) override { return 1; }
	int32_t GetHealth() override { return nHealth; }
	int32_t GetTotalHealthAt(uint32_t) override { return nHealth; }
	bool CanShoot() override { return GetKind() == KIND_BALLISTA; }
	int32_t GetMinDamage() override;
	int32_t GetMaxDamage() override;
	// Answers 1 when the damage destroyed the machine, else 0.
	uint32_t TakeDamage(uint32_t time, int32_t damage) override;
	// Nothing is spent: the bar resets and the answer is true.
	bool SpendSpellPoints(uint32_t time, int32_t cost) override;
	int32_t GetSchoolLevel(NDb::SSpell *spell) override;
	void GetSpells(nstl::vector<NDb::SSpell *> *spells) override;
	int32_t GetTypeID() override;
	bool HasAbility(int32_t n) override;

	// Chunk 1 the unit part, 2 machine, 3 health, 4 dead, 5 links, 6 wreck,
	// 7 death time.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::SCreature *GetRecord() const;
	ICombatHero *GetArmyHero();
	int32_t GetHeroSkillLevel(int32_t skill);

	CObj<CWarMachine> pMachine;
	int32_t nHealth = 0;
	uint8_t bDead = 0;
	// Kept with the unit for whoever links objects to the machine.
	nstl::vector<CPtr<CObjectBase>> links;
	CObj<CRenderObject> pWreckRenderObject;
	uint32_t nDeathTime = 0;
};
} // namespace NWorld
