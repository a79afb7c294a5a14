#pragma once
// World commands that act on single units of a battle: a new creature stack
// joins a side (the arena console and a necromancer's reinforcement), a unit
// is killed at once, a unit gets its turn at once, and the town's gate opens
// or closes. Each tests every reference it uses and changes nothing when it
// refuses.
#include <cstdint>

#include "world/state/combat_interface.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
// A stack of count creatures of the record joins the army at the row, at the
// left edge (facing right) or the right edge (facing left).
class CAddCombatCreatureCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CAddCombatCreatureCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75135440;

	CAddCombatCreatureCmd() = default;
	CAddCombatCreatureCmd(ICombat *combat, ICombatArmy *army, int32_t creatureRecord, int32_t count, int32_t row, bool leftEdge);

	// False when the battle or the army is gone, the row lies outside
	// 1 < row < height - 2, the record names no creature or the count is
	// below 1.
	bool Execute() override;

	// Chunk 2 the battle, 3 the army, 4 the creature record, 5 count, 6 row,
	// 7 left-edge flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	CPtr<ICombatArmy> pArmy;
	int32_t nCreatureRecord = 0;
	int32_t nCount = 0;
	int32_t nRow = 0;
	uint8_t bLeftEdge = 0;
};

// The unit takes damage equal to its whole remaining health at the arena's
// present time and dies then.
class CCombatKillCreature : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCombatKillCreature);

public:
	static constexpr uint32_t CLASS_ID = 0xB4527140;

	CCombatKillCreature() = default;
	CCombatKillCreature(ICombat *combat, ICombatBase *unit);

	// False when the battle or the unit is gone.
	bool Execute() override;

	// Chunk 2 the battle, 3 the unit.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	CPtr<ICombatBase> pUnit;
};

// The unit's bar moves on by the time it still needs: its turn comes at once.
class CCombatCreatureGiveTurn : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCombatCreatureGiveTurn);

public:
	static constexpr uint32_t CLASS_ID = 0xB4527141;

	CCombatCreatureGiveTurn() = default;
	CCombatCreatureGiveTurn(ICombat *combat, ICombatBase *unit);

	// False when the battle or the unit is gone.
	bool Execute() override;

	// Chunk 2 the battle, 3 the unit.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	CPtr<ICombatBase> pUnit;
};

// Every standing gate of the defending side opens or closes at the arena's
// present time.
class CGateOpenClose : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CGateOpenClose);

public:
	static constexpr uint32_t CLASS_ID = 0xB4616170;

	CGateOpenClose() = default;
	CGateOpenClose(ICombat *combat, bool open);

	// False when the battle is gone; else true (also without a gate).
	bool Execute() override;

	// Chunk 2 the battle, 3 the open flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	uint8_t bOpen = 0;
};
} // namespace NWorld
