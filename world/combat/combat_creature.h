#pragma once
// A creature stack of an army fighting on the arena. It links the army's
// stack (whose count falls with every kill, so the adventure-map army always
// holds the survivors) to its combat state: a time-stamped history of the
// count and the top creature's health, shots, spell points, retaliation, the
// defending flag, the spell effects laid on it, its visibility and its
// corpse. Its statistics combine the creature record, the army hero's
// statistics and skills, the spell effects and the arena's terrain.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/combat_unit_base.h"
#include "world/combat/stack_history.h"
#include "world/kingdom/creature.h"

namespace NDb
{
struct SCreature;
}

namespace NWorld
{
class CHero;

class CCombatCreature : public CCombatBase, public ICombatCreature
{
	OBJECT_BASIC_METHODS(CCombatCreature);

public:
	static constexpr uint32_t CLASS_ID = 0x200C9B40;

	// Spell records whose effects the statistics read.
	static constexpr int32_t SPELL_STONE_SKIN = 4;
	static constexpr int32_t SPELL_WEAKNESS = 7;
	static constexpr int32_t SPELL_FREEZE = 8;
	static constexpr int32_t SPELL_BLESS = 9;
	static constexpr int32_t SPELL_SLOW = 10;
	static constexpr int32_t SPELL_MIGHT = 18;
	// The visual shown on the target of a magic shot.
	static constexpr int32_t SPELL_MAGIC_SHOT = 25;
	// Hero skills and specialities that change a stack.
	static constexpr int32_t SKILL_ARTILLERY = 5;
	static constexpr int32_t SKILL_VITALITY = 28;
	static constexpr int32_t SKILL_SHIELDING = 57;
	static constexpr int32_t SPEC_MIGHT = 1;
	static constexpr int32_t SPEC_RANGERS = 4;
	// Abilities read by the stack itself.
	static constexpr int32_t ABILITY_UNLIMITED_RETALIATION = 3;
	static constexpr int32_t ABILITY_NO_FREEZE = 10;
	static constexpr int32_t ABILITY_HIDES = 11;

	CCombatCreature() = default;
	// A stack of the army on the arena: its count as the start count and full
	// health per creature, the record's shots and spell points, one
	// retaliation, visible; the figure and (when the record's character has
	// one) the corpse model, hidden until death.
	CCombatCreature(ICombat *combat, CCreature *stack, ICombatArmy *army, const CVec3 &position, float direction);

	// ---- ICombatCreature ------------------------------------------------------
	CCreature *GetStack() override { return pStack; }
	void GetStoredCell(int32_t *x, int32_t *y) override;
	int32_t GetStartCount() override { return nStartCount; }
	int32_t GetStartHealth() override;
	int32_t GetCurrentHealth() override;
	void ClearSpellEffects() override;

	// ---- Placement and looks ----------------------------------------------------
	void VisitRender(NVisit::IRenderVisitor *visitor) override;
	bool IsLarge() override;
	void GetCell(int32_t *x, int32_t *y) override;
	bool CanStandAt(SCombatOccupancy &map, int32_t x, int32_t y) override;
	void BeginAction() override;
	void SetVisible(uint32_t time, bool visible) override;
	bool IsVisible() override { return bVisible != 0; }
	bool ActsOnItsOwn() override;

	// ---- Animations -------------------------------------------------------------
	uint32_t MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &path, bool atStart) override;
	uint32_t PlayShot(uint32_t time, ICombatBase *target) override;
	uint32_t PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &cells, int32_t ability,
		nstl::vector<uint32_t> *hitTimes) override;
	uint32_t PlayDeath(uint32_t time) override;

	// ---- The bar ----------------------------------------------------------------
	void AdvanceATB(uint32_t elapsedMs) override;
	void ResetATB(uint32_t time) override;

	// ---- Statistics -------------------------------------------------------------
	bool IsDeadAt(uint32_t time) override;
	bool IsDead() override { return bDead != 0; }
	bool CanFly() override;
	// A copy for every caller (no buffer shared between stacks).
	nstl::wstring GetName() override;
	int32_t GetAttack() override;
	int32_t GetDefence() override;
	int32_t GetShots() override { return nShots; }
	int32_t GetSpeed() override;
	int32_t GetMaxHealth() override;
	int32_t GetLuck() override;
	int32_t GetMorale() override;
	float GetInitiative() override;
	bool RollBadMorale() override;
	int32_t RollLuck() override;

	// ---- Health, damage and retaliation -----------------------------------------
	int32_t GetCountAt(uint32_t time) override;
	int32_t GetHealth() override;
	int32_t GetTotalHealthAt(uint32_t time) override;
	bool CanShoot() override;
	bool IsFarTarget(ICombatBase *target) override;
	bool CanRetaliate() override { return nRetaliations > 0; }
	void UseRetaliation() override;
	int32_t GetMinDamage() override;
	int32_t GetMaxDamage() override;
	// Answers the number of creatures killed.
	uint32_t TakeDamage(uint32_t time, int32_t damage) override;
	// Answers the health restored, or with raise the creatures raised.
	int32_t Heal(uint32_t time, int32_t amount, bool raise) override;
	bool IsWounded(bool countLost) override;
	void Defend() override;
	void ClearDefending() override;
	bool IsDefending() override { return bDefending != 0; }

	// ---- Spells -----------------------------------------------------------------
	bool SpendSpellPoints(uint32_t time, int32_t cost) override;
	int32_t GetSpellPoints() override { return nSpellPoints; }
	int32_t GetMaxSpellPoints() override;
	int32_t GetSpellPower() override;
	int32_t GetSchoolLevel(NDb::SSpell *) override { return 2; }
	void GetSpells(nstl::vector<NDb::SSpell *> *spells) override;
	int32_t GetTypeID() override;
	void GetSpellEffects(nstl::vector<CPtr<CObjectBase>> *out) override;
	CObjectBase *FindSpellEffect(NDb::SSpell *spell) override;
	void AddSpellEffect(NDb::SSpell *spell, uint32_t duration, int32_t power) override;
	void RemoveSpellEffect(NDb::SSpell *spell) override;
	bool HasAbility(int32_t n) override;

	CTimedStats *GetHistory() const { return pHistory; }
	CRenderObject *GetCorpseRenderObject() const { return pCorpseRenderObject; }
	// The object that shows the stack now: the corpse of a dead stack, else the figure.
	CRenderObject *GetShownRenderObject();

	// Chunk 1 the unit part, 2 stack, 3 start count, 4 history, 5 shots,
	// 6 spell points, 7 retaliations, 8 dead, 9 defending, 10 effects,
	// 11 visible, 12 stored cell, 13 corpse.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::SCreature *GetRecord() const;
	CHero *GetArmyHero();
	int32_t GetHeroSkillLevel(int32_t skill);
	bool HeroHasSpecialization(int32_t speciality);
	// The power of the effect of the spell record, -1 without one.
	int32_t GetEffectPower(int32_t spellId) const;
	bool OnNativeTerrain();
	// The army stack's count lowered by the killed creatures (raised by the raised ones).
	void WriteBackCount(int32_t delta);
	TCombatCell CellCentreCell(const CVec3 &position);

	CObj<CCreature> pStack;
	int32_t nStartCount = 0;
	CObj<CTimedStats> pHistory;
	int32_t nShots = 0;
	int32_t nSpellPoints = 0;
	int32_t nRetaliations = 1;
	uint8_t bDead = 0;
	uint8_t bDefending = 0;
	TSpellEffects effects;
	uint8_t bVisible = 1;
	TCombatCell storedCell = TCombatCell(0, 0);
	CObj<CRenderObject> pCorpseRenderObject;
};
} // namespace NWorld
