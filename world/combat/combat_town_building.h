#pragma once
// A building of a besieged town on the arena: a wall piece, the gate (kind
// 1) or a tower, made from an arena building record. Towers shoot with a
// figure placed at a locator of the arena, the gate opens and closes, and
// every building shows how damaged it is by one of its damage-phase models.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "world/combat/combat_unit_base.h"
#include "world/records/db_arena.h"
#include "world/records/db_spell.h"

namespace NWorld
{
class CCombatTownBuilding : public CCombatBase, public ICombatTownBuilding
{
	OBJECT_BASIC_METHODS(CCombatTownBuilding);

public:
	static constexpr uint32_t CLASS_ID = 0xB4610120;

	static constexpr int32_t KIND_WALL = 0;
	static constexpr int32_t KIND_GATE = 1;
	static constexpr int32_t KIND_TOWER_A = 2;
	static constexpr int32_t KIND_KEEP = 3;
	static constexpr int32_t KIND_INERT = 4;
	static constexpr int32_t KIND_TOWER_B = 5;
	// The creature whose figure shoots from a tower.
	static constexpr int32_t SHOOTER_CREATURE = 5;

	CCombatTownBuilding() = default;
	// The building of the record with its health by kind and town level; a
	// tower's shooter stands at its arena locator and starts ready; the damage
	// phases are the models of the record's phase list phaseSet.
	CCombatTownBuilding(ICombat *combat, NDb::SArenaBuilding *building, ICombatArmy *army, const CVec3 &position, float direction,
		int32_t phaseSet, int32_t townLevel);

	// ---- ICombatTownBuilding ----------------------------------------------------
	int32_t GetKind() override;
	void SetGateOpen(uint32_t time, bool open) override;
	bool IsGateOpen() override { return bGateOpen != 0; }
	int32_t GetTownBonus() override;
	bool IsActive() override;
	bool IsTargetable() override;

	int32_t GetMaxHealthValue() const { return nMaxHealth; }
	const nstl::vector<CObj<CRenderObject>> &GetPhaseRenderObjects() const { return phaseRenderObjects; }
	CRenderObject *GetShooterRenderObject() const { return pShooterRenderObject; }
	// The damage phase shown at the present health.
	int32_t GetPhaseIndex() const;

	// ---- ICombatBase ------------------------------------------------------------
	void VisitAI(NVisit::IAIVisitor *) override {}
	void VisitRender(NVisit::IRenderVisitor *visitor) override;
	bool IsLarge() override { return true; }
	void GetCell(int32_t *x, int32_t *y) override;
	void GetCells(TCombatCells *cells) override;
	bool CanStandAt(SCombatOccupancy &, int32_t, int32_t) override { return true; }
	bool ActsOnItsOwn() override { return true; }
	bool IsMobile() override { return false; }
	uint32_t PlayShot(uint32_t time, ICombatBase *target) override;
	uint32_t PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &cells, int32_t ability,
		nstl::vector<uint32_t> *hitTimes) override;
	void AdvanceATB(uint32_t elapsedMs) override;
	bool IsDeadAt(uint32_t) override { return nHealth == 0; }
	bool IsDead() override { return nHealth == 0; }
	nstl::wstring GetName() override;
	int32_t GetAttack() override { return 1; }
	int32_t GetDefence() override { return 1; }
	int32_t GetShots() override { return 1; }
	int32_t GetSpeed() override { return 1; }
	int32_t GetMaxHealth() override { return 1; }
	int32_t GetCountAt(uint32_t) override { return 1; }
	int32_t GetHealth() override { return nHealth; }
	int32_t GetTotalHealthAt(uint32_t) override { return nHealth; }
	bool CanShoot() override;
	int32_t GetMinDamage() override { return 0; }
	int32_t GetMaxDamage() override { return 0; }
	// Answers 1 when the damage brought the building down, else 0.
	uint32_t TakeDamage(uint32_t time, int32_t damage) override;
	bool SpendSpellPoints(uint32_t time, int32_t cost) override;
	void GetSpells(nstl::vector<NDb::SSpell *> *spells) override;
	int32_t GetTypeID() override { return -1; }

	// Chunk 1 the unit part, 2 maximum health, 3 health, 4 phase set, 5 gate
	// open, 6 building record, 7 spells, 8 phase models, 9 shooter, 10 locator.
	int Serialize(IBinSaver &saver) override;

private:
	// Shows the phase of the present health from the time on.
	void UpdatePhases(uint32_t time);
	bool HasLiveShooter() const;
	// Where the shooter stands: the locator's translation.
	CVec3 GetShooterPosition();

	int32_t nMaxHealth = 200;
	int32_t nHealth = 200;
	int32_t nPhaseSet = 0;
	uint8_t bGateOpen = 0;
	NDb::CRecordRef<NDb::SArenaBuilding> building;
	nstl::vector<NDb::CRecordRef<NDb::SSpell>> spells;
	nstl::vector<CObj<CRenderObject>> phaseRenderObjects;
	CObj<CRenderObject> pShooterRenderObject;
	CPtr<ILocator> pLocator;
};
} // namespace NWorld
