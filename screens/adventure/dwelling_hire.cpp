/*
 * Picks one of a dwelling's offers and fills in a hire from it: the plan bounds the count by the
 * player's funds, while the plain query takes the first offer whatever its count. An invalid
 * dwelling, or one without a fitting offer, gives the default hire with bFound false.
 */
#include "screens/adventure/dwelling_hire.h"

#include <algorithm>

#include "world/records/db_creature.h"
#include "world/state/world_interface.h"

namespace NUI
{
namespace
{
SDwellingHire FromOffer(const NWorld::SRecruitOffer &offer)
{
	SDwellingHire hire;
	hire.bFound = true;
	hire.nCreature = offer.GetFirstCreature();
	hire.nAvailable = offer.available;
	if (const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(hire.nCreature))
		hire.price = creature->cost;
	return hire;
}
} // namespace

SDwellingHire PlanDwellingHire(NWorld::IAdvMapDwelling *dwelling, const NWorld::SResources &funds)
{
	if (!IsValid(dwelling))
		return SDwellingHire();
	for (const NWorld::SRecruitOffer &offer : dwelling->GetOffers())
	{
		if (offer.available == 0 || offer.GetFirstCreature() < 0)
			continue;
		SDwellingHire hire = FromOffer(offer);
		// A free creature is bounded by the offer alone (the affordable count is huge).
		const float affordable = funds.GetAffordableCount(hire.price);
		// The cast cuts the fraction: with 7 available and funds for 3.8, the count is 3. A
		// negative affordable count becomes 0.
		hire.nCount = static_cast<int32_t>(std::min(static_cast<float>(hire.nAvailable), std::max(affordable, 0.0f)));
		// An offer too dear for the player is still returned, with bFound true and a count of 0.
		return hire;
	}
	return SDwellingHire();
}

SDwellingHire GetFirstDwellingOffer(NWorld::IAdvMapDwelling *dwelling)
{
	if (!IsValid(dwelling) || dwelling->GetOffers().empty())
		return SDwellingHire();
	SDwellingHire hire = FromOffer(dwelling->GetOffers()[0]);
	hire.nCount = hire.nAvailable;
	return hire;
}
} // namespace NUI
