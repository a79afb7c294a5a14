#pragma once
// The world commands of visits: a hero visits an interactive object, takes a
// chest's gold and experience, and an object is taken off its floor (a
// collected treasure, a monster that joined). Each refuses with false,
// changing nothing, when a reference it needs is missing or destroyed.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
// The object's Visit (IAdvMapInteractive) with the world and the hero.
class CHeroVisitCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CHeroVisitCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x75134C80;

	CHeroVisitCmd() = default;
	CHeroVisitCmd(IWorld *world, IAdvMapHero *hero, CObjectBase *object);

	bool Execute() override;

	// Chunk 2 the world, 3 the hero, 4 the visited object.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
	CPtr<CObjectBase> pObject;
};

// The answer to a chest: gold to the hero's player, experience to the hero.
class CTakeChestCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CTakeChestCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2D12DC80;

	CTakeChestCmd() = default;
	CTakeChestCmd(IWorld *world, IAdvMapHero *hero, int32_t gold, int32_t experience);

	bool Execute() override;

	// Chunk 2 the world, 3 the hero, 4 gold, 5 experience.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
	int32_t nGold = 0;
	int32_t nExperience = 0;
};

// Takes a map object off its floor.
class CRemoveObjectCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CRemoveObjectCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x7512DC40;

	CRemoveObjectCmd() = default;
	CRemoveObjectCmd(IWorld *world, CObjectBase *object);

	// True in every case where the world is there (removing an object that is
	// no longer on its floor changes nothing).
	bool Execute() override;

	// Chunk 2 the world, 3 the map object.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pObject;
};
} // namespace NWorld
