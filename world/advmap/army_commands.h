#pragma once
// The world commands that move creature stacks between the seven slots of a
// hero's army and of a town's garrison: one slot set (read back from replays
// only), a whole army set (the hero screens), and the fort screen's exchange
// and merge of two slots. An army is a CHero or an adventure-map town behind
// a reference of either kind.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// Whether a stack of the creature type would find a place in the slots: a
// living stack of the same type to merge with, or a slot that holds nothing
// (a slot whose stack was destroyed is not free).
bool HasArmyRoomFor(const nstl::vector<CObj<CCreature>> &slots, int32_t creatureId);

// One slot of a hero's army receives the stack (or nothing).
class CSetHeroCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetHeroCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x751352C0;

	CSetHeroCreatureCmd() = default;
	CSetHeroCreatureCmd(CHero *hero, CCreature *stack, int32_t slot);

	// False, changing nothing, when the hero is gone, the slot lies outside
	// 0..6 or a stack is given that is destroyed; else true.
	bool Execute() override;

	// Chunk 2 the hero, 3 the stack, 4 the slot.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CHero> pHero;
	CPtr<CCreature> pStack;
	int32_t nSlot = 0;
};

// One slot of a town's garrison receives the stack (or nothing).
class CSetTownCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetTownCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x751352C1;

	CSetTownCreatureCmd() = default;
	CSetTownCreatureCmd(IAdvMapTown *town, CCreature *stack, int32_t slot);

	// The same refusals as CSetHeroCreatureCmd, for the town.
	bool Execute() override;

	// Chunk 2 the town, 3 the stack, 4 the slot.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IAdvMapTown> pTown;
	CPtr<CCreature> pStack;
	int32_t nSlot = 0;
};

// The hero's army becomes the given stacks, slot by slot.
class CSetHeroCreaturesCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetHeroCreaturesCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D139B00;

	CSetHeroCreaturesCmd() = default;
	// army: one entry per slot, null for an empty slot.
	CSetHeroCreaturesCmd(CHero *hero, const nstl::vector<CObj<CCreature>> &army);

	// False, changing nothing, when the hero is gone, the list has more than
	// seven entries or holds a destroyed stack; else true.
	bool Execute() override;
	const nstl::vector<CObj<CCreature>> &GetArmy() const { return army; }

	// Chunk 2 the hero, 3 the stacks.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CHero> pHero;
	nstl::vector<CObj<CCreature>> army;
};

// The two slots' stacks change places. Armies: a hero with any army, a town
// with a hero or with itself; two different towns never exchange.
class CSwapCreaturesCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSwapCreaturesCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x1616D5C0;

	CSwapCreaturesCmd() = default;
	CSwapCreaturesCmd(CObjectBase *firstArmy, int32_t firstSlot, CObjectBase *secondArmy, int32_t secondSlot);

	// False, changing nothing, when an army is gone or neither a hero nor a
	// town, a slot lies outside 0..6, or the armies are two different towns.
	bool Execute() override;

	// Chunk 2 the first army, 3 its slot, 4 the second army, 5 its slot.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pFirst;
	int32_t nFirstSlot = 0;
	CPtr<CObjectBase> pSecond;
	int32_t nSecondSlot = 0;
};

// The source slot's stack merges into the target slot's stack of the same
// creature; the source slot is emptied then.
class CJoinCreaturesCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CJoinCreaturesCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x1616EB40;

	CJoinCreaturesCmd() = default;
	CJoinCreaturesCmd(CObjectBase *sourceArmy, int32_t sourceSlot, CObjectBase *targetArmy, int32_t targetSlot);

	// False, changing nothing, for the refusals of CSwapCreaturesCmd, for a
	// source slot without a living stack and for a slot joined to itself.
	// Otherwise true, also when the target slot holds no stack of the same
	// creature and so nothing moves.
	bool Execute() override;

	// Chunk 2 the source army, 3 its slot, 4 the target army, 5 its slot.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pSource;
	int32_t nSourceSlot = 0;
	CPtr<CObjectBase> pTarget;
	int32_t nTargetSlot = 0;
};

// Part of the source slot's stack becomes a new stack in an empty slot of
// the same army; the source keeps the rest.
class CSplitCreaturesCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSplitCreaturesCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x1616EB41;

	CSplitCreaturesCmd() = default;
	CSplitCreaturesCmd(CObjectBase *army, int32_t sourceSlot, int32_t targetSlot, int32_t count);

	// False, changing nothing, when the army is gone or neither a hero nor a
	// town, a slot lies outside 0..6, the two slots are one, the source holds
	// no living stack, the target slot is not empty, or the count would not
	// leave at least one creature on each side.
	bool Execute() override;

	// Chunk 2 the army, 3 the source slot, 4 the target slot, 5 the count.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pArmy;
	int32_t nSourceSlot = 0;
	int32_t nTargetSlot = 0;
	int32_t nCount = 0;
};
} // namespace NWorld
