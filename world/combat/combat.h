#pragma once
// One battle on the combat arena: the arena scene (from the arena base), the
// two armies, the obstacles on the grid, the state and result, the switches
// of turn-based play, test mode and quiet running, the events the players'
// screens still show, and the grid geometry every movement and distance rule
// uses. The clock moves once per command segment (SetTime, the combat step),
// which advances the units' bars through the armies. A versioned world
// object: every change is marked, rolled back and saved with the world.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"
#include "world/view/arena_scenery.h"
#include "world/view/arena_town_base.h"

namespace NWorld
{
class CCombat : public ICombat, public CArenaTownBase
{
	OBJECT_BASIC_METHODS(CCombat);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C07;
	// The values of state.
	static constexpr int32_t STATE_RUNNING = 0;
	static constexpr int32_t STATE_ATTACKER_WON = 1;
	static constexpr int32_t STATE_DEFENDER_WON = 2;
	static constexpr int32_t STATE_NO_WINNER = 3;

	// An event one player's screen has still to show.
	struct SEventEntry
	{
		CObj<ICombatEvent> event;
		CPtr<IPlayer> player;
		// Chunk 2 the event, 3 the player.
		int Serialize(IBinSaver &saver);
	};

	// Nothing set: what loading fills.
	CCombat() = default;
	// Registers with the world's tracker; no armies, no scene yet.
	explicit CCombat(CRMVersionTracker *tracker);

	// ---- Set-up and settings ---------------------------------------------------
	void Init(IWorld *world, int32_t worldParamA, int32_t weekKind, int32_t arenaKind, bool walledSiege, int32_t terrainKind,
		int32_t siegeParam) override;
	int32_t GetWorldParamA() override { return nWorldParamA; }
	int32_t GetWeekKind() override { return nWeekKind; }
	int32_t GetArenaKind() override { return nArenaKind; }
	bool IsWalledSiege() override { return bWalledSiege; }
	int32_t GetTerrainKind() override { return nTerrainKind; }
	int32_t GetSiegeParam() override { return nSiegeParam; }
	IWorld *GetWorld() const { return pWorld; }

	// ---- The grid --------------------------------------------------------------
	void GetGridSize(int32_t *width, int32_t *height) override;
	CVec3 CellToPosition(const TCombatCell &cell) override;
	TCombatCell PositionToCell(const CVec3 &point) override;
	void GetObstacleCells(TCombatCells *cells) override;
	int32_t GetPathCost(const TCombatCells &path) override;
	void TrimPath(TCombatCells *path, int32_t speed) override;
	// Cell distance of the anchor cells (hexagonal grid) or the least one
	// over all pairs of the two units' cells.
	float GetDistance(ICombatBase *a, ICombatBase *b) override;
	const nstl::vector<CObj<CArenaTownObstacle>> &GetObstacles() const { return obstacles; }

	// ---- The sides -------------------------------------------------------------
	void SetArmy(ICombatArmy *army, bool side) override;
	ICombatArmy *GetArmy(int side) override;
	ICombatArmy *GetEnemyArmy(ICombatArmy *army) override;
	bool IsBusy() override;
	uint32_t GetBusyUntil() override;
	bool HasReadyUnit() override;
	uint32_t GetTimeToNextTurn() override;

	// ---- State -----------------------------------------------------------------
	// The state and result, then the awards (world/combat_end.h).
	void FinishCombat(IWorld *world, ICombatArmy *loser, int32_t result) override;
	bool IsFinished() override { return nState > STATE_RUNNING; }
	int32_t GetState() const { return nState; }
	int32_t GetResult() override { return nResult; }
	ICombatArmy *GetWinnerArmy() override;
	ICombatArmy *GetLoserArmy() override;
	bool IsTurnBased() override { return bTurnBased; }
	void SetTurnBased(bool turnBased) override { ChangeValue(&bTurnBased, turnBased); }
	bool IsTimeHeld() override;
	bool IsNoVisuals() override { return bNoVisuals; }
	void SetNoVisuals(bool noVisuals) override { ChangeValue(&bNoVisuals, noVisuals); }
	void SetTestMode(bool testMode) override { ChangeValue(&bTestMode, testMode); }
	bool GetTestMode() override { return bTestMode; }
	bool HasReinforced(bool side) override { return (nReinforcedSides & SideBit(side)) != 0; }
	void SetReinforced(bool side) override { ChangeValue(&nReinforcedSides, static_cast<uint8_t>(nReinforcedSides | SideBit(side))); }
	int32_t GetGridLevel() override;
	void SetGridLevel(int32_t level) override;

	// ---- Events ----------------------------------------------------------------
	// Turn-based play only: one entry for the player of each side.
	void AddEvent(ICombatEvent *event) override;
	ICombatEvent *FindEvent(IPlayer *player) override;
	void RemoveEvent(IPlayer *player, ICombatEvent *event) override;
	const nstl::vector<SEventEntry> &GetEvents() const { return events; }

	// ---- The scene -------------------------------------------------------------
	// The arena base's scenery, then random obstacles on the grid.
	CObjectBase *CreateObjectSet(int32_t arenaDesc, bool lightsEnabled) override;
	// The combat step: the clock moves and the bars fill.
	void SetTime(int32_t time) override;

	// Chunk 1 the arena base, 2 world, 3 and 4 the armies, 5 obstacles, 6 to
	// 14 the settings and state, 15 events, 16 terrain kind, 17 siege value,
	// 18 the sides that were reinforced.
	int Serialize(IBinSaver &saver) override;

private:
	bool AreArmiesValid();
	void PlaceRandomObstacles();
	bool PlaceObstacle(NDb::SArenaObstacle *kind, nstl::vector<TCombatCell> *placed);
	void UpdateCorpseVisibility(uint32_t oldTime);
	// Hooks of the combat step for reinforcements and the end of the battle;
	// the end check answers true when it ended the battle.
	void CheckReinforcements(bool side);
	bool CheckEnd();
	static uint8_t SideBit(bool side) { return side ? 1 : 2; }

	CPtr<IWorld> pWorld;
	CObj<ICombatArmy> pAttackerArmy;
	CObj<ICombatArmy> pDefenderArmy;
	nstl::vector<CObj<CArenaTownObstacle>> obstacles;
	int32_t nWorldParamA = 4;
	bool bTurnBased = true;
	bool bNoVisuals = false;
	int32_t nState = STATE_RUNNING;
	int32_t nResult = 0;
	int32_t nWeekKind = 0;
	int32_t nArenaKind = 0;
	bool bTestMode = false;
	bool bWalledSiege = false;
	nstl::vector<SEventEntry> events;
	int32_t nTerrainKind = 6;
	int32_t nSiegeParam = 0;
	// Bit 1 side true, bit 2 side false: each side is reinforced once.
	uint8_t nReinforcedSides = 0;
};

// The combat registered with the tracker object; null when it is not one.
CCombat *CreateCombat(CObjectBase *tracker);

// Cell look-ups of the combat step, the commands and the arena screen.
// The first living mobile unit on the cell, side true first.
ICombatBase *FindUnitAt(ICombat *combat, const TCombatCell &cell);
// Among the listed dead mobile units on the cell, the one whose animations
// end strictly after latest (which it raises); ties keep the first found.
ICombatBase *FindLatestCorpseAt(const nstl::vector<CPtr<ICombatBase>> &units, const TCombatCell &cell, uint32_t *latest);
// The corpse on the cell whose death ended last, null when a living unit
// stands on any of its cells.
ICombatBase *FindVisibleCorpseAt(ICombat *combat, const TCombatCell &cell);
// The first living town building of side false on the cell.
ICombatBase *FindTownBuildingAt(ICombat *combat, const TCombatCell &cell);
} // namespace NWorld
