#pragma once
// What a player is worth to the computer player: its stock and income of
// resources, its heroes with their armies, statistics, skills, spells and
// artifacts, and its towns with their garrisons. The computer player compares
// the worth before and after trying a plan; only differences matter, so the
// weights only need to rank gains against each other.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/records/resources.h"

namespace NWorld
{
class CCreature;
class CHero;
class IAdvMapTown;
class IPlayer;

// trunc(Gold / 200) + trunc(Wood / 2) + trunc(Ore / 2) + Mercury + Crystal +
// Sulfur + Gems, the divisions truncating toward zero.
int64_t GetResourcesWorth(const SResources &resources);
// Over the living stacks: 0.1 x the creature's health x the stack's count.
double GetArmyWorth(const nstl::vector<CObj<CCreature>> &army);
// The hero's army, 3 x the four primary statistics, 0.005 x experience, luck,
// morale, 2 per skill, 0.05 x spell points, 2 per spell and 10 per artifact
// it does not wear.
double GetHeroWorth(const CHero *hero);
// 10000 and the worth of the town's garrison.
double GetTownWorth(IAdvMapTown *town);
// The resources, 10 x the daily income, the heroes and the towns.
double GetPlayerWorth(const IPlayer *player);
} // namespace NWorld
