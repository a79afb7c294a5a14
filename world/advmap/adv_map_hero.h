#pragma once
// A hero on the adventure map. The object owns its hero (CHero) and keeps the
// walk path with the time at which the walk animation reaches each of its
// cells. World commands set the path, start the walk and cancel it; the
// world's clock then runs one step command per cell whose time has come, so
// the hero moves cell by cell, pays each step with movement points and
// reveals the map around it. Aboard a ship the hero moves, turns and animates
// the ship with it and is drawn as the ship.
//
// Where a walk ends on or next to an object, the hero acts on it through the
// arrival seam below (attack, board, enter, visit).
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/adv_map_ship.h"
#include "world/records/db_map_hero_town.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CAnimatedCreature;

class CAdvMapHero : public CAdvMapObjectBase, public IAdvMapHero
{
	OBJECT_BASIC_METHODS(CAdvMapHero);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C0F;
	// World units per millisecond of a figure whose animations give no speed.
	static constexpr float DEFAULT_WALK_SPEED = 0.003f;
	// The ship figure's actions that start and end a voyage.
	static constexpr int32_t SHIP_DEPARTURE = 10;
	static constexpr int32_t SHIP_ARRIVAL = 11;
	// How long a placed effect (AddEffectAt) plays.
	static constexpr uint32_t EFFECT_DURATION = 2500;

	CAdvMapHero() = default;
	// From the placed hero record: the type's cells and records, the hero's
	// own model, at rest at the placement.
	CAdvMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement);
	// At a position (facing 0), without records.
	CAdvMapHero(IWorld *world, CHero *hero, const CVec3 &position, int floor);
	CAdvMapHero(const CAdvMapHero &src) = default;

	// ---- Views: a hero is drawn with its player's id, aboard as its ship.
	using CAdvMapObjectBase::Visit;
	void Visit(NVisit::IRenderVisitor *visitor) override;

	// ---- IAdvMapObject: moving the hero reveals the map and carries its ship.
	void SetPosition(const CVec3 &position) override;
	void UpdateAnimation() override;

	// ---- IDatabaseID: the placed hero record, 0 without one.
	uint32_t GetRecordClassId() override;
	int32_t GetRecordNumber() override;

	// ---- IAdvMapHero
	CHero *GetHero() override { return pHero.GetPtr(); }
	IPlayer *GetPlayer() override;
	bool IsMoving() override { return bMoving != 0; }
	uint32_t GetMoveEndTime() override { return stepTimes.empty() ? 0 : stepTimes.back(); }
	uint32_t GetStepTime(int index) override;
	// Ignored while walking. A path whose last cell holds an object other
	// than a town (or, at sea, is land) ends with an action there.
	void SetWalkPath(const TCellPath &path) override;
	const TCellPath &GetWalkPath() override { return walkPath; }
	// How many leading cells of the path the movement points reach, the
	// hero's own cell counted when the path begins with it.
	int GetReachableCount() override;
	TCell GetDestination() override;
	bool EndsWithAction() override { return bEndsWithAction != 0; }
	void StepTo(int32_t x, int32_t y) override;
	// Nothing while walking, without a path or without movement points. A
	// walk started at time 0 is scheduled from 1 ms, since the world's clock
	// reads a step time of 0 as the end of the schedule.
	void StartMove(uint32_t time) override;
	// The walk stops at the first step not reached by the time; a cancelled
	// walk keeps the movement points. Ignored when not walking or already stopping.
	void CancelMove(uint32_t time) override;
	// The hero acts on the object as on arriving at it.
	void Visit(IWorld *world, CObjectBase *object) override;
	bool HasShip() override;
	// Boarding: the hero moves onto the ship, takes its facing, is at sea
	// with no movement points left and forgets its path.
	void SetShip(IAdvMapShip *ship) override;
	void AddEffect(uint32_t time, bool visible) override;
	uint32_t AddEffectAt(uint32_t time, const CVec3 &position, NDb::SSpell *effect) override;
	uint32_t PlayAnimation(uint32_t time, const CVec3 &position, float facing) override;

	// ---- Further operations
	CAdvMapShip *GetShip() const { return pShip.GetPtr(); }
	NDb::SAdvMapHero *GetHeroRecord() const { return pRecord.GetPtr(); }
	const nstl::vector<uint32_t> &GetStepTimes() const { return stepTimes; }
	bool IsCutShort() const { return bCutShort != 0; }
	bool IsStopRequested() const { return bStopRequested != 0; }
	// Moves the hero (and its ship) to the position and reveals the map there.
	void MoveTo(const CVec3 &position);
	// Turns the hero and its ship.
	void SetFacing(float facing);
	// Where the walk animation has the hero at the time, and its facing.
	void GetAnimatedPlacement(uint32_t time, CVec3 *position, float *facing);

	// Chunk 1 the base part, 2 the placed record, 3 the hero, 4 the world,
	// 5 the step times, 6 the walk path, 7 ends with action, 8 moving, 9 the
	// ship, 10 cut short, 11 stop requested.
	int Serialize(IBinSaver &saver) override;

private:
	void InitModel();
	CAnimatedCreature *GetFigure() const;
	CAnimatedCreature *GetShipFigure() const;
	// Both figures stand still at the position and facing from time 0 on.
	void PoseFigures(const CVec3 &position, float facing);
	const NVisit::STerrainInfo *GetTerrainInfo() const;
	CVec3 CellPosition(const TCell &cell) const;
	bool IsLand(const TCell &cell) const;
	int32_t StepCost(const TCell &from, const TCell &to);
	void RevealAround(const TCell &cell);
	// The towns of the hero's player whose entrance is the cell lose their visiting hero.
	void LeaveTownAt(const TCell &cell);
	void FillStepTimes(uint32_t time, const nstl::vector<CVec3> &worldPath, int count);
	void AnimateWalk(uint32_t time, const nstl::vector<CVec3> &worldPath, const CVec3 &finalPosition, float finalFacing,
		bool withDeparture);
	void PopFirstStep();
	void FinishMove();
	void Disembark(const TCell &cell);

	NDb::CRecordRef<NDb::SAdvMapHero> pRecord;
	CObj<CHero> pHero;
	CPtr<IWorld> pWorld;
	nstl::vector<uint32_t> stepTimes;
	TCellPath walkPath;
	uint8_t bEndsWithAction = 0;
	uint8_t bMoving = 0;
	CPtr<CAdvMapShip> pShip;
	uint8_t bCutShort = 0;
	uint8_t bStopRequested = 0;
};

// The facing of an object at a that looks towards b (radians).
float FacingTowards(const CVec3 &a, const CVec3 &b);

// Seam: what a hero does with the object at which its walk ends (or which it
// is asked to visit). Without a handler the arrival rules of
// world/hero_arrival.h run; a handler (tests) replaces them.
using THeroArrival = void (*)(IWorld *world, IAdvMapHero *hero, CObjectBase *object);
// Returns the handler it replaces (null for the default).
THeroArrival SetHeroArrival(THeroArrival arrival);
// Runs the installed handler, else the arrival rules.
void ArriveAtObject(IWorld *world, IAdvMapHero *hero, CObjectBase *object);

// A hero's map object placed at the town's entrance cell, on the town's
// floor: the area around it revealed for the hero's player, added to the
// floor and to the world's heroes. Null when the town or its floor is missing.
IAdvMapHero *PlaceHeroAtTown(IWorld *world, IAdvMapTown *town, CHero *hero);

// The creator the world's population uses for heroes (TMapHeroCreator): from
// the placed record, or at the placement without one.
IAdvMapHero *CreateAdvMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement);
} // namespace NWorld
