#pragma once
// The world command by which a hero enters a town, or a player opens one of
// its towns without a hero (the adventure screen's town list). A hero visits
// the town and takes its visiting place, which must be free. A human player
// then gets the town's view (world/town.h) as its open town, which the
// adventure screen turns into the town screen; a computer player gets none.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CEnterTownCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CEnterTownCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2111B340;

	CEnterTownCmd() = default;
	// hero or player may be null, not both: without a player the hero's is taken.
	CEnterTownCmd(IWorld *world, IAdvMapHero *hero, IAdvMapTown *town, IPlayer *player);

	// False, changing nothing, when the town is not a map town, the world is
	// missing, the hero is given but gone, no player is known, or the town's
	// visiting place holds a hero; true otherwise.
	bool Execute() override;

	// Chunk 2 the world, 3 the hero, 4 the town, 5 the player.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
	CPtr<CObjectBase> pTown;
	CPtr<IPlayer> pPlayer;
};
} // namespace NWorld
