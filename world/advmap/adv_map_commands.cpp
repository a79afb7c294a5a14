/*
 * Carries out commands that may have waited since they were created. Each Execute first checks
 * that the objects it calls still exist, then makes a single call on the world or the hero; false
 * means that nothing was called, except that the clock command also passes on the world's own
 * answer. The Serialize methods store the same references, so a command loaded from a save goes
 * through the same checks when it runs.
 */
#include "world/advmap/adv_map_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CSetWorldTime::CLASS_ID, NWorld::CSetWorldTime)
REGISTER_CLASS(NWorld::CSetWalkPathCmd::CLASS_ID, NWorld::CSetWalkPathCmd)
REGISTER_CLASS(NWorld::CStartMoveHeroCmd::CLASS_ID, NWorld::CStartMoveHeroCmd)
REGISTER_CLASS(NWorld::CEndOfTurn::CLASS_ID, NWorld::CEndOfTurn)

namespace NWorld
{
// ---- CSetWorldTime -----------------------------------------------------------------

CSetWorldTime::CSetWorldTime(IWorld *world, uint32_t time) : pWorld(world), nTime(int32_t(time)) {}

bool CSetWorldTime::Execute()
{
	// IsValid comes first, so a destroyed world is never called. The time is held signed and cast
	// back here: 0x80000000 is stored as a negative number and returns as the same unsigned time.
	IWorld *world = pWorld;
	return IsValid(world) && world->SetWorldTime(uint32_t(nTime));
}

int CSetWorldTime::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.Add(3, &nTime);
	return 0;
}

// ---- CSetWalkPathCmd ---------------------------------------------------------------

CSetWalkPathCmd::CSetWalkPathCmd(IWorld *world, IAdvMapHero *hero, const TCellPath &cells)
	: pWorld(world), pHero(hero), path(cells)
{
}

bool CSetWalkPathCmd::Execute()
{
	// A path always starts at the hero's own cell; an empty one is no path.
	IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(pHero.GetPtr());
	// Only the hero is checked, because this command makes no call on the world.
	if (path.empty() || !IsValid(hero))
		return false;
	hero->SetWalkPath(path);
	return true;
}

int CSetWalkPathCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.Add(4, &path);
	return 0;
}

// ---- CStartMoveHeroCmd -------------------------------------------------------------

CStartMoveHeroCmd::CStartMoveHeroCmd(IWorld *world, IAdvMapHero *hero) : pWorld(world), pHero(hero) {}

bool CStartMoveHeroCmd::Execute()
{
	IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(pHero.GetPtr());
	if (!IsValid(pWorld) || !IsValid(hero))
		return false;
	// The start time is read now, not when the command was created, so time spent waiting does not
	// count as walking time.
	hero->StartMove(pWorld->GetWorldTime());
	return true;
}

int CStartMoveHeroCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	return 0;
}

// ---- CEndOfTurn ----------------------------------------------------------------------

CEndOfTurn::CEndOfTurn(IWorld *world) : pWorld(world) {}

bool CEndOfTurn::Execute()
{
	if (!IsValid(pWorld))
		return false;
	pWorld->EndTurn();
	return true;
}

int CEndOfTurn::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	return 0;
}
} // namespace NWorld
