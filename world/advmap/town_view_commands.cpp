/*
 * Carries out the actions of the town screen as commands that can be saved and run later. Each
 * Execute first checks that the objects it refers to still exist and that its conditions hold, and
 * only then changes the town view, the player or the hero, so a refusal leaves nothing half done.
 * The two purchases work on a copy of the player's resources and write it back once all checks
 * have passed. Hiring ends by running a further command that places the hero in the town.
 */
#include "world/advmap/town_view_commands.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/state/arena_town_interface.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CShowBuildingUpgradeCmd::CLASS_ID, NWorld::CShowBuildingUpgradeCmd)
REGISTER_CLASS(NWorld::CSetTownTime::CLASS_ID, NWorld::CSetTownTime)
REGISTER_CLASS(NWorld::CExitTown::CLASS_ID, NWorld::CExitTown)
REGISTER_CLASS(NWorld::CLeaveTown::CLASS_ID, NWorld::CLeaveTown)
REGISTER_CLASS(NWorld::CBuildBalistaCmd::CLASS_ID, NWorld::CBuildBalistaCmd)
REGISTER_CLASS(NWorld::CHireHeroCmd::CLASS_ID, NWorld::CHireHeroCmd)

namespace NWorld
{
// ---- CShowBuildingUpgradeCmd --------------------------------------------------------

CShowBuildingUpgradeCmd::CShowBuildingUpgradeCmd(ITown *town, const nstl::string &key, int32_t level)
	: pTown(town), building(key), nLevel(level)
{
}

bool CShowBuildingUpgradeCmd::Execute()
{
	if (!IsValid(pTown))
		return false;
	IModObject *model = pTown->FindModObject(building);
	// This is where the level's range is enforced, because CArenaTownModObject::SetState stores
	// whatever number it gets. A model with 3 states accepts levels 0 to 2.
	if (!IsValid(model) || nLevel < 0 || nLevel >= model->GetStateCount())
		return false;
	model->SetState(nLevel);
	return true;
}

// The chunk numbers identify the fields in saved data; renumbering them would make existing saves
// unreadable.
int CShowBuildingUpgradeCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pTown);
	saver.AddString(3, &building);
	saver.Add(4, &nLevel);
	return 0;
}

// ---- CSetTownTime -------------------------------------------------------------------

CSetTownTime::CSetTownTime(ITown *town, int32_t time) : pTown(town), nTime(time) {}

bool CSetTownTime::Execute()
{
	if (!IsValid(pTown))
		return false;
	pTown->SetTime(nTime);
	return true;
}

int CSetTownTime::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pTown);
	saver.Add(3, &nTime);
	return 0;
}

// ---- CExitTown ----------------------------------------------------------------------

CExitTown::CExitTown(IPlayer *player) : pPlayer(player) {}

bool CExitTown::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	// A player with no open town is left untouched and the command still succeeds, so running it
	// twice does no harm.
	if (pPlayer->GetTown() != nullptr)
		pPlayer->SetTown(nullptr);
	return true;
}

int CExitTown::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	return 0;
}

// ---- CLeaveTown ---------------------------------------------------------------------

CLeaveTown::CLeaveTown(IPlayer *player) : pPlayer(player) {}

bool CLeaveTown::Execute()
{
	if (!IsValid(pPlayer))
		return false;
	ITown *view = pPlayer->GetTown();
	// Having no open town counts as success, unlike a missing player.
	if (view == nullptr)
		return true;
	// A view that has been destroyed skips the hero's departure but is still cleared from the
	// player below. The hero is taken out first, while the player still refers to the view. False
	// selects the visiting place; a garrison hero stays.
	if (IsValid(view))
		if (IAdvMapTown *town = view->GetAdvMapTown(); IsValid(town))
			town->SetHero(nullptr, false);
	pPlayer->SetTown(nullptr);
	return true;
}

int CLeaveTown::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	return 0;
}

// ---- CBuildBalistaCmd ---------------------------------------------------------------

CBuildBalistaCmd::CBuildBalistaCmd(IPlayer *player, int32_t price, CHero *hero) : pPlayer(player), nPrice(price), pHero(hero) {}

namespace
{
// Expects a hero that is not null. The kind alone decides, whatever creature record the machine
// was made from, and empty places are passed over.
bool HasBallista(const CHero *hero)
{
	for (const CObj<CWarMachine> &machine : hero->GetWarMachines())
		if (IsValid(machine) && machine->GetKind() == CBuildBalistaCmd::BALLISTA_KIND)
			return true;
	return false;
}
} // namespace

bool CBuildBalistaCmd::Execute()
{
	// A negative price would pass the gold check below and add gold to the player.
	if (!IsValid(pPlayer) || nPrice < 0)
		return false;
	SResources resources = pPlayer->GetResources();
	// The screen offers the ballista when the player can pay; a late or
	// repeated purchase must not run the gold below zero.
	if (resources.nGold < nPrice)
		return false;
	// A hero that could not take the machine would pay for nothing.
	if (pHero != nullptr && (!IsValid(pHero) || pHero->GetPlayer() != pPlayer.GetPtr() || HasBallista(pHero)))
		return false;
	// From here on nothing can refuse. The copy is changed and then stored as a whole, so the
	// other resources keep their values.
	resources.nGold -= nPrice;
	pPlayer->SetResources(resources);
	// A purchase that names no hero gets this far too and pays without handing over a machine; a
	// named hero is known to be valid by now.
	if (IsValid(pHero))
		pHero->AddWarMachine(CreateWarMachine(pHero->GetVersionTracker(), BALLISTA_CREATURE, BALLISTA_KIND));
	return true;
}

int CBuildBalistaCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPlayer);
	saver.Add(3, &nPrice);
	saver.AddPtr(4, &pHero);
	return 0;
}

// ---- CHireHeroCmd -------------------------------------------------------------------

int32_t GetHeroHirePrice(const CHero *hero) { return IsValid(hero) ? hero->GetInfo().nPrice : 0; }

CHireHeroCmd::CHireHeroCmd(IWorld *world, IPlayer *player, IAdvMapTown *town, CHero *hero)
	: pWorld(world), pPlayer(player), pTown(town), pHero(hero)
{
}

bool CHireHeroCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pPlayer) || !IsValid(pTown) || !IsValid(pHero))
		return false;
	// Both conditions are tested again at execution, since the town may have changed hands or
	// received a visitor after the command was created.
	if (pTown->GetOwner() != pPlayer.GetPtr() || IsValid(pTown->GetHero(false)))
		return false;
	// The pool gives up its last hero: any other hero would leave the wrong
	// one behind in the tavern.
	if (pPlayer->GetLastPooledHero() != pHero.GetPtr())
		return false;
	// The price the tavern shows is the price paid.
	SResources resources = pPlayer->GetResources();
	// The hero was checked above, so the price of 0 that stands for a missing hero cannot apply
	// here. Gold equal to the price is enough.
	const int32_t price = GetHeroHirePrice(pHero);
	if (resources.nGold < price)
		return false;
	resources.nGold -= price;
	pPlayer->SetResources(resources);
	// The hero leaves the pool before he is placed, so he is already among the player's heroes
	// when CSetTownHero runs. False again means the visiting place, found empty above.
	pPlayer->TakePooledHero(pHero);
	ExecuteCommand(pWorld->GetVersionTracker(), new CSetTownHero(pWorld, pTown, pHero, false));
	return true;
}

int CHireHeroCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pTown);
	saver.AddPtr(5, &pHero);
	return 0;
}
} // namespace NWorld
