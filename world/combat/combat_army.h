#pragma once
// One side of a battle: its units in the order the set-up added them, the
// hero who leads it, and what it fights for on the adventure map (its
// player, the map object it guards, the town it defends). The battle asks it
// whether it is busy, ready or beaten and moves its units' bars through it;
// the end of the battle reads its losses and settles the survivors back into
// the adventure-map armies. In turn-based play it holds the battle's clock
// while one of its units waits for an order. A versioned world object.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/combat_interface.h"
#include "world/view/rm_sync_base.h"

namespace NWorld
{
class CCombatArmy : public CRMSyncBase, public ICombatArmy
{
	OBJECT_BASIC_METHODS(CCombatArmy);

public:
	static constexpr uint32_t CLASS_ID = 0x2014BAC0;
	// Neither hero may retreat while one of them carries an artifact of this kind.
	static constexpr int32_t ARTIFACT_KIND_NO_RETREAT = 6;
	// A war machine of this kind stays with its hero even when destroyed.
	static constexpr int32_t WAR_MACHINE_KIND_KEPT = 1;
	// The gold a player keeps in hand beyond the surrender cost.
	static constexpr int32_t SURRENDER_MARGIN = 2500;

	// Nothing set: what loading fills.
	CCombatArmy() = default;
	// Registers with the battle's arena source and tracker; no hero, no
	// units, nothing guarded or defended.
	CCombatArmy(ICombat *combat, IPlayer *player);

	// ---- Set-up ----------------------------------------------------------------
	void SetHero(ICombatHero *hero) override;
	void SetGuardedObject(IAdvMapGuarded *guarded) override;
	void SetTown(IAdvMapTown *town) override;

	// ---- What the side is --------------------------------------------------------
	ICombat *GetCombat() override { return pCombat; }
	IPlayer *GetPlayer() override { return pPlayer; }
	ICombatHero *GetHero() override { return pHero; }
	IAdvMapGuarded *GetGuardedObject() override { return pGuardedObject; }
	IAdvMapTown *GetTown() override { return pTown; }
	void AddUnit(ICombatBase *unit) override;
	void GetActiveUnits(nstl::vector<CPtr<ICombatBase>> *units) override;
	void GetUnits(nstl::vector<CPtr<ICombatBase>> *units) override;
	void GetTownBuildings(nstl::vector<CPtr<ICombatTownBuilding>> *buildings) override;
	// The raw list, null and destroyed entries included.
	const nstl::vector<CObj<ICombatBase>> &GetUnitList() const { return units; }

	// ---- Health and losses -------------------------------------------------------
	int32_t GetTotalHealth() override;
	int32_t GetStartHealth() override;
	int32_t GetCurrentHealth() override;
	bool IsDefeated() override;
	bool HasWarMachine(int32_t kind) override;
	// The end of the battle for a side that keeps the field: destroyed stacks
	// leave their hero's army slot (or their guarded object), destroyed war
	// machines leave their hero; survivors clean up.
	void SettleArmy() override;
	void KillAll() override;

	// ---- Retreat and surrender ---------------------------------------------------
	// The gold worth of the living stacks (the base of the surrender cost).
	int32_t GetSurrenderValue();
	int32_t GetSurrenderCost() override;
	bool CanRetreat() override;
	// False for a side without a player (neutral guards cannot pay).
	bool CheckSurrenderMargin() override;

	// ---- The bars (world/atb_info.h) ---------------------------------------------
	void AdvanceUnits(uint32_t elapsedMs) override;
	uint32_t GetBusyUntil() override;
	bool HasReadyUnit() override;
	uint32_t GetTimeToNextTurn() override;
	ICombatBase *GetReadyUnit() override;
	bool IsHoldingTime() override { return bHoldingTime != 0; }
	void SetHoldingTime(bool hold) override;
	void UpdateHoldingTime() override;

	// Chunk 1 the synchronised part, 2 battle, 3 player, 4 hero, 5 guarded
	// object, 6 town, 7 units, 8 holding flag.
	int Serialize(IBinSaver &saver) override;

private:
	ICombatBase *GetHeroUnit();
	// Whether the hero leads a side that may not retreat.
	static bool CarriesNoRetreatArtifact(ICombatHero *hero);

	CPtr<ICombat> pCombat;
	CPtr<IPlayer> pPlayer;
	CObj<ICombatHero> pHero;
	CObj<IAdvMapGuarded> pGuardedObject;
	CObj<IAdvMapTown> pTown;
	nstl::vector<CObj<ICombatBase>> units;
	uint8_t bHoldingTime = 0;
};
} // namespace NWorld
