#pragma once
// The world commands of the town screen: the look of a building being
// raised, the scene clock, leaving the screen, the ballista purchase and
// hiring a hero in the tavern. Like every world command they hold their
// objects by plain references and refuse, changing nothing, when one of
// them is gone by the time they run.
#include <cstdint>

#include "misc/nstl/string.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The open town's model of the building shows the level.
class CShowBuildingUpgradeCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CShowBuildingUpgradeCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x1616ACC0;

	CShowBuildingUpgradeCmd() = default;
	CShowBuildingUpgradeCmd(ITown *town, const nstl::string &building, int32_t level);

	// False when the town view is gone, has no model of that name or the
	// model has no look for the level; else true.
	bool Execute() override;

	// Chunk 2 the town view, 3 the building key, 4 the level.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ITown> pTown;
	nstl::string building;
	int32_t nLevel = 0;
};

// The open town's scene clock.
class CSetTownTime : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetTownTime);

public:
	static constexpr uint32_t CLASS_ID = 0x2012DB00;

	CSetTownTime() = default;
	CSetTownTime(ITown *town, int32_t time);

	// False when the town view is gone; else true.
	bool Execute() override;

	// Chunk 2 the town view, 3 the time.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ITown> pTown;
	int32_t nTime = 0;
};

// The player closes the town screen: it has no open town any more.
class CExitTown : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CExitTown);

public:
	static constexpr uint32_t CLASS_ID = 0x2012DC40;

	CExitTown() = default;
	explicit CExitTown(IPlayer *player);

	// False when the player is gone; else true.
	bool Execute() override;

	// Chunk 2 the player.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
};

// The visiting hero leaves the open town, and the town closes.
class CLeaveTown : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CLeaveTown);

public:
	static constexpr uint32_t CLASS_ID = 0x16165500;

	CLeaveTown() = default;
	explicit CLeaveTown(IPlayer *player);

	// False when the player is gone; else true.
	bool Execute() override;

	// Chunk 2 the player.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
};

// The player pays the ballista's price in gold and, when the purchase names
// a hero, the hero gets the ballista among his war machines.
class CBuildBalistaCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CBuildBalistaCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D131C80;
	// The war machine bought: its creature record and its kind (slot).
	static constexpr int32_t BALLISTA_CREATURE = 29;
	static constexpr int32_t BALLISTA_KIND = 0;

	CBuildBalistaCmd() = default;
	CBuildBalistaCmd(IPlayer *player, int32_t price, CHero *hero = nullptr);

	// False, nothing paid, when the player is gone, the price is negative or
	// above the player's gold (exactly the price is enough), or when a named
	// hero is gone, not the player's or already has a ballista; else true.
	bool Execute() override;

	// Chunk 2 the player, 3 the price in gold, 4 the hero (absent: none).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pPlayer;
	int32_t nPrice = 0;
	CPtr<CHero> pHero;
};

// What the tavern asks for a hero, in gold: the price the tavern shows and
// the hiring command takes.
int32_t GetHeroHirePrice(const CHero *hero);

// The tavern's hero joins the player and stands in the town's visiting place.
class CHireHeroCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CHireHeroCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D139380;

	CHireHeroCmd() = default;
	CHireHeroCmd(IWorld *world, IPlayer *player, IAdvMapTown *town, CHero *hero);

	// False, changing nothing, when the world, the player, the town or the
	// hero is gone, the town is not the player's, its visiting place is
	// taken, the hero is not the one the player's tavern offers, or the
	// player's gold is below the hero's price. Otherwise the player pays the
	// price, the hero leaves the pool for the player's heroes and is placed
	// at the town (CSetTownHero, run at once): true.
	bool Execute() override;

	// Chunk 2 the world, 3 the player, 4 the town, 5 the hero.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<IPlayer> pPlayer;
	CPtr<IAdvMapTown> pTown;
	CPtr<CHero> pHero;
};
} // namespace NWorld
