/*
 * Carries out two player decisions on the adventure map: stopping a walking hero and buying a ship
 * at a shipyard. Objects are looked up and checked when the command runs, not when it is made,
 * because they may be gone by then. Building a ship makes every test before the first change, then
 * pays, then places the ship.
 */
#include "world/advmap/hero_map_commands.h"

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_ship.h"
#include "world/advmap/adv_map_shipyard.h"
#include "world/records/db_map_shared.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CCancelActionCmd::CLASS_ID, NWorld::CCancelActionCmd)
REGISTER_CLASS(NWorld::CBuildShipCmd::CLASS_ID, NWorld::CBuildShipCmd)

namespace NWorld
{
// ---- CCancelActionCmd ------------------------------------------------------------------

CCancelActionCmd::CCancelActionCmd(IWorld *world, IAdvMapHero *hero) : pWorld(world), pHero(hero) {}

bool CCancelActionCmd::Execute()
{
	// The reference is to the base class, so the hero interface has to be recovered by a cast; a
	// null result fails the test below and nothing happens.
	IAdvMapHero *hero = dynamic_cast<IAdvMapHero *>(pHero.GetPtr());
	if (IsValid(pWorld) && IsValid(hero))
		hero->CancelMove(pWorld->GetWorldTime());
	return true;
}

int CCancelActionCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	return 0;
}

// ---- CBuildShipCmd -----------------------------------------------------------------------

CBuildShipCmd::CBuildShipCmd(IWorld *world, IPlayer *player, CObjectBase *shipyard)
	: pWorld(world), pPlayer(player), pShipyard(shipyard)
{
}

bool CBuildShipCmd::Execute()
{
	CAdvMapShipyard *shipyard = dynamic_cast<CAdvMapShipyard *>(pShipyard.GetPtr());
	if (!IsValid(pWorld) || !IsValid(pPlayer) || !IsValid(shipyard))
		return false;
	// The ship is launched on the shipyard's own floor, which also supplies the terrain for its
	// position.
	IAdvMapFloor *floor = pWorld->GetFloor(shipyard->GetFloor());
	if (!IsValid(floor))
		return false;
	const SResources cost = CAdvMapShipyard::GetShipCost();
	const SResources stock = pPlayer->GetResources();
	// The offer was made when the player could pay; a late or repeated answer
	// must not run the stock below zero.
	if (stock.GetAffordableCount(cost) < 1.0f)
		return false;
	NDb::SAdvMapBuildingShared *record =
		NDb::Get<NDb::SAdvMapBuildingShared>(SHIP_RECORD);
	// Checked before paying: a missing record must not cost the player anything.
	if (record == nullptr)
		return false;
	// The launch cell must be free of another ship, and this too is settled before the price is
	// taken.
	const TCell cell = shipyard->GetShipCell(pWorld);
	if (IAdvMapShip *standing = pWorld->FindSiteAt(cell, shipyard->GetFloor()); IsValid(standing))
		return false;
	SResources rest = stock;
	rest -= cost;
	pPlayer->SetResources(rest);
	SMapPlacement placement;
	placement.vPosition = TileToWorldOnFloor(cell, floor->GetTerrain());
	placement.nFloor = shipyard->GetFloor();
	// The local reference owns the new ship until the floor has been given it.
	const CObj<CAdvMapShip> ship = new CAdvMapShip(pWorld, record, placement);
	floor->AddObject(ship);
	return true;
}

int CBuildShipCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pShipyard);
	return 0;
}
} // namespace NWorld
