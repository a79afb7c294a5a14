#pragma once
// The world commands of a hero's walk and of a shipyard: the player stops a
// walking hero, and the answer to a shipyard's offer builds a ship. Like the
// other world commands they hold their objects by plain references and do
// nothing with objects that are gone by the time they run.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// A click (or the move button) while the hero walks: the walk stops at the
// step the world's time falls in.
class CCancelActionCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CCancelActionCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x20116482;

	CCancelActionCmd() = default;
	CCancelActionCmd(IWorld *world, IAdvMapHero *hero);

	// Always true; nothing happens without a living world and hero object.
	bool Execute() override;

	// Chunk 2 the world, 3 the hero.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
};

// The player accepted a shipyard's offer: the ship's price is paid and a new
// ship without an owner appears on the shipyard's water cell.
class CBuildShipCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CBuildShipCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75160B41;
	// The shared building record every ship built at a shipyard shows.
	static constexpr int32_t SHIP_RECORD = 71;

	CBuildShipCmd() = default;
	CBuildShipCmd(IWorld *world, IPlayer *player, CObjectBase *shipyard);

	// False, with nothing paid, when the shipyard or the player is gone, the
	// player cannot pay, the ship's record is missing or a ship already
	// stands on the launch cell; else true.
	bool Execute() override;

	// Chunk 2 the world, 3 the player, 4 the shipyard.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<IPlayer> pPlayer;
	CPtr<CObjectBase> pShipyard;
};
} // namespace NWorld
