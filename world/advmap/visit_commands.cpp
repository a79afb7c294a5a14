/*
 * Applies the results of a hero's visits to the adventure map as commands that can be saved. The
 * references are held as general objects, so each Execute checks that they are still alive and
 * then casts them to the interface it needs before it changes anything. A visit hands control to
 * the object itself, a chest pays out gold and experience, and a removal goes through the floor on
 * which the object lies.
 */
#include "world/advmap/visit_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CHeroVisitCmd::CLASS_ID, NWorld::CHeroVisitCmd)
REGISTER_CLASS(NWorld::CTakeChestCmd::CLASS_ID, NWorld::CTakeChestCmd)
REGISTER_CLASS(NWorld::CRemoveObjectCmd::CLASS_ID, NWorld::CRemoveObjectCmd)

namespace NWorld
{
// ---- Hero visit

CHeroVisitCmd::CHeroVisitCmd(IWorld *world, IAdvMapHero *hero, CObjectBase *object) : pWorld(world), pHero(hero), pObject(object) {}

bool CHeroVisitCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pHero) || !IsValid(pObject))
		return false;
	IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(pHero.GetPtr());
	IAdvMapInteractive *object = dynamic_cast<IAdvMapInteractive *>(pObject.GetPtr());
	// An object that is alive but cannot be visited fails the cast and is refused like a missing
	// one.
	if (hero == nullptr || object == nullptr)
		return false;
	object->Visit(pWorld, hero);
	return true;
}

int CHeroVisitCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.AddPtr(4, &pObject);
	return 0;
}

// ---- Take a chest

CTakeChestCmd::CTakeChestCmd(IWorld *world, IAdvMapHero *hero, int32_t gold, int32_t experience)
	: pWorld(world), pHero(hero), nGold(gold), nExperience(experience)
{
}

bool CTakeChestCmd::Execute()
{
	IAdvMapHero *hero = IsValid(pHero) ? dynamic_cast<IAdvMapHero *>(pHero.GetPtr()) : nullptr;
	if (!IsValid(pWorld) || hero == nullptr)
		return false;
	CHero *worldHero = hero->GetHero();
	IPlayer *player = hero->GetPlayer();
	// Hero and player are both checked before either gains anything, so gold is never paid out
	// without the experience.
	if (!IsValidObject(worldHero) || !IsValidObject(player))
		return false;
	SResources gain;
	gain.nGold = nGold;
	SResources stock = player->GetResources();
	stock += gain;
	player->SetResources(stock);
	// Experience comes after the gold is stored, and the world is passed along, which is why a
	// missing world refuses the whole command.
	worldHero->AddExperience(nExperience, pWorld);
	return true;
}

int CTakeChestCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.Add(4, &nGold);
	saver.Add(5, &nExperience);
	return 0;
}

// ---- Remove an object

CRemoveObjectCmd::CRemoveObjectCmd(IWorld *world, CObjectBase *object) : pWorld(world), pObject(object) {}

bool CRemoveObjectCmd::Execute()
{
	if (!IsValid(pWorld))
		return false;
	IAdvMapObject *object = IsValid(pObject) ? dynamic_cast<IAdvMapObject *>(pObject.GetPtr()) : nullptr;
	// An object that is already gone needs no removal, so this reports success; only a missing
	// world is a failure.
	if (object == nullptr)
		return true;
	// The object itself names its floor. If the world has no such floor, nothing is removed and
	// the result is still true.
	IAdvMapFloor *floor = pWorld->GetFloor(object->GetFloor());
	if (floor != nullptr)
		floor->RemoveObject(pObject);
	return true;
}

int CRemoveObjectCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pObject);
	return 0;
}
} // namespace NWorld
