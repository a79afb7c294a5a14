#pragma once
// The world command that puts a hero into one of a town's two places: the
// garrison (the hero takes the garrison's stacks into his army and leaves
// the map) or the visiting place (the hero stands on the town's entrance
// cell). A null hero empties the place. The town and fort screens post it
// when heroes change places; hiring a hero in the tavern runs it at once.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CSetTownHero : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CSetTownHero);

public:
	static constexpr uint32_t CLASS_ID = 0x2D14C380;

	CSetTownHero() = default;
	CSetTownHero(IWorld *world, IAdvMapTown *town, CHero *hero, bool garrison);

	// False, changing nothing, when the world or the town is gone, or when a
	// hero going into the garrison has fewer empty army slots than the
	// garrison has stacks of creature types his army lacks. Otherwise true.
	bool Execute() override;

	// Chunk 2 world, 3 town, 4 hero, 5 garrison flag (byte).
	int Serialize(IBinSaver &saver) override;

private:
	// Moves every garrison stack into the hero's army; false (nothing moved)
	// when they would not all find room.
	bool MoveGarrisonToHero(IAdvMapTown *town, CHero *hero);

	CPtr<IWorld> pWorld;
	CPtr<IAdvMapTown> pTown;
	CPtr<CHero> pHero;
	uint8_t bGarrison = 0;
};
} // namespace NWorld
