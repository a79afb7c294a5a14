#pragma once
// The world command that builds the next level of one building of a town and
// takes its price from the player. The town screens post it for the open
// town (the town view), the computer player for a town's map object.
#include <cstdint>

#include "misc/nstl/string.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class IPlayer;

class CUpgradeTownBuildingCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CUpgradeTownBuildingCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x21126480;

	CUpgradeTownBuildingCmd() = default;
	// town: the open town (an ITown) or a town's map object (an IAdvMapTown).
	CUpgradeTownBuildingCmd(IPlayer *player, CObjectBase *town, const nstl::string &building);

	// False, and nothing changed, when the player or the town is gone, the
	// town has no such building, the building is at its highest level, the
	// player cannot pay the next level or the town refuses it. Otherwise the
	// building rises one level and the player pays its price.
	bool Execute() override;
	const nstl::string &GetBuilding() const { return building; }
	CObjectBase *GetTown() const { return pTown; }

	// Chunk 2 the player, 3 the town, 4 the building key.
	int Serialize(IBinSaver &saver) override;

private:
	// The town's map object, through the town view when one was given.
	IAdvMapTown *FindMapTown() const;

	CPtr<IPlayer> pPlayer;
	CPtr<CObjectBase> pTown;
	nstl::string building;
};
} // namespace NWorld
