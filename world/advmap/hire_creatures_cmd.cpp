#include "world/advmap/hire_creatures_cmd.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/state/player_interface.h"
#include "world/state/rm_base.h"

REGISTER_CLASS(NWorld::CHireCreaturesCmd::CLASS_ID, NWorld::CHireCreaturesCmd)

namespace NWorld
{
namespace
{
constexpr int ARMY_SLOTS = 7;

// Whether a stack of the creature would find a place among the slots: a
// living stack of the same creature to merge with, or an empty slot.
bool HasRoomFor(const nstl::vector<CObj<CCreature>> &slots, int32_t creatureId)
{
	for (int i = 0; i < ARMY_SLOTS; ++i)
	{
		const CCreature *stack = size_t(i) < slots.size() ? slots[size_t(i)].GetPtr() : nullptr;
		if (stack == nullptr || (IsValidObject(stack) && stack->GetCreatureID() == creatureId))
			return true;
	}
	return false;
}

// price = cost x count, computed wide so that a huge count cannot wrap into a
// small (or negative) price; false when the stock cannot pay it.
bool PayPrice(IPlayer *player, const SResources &cost, int32_t count)
{
	SResources stock = player->GetResources();
	for (int i = 0; i < SResources::COUNT; ++i)
	{
		const int64_t price = int64_t(cost[i]) * count;
		if (price > stock[i])
			return false;
	}
	for (int i = 0; i < SResources::COUNT; ++i)
		stock[i] = int32_t(int64_t(stock[i]) - int64_t(cost[i]) * count);
	player->SetResources(stock);
	return true;
}

// How many creatures of the type the seller's offers hold for hire.
int32_t AvailableFrom(const nstl::vector<SRecruitOffer> &offers, int32_t creatureId)
{
	for (const SRecruitOffer &offer : offers)
		if (offer.Sells(creatureId))
			return offer.available;
	return 0;
}
} // namespace

CHireCreaturesCmd::CHireCreaturesCmd(CObjectBase *buyer, CObjectBase *seller, int32_t creatureId, int32_t count, bool free)
	: pBuyer(buyer), pSeller(seller), nCreature(creatureId), nCount(count), bFree(free ? 1 : 0)
{
}

bool CHireCreaturesCmd::Execute()
{
	if (!IsValid(pBuyer) || !IsValid(pSeller) || nCount < 1)
		return false;
	IAdvMapTown *townBuyer = dynamic_cast<IAdvMapTown *>(pBuyer.GetPtr());
	CHero *heroBuyer = dynamic_cast<CHero *>(pBuyer.GetPtr());
	if (townBuyer == nullptr && heroBuyer == nullptr)
		return false;
	IAdvMapDwelling *dwellingSeller = dynamic_cast<IAdvMapDwelling *>(pSeller.GetPtr());
	IAdvMapTown *townSeller = dynamic_cast<IAdvMapTown *>(pSeller.GetPtr());
	if (dwellingSeller == nullptr && townSeller == nullptr)
		return false;
	NDb::SCreature *creature = NDb::Get<NDb::SCreature>(nCreature);
	if (creature == nullptr)
		return false;
	// Never more creatures than the seller has, free ones included.
	if (nCount > AvailableFrom(dwellingSeller != nullptr ? dwellingSeller->GetOffers() : townSeller->GetOffers(), nCreature))
		return false;
	// Checked before anything is paid: a full army refuses the whole hire.
	if (!HasRoomFor(townBuyer != nullptr ? townBuyer->GetGarrison() : heroBuyer->GetArmy(), nCreature))
		return false;
	CRMBase *trackerOwner = townBuyer != nullptr ? dynamic_cast<CRMBase *>(townBuyer) : static_cast<CRMBase *>(heroBuyer);
	CRMVersionTracker *tracker = trackerOwner != nullptr ? trackerOwner->GetVersionTracker() : nullptr;
	if (tracker == nullptr)
		return false;

	if (bFree == 0)
	{
		IPlayer *player = townBuyer != nullptr ? townBuyer->GetOwner() : heroBuyer->GetPlayer();
		if (!IsValid(player) || !PayPrice(player, creature->cost, nCount))
			return false;
	}
	if (dwellingSeller != nullptr)
		dwellingSeller->TakeCreatures(nCreature, nCount);
	else
		townSeller->RemoveRecruits(nCreature, nCount);

	const CObj<CCreature> stack = CreateCreature(tracker, nCreature, nCount);
	return townBuyer != nullptr ? townBuyer->AddCreatures(stack, -1) != 0 : heroBuyer->AddCreatures(stack, -1) != 0;
}

int CHireCreaturesCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pBuyer);
	saver.AddPtr(3, &pSeller);
	saver.Add(4, &nCreature);
	saver.Add(5, &nCount);
	saver.Add(6, &bFree);
	return 0;
}
} // namespace NWorld
