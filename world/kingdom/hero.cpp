/*
 * Builds and saves heroes and carries out changes to their army, war machines, artifacts, spells
 * and visit bonuses. Artifact and visit bonuses are added straight into the hero's stored
 * statistics, and removal subtracts the stored or looked-up amounts again. A change of artifacts
 * is framed by two calls of ApplyIncomeToPlayer, the first taking the hero's income from the
 * player and the second adding the new one. Containers are marked changed before they are written,
 * while plain values pass through ChangeValue.
 */
#include "world/kingdom/hero.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/player.h"
#include "world/kingdom/war_machine.h"
#include "world/rules/hero_rules.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CHero::CLASS_ID, NWorld::CHero)

namespace NWorld
{
namespace
{
// Spells every hero starts with, in this order.
constexpr int STARTING_SPELLS[] = {5, 6, 7, 8, 9, 2, 4, 10};

struct SStartingStack
{
	int32_t creature;
	int32_t count;
};
constexpr SStartingStack STARTING_ARMY[] = {{2, 20}, {7, 5}, {5, 15}};

// Compares record numbers, so two stacks without a record, both -1, count as the same type. A null
// stack matches nothing.
bool IsSameCreature(const CCreature *a, const CCreature *b)
{
	return a != nullptr && b != nullptr && a->GetCreatureID() == b->GetCreatureID();
}
} // namespace

int CHero::SVisitBonus::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pObject);
	saver.Add(3, &nLuck);
	saver.Add(4, &nMorale);
	return 0;
}

CHero::CHero(IPlayer *player, CRMVersionTracker *tracker, const SHeroInfo &heroInfo)
	: CRMBase(tracker), info(heroInfo), pPlayer(player)
{
	ResizeArmy();
	// Appended behind the spells the record already brought; ids without a spell record are
	// skipped.
	for (int spellId : STARTING_SPELLS)
		if (NDb::SSpell *spell = NDb::Get<NDb::SSpell>(spellId))
			info.spells.push_back(spell);
	info.nSpellBookTab = 0;
	// Must run before the next line, which copies the maximum that is still 0 until now.
	RecomputeMaxMovement(0);
	nMovementPoints = nMaxMovementPoints;
	nSpellPoints = nMaxSpellPoints;
	if (info.wszName.empty())
		info.wszName = u"NoName";
	equipment.resize(EQUIPMENT_SLOTS);
}

IPlayer *CHero::GetPlayer() const { return IsValid(pPlayer) ? pPlayer.GetPtr() : nullptr; }

CCreature *CHero::GetStack(int slot) const
{
	// Tests the real size, since a default-constructed hero has no slots yet.
	if (slot < 0 || slot >= int(army.size()))
		return nullptr;
	return army[size_t(slot)].GetPtr();
}

CArtifact *CHero::GetEquipped(int slot) const
{
	if (slot < 0 || slot >= int(equipment.size()))
		return nullptr;
	return equipment[size_t(slot)].GetPtr();
}

void CHero::SetMovementPoints(int32_t points) { ChangeValue(&nMovementPoints, points); }

void CHero::SetSpellPoints(int32_t points) { ChangeValue(&nSpellPoints, points); }

void CHero::SetCastsToday(int32_t casts) { ChangeValue(&nCastsToday, casts); }

void CHero::ResizeArmy()
{
	// An army of the right size is not marked changed, so army operations can call this first at
	// no cost.
	if (army.size() != size_t(ARMY_SLOTS))
	{
		MarkChanged();
		army.resize(ARMY_SLOTS);
	}
}

// Merging moves only the count over: the passed stack is neither stored nor emptied, so the caller
// must not go on using it as a second stack. Merging 5 into a stack of 20 in slot 2 makes 25 there
// and answers 3.
int CHero::AddCreatures(CCreature *stack, int slot)
{
	ResizeArmy();
	if (stack == nullptr)
		return 0;
	// A given slot only merges. An empty slot or another creature type is refused, and no other
	// slot is tried.
	if (slot != -1)
	{
		if (slot < 0 || slot >= ARMY_SLOTS)
			return 0;
		CCreature *held = army[size_t(slot)];
		if (!IsValid(held) || !IsSameCreature(held, stack))
			return 0;
		held->AddCount(stack->GetCount());
		return slot + 1;
	}
	// Looking for the same type before a free slot keeps one type from being spread over two
	// slots.
	for (int i = 0; i < ARMY_SLOTS; ++i)
	{
		CCreature *held = army[size_t(i)];
		if (IsValid(held) && IsSameCreature(held, stack))
		{
			held->AddCount(stack->GetCount());
			return i + 1;
		}
	}
	// A slot whose stack was destroyed is not free.
	for (int i = 0; i < ARMY_SLOTS; ++i)
	{
		if (army[size_t(i)] == nullptr)
		{
			MarkChanged();
			army[size_t(i)] = stack;
			// The stack still carries its own luck and morale until the hero's are copied in.
			RefreshStacksMorale();
			RefreshStacksLuck();
			return i + 1;
		}
	}
	return 0;
}

void CHero::SetCreature(int slot, CCreature *stack)
{
	if (slot < 0 || slot >= ARMY_SLOTS)
		return;
	ResizeArmy();
	if (army[size_t(slot)] != stack)
	{
		MarkChanged();
		army[size_t(slot)] = stack;
	}
	// Runs even when the slot already held this stack.
	RefreshStacksMorale();
	RefreshStacksLuck();
}

void CHero::RemoveStack(CCreature *stack)
{
	// Null would otherwise match the first empty slot and mark the hero changed for nothing.
	if (stack == nullptr)
		return;
	for (CObj<CCreature> &held : army)
	{
		if (held == stack)
		{
			MarkChanged();
			// The slot is emptied, not erased, so the other stacks keep their slot numbers.
			held = nullptr;
			return;
		}
	}
}

bool CHero::HasCreatureOfType(const CCreature *stack) const
{
	for (const CObj<CCreature> &held : army)
		if (IsValid(held) && IsSameCreature(held, stack))
			return true;
	return false;
}

void CHero::AddWarMachine(CWarMachine *machine)
{
	if (machine == nullptr)
		return;
	MarkChanged();
	warMachines.push_back(machine);
}

void CHero::RemoveWarMachine(CWarMachine *machine)
{
	if (machine == nullptr || machine->GetCreatureID() == WAR_MACHINE_PERMANENT)
		return;
	for (size_t i = 0; i < warMachines.size(); ++i)
	{
		if (warMachines[i] == machine)
		{
			MarkChanged();
			warMachines.erase(warMachines.begin() + i);
			return;
		}
	}
}

void CHero::ResetToStartingArmy()
{
	MarkChanged();
	army.clear();
	CRMVersionTracker *tracker = GetVersionTracker();
	for (const SStartingStack &start : STARTING_ARMY)
		army.push_back(CreateCreature(tracker, start.creature, start.count));
	// The starting stacks take slots 0 to 2; this adds the empty slots 3 to 6.
	army.resize(ARMY_SLOTS);
	// Cleared directly because RemoveWarMachine refuses the permanent machine, which is then
	// created anew.
	warMachines.clear();
	warMachines.push_back(CreateWarMachine(tracker, WAR_MACHINE_PERMANENT, 1));
}

// The sign is 1 when equipping and -1 when removing, so the same looked-up bonus cancels itself.
// The artifact must not be null.
void CHero::AddStatBonus(const CArtifact *artifact, int sign)
{
	const SArtifactBonus bonus = GetArtifactBonus(artifact->GetKind());
	if (bonus.IsZero())
		return;
	MarkChanged();
	info.nOffence += sign * bonus.nOffence;
	info.nDefence += sign * bonus.nDefence;
	info.nSpellPower += sign * bonus.nSpellPower;
	info.nKnowledge += sign * bonus.nKnowledge;
	info.nLuck += sign * bonus.nLuck;
	info.nMorale += sign * bonus.nMorale;
}

void CHero::EquipArtifact(CArtifact *artifact, int slot)
{
	if (slot == -1 && artifact == nullptr)
		return;
	if (slot != -1 && (slot < 0 || slot >= EQUIPMENT_SLOTS))
		return;
	// The argument checks come first, because a return between the two income calls would leave
	// the player short. If the hero's income rises from 100 to 350, a player on 1000 ends at 1000
	// - 100 + 350 = 1250.
	ApplyIncomeToPlayer(false);
	MarkChanged();
	if (slot == -1)
		unequipped.push_back(artifact);
	else
	{
		// A default-constructed hero has an empty list here, and writing to the slot would run
		// past its end.
		if (equipment.size() < size_t(EQUIPMENT_SLOTS))
			equipment.resize(EQUIPMENT_SLOTS);
		const bool wasEmpty = equipment[size_t(slot)] == nullptr;
		equipment[size_t(slot)] = artifact;
		if (wasEmpty && artifact != nullptr)
			AddStatBonus(artifact, 1);
	}
	ApplyIncomeToPlayer(true);
}

void CHero::RemoveArtifact(CArtifact *artifact, int slot)
{
	if (slot == -1)
	{
		size_t index = 0;
		while (index < unequipped.size() && unequipped[index] != artifact)
			++index;
		// Null is refused even when the list holds a null entry; ClearUnequipped has its own way
		// to drop those.
		if (artifact == nullptr || index == unequipped.size())
			return;
		ApplyIncomeToPlayer(false);
		MarkChanged();
		unequipped.erase(unequipped.begin() + index);
		ApplyIncomeToPlayer(true);
		return;
	}
	// From here on the artifact argument is not looked at: whatever the slot holds is removed.
	if (slot < 0 || slot >= int(equipment.size()))
		return;
	ApplyIncomeToPlayer(false);
	// Holds the artifact while its slot is emptied, so its kind can still be read for the bonus.
	CObj<CArtifact> held = equipment[size_t(slot)];
	if (held != nullptr)
	{
		MarkChanged();
		equipment[size_t(slot)] = nullptr;
		AddStatBonus(held, -1);
	}
	ApplyIncomeToPlayer(true);
}

void CHero::ClearUnequipped()
{
	while (!unequipped.empty())
	{
		const CObj<CArtifact> first = unequipped[0];
		// An unchanged size shows that RemoveArtifact refused the entry; without this test the
		// loop would never end.
		const size_t before = unequipped.size();
		RemoveArtifact(first, -1);
		if (unequipped.size() == before) // a null entry from damaged data
		{
			MarkChanged();
			unequipped.erase(unequipped.begin());
		}
	}
}

// Uses the income as it is at the time of the call, so the call with false must come before a
// change and the one with true after it.
void CHero::ApplyIncomeToPlayer(bool add)
{
	IPlayer *player = GetPlayer();
	if (player == nullptr)
		return;
	SResources income;
	GetDailyIncome(&income);
	if (!add)
		income.Multiply(&income, -1);
	SResources total;
	player->GetIncome().Add(&total, income);
	player->SetIncome(total);
}

void CHero::LearnSpell(NDb::SSpell *spell)
{
	if (spell == nullptr)
		return;
	MarkChanged();
	info.spells.push_back(spell);
}

bool CHero::KnowsSpell(const NDb::SSpell *spell) const
{
	if (spell == nullptr)
		return false;
	for (const NDb::CRecordRef<NDb::SSpell> &known : info.spells)
		if (known.GetPtr() == spell)
			return true;
	return false;
}

void CHero::SetVisitedAt(int32_t x, int32_t y, const SVisitBonus &bonus)
{
	MarkChanged();
	visitBonuses[SVisitCell{x, y}] = bonus;
	// AddLuck and AddMorale refresh the stacks even for 0, so a zero bonus skips them.
	if (bonus.nLuck != 0)
		AddLuck(bonus.nLuck);
	if (bonus.nMorale != 0)
		AddMorale(bonus.nMorale);
}

bool CHero::HasVisitedAt(int32_t x, int32_t y) const { return visitBonuses.count(SVisitCell{x, y}) != 0; }

void CHero::ClearVisitBonuses()
{
	if (visitBonuses.empty())
		return;
	MarkChanged();
	// The stored entries are the only note of what was added, so they are cleared after this loop.
	for (const auto &entry : visitBonuses)
	{
		if (entry.second.nLuck != 0)
			AddLuck(-entry.second.nLuck);
		if (entry.second.nMorale != 0)
			AddMorale(-entry.second.nMorale);
	}
	visitBonuses.clear();
}

// The map serves as a set: only the presence of the key is tested, not the stored 1.
void CHero::MarkVisitedObject(int32_t key)
{
	if (visitedObjects.count(key) != 0)
		return;
	MarkChanged();
	visitedObjects[key] = 1;
}

bool CHero::HasVisitedObject(int32_t key) const { return visitedObjects.count(key) != 0; }

void CHero::SetAtSea(bool atSea)
{
	// Spent in both directions, even when the hero is already in the requested mode.
	ChangeValue(&nMovementPoints, 0);
	ChangeValue(&nMovementMode, atSea ? MODE_SEA : MODE_LAND);
}

void CHero::SetDayFlag() { ChangeValue(&bDayFlag, uint8_t(1)); }

// Each chunk number has to stay with its field, or existing saves would load into the wrong one.
int CHero::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &unequipped);
	saver.Add(3, &equipment);
	saver.Add(4, &info);
	saver.Add(5, &army);
	saver.Add(6, &warMachines);
	saver.AddPtr(7, &pPlayer);
	saver.Add(8, &nMovementPoints);
	saver.Add(9, &nMaxMovementPoints);
	saver.Add(10, &nSpellPoints);
	saver.Add(11, &nMaxSpellPoints);
	saver.Add(12, &visitedObjects);
	saver.Add(13, &visitBonuses);
	saver.Add(14, &bDayFlag);
	saver.Add(15, &nMovementMode);
	saver.Add(16, &nCastsToday);
	return 0;
}

void CHero::SetSpellBookPage(int32_t page, const nstl::vector<int32_t> &pageStarts)
{
	MarkChanged();
	info.nSpellBookTab = page;
	info.pageStarts = pageStarts;
}

// Without a player the hero is still created and returned, but no list holds it.
CHero *CreateHeroForPlayer(IPlayer *player, CRMVersionTracker *tracker, const SHeroInfo &info)
{
	CHero *hero = new CHero(player, tracker, info);
	if (player != nullptr)
		player->AddHero(hero);
	return hero;
}

void SetHeroCreature(CHero *hero, CCreature *stack, int slot)
{
	if (hero != nullptr)
		hero->SetCreature(slot, stack);
}

// A null hero knows no spell.
bool SpellListContains(const CHero *hero, const NDb::SSpell *spell) { return hero != nullptr && hero->KnowsSpell(spell); }
} // namespace NWorld
