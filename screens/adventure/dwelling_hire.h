#pragma once
// How many creatures a dwelling's hiring offers the player: the first offer
// that still has creatures, its creature's price, and the count the player
// can pay for (never more than the offer has).
#include <cstdint>

#include "world/records/resources.h"

namespace NWorld
{
class IAdvMapDwelling;
}

namespace NUI
{
struct SDwellingHire
{
	// False when no offer of the dwelling has a creature left.
	bool bFound = false;
	int32_t nCreature = -1;
	int32_t nAvailable = 0;
	NWorld::SResources price;
	// The smaller of the available count and what the funds pay for.
	int32_t nCount = 0;
};

SDwellingHire PlanDwellingHire(NWorld::IAdvMapDwelling *dwelling, const NWorld::SResources &funds);
// The first offer as it stands (count and creature, even when the count is 0).
SDwellingHire GetFirstDwellingOffer(NWorld::IAdvMapDwelling *dwelling);
} // namespace NUI
