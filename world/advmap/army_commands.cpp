/*
 * Holds the commands that set, swap, join and split creature stacks in the armies of heroes and
 * towns. Each Execute first checks its references and slots and returns false before touching an
 * army, then makes its changes. Swap, join and split take a plain object reference and wrap it in
 * SArmy, which hides whether a hero or a town's garrison is behind it; the set commands call their
 * hero or town directly. Serialize stores the fields that Execute needs, so a command can be read
 * back and run later.
 */
#include "world/advmap/army_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"

REGISTER_CLASS(NWorld::CSetHeroCreatureCmd::CLASS_ID, NWorld::CSetHeroCreatureCmd)
REGISTER_CLASS(NWorld::CSetTownCreatureCmd::CLASS_ID, NWorld::CSetTownCreatureCmd)
REGISTER_CLASS(NWorld::CSetHeroCreaturesCmd::CLASS_ID, NWorld::CSetHeroCreaturesCmd)
REGISTER_CLASS(NWorld::CSwapCreaturesCmd::CLASS_ID, NWorld::CSwapCreaturesCmd)
REGISTER_CLASS(NWorld::CJoinCreaturesCmd::CLASS_ID, NWorld::CJoinCreaturesCmd)
REGISTER_CLASS(NWorld::CSplitCreaturesCmd::CLASS_ID, NWorld::CSplitCreaturesCmd)

namespace NWorld
{
namespace
{
constexpr int ARMY_SLOTS = 7;

// Slots arrive as signed numbers from callers or saved data, so both ends are tested; 0 to 6 are
// valid.
bool IsArmySlot(int32_t slot) { return slot >= 0 && slot < ARMY_SLOTS; }

// A stack may be absent; one that is given must still be alive.
bool IsUsableOrNull(CObjectBase *stack) { return stack == nullptr || IsValid(stack); }

// One army behind a reference: a hero's or a town's garrison.
struct SArmy
{
	// At most one of the two pointers is set, and both stay null for a dead object or one of
	// another kind. Get, Set and Add fall through to the town when there is no hero, so IsFound
	// must be true before they are called.
	CHero *pHero = nullptr;
	IAdvMapTown *pTown = nullptr;

	explicit SArmy(CObjectBase *object)
	{
		if (!IsValid(object))
			return;
		pTown = dynamic_cast<IAdvMapTown *>(object);
		if (pTown == nullptr)
			pHero = dynamic_cast<CHero *>(object);
	}
	bool IsFound() const { return pHero != nullptr || pTown != nullptr; }
	// Two armies that were not found would also compare equal; callers rule that out first.
	bool IsSameAs(const SArmy &other) const { return pHero == other.pHero && pTown == other.pTown; }
	CCreature *Get(int slot) const
	{
		if (pHero != nullptr)
			return pHero->GetStack(slot);
		// The garrison list may be shorter than seven entries, so a slot past its end reads as
		// empty instead of out of range.
		const nstl::vector<CObj<CCreature>> &garrison = pTown->GetGarrison();
		return size_t(slot) < garrison.size() ? garrison[size_t(slot)].GetPtr() : nullptr;
	}
	void Set(int slot, CCreature *stack) const
	{
		if (pHero != nullptr)
			pHero->SetCreature(slot, stack);
		else
			pTown->SetCreature(slot, stack);
	}
	int Add(CCreature *stack, int slot) const
	{
		return pHero != nullptr ? pHero->AddCreatures(stack, slot) : pTown->AddCreatures(stack, slot);
	}
};

// The pair of armies a swap or a join may act on: a hero with anything, or
// a town with itself.
bool ArePairable(const SArmy &first, const SArmy &second)
{
	if (!first.IsFound() || !second.IsFound())
		return false;
	// Only two different towns are turned away. Two heroes, a hero with a town in either order,
	// and one army with itself all pass.
	return !(first.pTown != nullptr && second.pTown != nullptr && first.pTown != second.pTown);
}
} // namespace

bool HasArmyRoomFor(const nstl::vector<CObj<CCreature>> &slots, int32_t creatureId)
{
	// Runs over seven slots, not over the list's length: a list of three full slots still has
	// room, because index 3 counts as empty.
	for (int i = 0; i < ARMY_SLOTS; ++i)
	{
		const CCreature *stack = size_t(i) < slots.size() ? slots[size_t(i)].GetPtr() : nullptr;
		if (stack == nullptr || (IsValid(stack) && stack->GetCreatureID() == creatureId))
			return true;
	}
	return false;
}

// ---- CSetHeroCreatureCmd ----------------------------------------------------------

CSetHeroCreatureCmd::CSetHeroCreatureCmd(CHero *hero, CCreature *stack, int32_t slot)
	: pHero(hero), pStack(stack), nSlot(slot)
{
}

bool CSetHeroCreatureCmd::Execute()
{
	if (!IsValid(pHero) || !IsArmySlot(nSlot) || !IsUsableOrNull(pStack))
		return false;
	pHero->SetCreature(nSlot, pStack);
	return true;
}

int CSetHeroCreatureCmd::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the saved form of the command. Changing one would make data written
	// earlier load into the wrong field or not at all.
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pStack);
	saver.Add(4, &nSlot);
	return 0;
}

// ---- CSetTownCreatureCmd ----------------------------------------------------------

CSetTownCreatureCmd::CSetTownCreatureCmd(IAdvMapTown *town, CCreature *stack, int32_t slot)
	: pTown(town), pStack(stack), nSlot(slot)
{
}

bool CSetTownCreatureCmd::Execute()
{
	if (!IsValid(pTown) || !IsArmySlot(nSlot) || !IsUsableOrNull(pStack))
		return false;
	pTown->SetCreature(nSlot, pStack);
	return true;
}

int CSetTownCreatureCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pTown);
	saver.AddPtr(3, &pStack);
	saver.Add(4, &nSlot);
	return 0;
}

// ---- CSetHeroCreaturesCmd ---------------------------------------------------------

CSetHeroCreaturesCmd::CSetHeroCreaturesCmd(CHero *hero, const nstl::vector<CObj<CCreature>> &stacks)
	: pHero(hero), army(stacks)
{
}

bool CSetHeroCreaturesCmd::Execute()
{
	if (!IsValid(pHero) || army.size() > size_t(ARMY_SLOTS))
		return false;
	// The whole list is checked before the first slot is written, so a destroyed stack near its
	// end cannot leave the army half replaced.
	for (const CObj<CCreature> &stack : army)
		if (!IsUsableOrNull(stack))
			return false;
	// Writes only as many slots as the list has entries: three entries set slots 0 to 2 and leave
	// 3 to 6 as they were. Emptying a slot takes an explicit null entry.
	for (size_t i = 0; i < army.size(); ++i)
		pHero->SetCreature(int(i), army[i]);
	return true;
}

int CSetHeroCreaturesCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.Add(3, &army);
	return 0;
}

// ---- CSwapCreaturesCmd ------------------------------------------------------------

CSwapCreaturesCmd::CSwapCreaturesCmd(CObjectBase *firstArmy, int32_t firstSlot, CObjectBase *secondArmy, int32_t secondSlot)
	: pFirst(firstArmy), nFirstSlot(firstSlot), pSecond(secondArmy), nSecondSlot(secondSlot)
{
}

bool CSwapCreaturesCmd::Execute()
{
	if (!IsArmySlot(nFirstSlot) || !IsArmySlot(nSecondSlot))
		return false;
	const SArmy first(pFirst);
	const SArmy second(pSecond);
	if (!ArePairable(first, second))
		return false;
	// Owning references while the stacks change places: neither is freed.
	const CObj<CCreature> firstStack = first.Get(nFirstSlot);
	// Both stacks are read before either slot is written; otherwise the second read could return
	// the stack just placed. An empty slot gives null, so swapping with it simply moves the stack,
	// and swapping a slot with itself puts the same stack back.
	const CObj<CCreature> secondStack = second.Get(nSecondSlot);
	first.Set(nFirstSlot, secondStack);
	second.Set(nSecondSlot, firstStack);
	return true;
}

int CSwapCreaturesCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pFirst);
	saver.Add(3, &nFirstSlot);
	saver.AddPtr(4, &pSecond);
	saver.Add(5, &nSecondSlot);
	return 0;
}

// ---- CJoinCreaturesCmd ------------------------------------------------------------

CJoinCreaturesCmd::CJoinCreaturesCmd(CObjectBase *sourceArmy, int32_t sourceSlot, CObjectBase *targetArmy, int32_t targetSlot)
	: pSource(sourceArmy), nSourceSlot(sourceSlot), pTarget(targetArmy), nTargetSlot(targetSlot)
{
}

bool CJoinCreaturesCmd::Execute()
{
	if (!IsArmySlot(nSourceSlot) || !IsArmySlot(nTargetSlot))
		return false;
	const SArmy source(pSource);
	const SArmy target(pTarget);
	if (!ArePairable(source, target))
		return false;
	// Once the armies are found the join answers true, whether or not a
	// stack moves. A stack merged into itself would double and then vanish
	// with its slot, so a slot onto itself moves nothing.
	if (source.IsSameAs(target) && nSourceSlot == nTargetSlot)
		return true;
	// The owning reference keeps the stack alive until the end, even when clearing the source slot
	// drops the army's own hold on it.
	const CObj<CCreature> moving = source.Get(nSourceSlot);
	if (!IsValid(moving))
		return true;
	// The source slot is emptied only when the target reports that it took the stack; on 0 the
	// stack stays where it was.
	if (target.Add(moving, nTargetSlot) != 0)
		source.Set(nSourceSlot, nullptr);
	return true;
}

int CJoinCreaturesCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pSource);
	saver.Add(3, &nSourceSlot);
	saver.AddPtr(4, &pTarget);
	saver.Add(5, &nTargetSlot);
	return 0;
}

// ---- CSplitCreaturesCmd -----------------------------------------------------------

CSplitCreaturesCmd::CSplitCreaturesCmd(CObjectBase *army, int32_t sourceSlot, int32_t targetSlot, int32_t count)
	: pArmy(army), nSourceSlot(sourceSlot), nTargetSlot(targetSlot), nCount(count)
{
}

bool CSplitCreaturesCmd::Execute()
{
	if (!IsArmySlot(nSourceSlot) || !IsArmySlot(nTargetSlot) || nSourceSlot == nTargetSlot)
		return false;
	const SArmy army(pArmy);
	if (!army.IsFound())
		return false;
	CCreature *source = army.Get(nSourceSlot);
	// A slot holding a destroyed stack is not free either.
	if (!IsValid(source) || army.Get(nTargetSlot) != nullptr)
		return false;
	// At least one creature must remain in the source: a stack of 10 can give away 1 to 9.
	if (nCount < 1 || nCount >= source->GetCount())
		return false;
	// The new stack starts from a copy of the source's info, so it differs only in its count.
	// Splitting 4 from 10 leaves 6 in the source and puts 4 in the target, and the total is
	// unchanged.
	SCreatureInfo part = source->GetInfo();
	part.nCount = nCount;
	source->SetCount(source->GetCount() - nCount);
	// The new stack is the world's own: made in the army's tracker as the
	// command runs, the same on every machine.
	army.Set(nTargetSlot, new CCreature(source->GetVersionTracker(), part));
	return true;
}

int CSplitCreaturesCmd::Serialize(IBinSaver &saver)
{
	// One army reference serves both slots, so a split cannot reach into another army.
	saver.AddPtr(2, &pArmy);
	saver.Add(3, &nSourceSlot);
	saver.Add(4, &nTargetSlot);
	saver.Add(5, &nCount);
	return 0;
}
} // namespace NWorld
