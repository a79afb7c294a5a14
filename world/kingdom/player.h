#pragma once
// A player: one side of the game, human or computer, with its resources and
// daily income, its heroes and towns, the heroes it may hire again (the
// pool), the map objects it has visited (for good and this week), the combat,
// town and cut-scene it has open, and one explored map per floor that fog of
// war and path finding read. The world owns the players for the whole game.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/hero.h"
#include "world/records/resources.h"
#include "world/state/player_interface.h"
#include "world/state/rm_base.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CPlayer : public CRMBase, public IPlayer
{
	OBJECT_BASIC_METHODS(CPlayer);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C0A;

	CPlayer() = default;
	CPlayer(CRMVersionTracker *tracker, int32_t id, int32_t kind);

	int32_t GetID() const override { return nID; }
	CRMVersionTracker *GetVersionTracker() const override { return CRMBase::GetVersionTracker(); }
	ICombat *GetCombat() const override;
	ITown *GetTown() const override;
	void SetTown(ITown *town) override;
	void SetCombat(ICombat *combat) override;
	void SetCutscene(ICutscene *cutscene) override;
	ICutscene *GetCutscene() const override;
	void SetFlag(bool flag) override;
	bool GetFlag() const override { return bFlag != 0; }
	void AddHero(CHero *hero) override;
	const nstl::vector<CObj<CHero>> &GetHeroes() const override { return heroes; }
	const nstl::vector<CPtr<IAdvMapTown>> &GetTowns() const override { return towns; }
	void AddTown(IAdvMapTown *town) override;
	void RemoveTown(IAdvMapTown *town) override;
	const SResources &GetResources() const override { return resources; }
	void SetResources(const SResources &value) override;
	const SResources &GetIncome() const override { return income; }
	void SetIncome(const SResources &value) override;
	bool IsVisited(int32_t key) const override { return visited.count(key) != 0; }
	void SetVisited(int32_t key) override;
	bool IsVisitedThisWeek(int32_t key) const override { return visitedThisWeek.count(key) != 0; }
	void SetVisitedThisWeek(int32_t key) override;
	void ClearWeeklyVisits() override;
	void RemoveHero(CHero *hero) override;
	void PoolHeroWithStartingArmy(CHero *hero) override;
	void PoolHero(CHero *hero) override;
	CHero *GetLastPooledHero() const override;
	void TakePooledHero(CHero *hero) override;
	bool IsHuman() const override { return nKind == PLAYER_HUMAN; }
	int32_t GetKind() const override { return nKind; }
	void InitExploredMaps(IWorld *world) override;
	CRMBoolArray2D *GetExploredMap(int floor) const override;
	void RevealArea(int floor, int32_t centreX, int32_t centreY, int32_t radius, bool value) override;

	const nstl::vector<CObj<CHero>> &GetHeroPool() const { return heroPool; }
	// A hero leaves the open town: the town's visiting hero place is
	// cleared, then the town is closed. Nothing when no town is open.
	void LeaveTown();
	// Closes the open town.
	void ExitTown();

	// Chunk 1 the world-object part, then the fields as chunks 2 to 15.
	int Serialize(IBinSaver &saver) override;

private:
	using TKeySet = nstl::hash_map<int32_t, uint8_t>;

	// Sets one cell of a floor's explored map; marks map and player changed
	// only when the cell changes.
	void SetExploredCell(CRMBoolArray2D *map, int32_t x, int32_t y, bool value);

	CObj<ICombat> pCombat;
	CObj<ITown> pTown;
	CObj<ICutscene> pCutscene;
	nstl::vector<CObj<CHero>> heroes;
	nstl::vector<CObj<CHero>> heroPool;
	SResources resources;
	SResources income;
	int32_t nKind = PLAYER_HUMAN;
	int32_t nID = 0;
	TKeySet visited{10};
	nstl::vector<CPtr<IAdvMapTown>> towns;
	TKeySet visitedThisWeek{10};
	nstl::vector<CObj<CRMBoolArray2D>> exploredMaps;
	uint8_t bFlag = 0;
};

// A new player of the world's tracker with the id and kind, flag set,
// added to the world (which owns it).
IPlayer *CreatePlayer(IWorld *world, int32_t id, int32_t kind);
} // namespace NWorld

// A world object holding a value: the value and a count of its changes.
template <class T> class CFuncRMBase : public NWorld::CRMBase
{
public:
	CFuncRMBase() = default;
	CFuncRMBase(NWorld::CRMVersionTracker *tracker, const T &initial) : NWorld::CRMBase(tracker), value(initial) {}

	const T &GetValue() const { return value; }
	int32_t GetChangeCount() const { return nChangeCount; }

	// Chunk 1 the world-object part, 2 the value, 3 the change count.
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NWorld::CRMBase>(this);
		saver.Add(2, &value);
		saver.Add(3, &nChangeCount);
		return 0;
	}

protected:
	T value;
	int32_t nChangeCount = 1;
};

// The explored cells of one floor for one player: true = explored.
class CRMBoolArray2D : public CFuncRMBase<CArray2D<bool>>
{
	OBJECT_BASIC_METHODS(CRMBoolArray2D);

public:
	static constexpr uint32_t CLASS_ID = 0x1615D400;

	CRMBoolArray2D() = default;
	CRMBoolArray2D(NWorld::CRMVersionTracker *tracker, const CArray2D<bool> &initial) : CFuncRMBase(tracker, initial) {}

	int GetWidth() const { return value.GetSizeX(); }
	int GetHeight() const { return value.GetSizeY(); }
	// False outside the map.
	bool IsExplored(int x, int y) const { return value.IsInside(x, y) && value.Get(x, y); }
	// Sets a cell inside the map; answers whether it changed (the map is then
	// marked changed and its change count raised).
	bool SetCell(int x, int y, bool explored);
};
