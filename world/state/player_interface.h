#pragma once
// The interface through which the world, commands, screens, the computer
// player and map objects reach a player (the class is world/player.h).
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/records/resources.h"

class CRMBoolArray2D;

namespace NWorld
{
class CHero;
class CRMVersionTracker;
class IAdvMapTown;
class ICombat;
class ICutscene;
class ITown;
class IWorld;

// Player kinds.
constexpr int32_t PLAYER_HUMAN = 0;
constexpr int32_t PLAYER_COMPUTER = 1;

// The operations every part of the world reaches a player through. Setters
// mark the player changed when they change something.
class IPlayer : public virtual CObjectBase
{
public:
	virtual int32_t GetID() const = 0;
	virtual CRMVersionTracker *GetVersionTracker() const = 0;
	virtual ICombat *GetCombat() const = 0;
	virtual ITown *GetTown() const = 0;
	virtual void SetTown(ITown *town) = 0;
	virtual void SetCombat(ICombat *combat) = 0;
	virtual void SetCutscene(ICutscene *cutscene) = 0;
	virtual ICutscene *GetCutscene() const = 0;
	virtual void SetFlag(bool flag) = 0;
	virtual bool GetFlag() const = 0;
	// Appends the hero (owning) and adds its daily income to the player's.
	virtual void AddHero(CHero *hero) = 0;
	virtual const nstl::vector<CObj<CHero>> &GetHeroes() const = 0;
	virtual const nstl::vector<CPtr<IAdvMapTown>> &GetTowns() const = 0;
	virtual void AddTown(IAdvMapTown *town) = 0;
	// Keeps the order of the others; nothing when the town is absent.
	virtual void RemoveTown(IAdvMapTown *town) = 0;
	virtual const SResources &GetResources() const = 0;
	virtual void SetResources(const SResources &resources) = 0;
	virtual const SResources &GetIncome() const = 0;
	virtual void SetIncome(const SResources &income) = 0;
	virtual bool IsVisited(int32_t key) const = 0;
	virtual void SetVisited(int32_t key) = 0;
	virtual bool IsVisitedThisWeek(int32_t key) const = 0;
	virtual void SetVisitedThisWeek(int32_t key) = 0;
	virtual void ClearWeeklyVisits() = 0;
	// Takes the hero out of its towns' hero places and, when it is one of
	// the player's heroes, out of the heroes (and its income out of the
	// player's).
	virtual void RemoveHero(CHero *hero) = 0;
	// Gives the hero the starting army, then pools it.
	virtual void PoolHeroWithStartingArmy(CHero *hero) = 0;
	// Appends the hero to the pool, then removes it from the heroes.
	virtual void PoolHero(CHero *hero) = 0;
	// The hero offered next, null when the pool is empty.
	virtual CHero *GetLastPooledHero() const = 0;
	// Adds the hero to the heroes, then drops the pool's last element.
	virtual void TakePooledHero(CHero *hero) = 0;
	virtual bool IsHuman() const = 0;
	virtual int32_t GetKind() const = 0;
	// One explored map per floor, all unexplored but around the player's
	// own heroes and objects.
	virtual void InitExploredMaps(IWorld *world) = 0;
	// Null for a floor without an explored map.
	virtual CRMBoolArray2D *GetExploredMap(int floor) const = 0;
	// Sets the cells within radius of the centre (squared distance at most
	// radius squared) to the value; cells outside the map are skipped.
	virtual void RevealArea(int floor, int32_t centreX, int32_t centreY, int32_t radius, bool value) = 0;

	// The names the combat and map-object code use for two of the operations above.
	void PoolHeroReset(CHero *hero) { PoolHeroWithStartingArmy(hero); }
	void SetPendingObject(ICombat *combat) { SetCombat(combat); }
};

} // namespace NWorld
