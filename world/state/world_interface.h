#pragma once
// The interfaces of the world, its floors and terrain, the adventure-map
// objects, the open town, the combat and the cut-scene. The world and its
// floors are world/world.h and world/adv_map_floor.h; the map objects come
// with the adventure-map objects. The comment of each operation gives its
// slot in the complete interface.
//
// Stand-ins of the world, floors, terrain and map objects (tests) implement
// only what they are asked; the operations with a body here answer "nothing"
// for them. The real classes override every one.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "world/records/resources.h"
#include "world/state/arena_town_interface.h"
#include "world/state/combat_interface.h"
#include "world/state/recruit_offer.h"
#include "world/state/sync_source.h"
#include "world/state/town_buildings.h"

namespace NDb
{
struct SAIGeometry;
struct SAdvMapTown;
struct SAnimScene;
struct SEffect;
struct SModel;
struct SSpell;
} // namespace NDb

namespace NVisit
{
struct STerrainInfo;
}

namespace NWorld
{
class CCreature;
class CHero;
class CRMVersionTracker;
class CWorldLogList;
class IAdvMapFlagged;
class IAdvMapFloor;
class IAdvMapHero;
class IAdvMapObject;
class IAdvMapShip;
class IAdvMapWeeklyUpdate;
class IPlayer;
class ITerrain;
class IWorldObjectives;

// A map cell (x column, y row) and a path of cells.
using TCell = CTPoint<int32_t>;
using TCellPath = nstl::vector<TCell>;

// Where a map object stands: a world position, a facing in radians and a floor.
struct SMapPlacement
{
	CVec3 vPosition;
	float fDirection = 0;
	int32_t nFloor = 0;
};

class IWorld : virtual public CObjectBase
{
public:
	// Slot 0: the scenario objectives and the defeat of a player (EndTurn runs it first).
	virtual void CheckGameState() {}
	// Slots 1, 2.
	virtual void SetGameOver() {}
	virtual bool IsGameOver() { return false; }
	// Slot 3: a new floor over the terrain description, with its terrain.
	virtual IAdvMapFloor *AddFloor(const NVisit::STerrainInfo &) { return nullptr; }
	// Slot 4: cycle counter i (0..2) gets position and step.
	virtual void SetCycle(int, int32_t, int32_t) {}
	// Slot 5: floor i, null outside 0 .. floor count - 1.
	virtual IAdvMapFloor *GetFloor(int index) = 0;
	// Slot 6.
	virtual bool IsValidFloor(int index) = 0;
	// Slot 7: appends the player (owning); the first one becomes current.
	virtual void AddPlayer(IPlayer *player) = 0;
	// Slots 8, 9: the heroes walking on the map and the ships (plain references).
	virtual void AddHero(IAdvMapHero *) {}
	virtual void AddShip(IAdvMapShip *) {}
	// Slot 10.
	virtual IPlayer *GetCurrentPlayer() { return nullptr; }
	// Slot 11: the first player with that id, null when none has it.
	virtual IPlayer *GetPlayer(int32_t) { return nullptr; }
	// Slots 12, 13: the same tracker.
	virtual CRMVersionTracker *GetVersionTracker() = 0;
	virtual CRMVersionTracker *GetVersionTracker2() { return GetVersionTracker(); }
	// Slot 14: the world clock in milliseconds of game time.
	virtual uint32_t GetWorldTime() { return 0; }
	// Moves the world clock (walking heroes step on); false for a world without a clock.
	virtual bool SetWorldTime(uint32_t) { return false; }
	// Slot 15: the current player is in a combat or a hero is walking.
	virtual bool IsBusy() { return false; }
	// Slot 16: the day counter, 0 on the first day.
	virtual int32_t GetDay() { return 0; }
	// Slot 17: position of cycle counter i.
	virtual int32_t GetCyclePosition(int) { return 0; }
	// Slot 18: 0 a regular week, 1 to 13 the special weeks.
	virtual int32_t GetWeekKind() { return 0; }
	// Slot 19: ends the current player's turn.
	virtual void EndTurn() {}
	// Slot 20: takes the hero's map object off its floor and the heroes on the map.
	virtual void RemoveHero(CHero *) {}
	// Slots 21 to 23: the hero leaves the map for its player's pool, with
	// the starting army (21 and 22) or as it is (23).
	virtual void PoolHeroDefault(CHero *hero) { PoolHeroWithStartingArmy(hero); }
	virtual void PoolHeroWithStartingArmy(CHero *) {}
	virtual void PoolHero(CHero *) {}
	// Slot 24: the map object of the hero, null when it is not on the map.
	virtual IAdvMapHero *FindHero(CHero *hero) = 0;
	// Slot 25: the first hero on the map that is walking.
	virtual IAdvMapHero *GetMovingHero() { return nullptr; }
	// Slot 26: the first ship of the floor standing on the cell.
	virtual IAdvMapShip *FindShipAt(const TCell &, int) { return nullptr; }
	// Slot 27.
	virtual CWorldLogList *GetWorldLog() = 0;
	// Slots 28, 29: the difficulty, and a number drawn when the world was made.
	virtual int32_t GetParamA() { return 0; }
	virtual int32_t GetParamB() { return 0; }
	// Slot 30: the dwellings owned by a or b move value of bonus growth into
	// or out of their owners' towns.
	virtual void UpdateDwellingsOf(IPlayer *, IPlayer *, int32_t) {}
	// Slot 31: every player's daily income from its heroes and its objects.
	virtual void RecomputeIncome() {}
	// Slot 32.
	virtual IWorldObjectives *GetObjectives() { return nullptr; }

	// The names the map objects and combat use for three of the operations above.
	void PoolHeroReset(CHero *hero) { PoolHeroWithStartingArmy(hero); }
	void AddSite(IAdvMapShip *ship) { AddShip(ship); }
	IAdvMapShip *FindSiteAt(const TCell &cell, int floor) { return FindShipAt(cell, floor); }
};

class IAdvMapFloor : virtual public CObjectBase
{
public:
	// Slot 0: the source through which the floor's visible objects reach the views.
	virtual CWorldSyncSrc *GetSyncSource() { return nullptr; }
	// Slot 1: keeps the object (owning) and enters it in the typed lists it belongs to.
	virtual void AddObject(CObjectBase *) {}
	// Slot 2: takes the object off every list it is on.
	virtual void RemoveObject(CObjectBase *) {}
	// Slot 3: every object, the terrain included, in order of addition.
	virtual const nstl::vector<CObj<CObjectBase>> &GetObjects()
	{
		static const nstl::vector<CObj<CObjectBase>> none;
		return none;
	}
	// Slot 4: the objects that are visited or move (heroes), in order of addition.
	virtual const nstl::vector<CPtr<IAdvMapObject>> &GetInteractiveObjects() = 0;
	// Slots 5, 6: the ownable objects and the objects with a weekly update.
	virtual const nstl::vector<CPtr<IAdvMapFlagged>> &GetFlaggedObjects()
	{
		static const nstl::vector<CPtr<IAdvMapFlagged>> none;
		return none;
	}
	virtual const nstl::vector<CPtr<IAdvMapWeeklyUpdate>> &GetWeeklyObjects()
	{
		static const nstl::vector<CPtr<IAdvMapWeeklyUpdate>> none;
		return none;
	}
	// Slots 7, 8.
	virtual ITerrain *GetTerrain() = 0;
	virtual void SetTerrain(ITerrain *) {}
};

// The logic terrain of a floor: its terrain information (world/terrain_info.h).
class ITerrain : virtual public CObjectBase
{
public:
	// Slot 0: the regions over the cell rectangle are rebuilt by the views.
	virtual void MarkRegionsChanged(int32_t, int32_t, int32_t, int32_t) {}
	// Slot 1: every region is rebuilt by the views.
	virtual void MarkAllRegionsChanged() {}
	// Slot 2: the terrain data, null for a terrain without one.
	virtual const NVisit::STerrainInfo *GetTerrainInfo() { return nullptr; }
	// The size of the cell grid of the terrain data.
	virtual void GetGridSize(int32_t *width, int32_t *height);
};

class IAdvMapObject : virtual public CObjectBase
{
public:
	// Slot 0.
	virtual void SetPosition(const CVec3 &) {}
	// Slot 1: a new facing turns the cell lists again.
	virtual void SetDirection(float) {}
	// Slot 2: the world position.
	virtual CVec3 GetPosition() = 0;
	// Slot 3: the name (text 0 of the object's type) is written when the type
	// has one; the second text is left to the classes that have one.
	virtual void GetLabel(nstl::wstring &, nstl::wstring &) {}
	// Slot 4: the facing in radians.
	virtual float GetDirection() { return 0; }
	// Slot 5: the floor index.
	virtual int GetFloor() = 0;
	// Slots 6 and 7: the first (footprint) and second (active) cell lists, as
	// offsets from the object's cell already turned to its facing.
	virtual const nstl::vector<CVec2> &GetFootprintCells() = 0;
	virtual const nstl::vector<CVec2> &GetActiveCells() = 0;
	// Slots 8 and 9: the 3D model and its collision shape, null without them.
	virtual NDb::SModel *GetModel() { return nullptr; }
	virtual NDb::SAIGeometry *GetAIGeometry() { return nullptr; }
	// Slot 10: the type's render flag byte.
	virtual uint8_t GetRenderFlag() { return 0; }
	// Slots 11, 12.
	virtual void Enable() {}
	virtual void Disable() {}
	// Slot 13: a disabled object is not drawn and not found at its cells.
	virtual bool IsEnabled() { return true; }
	// Slots 14 to 16: a marked object is drawn with a colour filter.
	virtual void SetMarked() {}
	virtual void ClearMarked() {}
	virtual bool IsMarked() { return false; }
	// Slot 17: the figure back to rest at the object's position and facing.
	virtual void UpdateAnimation() {}
	// Slot 18: the visual effects of the render object are dropped.
	virtual void ClearEffects() {}
	// Slot 19: whether a visitor is sent on from this object to the other.
	virtual bool IsPairedWith(IAdvMapObject *) { return false; }
};

// The map record an object was placed from: its class id and record number,
// both 0 for an object made without one.
class IDatabaseID : virtual public CObjectBase
{
public:
	virtual uint32_t GetRecordClassId() = 0;
	virtual int32_t GetRecordNumber() = 0;
};

// Tags a decoration object: it is never visited.
class IAdvMapStatic : virtual public CObjectBase
{
};

// An object a hero visits: treasures, buildings, monsters, towns and the rest.
class IAdvMapInteractive : virtual public CObjectBase
{
public:
	// Slot 0.
	virtual void Visit(IWorld *world, IAdvMapHero *hero) = 0;
	// Slot 1: collected by stepping onto it (treasures, artifacts, monsters).
	virtual bool IsRemovedAfterVisit() = 0;
	// Slot 2: the texts a screen shows for the object (hero and player may be
	// null); the status is left as it is unless the class has one.
	virtual void GetNameAndDescription(nstl::wstring &, nstl::wstring &, nstl::wstring &, IAdvMapHero *, IPlayer *) {}
};

// An object a player can own.
class IAdvMapFlagged : virtual public CObjectBase
{
public:
	// Slot 0: the owner, null when nobody owns it.
	virtual IPlayer *GetOwner() = 0;
	// Slot 1: the daily production, written into a zeroed record.
	virtual void GetProduction(SResources *) {}
	// Slot 2: adds (or takes away) the production to the owner's income.
	virtual void ApplyIncomeToOwner(bool) {}
};

// An object with a weekly update: buildings visitable again, monsters growing.
class IAdvMapWeeklyUpdate : virtual public CObjectBase
{
public:
	virtual void WeeklyUpdate(IWorld *world) = 0;
};

// A creature dwelling.
class IAdvMapDwelling : virtual public CObjectBase
{
public:
	// Slot 0: the creatures for hire, one offer per creature the dwelling breeds.
	virtual const nstl::vector<SRecruitOffer> &GetOffers()
	{
		static const nstl::vector<SRecruitOffer> none;
		return none;
	}
	// Slot 1: false for the dwelling kinds whose creatures cannot be hired.
	virtual bool CanHire() = 0;
	// Slot 2: count creatures of the type were hired (the offer never goes
	// below 0; a type the dwelling does not sell changes nothing).
	virtual void TakeCreatures(int32_t, int32_t) {}
	// Slot 3: moves delta of the dwelling's bonus growth into (or out of) the
	// owner's towns; nothing without an owner.
	virtual void AdjustOwnerTowns(IWorld *world, int32_t delta) = 0;
};

class IAdvMapShip : virtual public CObjectBase
{
public:
	// Slot 0: the hero aboard, null for an empty ship.
	virtual IAdvMapHero *GetHero() = 0;
};

// Tags the small visited buildings of the map (plain, ownable and guarded).
class IAdvMapBuilding : virtual public CObjectBase
{
};

// An object guarded by creature stacks (guarded buildings, dwellings,
// wandering monsters): a hero must beat the guards before the visit.
class IAdvMapGuarded : virtual public CObjectBase
{
public:
	// Slot 0: the guard stacks; an empty list means the object is unguarded.
	virtual const nstl::vector<CObj<CCreature>> &GetGuards() = 0;
	// Slot 1: a stack of the list has been destroyed in battle.
	virtual void RemoveGuard(CCreature *stack) = 0;
	// Slot 2: the guards have been beaten (the end of a battle calls it).
	virtual void OnGuardsDefeated(IWorld *world) = 0;
};

// A band of wandering creatures.
class IAdvMapMonster : virtual public CObjectBase
{
public:
	// Slots 0 and 1: the placed record's two values, 1 and 2 without a record.
	virtual int32_t GetStrengthClass() = 0;
	virtual int32_t GetDisposition() = 0;
};

// Tags a shipyard (its entrance table is the shipyard's).
class IAdvMapShipyard : virtual public CObjectBase
{
};

// The map object of a hero. Its walk path is a list of cells; while it walks,
// entry 0 is the next cell to step to and step time i belongs to cell i.
class IAdvMapHero : virtual public CObjectBase
{
public:
	// Slot 0.
	virtual CHero *GetHero() = 0;
	// Slot 1.
	virtual IPlayer *GetPlayer() = 0;
	// Slot 2.
	virtual bool IsMoving() { return false; }
	// Slot 3: the time the walk under way ends, 0 without one.
	virtual uint32_t GetMoveEndTime() { return 0; }
	// Slot 4: the time step i is reached, 0 for an index outside the schedule.
	virtual uint32_t GetStepTime(int) { return 0; }
	// Slot 5: an empty path clears it.
	virtual void SetWalkPath(const TCellPath &) {}
	// Slot 6.
	virtual const TCellPath &GetWalkPath()
	{
		static const TCellPath none;
		return none;
	}
	// Slot 7: how many leading steps of the path the movement points pay for.
	virtual int GetReachableCount() { return 0; }
	// Slot 8: the last cell of the path, (0, 0) without one.
	virtual TCell GetDestination()
	{
		const TCellPath &path = GetWalkPath();
		return path.empty() ? TCell(0, 0) : path.back();
	}
	// Slot 9: the path's last cell is an object to act on, not a cell to stand on.
	virtual bool EndsWithAction() { return false; }
	// Slot 10: one step of the walk to the cell.
	virtual void StepTo(int32_t, int32_t) {}
	// Slot 11: starts walking the path at the world time.
	virtual void StartMove(uint32_t) {}
	// Slot 12: the walk under way stops at the step the time falls in.
	virtual void CancelMove(uint32_t) {}
	// Slot 13: the hero acts on the object as on arriving at it (attack,
	// board, enter, visit).
	virtual void Visit(IWorld *, CObjectBase *) {}
	// Slot 14: the hero travels by sea.
	virtual bool HasShip() { return false; }
	// Slot 15: the hero boards the ship.
	virtual void SetShip(IAdvMapShip *) {}
	// Slot 16: shows (true) or hides the hero's model from the time on.
	virtual void AddEffect(uint32_t, bool) {}
	// Slot 17: plays the effect at the position from the time; answers the
	// time it ends (time + 2500), the time itself without an effect.
	virtual uint32_t AddEffectAt(uint32_t time, const CVec3 &, NDb::SSpell *) { return time; }
	// Slot 18: places the hero's model at the position and facing at the time.
	virtual uint32_t PlayAnimation(uint32_t time, const CVec3 &, float) { return time; }

	// The names the world's rules use for two of the operations above.
	uint32_t GetWalkEndTime() { return GetMoveEndTime(); }
	int GetReachableStepCount() { return GetReachableCount(); }
};

// The map object of a town. Its two hero places: the garrison (true) and the
// visiting hero (false).
class IAdvMapTown : virtual public CObjectBase
{
public:
	// Slot 0: the cell offset from the town at which its marker is drawn.
	virtual void SetMarkerOffset(float, float) {}
	// Slot 1: the town's type, also the record number of the arena
	// description its town scene shows.
	virtual int32_t GetTownTypeID() { return 0; }
	// Slot 2: the hero takes the place (owning; the old one released).
	virtual void SetHero(CHero *hero, bool garrison) = 0;
	// Slot 3.
	virtual CHero *GetHero(bool garrison) = 0;
	// Slot 4: merges the stack into the garrison: with slot -1 into the
	// first living stack of its creature, else into the first empty slot;
	// with a slot only into that slot's living stack of its creature.
	// Answers slot + 1, or 0 when nothing was placed (the caller keeps it).
	virtual int AddCreatures(CCreature *, int) { return 0; }
	// Slot 5: the stack (or null) takes garrison slot 0 to 6; higher slots are ignored.
	virtual void SetCreature(int, CCreature *) {}
	// Slot 6: the town's own seven garrison slots (null for an empty slot).
	virtual const nstl::vector<CObj<CCreature>> &GetGarrison();
	// Slot 7: the building table.
	virtual const TTownBuildings &GetBuildings();
	// Slot 8: the level of the first building of the kind in the table's
	// order, 0 when the town has none.
	virtual int32_t GetBuildingLevel(int32_t) { return 0; }
	// Slot 9: raises the building of the key by one level; false when the
	// town refuses (unknown key, at its maximum, or, unless free, the town's
	// own build rules). The price is the caller's to take.
	virtual bool UpgradeBuilding(const nstl::string &, bool) { return false; }
	// Slot 10: the town's daily update.
	virtual void NewDay(IWorld *) {}
	// Slot 11: the share of the town's buildings built at least once.
	virtual float GetBuildingsValue() { return 0; }
	// Slot 12.
	virtual nstl::wstring GetName() { return nstl::wstring(); }
	// Slot 13: whether the building of the key may rise now with those
	// resources (TOWN_BUILD_* below).
	virtual int32_t CanUpgradeBuilding(IWorld *, const SResources &, const nstl::string &) { return TOWN_BUILD_NO_BUILDING; }
	// Slot 14: the buildings (levels and keys) the next level of the key needs.
	virtual void GetRequirements(nstl::vector<int32_t> *levels, nstl::vector<nstl::string> *keys, const nstl::string &)
	{
		levels->clear();
		keys->clear();
	}
	// Slot 15: the creatures for hire, one offer per dwelling level.
	virtual const nstl::vector<SRecruitOffer> &GetOffers()
	{
		static const nstl::vector<SRecruitOffer> none;
		return none;
	}
	// Slot 16: the first offer selling the creature loses count (not below 0).
	virtual void RemoveRecruits(int32_t, int32_t) {}
	// Slot 17: the creature level whose first creature is the entry's first
	// gains count in its extra weekly growth (a dwelling's bonus).
	virtual void AddExtraGrowth(const SRecruitOffer &, int32_t) {}
	// Slot 18: this week's growth, one entry per offer.
	virtual void GetWeeklyGrowth(nstl::vector<SRecruitOffer> *growth) { growth->clear(); }
	// Slot 19: the owning player, null when nobody owns the town.
	virtual IPlayer *GetOwner() { return nullptr; }
	// Slot 20: a hero or a living garrison stack is in the town.
	virtual bool IsOccupied() { return false; }
	// Slot 21: the placed town record, null for a town not made from one.
	virtual NDb::SAdvMapTown *GetRecord() { return nullptr; }
	// Slot 22: the cell at which the town's visiting hero stands.
	virtual TCell GetEntranceCell() { return TCell(0, 0); }

	// The answers of CanUpgradeBuilding.
	static constexpr int32_t TOWN_BUILD_OK = 0;
	static constexpr int32_t TOWN_BUILD_NO_BUILDING = 2; // unknown key, or at its maximum level
	static constexpr int32_t TOWN_BUILD_REQUIREMENTS = 3; // a required building is missing
	static constexpr int32_t TOWN_BUILD_RESOURCES = 4; // the price cannot be paid
	static constexpr int32_t TOWN_BUILD_COOLDOWN = 5; // the town built today
	static constexpr int32_t TOWN_BUILD_ENTRANCE = 6; // no usable entrance for the building
	static constexpr int32_t TOWN_BUILD_TREASURY = 8; // only built with the town
};

// The town a player has open, with its scene (world/town.h).
class ITown : public virtual IArenaTownBase
{
public:
	// Own slot 0: the map town's hero of that place.
	virtual CHero *GetHero(bool garrison)
	{
		IAdvMapTown *town = GetAdvMapTown();
		return town != nullptr ? town->GetHero(garrison) : nullptr;
	}
	// Own slot 1: the town's map object.
	virtual IAdvMapTown *GetAdvMapTown() = 0;
	// Own slot 2: the scene's building models follow the levels built.
	virtual void SyncBuildings() {}
};

// The battle (ICombat) and its sides (ICombatArmy) are world/combat_interface.h.

// An animated scene played in a world of its own (world/cutscene.h).
class ICutscene : virtual public CObjectBase
{
public:
	// Slot 0: the scene record.
	virtual NDb::SAnimScene *GetScene() { return nullptr; }
	// Slot 1: the scene's own world.
	virtual IWorld *GetWorld() { return nullptr; }
	// Slot 2: the centre of the scene, where its actors stand.
	virtual const CVec3 &GetPosition()
	{
		static const CVec3 origin;
		return origin;
	}
	// Slot 3: the scene's world time has passed its end.
	virtual bool IsFinished() { return true; }
};
} // namespace NWorld
