/*
 * Reads the armies, heroes and offers of the player's open town and turns clicks into world
 * commands. Every query goes back to GetTown and nothing is cached, so an answer holds only until
 * the world changes. GetArmy and GetOwner resolve a row in the same way, which keeps the positions
 * shown in step with the object a command names. The stack moves and the hire go through
 * TryAndPost; SwapHeroes does its own trial because it posts two commands.
 */
#include "screens/fort/fort_armies.h"

#include <cmath>

#include "fileio/resource_db.h"
#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/army_commands.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"

namespace NUI
{
namespace
{
const nstl::vector<CObj<NWorld::CCreature>> *ArmyOf(NWorld::CHero *hero)
{
	return IsValid(hero) ? &hero->GetArmy() : nullptr;
}

int32_t CountOf(const NWorld::CCreature *stack) { return IsValid(stack) ? stack->GetCount() : 0; }
} // namespace

// Checks each link from the player to the town, and the owner last, since a town may have changed
// hands while its view is still held. A non-null result also means that pPlayer is valid, which
// PlanHire relies on.
NWorld::IAdvMapTown *CFortArmies::GetTown() const
{
	if (!IsValid(pPlayer))
		return nullptr;
	NWorld::ITown *view = pPlayer->GetTown();
	if (!IsValid(view))
		return nullptr;
	NWorld::IAdvMapTown *town = view->GetAdvMapTown();
	if (!IsValid(town) || town->GetOwner() != pPlayer)
		return nullptr;
	return town;
}

NWorld::CHero *CFortArmies::GetHero(bool garrison) const
{
	NWorld::IAdvMapTown *town = GetTown();
	NWorld::CHero *hero = town != nullptr ? town->GetHero(garrison) : nullptr;
	return IsValid(hero) ? hero : nullptr;
}

// The result points into the live army of the hero or town, so it should be fetched again after a
// command rather than kept.
const nstl::vector<CObj<NWorld::CCreature>> *CFortArmies::GetArmy(int32_t row) const
{
	NWorld::IAdvMapTown *town = GetTown();
	if (town == nullptr)
		return nullptr;
	if (row == FORT_ROW_GARRISON)
	{
		NWorld::CHero *garrisonHero = GetHero(true);
		return garrisonHero != nullptr ? ArmyOf(garrisonHero) : &town->GetGarrison();
	}
	if (row == FORT_ROW_VISITING)
		return ArmyOf(GetHero(false));
	return nullptr;
}

NWorld::CCreature *CFortArmies::GetStack(int32_t row, int32_t position) const
{
	// An army may hold fewer than 7 entries: position 5 of a three-entry army gives null, which
	// IsEmpty reports as an empty slot.
	const nstl::vector<CObj<NWorld::CCreature>> *army = GetArmy(row);
	if (army == nullptr || position < 0 || position >= static_cast<int32_t>(army->size()))
		return nullptr;
	NWorld::CCreature *stack = (*army)[static_cast<size_t>(position)].GetPtr();
	return IsValid(stack) ? stack : nullptr;
}

bool CFortArmies::IsEmpty(int32_t row, int32_t position) const { return CountOf(GetStack(row, position)) == 0; }

CObjectBase *CFortArmies::GetOwner(int32_t row) const
{
	if (row == FORT_ROW_GARRISON)
	{
		if (NWorld::CHero *hero = GetHero(true))
			return hero;
		return dynamic_cast<CObjectBase *>(GetTown());
	}
	if (row == FORT_ROW_VISITING)
		return GetHero(false);
	return nullptr;
}

bool CFortArmies::CanTakeFrom(int32_t row) const
{
	if (row == FORT_ROW_GARRISON && GetHero(true) == nullptr)
		return true;
	int stacks = 0;
	for (int position = 0; position < FORT_ARMY_SLOTS; ++position)
		stacks += IsEmpty(row, position) ? 0 : 1;
	return stacks > 1;
}

bool CFortArmies::HasRoom() const
{
	// Without this check a missing town would look like seven free slots, because IsEmpty is true
	// where there is no army.
	if (GetArmy(FORT_ROW_GARRISON) == nullptr)
		return false;
	for (int position = 0; position < FORT_ARMY_SLOTS; ++position)
		if (IsEmpty(FORT_ROW_GARRISON, position))
			return true;
	return false;
}

// With a stack picked in either row the click acts on it: the same slot drops the selection, an
// equal creature joins, and anything else, an empty slot included, swaps. With row 1, position 2
// picked, a click on row 1, position 2 clears it. After a post or a refusal the selection is left
// as it was, so clearing it is up to the caller.
EFortClick CFortArmies::ClickArmySlot(SFortSelection *selection, int32_t a, int32_t b, int32_t p)
{
	const NWorld::CCreature *clicked = GetStack(a, p);
	if (selection->IsIn(a))
	{
		if (p == selection->nPosition)
		{
			selection->Clear();
			return FORT_CLICK_DESELECTED;
		}
		const NWorld::CCreature *picked = GetStack(a, selection->nPosition);
		// Within one row a hero may move his last stack: no CanTakeFrom here.
		if (CountOf(clicked) != 0 && picked != nullptr && clicked->GetCreatureID() == picked->GetCreatureID())
			return JoinStacks(a, selection->nPosition, a, p) ? FORT_CLICK_POSTED : FORT_CLICK_JOIN_REFUSED;
		return SwapStacks(a, selection->nPosition, a, p) ? FORT_CLICK_POSTED : FORT_CLICK_SWAP_REFUSED;
	}
	if (selection->IsIn(b))
	{
		// Moving to the other row could leave a hero without troops, so a hero's only stack stays
		// where it is. The target row must also have an army to receive it.
		if (!CanTakeFrom(b) || GetArmy(a) == nullptr)
			return FORT_CLICK_NOTHING;
		const NWorld::CCreature *picked = GetStack(b, selection->nPosition);
		if (CountOf(clicked) == 0 || picked == nullptr || clicked->GetCreatureID() != picked->GetCreatureID())
			return SwapStacks(b, selection->nPosition, a, p) ? FORT_CLICK_POSTED : FORT_CLICK_SWAP_REFUSED;
		return JoinStacks(b, selection->nPosition, a, p) ? FORT_CLICK_POSTED : FORT_CLICK_JOIN_REFUSED;
	}
	if (CountOf(clicked) == 0)
		return FORT_CLICK_NOTHING;
	selection->nRow = a;
	selection->nPosition = p;
	return FORT_CLICK_SELECTED;
}

bool CFortArmies::TryAndPost(NWorld::CWorldCmd *trial, NWorld::CWorldCmd *posted)
{
	// The holders own both commands from the start, so the second is released too when the trial
	// fails or there is no transceiver. The posted command is a separate object that the trial has
	// not run.
	CObj<NWorld::CWorldCmd> trialHolder(trial);
	CObj<NWorld::CWorldCmd> postedHolder(posted);
	if (!IsValid(pTransceiver) || !pTransceiver->ExecuteNow(trial))
		return false;
	pTransceiver->AddCommand(posted);
	return true;
}

bool CFortArmies::SwapStacks(int32_t rowA, int32_t positionA, int32_t rowB, int32_t positionB)
{
	CObjectBase *ownerA = GetOwner(rowA);
	CObjectBase *ownerB = GetOwner(rowB);
	return TryAndPost(new NWorld::CSwapCreaturesCmd(ownerA, positionA, ownerB, positionB),
		new NWorld::CSwapCreaturesCmd(ownerA, positionA, ownerB, positionB));
}

bool CFortArmies::JoinStacks(int32_t rowA, int32_t positionA, int32_t rowB, int32_t positionB)
{
	CObjectBase *ownerA = GetOwner(rowA);
	CObjectBase *ownerB = GetOwner(rowB);
	return TryAndPost(new NWorld::CJoinCreaturesCmd(ownerA, positionA, ownerB, positionB),
		new NWorld::CJoinCreaturesCmd(ownerA, positionA, ownerB, positionB));
}

SFortHirePlan CFortArmies::PlanHire(int32_t k) const
{
	SFortHirePlan plan;
	NWorld::IAdvMapTown *town = GetTown();
	if (town == nullptr || k < 0)
		return plan;
	const nstl::vector<NWorld::SRecruitOffer> &offers = town->GetOffers();
	if (k >= static_cast<int32_t>(offers.size()))
		return plan;
	const NWorld::SRecruitOffer &offer = offers[static_cast<size_t>(k)];
	if (offer.available <= 0 || offer.creatures.empty())
		return plan;
	// Room is checked before money, so a full garrison answers "no room" even to a player without
	// gold. Only an empty slot counts, not a stack of the same creature.
	if (!HasRoom())
	{
		plan.eAnswer = FORT_HIRE_NO_ROOM;
		return plan;
	}
	plan.nCreature = offer.creatures.back();
	const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(plan.nCreature);
	const NWorld::SResources price = creature != nullptr ? creature->cost : NWorld::SResources();
	// 1e30 for a price of nothing: the available count decides then.
	const float affordable = pPlayer->GetResources().GetAffordableCount(price);
	// The minimum is taken before the conversion because 1e30 does not fit an int32_t. If 3.3 are
	// affordable and 5 available, the plan is for 3; if 0.9 are affordable, it truncates to 0 and
	// the answer is no money.
	const float count = std::fmin(affordable, static_cast<float>(offer.available));
	plan.nCount = static_cast<int32_t>(std::trunc(count));
	if (creature == nullptr || plan.nCount < 1)
	{
		plan.eAnswer = FORT_HIRE_NO_MONEY;
		plan.nCount = 0;
		return plan;
	}
	price.Multiply(&plan.total, plan.nCount);
	plan.eAnswer = FORT_HIRE_ASK;
	return plan;
}

bool CFortArmies::Hire(int32_t creature, int32_t count)
{
	// Without a garrison hero the town is both buyer and seller.
	CObjectBase *buyer = GetOwner(FORT_ROW_GARRISON);
	CObjectBase *seller = dynamic_cast<CObjectBase *>(GetTown());
	return TryAndPost(new NWorld::CHireCreaturesCmd(buyer, seller, creature, count, false),
		new NWorld::CHireCreaturesCmd(buyer, seller, creature, count, false));
}

bool CFortArmies::SwapHeroes()
{
	NWorld::IAdvMapTown *town = GetTown();
	if (town == nullptr)
		return false;
	// Both heroes are read before any command runs, so the second command still names the one who
	// stood in the garrison at the click. Either may be null for an empty place. Only the first
	// command is tried; the two are posted in this order.
	NWorld::CHero *visiting = GetHero(false);
	NWorld::CHero *garrison = GetHero(true);
	CObj<NWorld::CWorldCmd> trial(new NWorld::CSetTownHero(pWorld, town, visiting, true));
	if (!IsValid(pTransceiver) || !pTransceiver->ExecuteNow(trial))
		return false;
	pTransceiver->AddCommand(new NWorld::CSetTownHero(pWorld, town, visiting, true));
	pTransceiver->AddCommand(new NWorld::CSetTownHero(pWorld, town, garrison, false));
	return true;
}
} // namespace NUI
