#pragma once
// The world commands that answer the dialogs of the adventure map: a
// level-up choice, creatures that join a hero for a price, the dialog entry
// the screen has shown, and an adventure spell cast on a map cell.
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/records/db_spell.h"
#include "world/records/resources.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The hero rises a level: the chosen primary stat, the chosen skill, then
// the test for the next level.
class CLevelUpCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CLevelUpCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D138B40;

	CLevelUpCmd() = default;
	// skill: a skill record number, 0 for none; stat: 0 Defence, 1 Offence,
	// 2 Knowledge, 3 SpellPower; choice: carried, not used.
	CLevelUpCmd(IWorld *world, CHero *hero, int32_t skill, int32_t stat, int32_t choice);

	// False, changing nothing, when the world or the hero is gone, the stat
	// is not one of the four or the skill names no record; else true.
	bool Execute() override;

	// Chunk 2 the world, 3 the hero, 4 the skill, 5 the stat, 6 the choice.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CHero> pHero;
	int32_t nSkill = 0;
	int32_t nStat = 0;
	int32_t nChoice = 0;
};

// Creatures met on the map join the hero's army for the price.
class CJoinCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CJoinCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x7515E380;

	CJoinCreatureCmd() = default;
	CJoinCreatureCmd(IWorld *world, CHero *hero, CCreature *stack, int32_t slot, const SResources &price);

	// False, nothing paid, when the world, the hero, its player or the stack
	// is gone, the slot lies outside 0..6, the stack has no creature record,
	// the army has no room for it or the player cannot pay. Otherwise the
	// player pays, the stack joins (merged into a stack of its creature, else
	// into the first empty slot), a "Join to you" entry goes to the player's
	// log: true.
	bool Execute() override;

	// Chunk 2 the world, 3 the hero, 4 the stack, 5 the slot, 6 the price.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CHero> pHero;
	CPtr<CCreature> pStack;
	int32_t nSlot = 0;
	SResources price;
};

// The adventure screen has shown the first entry of the world log.
class CRemoveLogEntry : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CRemoveLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x751324C0;

	CRemoveLogEntry() = default;
	CRemoveLogEntry(IWorld *world, CObjectBase *entry);

	// Takes the first entry off the log: true. False, and nothing removed,
	// when the world is gone or an entry is named that is no longer the first
	// (a second answer to the same dialog must not drop an unseen one).
	bool Execute() override;

	// Chunk 2 the world, 3 the entry shown.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pEntry;
};

// The hero casts an adventure spell at a map cell.
class CCastAdvSpellCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCastAdvSpellCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75131480;

	CCastAdvSpellCmd() = default;
	CCastAdvSpellCmd(IWorld *world, IAdvMapHero *hero, NDb::SSpell *spell, const TCell &target);

	// False, changing nothing, when the world, the hero or the spell is
	// missing or the hero may not cast it there; else the spell is cast: true.
	bool Execute() override;

	// Chunk 2 the world, 3 the hero, 4 the spell (record reference), 5 the
	// target cell (8 bytes, x and y).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<IAdvMapHero> pHero;
	NDb::CRecordRef<NDb::SSpell> pSpell;
	TCell target;
};
} // namespace NWorld
