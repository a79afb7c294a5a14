#pragma once
// The world command that moves a walking hero by one step. The world's clock
// builds one for every step of a walk whose time has come and runs it at once
// (ExecuteCommand), so every step is a version of its own.
#include <cstdint>

#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CMoveAlongPathCmd : public CWorldCmd
{
	OBJECT_NOCOPY_METHODS(CMoveAlongPathCmd);

public:
	static constexpr uint32_t CLASS_ID = 0x2014E4C1;

	CMoveAlongPathCmd() = default;
	CMoveAlongPathCmd(IWorld *world, IAdvMapHero *hero, const TCell &cell);

	// Steps the hero to the cell when its map object is still alive; always true.
	bool Execute() override;
	const TCell &GetCell() const { return cell; }

	// Chunk 2 the world, 3 the hero, 4 the cell as 8 raw bytes (x, y).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IWorld> pWorld;
	CPtr<CObjectBase> pHero;
	TCell cell;
};
} // namespace NWorld
