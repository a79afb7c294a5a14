#pragma once
// The interfaces of a battle on the combat arena: the battle itself
// (ICombat, a scene of the arena besides its rules), one side of it
// (ICombatArmy) and every actor on the arena (ICombatBase: heroes, creature
// stacks, war machines, town towers and gates). The classes are
// world/combat.h, world/combat_unit_base.h and the unit classes built on it.
//
// Sides are booleans: true is the side that started the battle (the
// attacker), false the other. GetArmy takes the side as a number, 1 for
// true and 0 for false.
//
// Stand-ins (tests) implement only what they are asked; the operations with a
// body here answer "nothing" for them. The comment of each operation gives
// its slot.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "world/state/arena_town_interface.h"

namespace NDb
{
struct SSpell;
}

namespace NVisit
{
class IAIVisitor;
class IRenderVisitor;
} // namespace NVisit

namespace NWorld
{
class CATBInfo;
class CCreature;
class CHero;
class CWarMachine;
class IAdvMapGuarded;
class IAdvMapTown;
class ICombat;
class ICombatArmy;
class ICombatHero;
class IPlayer;
class IWorld;

// A cell of the combat grid (x column, y row) and a list of cells.
using TCombatCell = CTPoint<int32_t>;
using TCombatCells = nstl::vector<TCombatCell>;

// Which cells of the grid are taken: one byte per cell, index x + 256 y.
struct SCombatOccupancy
{
	static constexpr int32_t SIZE = 256;
	nstl::vector<uint8_t> cells = nstl::vector<uint8_t>(SIZE * SIZE, 0);
	int32_t width = 0;
	int32_t height = 0;

	uint8_t &At(int32_t x, int32_t y) { return cells[x + SIZE * y]; }
};

// Something that happened in a battle that the players' screens still show.
class ICombatEvent : virtual public CObjectBase
{
};

// Every actor on the arena.
class ICombatBase : virtual public CObjectBase
{
public:
	// Slots 1, 2.
	virtual ICombat *GetCombat() = 0;
	virtual ICombatArmy *GetArmy() = 0;
	// Slots 3, 4: the views' visits.
	virtual void VisitAI(NVisit::IAIVisitor *) {}
	virtual void VisitRender(NVisit::IRenderVisitor *) {}
	// Slot 5: the 3D position on the arena.
	virtual const CVec3 *GetPosition() = 0;
	// Slots 6, 7: a large unit covers the 2x2 block that ends at its anchor cell.
	virtual bool IsLarge() = 0;
	virtual void GetCell(int32_t *x, int32_t *y) = 0;
	// Slots 8, 9.
	virtual bool OccupiesCell(int32_t x, int32_t y) = 0;
	virtual void GetCells(TCombatCells *cells) = 0;
	// Slot 10: whether the unit anchored at the cell would stand on free cells.
	virtual bool CanStandAt(SCombatOccupancy &, int32_t, int32_t) { return false; }
	// Slot 11: the start of each of the unit's actions.
	virtual void BeginAction() {}
	// Slots 12, 13.
	virtual void SetVisible(uint32_t, bool) {}
	virtual bool IsVisible() { return true; }
	// Slot 14: the unit acts without orders from its player.
	virtual bool ActsOnItsOwn() { return false; }
	// Slot 15.
	virtual bool IsMobile() { return true; }
	// Slots 16 to 23: the animations; each answers the time it ends.
	virtual uint32_t FaceTarget(uint32_t time, ICombatBase *) { return time; }
	virtual uint32_t MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &, bool) { return time; }
	virtual uint32_t PlayShot(uint32_t time, ICombatBase *) { return time; }
	virtual uint32_t PlayMeleeAttack(uint32_t time, ICombatBase *, int32_t, nstl::vector<uint32_t> *) { return time; }
	// The special animation of an ability kind (0 for none) over its cells.
	virtual uint32_t PlaySpecial(uint32_t time, ICombatBase *, const TCombatCells &, int32_t, nstl::vector<uint32_t> *)
	{
		return time;
	}
	// The spell is null for the casts of abilities.
	virtual uint32_t PlayCast(uint32_t time, ICombatBase *, NDb::SSpell *) { return time; }
	virtual uint32_t PlayHit(uint32_t time, ICombatBase *, bool, int32_t) { return time; }
	virtual uint32_t PlayDeath(uint32_t time) { return time; }
	// Slot 24: the unit stands where its walk has brought it by now.
	virtual void SettleOnPath() {}
	// Slots 25 to 28: morale and luck shown on the unit.
	virtual void LoseTurnByMorale(uint32_t) {}
	virtual void GainTurnByMorale(uint32_t) {}
	virtual void ShowBadLuck(uint32_t) {}
	virtual void ShowGoodLuck(uint32_t) {}
	// Slot 29: the time until which its animations occupy the unit.
	virtual uint32_t GetBusyUntil() { return 0; }
	// Slots 30 to 34: the active-time bar (world/atb_info.h).
	virtual float GetATBDuration() { return 1.0f; }
	virtual void AdvanceATB(uint32_t) {}
	virtual void ResetATB(uint32_t) {}
	virtual uint32_t GetTimeToTurn() { return 0; }
	virtual CATBInfo *GetATBInfo() { return nullptr; }
	// Slots 35, 36.
	virtual bool IsDeadAt(uint32_t) { return IsDead(); }
	virtual bool IsDead() { return false; }
	// Slots 37 to 46: what the unit is.
	virtual bool CanFly() { return false; }
	virtual nstl::wstring GetName() { return nstl::wstring(); }
	virtual int32_t GetAttack() { return 0; }
	virtual int32_t GetDefence() { return 0; }
	virtual int32_t GetShots() { return 0; }
	virtual int32_t GetSpeed() { return 0; }
	virtual int32_t GetMaxHealth() { return 0; }
	virtual int32_t GetLuck() { return 0; }
	virtual int32_t GetMorale() { return 0; }
	virtual float GetInitiative() { return 0; }
	// Slots 47 to 49: the rolls, drawn from the world's random numbers.
	virtual bool RollBadMorale() { return false; }
	virtual bool RollGoodMorale() { return false; }
	// +1 good luck, -1 bad luck, 0 none.
	virtual int32_t RollLuck() { return 0; }
	// Slots 50 to 61: health, damage and retaliation.
	virtual int32_t GetCountAt(uint32_t) { return 0; }
	virtual int32_t GetHealth() { return 0; }
	virtual int32_t GetTotalHealthAt(uint32_t) { return 0; }
	virtual bool CanShoot() { return false; }
	virtual bool IsFarTarget(ICombatBase *) { return false; }
	virtual bool CanRetaliate() { return false; }
	virtual void UseRetaliation() {}
	virtual int32_t GetMinDamage() { return 0; }
	virtual int32_t GetMaxDamage() { return 0; }
	virtual uint32_t TakeDamage(uint32_t time, int32_t) { return time; }
	virtual int32_t Heal(uint32_t, int32_t, bool) { return 0; }
	virtual bool IsWounded(bool) { return false; }
	// Slots 62 to 64.
	virtual void Defend() {}
	virtual void ClearDefending() {}
	virtual bool IsDefending() { return false; }
	// Slot 65: the living, visible units of the enemy's (or its own) side
	// standing closer than 3.0.
	virtual void GetUnitsNear(nstl::vector<CPtr<ICombatBase>> *units, bool) { units->clear(); }
	// Slots 66 to 73: spell casting.
	// False (nothing spent) when the points do not suffice; else the bar resets.
	virtual bool SpendSpellPoints(uint32_t, int32_t) { return false; }
	virtual int32_t GetSpellPoints() { return 0; }
	virtual int32_t GetMaxSpellPoints() { return 0; }
	virtual int32_t GetSpellPower() { return 0; }
	virtual int32_t GetLevel() { return 1; }
	virtual int32_t GetSchoolLevel(NDb::SSpell *) { return 0; }
	virtual void GetSpells(nstl::vector<NDb::SSpell *> *spells) { spells->clear(); }
	virtual int32_t GetTypeID() { return -1; }
	// Slots 74 to 77: the spell effects on the unit.
	virtual void GetSpellEffects(nstl::vector<CPtr<CObjectBase>> *effects) { effects->clear(); }
	virtual CObjectBase *FindSpellEffect(NDb::SSpell *) { return nullptr; }
	virtual void AddSpellEffect(NDb::SSpell *, uint32_t, int32_t) {}
	virtual void RemoveSpellEffect(NDb::SSpell *) {}
	// Slot 78: the spell's visual on the unit; answers its end (time + 2500).
	virtual uint32_t ShowSpellVisual(uint32_t time, NDb::SSpell *, ICombatBase *, bool) { return time; }
	// Slots 79, 80.
	virtual bool HasAbility(int32_t) { return false; }
	virtual bool HasSkill(int32_t) { return false; }
	// Slot 81: combat time owed to the bar, given at its next advance.
	virtual void AddCarriedTime(int32_t) {}
};

// The four kinds of unit; each class adds its own operations.
// The hero who leads a side: its world hero's statistics and spell points.
class ICombatHero : public virtual ICombatBase
{
public:
	virtual CHero *GetHero() { return nullptr; }
	virtual int32_t GetKnowledge() { return 0; }
	// Extra strength the hero gives a spell it casts.
	virtual int32_t GetSpellBonus(NDb::SSpell *) { return 0; }
	// The side's surrender cost as the hero changes it.
	virtual int32_t AdjustSurrenderCost(int32_t cost) { return cost; }
};
// A creature stack of an army slot.
class ICombatCreature : public virtual ICombatBase
{
public:
	// The army's stack; its count falls with every kill.
	virtual CCreature *GetStack() { return nullptr; }
	// The cell kept by the abilities that leave and come back.
	virtual void GetStoredCell(int32_t *x, int32_t *y)
	{
		*x = 0;
		*y = 0;
	}
	virtual int32_t GetStartCount() { return 0; }
	// Record health times the start count, and times the stack's present count.
	virtual int32_t GetStartHealth() { return 0; }
	virtual int32_t GetCurrentHealth() { return 0; }
	virtual void ClearSpellEffects() {}
	// The end of the battle for a surviving stack (the army's SettleArmy calls it).
	virtual void EndCombatCleanup() {}
};
// A war machine of an army.
class ICombatWarMachine : public virtual ICombatBase
{
public:
	virtual CWarMachine *GetWarMachine() { return nullptr; }
};
// A wall piece, the gate (kind 1) or a tower of a besieged town.
class ICombatTownBuilding : public virtual ICombatBase
{
public:
	virtual int32_t GetKind() { return 0; }
	// Only the gate opens; an open gate takes no cell.
	virtual void SetGateOpen(uint32_t, bool) {}
	virtual bool IsGateOpen() { return false; }
	// Attack bonus of the defending town's towers (0 without a town).
	virtual int32_t GetTownBonus() { return 0; }
	// Towers need their shooter; kind 4 never acts.
	virtual bool IsActive() { return false; }
	// A siege shot may aim at it: towers while their shooter stands, kind 4 never.
	virtual bool IsTargetable() { return false; }
};

// One side of a battle.
class ICombatArmy : virtual public CObjectBase
{
public:
	virtual ICombat *GetCombat() { return nullptr; }
	// The player the side fights for, null for guards without one.
	virtual IPlayer *GetPlayer() { return nullptr; }
	virtual ICombatHero *GetHero() { return nullptr; }
	virtual IAdvMapGuarded *GetGuardedObject() { return nullptr; }
	virtual IAdvMapTown *GetTown() { return nullptr; }
	// The set-up fills these after construction (owning references).
	virtual void SetHero(ICombatHero *) {}
	virtual void SetGuardedObject(IAdvMapGuarded *) {}
	virtual void SetTown(IAdvMapTown *) {}
	virtual void AddUnit(ICombatBase *) {}
	virtual void SettleArmy() {}
	// The valid units that are neither dead nor hidden (plain references).
	virtual void GetActiveUnits(nstl::vector<CPtr<ICombatBase>> *units) { units->clear(); }
	// Every valid unit; the hero is not among them.
	virtual void GetUnits(nstl::vector<CPtr<ICombatBase>> *units) { units->clear(); }
	virtual void GetTownBuildings(nstl::vector<CPtr<ICombatTownBuilding>> *buildings) { buildings->clear(); }
	virtual int32_t GetTotalHealth() { return 0; }
	virtual int32_t GetStartHealth() { return 0; }
	virtual int32_t GetCurrentHealth() { return 0; }
	// The bars of the side move on by the combat time (world/atb_info.h).
	virtual void AdvanceUnits(uint32_t) {}
	// Time at or after the side's busy-until time.
	virtual bool IsIdle(uint32_t time) { return time >= GetBusyUntil(); }
	virtual uint32_t GetBusyUntil() { return 0; }
	virtual bool HasReadyUnit() { return false; }
	virtual uint32_t GetTimeToNextTurn() { return 0xFFFFFF; }
	virtual ICombatBase *GetReadyUnit() { return nullptr; }
	// In turn-based play: a unit of the side waits for its order.
	virtual bool IsHoldingTime() { return false; }
	virtual void SetHoldingTime(bool) {}
	virtual void UpdateHoldingTime() {}
	// Every creature stack of the side is dead.
	virtual bool IsDefeated() { return false; }
	// Half the gold worth of the living stacks, as the hero adjusts it.
	virtual int32_t GetSurrenderCost() { return 0; }
	// Both sides have heroes, this side defends no town, neither hero
	// carries an artifact that forbids it.
	virtual bool CanRetreat() { return false; }
	// The side's player can well afford to surrender.
	virtual bool CheckSurrenderMargin() { return false; }
	virtual bool HasWarMachine(int32_t) { return false; }
	// Every unit of the side that is not dead yet dies.
	virtual void KillAll() {}
};

// A battle on the arena.
class ICombat : public virtual IArenaTownBase
{
public:
	// The values of the battle's start, kept for its rules.
	virtual void Init(IWorld *, int32_t, int32_t, int32_t, bool, int32_t, int32_t) {}
	virtual int32_t GetWorldParamA() { return 0; }
	virtual int32_t GetWeekKind() { return 0; }
	virtual int32_t GetArenaKind() { return 0; }
	// The grid in cells, by arena kind.
	virtual void GetGridSize(int32_t *width, int32_t *height)
	{
		*width = 11;
		*height = 9;
	}
	virtual bool IsWalledSiege() { return false; }
	virtual int32_t GetTerrainKind() { return 6; }
	virtual int32_t GetSiegeParam() { return 0; }
	// The centre of a cell and the cell that holds a point.
	virtual CVec3 CellToPosition(const TCombatCell &) { return CVec3(); }
	virtual TCombatCell PositionToCell(const CVec3 &) { return TCombatCell(0, 0); }
	virtual void GetObstacleCells(TCombatCells *) {}
	// Movement cost of a path in half cells, and the path cut to what a unit
	// of the speed walks.
	virtual int32_t GetPathCost(const TCombatCells &) { return 0; }
	virtual void TrimPath(TCombatCells *, int32_t) {}
	// The army of a side (owning; the old one is released).
	virtual void SetArmy(ICombatArmy *, bool) {}
	// The army of side 1 (true, the attacker) or 0 (false, the defender).
	virtual ICombatArmy *GetArmy(int) { return nullptr; }
	// Either side is busy at the present time.
	virtual bool IsBusy() { return false; }
	virtual uint32_t GetBusyUntil() { return 0; }
	virtual bool HasReadyUnit() { return false; }
	virtual uint32_t GetTimeToNextTurn() { return 0xFFFFFF; }
	// Ends the battle with the loser (null: the battle finds it) and the
	// result kind (1 beaten, 2 retreat, 3 surrender); only the first call counts.
	virtual void FinishCombat(IWorld *, ICombatArmy *, int32_t) {}
	// The other side's army; null for an army not in this battle.
	virtual ICombatArmy *GetEnemyArmy(ICombatArmy *) { return nullptr; }
	virtual bool IsTurnBased() { return true; }
	virtual void SetTurnBased(bool) {}
	// The state of the grid overlay of the scene, -1 without one.
	virtual int32_t GetGridLevel() { return -1; }
	virtual void SetGridLevel(int32_t) {}
	// The clock waits: for an order in turn-based play, or for good.
	virtual bool IsTimeHeld() { return false; }
	virtual bool IsFinished() { return false; }
	virtual int32_t GetResult() { return 0; }
	virtual ICombatArmy *GetWinnerArmy() { return nullptr; }
	virtual ICombatArmy *GetLoserArmy() { return nullptr; }
	// The event the player's screen shows next, null when none.
	virtual ICombatEvent *FindEvent(IPlayer *) { return nullptr; }
	virtual void AddEvent(ICombatEvent *) {}
	virtual void RemoveEvent(IPlayer *, ICombatEvent *) {}
	// Units queue no animations and no effects.
	virtual bool IsNoVisuals() { return false; }
	virtual void SetNoVisuals(bool) {}
	virtual float GetDistance(ICombatBase *, ICombatBase *) { return 0; }
	// Forced luck and morale rolls.
	virtual void SetTestMode(bool) {}
	virtual bool GetTestMode() { return false; }
	// The side's beaten army got its one reinforcement of this battle.
	virtual bool HasReinforced(bool) { return false; }
	virtual void SetReinforced(bool) {}
};
} // namespace NWorld
