/*
 * Raises one building of a town by a level and charges the player for it. Execute resolves the map
 * town, checks that the building can be raised and paid for, upgrades it, takes the cost and then
 * refreshes the town view if there is one. A failed check returns false before anything is
 * changed.
 */
#include "world/advmap/town_building_cmd.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CUpgradeTownBuildingCmd::CLASS_ID, NWorld::CUpgradeTownBuildingCmd)

namespace NWorld
{
CUpgradeTownBuildingCmd::CUpgradeTownBuildingCmd(IPlayer *player, CObjectBase *town, const nstl::string &key)
	: pPlayer(player), pTown(town), building(key)
{
}

IAdvMapTown *CUpgradeTownBuildingCmd::FindMapTown() const
{
	// The stored object may be a town view or the map town itself; a valid view is asked for its
	// map town first.
	if (ITown *view = dynamic_cast<ITown *>(pTown.GetPtr()); IsValid(view))
		return view->GetAdvMapTown();
	return dynamic_cast<IAdvMapTown *>(pTown.GetPtr());
}

bool CUpgradeTownBuildingCmd::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	IAdvMapTown *town = FindMapTown();
	if (!IsValid(town))
		return false;
	const TTownBuildings &buildings = town->GetBuildings();
	const auto found = buildings.find(building);
	if (found == buildings.end() || !found->second.CanRaise())
		return false;
	// A copy: the town's table may change under the upgrade.
	const SResources *nextCost = found->second.GetNextLevelCost();
	if (nextCost == nullptr)
		return false;
	const SResources cost = *nextCost;
	if (pPlayer->GetResources().GetAffordableCount(cost) < 1.0f)
		return false;
	// Payment follows the upgrade, so a refused upgrade costs nothing.
	if (!town->UpgradeBuilding(building, false))
		return false;
	SResources resources = pPlayer->GetResources();
	resources -= cost;
	pPlayer->SetResources(resources);
	// The open town's scene shows the new level.
	if (ITown *view = dynamic_cast<ITown *>(pTown.GetPtr()); IsValid(view))
		view->SyncBuildings();
	return true;
}

int CUpgradeTownBuildingCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	saver.AddPtr(3, &pTown);
	saver.AddString(4, &building);
	return 0;
}
} // namespace NWorld
