/*
 * Reduces a player to a single number by adding up weighted parts. GetPlayerWorth sums resources
 * and income, then asks for the worth of each hero and town, and both of these rate their
 * creatures through GetArmyWorth. Missing or destroyed objects count as 0 at each level, so empty
 * army slots need no care from the caller.
 */
#include "world/kingdom/player_worth.h"

#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"

namespace NWorld
{
namespace
{
constexpr double STACK_WEIGHT = 0.1;
constexpr double PRIMARY_STAT_WEIGHT = 3.0;
constexpr double EXPERIENCE_WEIGHT = 0.005;
constexpr double SKILL_WEIGHT = 2.0;
constexpr double SPELL_POINT_WEIGHT = 0.05;
constexpr double SPELL_WEIGHT = 2.0;
constexpr double UNWORN_ARTIFACT_WEIGHT = 10.0;
constexpr double INCOME_WEIGHT = 10.0;
constexpr double TOWN_WORTH = 10000.0;
} // namespace

int64_t GetResourcesWorth(const SResources &resources)
{
	// Each division truncates by itself before the sum: 399 gold gives 1, and 1 wood with 1 ore
	// gives 0, not 1. The first term is 64 bits wide, which carries the whole sum in 64 bits.
	return int64_t(resources.nGold / 200) + resources.nWood / 2 + resources.nOre / 2 + int64_t(resources.nMercury) +
		resources.nCrystal + resources.nSulfur + resources.nGems;
}

double GetArmyWorth(const nstl::vector<CObj<CCreature>> &army)
{
	double worth = 0;
	for (const CObj<CCreature> &stack : army)
	{
		if (!IsValid(stack))
			continue;
		// Ten creatures of health 5 are worth 0.1 x 5 x 10 = 5.
		const NDb::SCreature *creature = stack->GetCreature();
		if (creature != nullptr)
			worth += STACK_WEIGHT * double(creature->health) * double(stack->GetCount());
	}
	return worth;
}

double GetHeroWorth(const CHero *hero)
{
	if (!IsValid(hero))
		return 0;
	const SHeroInfo &info = hero->GetInfo();
	int32_t unworn = 0;
	for (const CObj<CArtifact> &artifact : hero->GetUnequipped())
		if (IsValid(artifact))
			++unworn;
	const double primary = double(info.nOffence) + info.nDefence + info.nSpellPower + info.nKnowledge;
	return GetArmyWorth(hero->GetArmy()) + PRIMARY_STAT_WEIGHT * primary + EXPERIENCE_WEIGHT * info.nExperience +
		info.nLuck + info.nMorale + SKILL_WEIGHT * double(info.skills.size()) +
		SPELL_POINT_WEIGHT * hero->GetSpellPoints() + SPELL_WEIGHT * double(info.spells.size()) +
		UNWORN_ARTIFACT_WEIGHT * unworn;
}

double GetTownWorth(IAdvMapTown *town)
{
	if (!IsValid(town))
		return 0;
	return TOWN_WORTH + GetArmyWorth(town->GetGarrison());
}

double GetPlayerWorth(const IPlayer *player)
{
	if (!IsValid(player))
		return 0;
	// The income is truncated before it is weighted: 250 gold a day counts as 1 and adds 10, the
	// same as 399 would.
	double worth = double(GetResourcesWorth(player->GetResources())) +
		INCOME_WEIGHT * double(GetResourcesWorth(player->GetIncome()));
	for (const CObj<CHero> &hero : player->GetHeroes())
		worth += GetHeroWorth(hero);
	for (const CPtr<IAdvMapTown> &town : player->GetTowns())
		worth += GetTownWorth(town);
	return worth;
}
} // namespace NWorld
