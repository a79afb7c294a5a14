#pragma once
// The hero who leads a side, as a unit on the arena. It cannot be hurt, does
// not move and never dies; it takes turns on its own bar, casts with its
// world hero's spell points and attacks in melee through a second model that
// is shown only while the attack plays. Every statistic is read from the
// world hero, so what the hero spends in battle is the world hero's own.
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/combat/combat_unit_base.h"
#include "world/kingdom/hero.h"
#include "world/records/db_external_records.h"
#include "world/view/render_object.h"

namespace NWorld
{
class CCombatHero : public CCombatBase, public ICombatHero
{
	OBJECT_BASIC_METHODS(CCombatHero);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C05;
	// The character record of the melee attack's model.
	static constexpr int32_t ATTACK_CHARACTER = 56;
	static constexpr int32_t TYPE_ID = 34;
	static constexpr int32_t HEALTH = 100;
	static constexpr int32_t DAMAGE = 10;
	// The spell the hero's level strengthens, and the specialization that
	// strengthens it further.
	static constexpr int32_t BONUS_SPELL = 13;
	static constexpr int32_t BONUS_SPECIALIZATION = 2;

	CCombatHero() = default;
	// On the army's battle; the hero's own model from its character record.
	CCombatHero(ICombatArmy *army, CHero *hero, const CVec3 &position, float direction);

	// ---- ICombatHero -------------------------------------------------------------
	CHero *GetHero() override { return IsValid(pHero) ? pHero.GetPtr() : nullptr; }
	int32_t GetKnowledge() override;
	int32_t GetSpellBonus(NDb::SSpell *spell) override;
	int32_t AdjustSurrenderCost(int32_t cost) override { return cost; }

	// ---- Placement and drawing ---------------------------------------------------
	void VisitRender(NVisit::IRenderVisitor *visitor) override;
	bool IsLarge() override { return true; }
	void GetCell(int32_t *x, int32_t *y) override;
	bool CanStandAt(SCombatOccupancy &map, int32_t x, int32_t y) override;
	void BeginAction() override;
	bool IsVisible() override { return true; }
	bool ActsOnItsOwn() override { return false; }
	bool IsMobile() override { return false; }
	CRenderObject *GetAttackRenderObject() const { return pAttackRenderObject; }
	uint32_t GetAttackEnd() const { return nAttackEnd; }

	// ---- Animations --------------------------------------------------------------
	// The hero stays where it is put: no walk is queued.
	uint32_t MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &path, bool atStart) override;
	// Played by the attack model; the hero's own model is hidden meanwhile.
	uint32_t PlayMeleeAttack(uint32_t time, ICombatBase *target, int32_t variant, nstl::vector<uint32_t> *hitTimes) override;
	// The base cast; spell 5 also flies its projectile to the target, which
	// shows the spell's visual on arrival.
	uint32_t PlayCast(uint32_t time, ICombatBase *target, NDb::SSpell *spell) override;
	// Always aimed at the cell (0, 0): the hero keeps its facing.
	uint32_t PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &, int32_t, nstl::vector<uint32_t> *hitTimes) override
	{
		return PlaySpecialAnimation(time, target, TCombatCell(0, 0), hitTimes);
	}
	void AdvanceATB(uint32_t elapsedMs) override { AdvanceBar(elapsedMs); }

	// ---- What the hero is --------------------------------------------------------
	bool IsDeadAt(uint32_t) override { return false; }
	bool IsDead() override { return false; }
	bool CanFly() override { return true; }
	nstl::wstring GetName() override;
	int32_t GetAttack() override;
	int32_t GetDefence() override;
	int32_t GetShots() override { return 0; }
	int32_t GetSpeed() override { return 0; }
	int32_t GetMaxHealth() override { return HEALTH; }
	int32_t GetLuck() override;
	// Without the morale skill's bonus of the adventure map.
	int32_t GetMorale() override;
	float GetInitiative() override;
	int32_t GetCountAt(uint32_t) override { return 1; }
	int32_t GetHealth() override { return HEALTH; }
	int32_t GetTotalHealthAt(uint32_t) override { return GetMaxHealth(); }
	bool CanShoot() override { return false; }
	bool IsFarTarget(ICombatBase *) override { return false; }
	bool CanRetaliate() override { return false; }
	int32_t GetMinDamage() override { return DAMAGE; }
	int32_t GetMaxDamage() override { return DAMAGE; }
	// Nothing hurts or heals the hero.
	uint32_t TakeDamage(uint32_t, int32_t) override { return 0; }
	int32_t Heal(uint32_t, int32_t, bool) override { return 0; }
	bool IsWounded(bool) override { return false; }

	// ---- Spells ------------------------------------------------------------------
	// False (nothing spent) when the world hero lacks the points; else they
	// are spent and the bar resets at the time.
	bool SpendSpellPoints(uint32_t time, int32_t cost) override;
	int32_t GetSpellPoints() override;
	int32_t GetMaxSpellPoints() override;
	int32_t GetSpellPower() override;
	int32_t GetLevel() override;
	int32_t GetSchoolLevel(NDb::SSpell *spell) override;
	void GetSpells(nstl::vector<NDb::SSpell *> *spells) override;
	int32_t GetTypeID() override { return TYPE_ID; }
	bool HasSkill(int32_t skill) override;

	// Chunk 1 the unit part, 2 world hero, 3 attack character, 4 attack
	// render object, 5 attack end.
	int Serialize(IBinSaver &saver) override;

private:
	const SHeroInfo *GetInfo() const;

	CObj<CHero> pHero;
	NDb::CRecordRef<NDb::SCharacter> attackCharacter;
	CObj<CRenderObject> pAttackRenderObject;
	uint32_t nAttackEnd = 0;
};
} // namespace NWorld
