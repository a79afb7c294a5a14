/*
 * Carries out a hero's entry into a town, or the opening of a town without a hero. Execute settles
 * town, hero and player first and only then changes anything, so a refused command leaves the
 * world as it was.
 */
#include "world/advmap/enter_town_cmd.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/town.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CEnterTownCmd::CLASS_ID, NWorld::CEnterTownCmd)

namespace NWorld
{
CEnterTownCmd::CEnterTownCmd(IWorld *world, IAdvMapHero *hero, IAdvMapTown *town, IPlayer *player)
	: pWorld(world), pHero(hero), pTown(town), pPlayer(player)
{
}

bool CEnterTownCmd::Execute()
{
	IAdvMapTown *town = IsValid(pTown) ? dynamic_cast<IAdvMapTown *>(pTown.GetPtr()) : nullptr;
	if (town == nullptr || !IsValid(pWorld))
		return false;
	IAdvMapHero *hero = nullptr;
	// A null hero means no hero was given, which is allowed; one that was given but is no longer
	// valid makes the command fail.
	if (pHero != nullptr)
	{
		hero = IsValid(pHero) ? dynamic_cast<IAdvMapHero *>(pHero.GetPtr()) : nullptr;
		if (hero == nullptr)
			return false;
	}
	// A player passed in wins over the hero's own.
	IPlayer *player = IsValid(pPlayer) ? pPlayer.GetPtr() : nullptr;
	if (player == nullptr && hero != nullptr)
		player = hero->GetPlayer();
	if (!IsValid(player))
		return false;

	if (hero != nullptr)
	{
		// One visiting place: a hero standing in it keeps the town.
		if (IsValid(town->GetHero(false)))
			return false;
		// The visit runs before the hero takes the visiting place.
		if (IAdvMapInteractive *visited = dynamic_cast<IAdvMapInteractive *>(town))
			visited->Visit(pWorld, hero);
		town->SetHero(hero->GetHero(), false);
	}
	if (player->GetKind() != PLAYER_COMPUTER)
		player->SetTown(new CTown(pWorld->GetVersionTracker(), town));
	return true;
}

int CEnterTownCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.AddPtr(4, &pTown);
	saver.AddPtr(5, &pPlayer);
	return 0;
}
} // namespace NWorld
