/*
 * Carries out the order that puts a hero into a town's garrison or visiting place, or empties that
 * place. Execute checks its references, then for the garrison merges the town's stacks into the
 * hero's army, then fills the place and moves the hero off or on the map. The merge runs before
 * SetHero because it can still refuse, and a refusal must leave the town unchanged.
 */
#include "world/advmap/adv_map_town_hero_cmd.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/adv_map_ship.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"

REGISTER_CLASS(NWorld::CSetTownHero::CLASS_ID, NWorld::CSetTownHero)

namespace NWorld
{
namespace
{
constexpr int ARMY_SLOTS = 7;
}

CSetTownHero::CSetTownHero(IWorld *world, IAdvMapTown *town, CHero *hero, bool garrison)
	: pWorld(world), pTown(town), pHero(hero), bGarrison(garrison ? 1 : 0)
{
}

bool CSetTownHero::MoveGarrisonToHero(IAdvMapTown *town, CHero *hero)
{
	// Copies: the garrison changes while its stacks move.
	const nstl::vector<CObj<CCreature>> stacks = town->GetGarrison();
	int emptySlots = 0;
	for (int i = 0; i < ARMY_SLOTS; ++i)
		if (!IsValid(hero->GetStack(i)))
			++emptySlots;
	// Counts stacks, not types: two garrison stacks of one type the hero lacks need two empty
	// slots here.
	int needed = 0;
	for (const CObj<CCreature> &stack : stacks)
		if (IsValid(stack) && !hero->HasCreatureOfType(stack))
			++needed;
	if (needed > emptySlots)
		return false;
	// A garrison slot is cleared only after AddCreatures reports success, so a stack that was not
	// taken stays in the town.
	for (size_t i = 0; i < stacks.size(); ++i)
		if (IsValid(stacks[i]) && hero->AddCreatures(stacks[i], -1) != 0)
			town->SetCreature(int(i), nullptr);
	return true;
}

bool CSetTownHero::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pTown))
		return false;
	// A hero that is gone is refused; only a null hero empties the place.
	if (pHero != nullptr && !IsValid(pHero))
		return false;
	CHero *hero = pHero.GetPtr();
	if (hero != nullptr && bGarrison != 0 && !MoveGarrisonToHero(pTown, hero))
		return false;
	pTown->SetHero(hero, bGarrison != 0);
	if (hero == nullptr)
		return true;
	if (bGarrison != 0)
		pWorld->RemoveHero(hero);
	else
		PlaceHeroAtTown(pWorld, pTown, hero);
	return true;
}

int CSetTownHero::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pTown);
	saver.AddPtr(4, &pHero);
	saver.Add(5, &bGarrison);
	return 0;
}
} // namespace NWorld
