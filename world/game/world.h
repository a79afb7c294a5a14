#pragma once
// The world: the root of the adventure-map game state. It owns the players
// (their order is the turn order), the floors of the map with their objects
// and terrain, the world log and the objectives; it keeps the heroes walking
// on the map and the ships, the world clock, the day counter and the three
// cycle counters that choose each week's kind. It ends turns and runs days
// and weeks (world/turn_cycle.cpp), checks for defeat and the scenario's
// objectives, and answers the lookups that commands make.
//
// Every change marks the world changed in its version tracker; everything
// random comes from the tracker's generator, so the same commands give the
// same world on every peer and in every replay.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/game/world_objectives.h"
#include "world/kingdom/world_log.h"
#include "world/state/rm_base.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CWorldLogList;
class IRMVersionTracker;

// One of the three counters whose phases choose the week's kind.
struct SCycleCounter
{
	int32_t nPosition = 1;
	int32_t nStep = 1;
	int32_t nPhase = 1;
};
constexpr int CYCLE_COUNT = 3;
// Positions turn within 0 .. CYCLE_LENGTH - 1.
constexpr int32_t CYCLE_LENGTH = 80;
constexpr int DAYS_PER_WEEK = 7;

// The week kind of the three phases (0..4 each): the 125-entry table.
int32_t GetWeekKindOfPhases(int32_t phase0, int32_t phase1, int32_t phase2);
// The phase of a cycle position: position / 10, folded back above 4 (so
// 0..79 give 0, 1, 2, 3, 4, 3, 2, 1 in bands of ten).
int32_t GetCyclePhase(int32_t position);

// The wandering monster's weekly-spawn constructor (a new monster of the
// creature, registered with the world's tracker): the adventure map's
// monster unless a test puts another here. Without one a creature week still
// draws its random numbers, so the generator stays in step, but places no
// monster.
using TMonsterSpawner = CObjectBase *(*)(IWorld *world, int32_t creatureId, const SMapPlacement &placement);
// Returns the spawner it replaces.
TMonsterSpawner SetMonsterSpawner(TMonsterSpawner spawner);

class CWorld : public IWorld, public CRMBase
{
	OBJECT_BASIC_METHODS(CWorld);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C12;

	CWorld() = default;
	// All lists empty, day 0; registers, draws parameter B, creates the log
	// and the objectives, and three cycle counters {1, 1, 1}.
	CWorld(CRMVersionTracker *tracker, int32_t paramA);

	// ---- IWorld ----------------------------------------------------------------
	void CheckGameState() override;
	void SetGameOver() override;
	bool IsGameOver() override { return bGameOver != 0; }
	IAdvMapFloor *AddFloor(const NVisit::STerrainInfo &terrain) override;
	void SetCycle(int index, int32_t position, int32_t step) override;
	IAdvMapFloor *GetFloor(int index) override;
	bool IsValidFloor(int index) override { return index >= 0 && index < int(floors.size()); }
	void AddPlayer(IPlayer *player) override;
	void AddHero(IAdvMapHero *hero) override;
	void AddShip(IAdvMapShip *ship) override;
	IPlayer *GetCurrentPlayer() override { return pCurrentPlayer; }
	IPlayer *GetPlayer(int32_t id) override;
	CRMVersionTracker *GetVersionTracker() override { return CRMBase::GetVersionTracker(); }
	uint32_t GetWorldTime() override { return nWorldTime; }
	bool IsBusy() override;
	int32_t GetDay() override { return nDay; }
	int32_t GetCyclePosition(int index) override;
	int32_t GetWeekKind() override { return nWeekKind; }
	void EndTurn() override;
	void RemoveHero(CHero *hero) override;
	void PoolHeroWithStartingArmy(CHero *hero) override;
	void PoolHero(CHero *hero) override;
	IAdvMapHero *FindHero(CHero *hero) override;
	IAdvMapHero *GetMovingHero() override;
	IAdvMapShip *FindShipAt(const TCell &cell, int floor) override;
	CWorldLogList *GetWorldLog() override { return pLog; }
	int32_t GetParamA() override { return nParamA; }
	int32_t GetParamB() override { return nParamB; }
	void UpdateDwellingsOf(IPlayer *a, IPlayer *b, int32_t value) override;
	void RecomputeIncome() override;
	IWorldObjectives *GetObjectives() override;

	// ---- The clock (world/turn_cycle.cpp) ----------------------------------------
	// The player after the current one becomes current (the first after the last).
	void NextPlayer();
	void NewDay();
	void WeeklyUpdate();
	void NewWeek();
	void AdvanceCycles();
	void SpawnMonsters();
	// The world time becomes time; heroes whose scheduled steps the previous
	// time had reached take them, each step a command of its own.
	bool SetWorldTime(uint32_t time) override;

	// ---- Inspection ------------------------------------------------------------
	const nstl::vector<CObj<IPlayer>> &GetPlayers() const { return players; }
	const nstl::vector<CObj<IAdvMapFloor>> &GetFloors() const { return floors; }
	const nstl::vector<CPtr<IAdvMapHero>> &GetHeroesOnMap() const { return heroesOnMap; }
	const nstl::vector<CPtr<IAdvMapShip>> &GetShips() const { return ships; }
	const nstl::vector<SCycleCounter> &GetCycles() const { return cycles; }

	// Chunk 1 the world-object part, then the fields as chunks 2 to 16.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CObj<IPlayer>> players;
	CPtr<IPlayer> pCurrentPlayer;
	// No operation fills it; it is copied, saved and loaded like the others.
	nstl::vector<CObj<CHero>> heroList;
	nstl::vector<CObj<IAdvMapFloor>> floors;
	uint32_t nWorldTime = 0;
	int32_t nDay = 0;
	int32_t nParamA = 0;
	int32_t nParamB = 0;
	CObj<CWorldLogList> pLog;
	uint8_t bGameOver = 0;
	nstl::vector<SCycleCounter> cycles;
	int32_t nWeekKind = 0;
	nstl::vector<CPtr<IAdvMapHero>> heroesOnMap;
	nstl::vector<CPtr<IAdvMapShip>> ships;
	CObj<IWorldObjectives> pObjectives;
};

// A new world over the tracker with the difficulty, its clock set to time.
CWorld *CreateWorld(IRMVersionTracker *tracker, int32_t paramA, uint32_t time);
} // namespace NWorld
