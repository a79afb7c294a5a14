#pragma once
// The world commands of a battle's clock and modes: the arena screen moves
// the clock once per segment, holds it while a player gives an order,
// switches turn-based play, the grid overlay and test mode, and drops the
// events its player has seen. Each tests every reference it uses; a refused
// command changes nothing and answers false.
#include <cstdint>

#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
// The battle's clock moves to the time, which runs the combat step.
class CSetCombatTime : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetCombatTime);

public:
	static constexpr uint32_t CLASS_ID = 0x2012D4C1;

	CSetCombatTime() = default;
	CSetCombatTime(ICombat *combat, int32_t time) : pCombat(combat), nTime(time) {}

	bool Execute() override;
	// Chunk 2 the battle, 3 the time.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	int32_t nTime = 0;
};

// The side holds (or releases) the battle's clock.
class CSetCombatPause : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetCombatPause);

public:
	static constexpr uint32_t CLASS_ID = 0x2012DBC0;

	CSetCombatPause() = default;
	CSetCombatPause(ICombatArmy *army, bool pause) : pArmy(army), bPause(pause ? 1 : 0) {}

	bool Execute() override;
	// Chunk 2 the army, 3 the flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombatArmy> pArmy;
	uint8_t bPause = 0;
};

// Turn-based play on or off; off releases both sides' hold on the clock.
class CSetCombatTurnBased : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetCombatTurnBased);

public:
	static constexpr uint32_t CLASS_ID = 0x75130AC0;

	CSetCombatTurnBased() = default;
	CSetCombatTurnBased(ICombat *combat, bool turnBased) : pCombat(combat), bTurnBased(turnBased ? 1 : 0) {}

	bool Execute() override;
	// Chunk 2 the battle, 3 the flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	uint8_t bTurnBased = 0;
};

// The player's choice of showing the combat grid.
class CShowGridCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CShowGridCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D161340;

	CShowGridCmd() = default;
	CShowGridCmd(IPlayer *player, bool show) : pPlayer(player), bShow(show ? 1 : 0) {}

	bool Execute() override;
	// Chunk 2 the player, 3 the flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
	uint8_t bShow = 0;
};

// The state of the battle scene's grid overlay.
class CSetGridLevelCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetGridLevelCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D165C00;

	CSetGridLevelCmd() = default;
	CSetGridLevelCmd(ICombat *combat, int32_t level) : pCombat(combat), nLevel(level) {}

	bool Execute() override;
	// Chunk 2 the battle, 3 the level.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	int32_t nLevel = 0;
};

// Test mode: forced luck and morale rolls.
class CCombatTestModeCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCombatTestModeCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x751442C0;

	CCombatTestModeCmd() = default;
	CCombatTestModeCmd(ICombat *combat, bool testMode) : pCombat(combat), bTestMode(testMode ? 1 : 0) {}

	bool Execute() override;
	// Chunk 2 the battle, 3 the flag.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	uint8_t bTestMode = 0;
};

// The player's screen has shown the event.
class CRemoveEvent : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CRemoveEvent);

public:
	static constexpr uint32_t CLASS_ID = 0xB4420170;

	CRemoveEvent() = default;
	CRemoveEvent(ICombat *combat, IPlayer *player, ICombatEvent *event) : pCombat(combat), pPlayer(player), pEvent(event) {}

	bool Execute() override;
	// Chunk 2 the battle, 3 the player, 4 the event.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ICombat> pCombat;
	CPtr<IPlayer> pPlayer;
	CPtr<ICombatEvent> pEvent;
};
} // namespace NWorld
