#pragma once
// The world commands that decide a battle without playing it: every unit of
// an army dies, the battle ends with a loser, and the battle is taken off the
// players who fight it. The adventure screen posts them for a computer
// player's battle; the computer player runs them when it tries a plan that
// leads into a battle, assuming the battle won.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// Every unit of the army that is not dead yet dies.
class CKillCombatEnemyCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CKillCombatEnemyCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75130B80;

	CKillCombatEnemyCmd() = default;
	CKillCombatEnemyCmd(ICombat *combat, ICombatArmy *army);

	// False when the battle or the army is gone; else true.
	bool Execute() override;

	// Chunk 2 the battle, 3 the army.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	CPtr<ICombatArmy> pArmy;
};

// The battle ends with the army as the loser and the result kind (1 beaten,
// 2 retreat, 3 surrender).
class CFinishCombat : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CFinishCombat);

public:
	static constexpr uint32_t CLASS_ID = 0x75134CC0;

	CFinishCombat() = default;
	CFinishCombat(IWorld *world, ICombat *combat, ICombatArmy *loser, int32_t result);

	// False, changing nothing, when the battle is gone; else true.
	bool Execute() override;

	// Chunk 2 the world, 3 the battle, 4 the army, 5 the result.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<ICombat> pCombat;
	CPtr<ICombatArmy> pArmy;
	int32_t nResult = 0;
};

// The players of both sides (side 1 first) no longer fight the battle.
class CCloseCombat : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCloseCombat);

public:
	static constexpr uint32_t CLASS_ID = 0x75134CC1;

	CCloseCombat() = default;
	explicit CCloseCombat(ICombat *combat);

	// False when the battle is gone; else true.
	bool Execute() override;

	// Chunk 2 the battle.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
};
} // namespace NWorld
