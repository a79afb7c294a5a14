/*
 * Moves a hero one step to a stored cell when run, and does nothing if the hero is gone.
 */
#include "world/advmap/move_along_path_cmd.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CMoveAlongPathCmd::CLASS_ID, NWorld::CMoveAlongPathCmd)

namespace NWorld
{
CMoveAlongPathCmd::CMoveAlongPathCmd(IWorld *world, IAdvMapHero *hero, const TCell &target)
	: pWorld(world), pHero(hero), cell(target)
{
}

bool CMoveAlongPathCmd::Execute()
{
	IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(pHero.GetPtr());
	if (IsValid(hero))
		hero->StepTo(cell.x, cell.y);
	return true;
}

int CMoveAlongPathCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	// The cell is written as raw memory, so the layout of TCell is part of the save format.
	saver.DataChunk(4, &cell, int(sizeof(cell)), 1);
	return 0;
}
} // namespace NWorld
