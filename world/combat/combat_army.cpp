/*
 * Holds one side of a battle and answers questions about it by walking its unit list. The walks
 * pass over entries that are no longer valid, and dynamic_cast picks out the stacks, machines or
 * buildings a question concerns. The hero is held apart from the units, so the bar methods hand
 * GetHeroUnit to the shared bar functions beside a copy of the list. SettleArmy carries the losses
 * over to the map hero or the guarded object, which makes it a step for the end of the battle.
 */
#include "world/combat/combat_army.h"

#include <algorithm>
#include <limits>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_creature.h"
#include "world/rules/atb_info.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"

REGISTER_CLASS(NWorld::CCombatArmy::CLASS_ID, NWorld::CCombatArmy)

namespace NWorld
{
namespace
{
// The adventure-map stack of a creature unit, null when there is none left.
CCreature *GetMapStack(ICombatCreature *creature)
{
	CCreature *stack = creature->GetStack();
	return IsValid(stack) ? stack : nullptr;
}

// The callers sum in 64 bits and narrow only here. Three stacks of 1000000000 health add up to
// 3000000000, which is returned as 2147483647 instead of wrapping to a negative number.
int32_t ClampToInt32(int64_t value)
{
	return static_cast<int32_t>(
		std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

// The base is constructed before pCombat, so it has to work from the parameter, and a missing
// combat gives it null for both arguments.
CCombatArmy::CCombatArmy(ICombat *combat, IPlayer *player)
	: CRMSyncBase(IsValid(combat) ? combat->GetSyncSource() : nullptr, IsValid(combat) ? combat->GetVersionTracker() : nullptr),
	  pCombat(combat), pPlayer(player)
{
}

////////////////////////////////////////////////////////////////////////////////
// Set-up and lists

void CCombatArmy::SetHero(ICombatHero *hero)
{
	MarkChanged();
	pHero = hero;
}

void CCombatArmy::SetGuardedObject(IAdvMapGuarded *guarded)
{
	MarkChanged();
	pGuardedObject = guarded;
}

void CCombatArmy::SetTown(IAdvMapTown *town)
{
	MarkChanged();
	pTown = town;
}

void CCombatArmy::AddUnit(ICombatBase *unit)
{
	MarkChanged();
	units.push_back(unit);
}

// Keeps the order of the unit list. The combat computer player relies on it: the first unit with a
// full bar acts, and the later of two equal targets wins.
void CCombatArmy::GetActiveUnits(nstl::vector<CPtr<ICombatBase>> *out)
{
	out->clear();
	for (const CObj<ICombatBase> &unit : units)
	{
		if (IsValid(unit) && !unit->IsDead() && unit->IsVisible())
			out->push_back(unit.GetPtr());
	}
}

// Dead and hidden units are included, which the search for a resurrection target needs.
void CCombatArmy::GetUnits(nstl::vector<CPtr<ICombatBase>> *out)
{
	out->clear();
	for (const CObj<ICombatBase> &unit : units)
	{
		if (IsValid(unit))
			out->push_back(unit.GetPtr());
	}
}

void CCombatArmy::GetTownBuildings(nstl::vector<CPtr<ICombatTownBuilding>> *out)
{
	out->clear();
	for (const CObj<ICombatBase> &unit : units)
	{
		ICombatTownBuilding *building = IsValid(unit) ? dynamic_cast<ICombatTownBuilding *>(unit.GetPtr()) : nullptr;
		if (building != nullptr && !building->IsDead())
			out->push_back(building);
	}
}

ICombatBase *CCombatArmy::GetHeroUnit() { return IsValid(pHero) ? pHero.GetPtr() : nullptr; }

////////////////////////////////////////////////////////////////////////////////
// Health and losses

int32_t CCombatArmy::GetTotalHealth()
{
	int64_t total = 0;
	for (const CObj<ICombatBase> &unit : units)
	{
		// Each stack is measured at the end of its own busy time, so the sum may mix different
		// moments.
		if (ICombatCreature *creature = IsValid(unit) ? dynamic_cast<ICombatCreature *>(unit.GetPtr()) : nullptr)
			total += creature->GetTotalHealthAt(creature->GetBusyUntil());
	}
	return ClampToInt32(total);
}

int32_t CCombatArmy::GetStartHealth()
{
	int64_t total = 0;
	for (const CObj<ICombatBase> &unit : units)
	{
		if (ICombatCreature *creature = IsValid(unit) ? dynamic_cast<ICombatCreature *>(unit.GetPtr()) : nullptr)
			total += creature->GetStartHealth();
	}
	return ClampToInt32(total);
}

int32_t CCombatArmy::GetCurrentHealth()
{
	int64_t total = 0;
	for (const CObj<ICombatBase> &unit : units)
	{
		if (ICombatCreature *creature = IsValid(unit) ? dynamic_cast<ICombatCreature *>(unit.GetPtr()) : nullptr)
			total += creature->GetCurrentHealth();
	}
	return ClampToInt32(total);
}

// Only creature stacks count: an army left with its hero, machines or towers is defeated, and so
// is an empty one.
bool CCombatArmy::IsDefeated()
{
	for (const CObj<ICombatBase> &unit : units)
	{
		if (IsValid(unit) && dynamic_cast<ICombatCreature *>(unit.GetPtr()) != nullptr && !unit->IsDead())
			return false;
	}
	return true;
}

bool CCombatArmy::HasWarMachine(int32_t kind)
{
	for (const CObj<ICombatBase> &unit : units)
	{
		ICombatWarMachine *machine = IsValid(unit) ? dynamic_cast<ICombatWarMachine *>(unit.GetPtr()) : nullptr;
		// A destroyed machine does not count, even if its map record still exists.
		if (machine == nullptr || machine->IsDead())
			continue;
		CWarMachine *mapMachine = machine->GetWarMachine();
		if (IsValid(mapMachine) && mapMachine->GetKind() == kind)
			return true;
	}
	return false;
}

void CCombatArmy::SettleArmy()
{
	CHero *hero = IsValid(pHero) ? pHero->GetHero() : nullptr;
	if (!IsValid(hero))
		hero = nullptr;
	MarkChanged();
	// The index moves on only when nothing was erased. If the second of three units is removed,
	// the third slides into its place and is looked at next.
	for (size_t i = 0; i < units.size();)
	{
		ICombatBase *unit = units[i];
		bool remove = false;
		if (!IsValid(unit))
		{
			// Skipped like every walk skips it.
		}
		else if (ICombatCreature *creature = dynamic_cast<ICombatCreature *>(unit))
		{
			CCreature *stack = GetMapStack(creature);
			// A living stack whose map stack is missing or has a count of 0 is removed like a dead
			// one.
			if (!creature->IsDead() && stack != nullptr && stack->GetCount() != 0)
				creature->EndCombatCleanup();
			else
			{
				remove = true;
				// The hero comes first and the guarded object is used only without one. With
				// neither, the unit merely leaves this list.
				if (hero != nullptr)
					hero->RemoveStack(stack);
				else if (IsValid(pGuardedObject))
					pGuardedObject->RemoveGuard(stack);
			}
		}
		else if (ICombatWarMachine *machine = dynamic_cast<ICombatWarMachine *>(unit))
		{
			CWarMachine *mapMachine = machine->GetWarMachine();
			// A destroyed machine of this kind stays both in the list and with the hero. One
			// without a valid map record cannot be recognised as such and is dropped.
			const bool kept = IsValid(mapMachine) && mapMachine->GetKind() == WAR_MACHINE_KIND_KEPT;
			if (machine->IsDead() && !kept)
			{
				remove = true;
				if (hero != nullptr && IsValid(mapMachine))
					hero->RemoveWarMachine(mapMachine);
			}
		}
		if (remove)
			units.erase(units.begin() + i);
		else
			++i;
	}
	MarkChanged();
}

void CCombatArmy::KillAll()
{
	const uint32_t now = IsValid(pCombat) ? static_cast<uint32_t>(pCombat->GetTime()) : 0;
	// A dying unit may change the list (nothing does yet): walk a copy.
	nstl::vector<CPtr<ICombatBase>> list;
	GetUnits(&list);
	for (const CPtr<ICombatBase> &unit : list)
	{
		if (!IsValid(unit) || unit->IsDead())
			continue;
		// The damage equals the health the unit has at the end of its busy time, while the blow
		// and the death are stamped with the present time.
		unit->TakeDamage(now, unit->GetTotalHealthAt(unit->GetBusyUntil()));
		unit->PlayDeath(now);
	}
}

////////////////////////////////////////////////////////////////////////////////
// Retreat and surrender

int32_t CCombatArmy::GetSurrenderValue()
{
	int64_t value = 0;
	for (const CObj<ICombatBase> &unit : units)
	{
		ICombatCreature *creature = IsValid(unit) ? dynamic_cast<ICombatCreature *>(unit.GetPtr()) : nullptr;
		if (creature == nullptr || creature->IsDead())
			continue;
		// Values the creatures present at the end of the busy time, so losses up to then lower the
		// sum. A stack of 20 at 300 gold each adds 6000.
		const int32_t count = creature->GetCountAt(creature->GetBusyUntil());
		CCreature *stack = GetMapStack(creature);
		const NDb::SCreature *record = stack != nullptr ? stack->GetCreature() : nullptr;
		if (count == 0 || record == nullptr)
			continue;
		value += static_cast<int64_t>(record->cost.nGold) * count;
	}
	return ClampToInt32(value);
}

int32_t CCombatArmy::GetSurrenderCost()
{
	// Integer division drops the odd coin, so 6001 gives 3000. The hero, if there is one, then
	// adjusts the halved sum.
	const int32_t cost = GetSurrenderValue() / 2;
	return IsValid(pHero) ? pHero->AdjustSurrenderCost(cost) : cost;
}

// The hero must be valid, which CanRetreat checks first.
bool CCombatArmy::CarriesNoRetreatArtifact(ICombatHero *hero)
{
	CHero *mapHero = hero->GetHero();
	return IsValid(mapHero) && CountArtifactsOfKind(mapHero->GetUnequipped(), ARTIFACT_KIND_NO_RETREAT) > 0;
}

bool CCombatArmy::CanRetreat()
{
	if (IsValid(pTown) || !IsValid(pCombat))
		return false;
	// Both sides need a hero free of the artifact, so an army facing guards without a hero cannot
	// retreat. The town test above concerns this army alone.
	ICombatArmy *sides[2] = {pCombat->GetArmy(1), pCombat->GetArmy(0)};
	for (ICombatArmy *side : sides)
	{
		ICombatHero *hero = IsValid(side) ? side->GetHero() : nullptr;
		if (!IsValid(hero) || CarriesNoRetreatArtifact(hero))
			return false;
	}
	return true;
}

bool CCombatArmy::CheckSurrenderMargin()
{
	if (!IsValid(pPlayer))
		return false;
	// Held in 64 bits so that adding the margin cannot overflow.
	const int64_t cost = GetSurrenderCost();
	const int64_t gold = pPlayer->GetResources().nGold;
	if (gold >= cost + SURRENDER_MARGIN)
		return true;
	// The second way to pass, for a player short of gold. With a value of 6000 and a cost of 3000
	// it holds only for a margin below 3000.
	return cost + SURRENDER_MARGIN < GetSurrenderValue();
}

////////////////////////////////////////////////////////////////////////////////
// The bars

void CCombatArmy::AdvanceUnits(uint32_t elapsedMs)
{
	nstl::vector<CPtr<ICombatBase>> list;
	GetUnits(&list);
	AdvanceArmyBars(this, GetHeroUnit(), list, elapsedMs);
	MarkChanged();
}

// The latest busy time of the hero and the units, dead ones included; 0 when there are none.
uint32_t CCombatArmy::GetBusyUntil()
{
	uint32_t busy = 0;
	if (ICombatBase *hero = GetHeroUnit())
		busy = hero->GetBusyUntil();
	for (const CObj<ICombatBase> &unit : units)
	{
		if (IsValid(unit))
			busy = std::max(busy, unit->GetBusyUntil());
	}
	return busy;
}

bool CCombatArmy::HasReadyUnit() { return GetReadyUnit() != nullptr; }

uint32_t CCombatArmy::GetTimeToNextTurn()
{
	nstl::vector<CPtr<ICombatBase>> list;
	GetUnits(&list);
	return GetArmyTimeToNextTurn(GetHeroUnit(), list);
}

// The list is passed unfiltered, dead units included, so choosing among them is left to
// GetArmyReadyUnit.
ICombatBase *CCombatArmy::GetReadyUnit()
{
	nstl::vector<CPtr<ICombatBase>> list;
	GetUnits(&list);
	return GetArmyReadyUnit(GetHeroUnit(), list);
}

void CCombatArmy::SetHoldingTime(bool hold) { ChangeValue(&bHoldingTime, static_cast<uint8_t>(hold ? 1 : 0)); }

// Can only end the holding, not start it: in a turn-based combat the flag falls once neither the
// hero nor a unit has a full bar.
void CCombatArmy::UpdateHoldingTime()
{
	if (!IsValid(pCombat) || !pCombat->IsTurnBased() || bHoldingTime == 0)
		return;
	nstl::vector<CPtr<ICombatBase>> list;
	GetUnits(&list);
	if (!HasFullBar(GetHeroUnit(), list))
		SetHoldingTime(false);
}

int CCombatArmy::Serialize(IBinSaver &saver)
{
	// The numbers identify the fields in saved data, so a new field needs a number of its own and
	// the existing ones must stay.
	saver.AddBase<CRMSyncBase>(this);
	saver.AddPtr(2, &pCombat);
	saver.AddPtr(3, &pPlayer);
	saver.AddObj(4, &pHero);
	saver.AddObj(5, &pGuardedObject);
	saver.AddObj(6, &pTown);
	saver.AddObjVector(7, &units);
	saver.Add(8, &bHoldingTime);
	return 0;
}
} // namespace NWorld
