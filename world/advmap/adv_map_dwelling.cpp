/*
 * Builds a dwelling's hiring offers and guards from its type record, lets heroes capture it or
 * open it for hiring, and renews it weekly. Offers and guards are filled by the same index, so the
 * offer list limits how many guard stacks appear. The owner's towns hold a growth bonus from these
 * offers, which means a change of owner must go through AdjustOwnerTowns both before and after
 * SetOwner.
 */
#include "world/advmap/adv_map_dwelling.h"

#include "misc/class_registry.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/world_log.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CAdvMapDwelling::CLASS_ID, NWorld::CAdvMapDwelling)

namespace NWorld
{
namespace
{
// 0 stands for a missing creature record, so callers must not take two zeros for the same
// creature.
int32_t RecordNumberOf(const NDb::SCreature *creature) { return creature != nullptr ? creature->GetRecordNumber() : 0; }

IPlayer *RecordOwner(IWorld *world, const NDb::SAdvMapDwelling *record)
{
	// Owner 0 means nobody and is not looked up as a player.
	if (world == nullptr || record == nullptr || record->owner == 0)
		return nullptr;
	return world->GetPlayer(record->owner);
}

int32_t WeeklyGrowthOf(int32_t creatureId)
{
	const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(creatureId);
	return creature != nullptr ? creature->weeklyGrowth : 0;
}
} // namespace

// ---- Construction --------------------------------------------------------------------

CAdvMapDwelling::CAdvMapDwelling(IWorld *world, NDb::SAdvMapDwelling *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapFlagged(world, shared, record, placement, RecordOwner(world, record)), pOwnRecord(record)
{
	// A type record that is missing or of another class leaves the dwelling without offers or
	// guards.
	const NDb::SAdvMapDwellingShared *dwellingShared = GetDwellingShared();
	if (dwellingShared == nullptr)
		return;
	for (size_t i = 0; i < dwellingShared->creatures.size(); ++i)
	{
		const NDb::SDwellingOffer &pair = dwellingShared->creatures[i];
		SRecruitOffer offer;
		offer.available = pair.count;
		offer.creatures.push_back(RecordNumberOf(pair.creature.GetPtr()));
		offers.push_back(offer);
		// Called once per offer: with two creature pairs and three guard pairs, the third guard
		// pair is not used.
		AddGuard(world, i);
	}
}

NDb::SAdvMapDwellingShared *CAdvMapDwelling::GetDwellingShared() const
{
	return dynamic_cast<NDb::SAdvMapDwellingShared *>(GetShared());
}

void CAdvMapDwelling::AddGuard(IWorld *world, size_t index)
{
	const NDb::SAdvMapDwellingShared *shared = GetDwellingShared();
	if (shared == nullptr || index >= shared->guards.size())
		return;
	const NDb::SDwellingOffer &pair = shared->guards[index];
	SCreatureInfo info;
	info.pCreature = pair.creature;
	info.nCount = pair.count;
	// Without a world the new guard falls back on the dwelling's own tracker.
	CRMVersionTracker *tracker = world != nullptr ? world->GetVersionTracker() : GetVersionTracker();
	MarkChanged();
	guards.push_back(CreateCreature(tracker, info));
}

// ---- Visit -----------------------------------------------------------------------------

void CAdvMapDwelling::Visit(IWorld *world, IAdvMapHero *hero)
{
	IPlayer *player = hero != nullptr ? hero->GetPlayer() : nullptr;
	// Every dialog needs the player it is for.
	if (world == nullptr || player == nullptr)
		return;
	const bool own = GetOwner() == player;
	// The owner passes even when guards are present, which matters because the weekly update
	// brings them back to owned dwellings too.
	if (!guards.empty() && !own)
		return;
	int textWithCreatures = TEXT_OWN_VISIT;
	int textWithout = TEXT_OWN_VISIT_EMPTY;
	if (!own)
	{
		// The order matters. AdjustOwnerTowns works on the current owner, so the bonus is taken
		// from the old owner's towns before SetOwner and given to the new owner's towns after it.
		AdjustOwnerTowns(world, -1);
		SetOwner(player);
		AdjustOwnerTowns(world, 1);
		textWithCreatures = TEXT_CAPTURED;
		textWithout = TEXT_CAPTURED_EMPTY;
	}
	CRMVersionTracker *tracker = world->GetVersionTracker();
	CObj<IWorldDialogLogEntry> entry;
	if (HasCreatures())
		entry = new CHeroVisitDwellingDialogLogEntry(
			tracker, player, GetVisitSound(), hero->GetHero(), this, GetRecordText(textWithCreatures));
	else
		entry = new CHeroVisitDialogLogEntry(tracker, player, GetVisitSound(), GetRecordText(textWithout), nstl::wstring());
	if (CWorldLogList *log = world->GetWorldLog())
		log->Add(entry);
}

void CAdvMapDwelling::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
	IPlayer *player)
{
	CAdvMapFlagged::GetNameAndDescription(name, description, status, hero, player);
	GetOwnerName(status);
}

// ---- Hiring and the owner's towns ---------------------------------------------------------

bool CAdvMapDwelling::CanHire()
{
	const NDb::SAdvMapDwellingShared *shared = GetDwellingShared();
	const int32_t kind = shared != nullptr ? shared->kind : 0;
	// Kinds 65 to 67 refuse hiring; a missing type record counts as kind 0 and allows it.
	return kind < FIRST_NO_HIRE_KIND || kind > LAST_NO_HIRE_KIND;
}

void CAdvMapDwelling::TakeCreatures(int32_t creatureId, int32_t count)
{
	// Hiring never gives creatures back.
	if (count < 0)
		return;
	// Only the first offer that sells the creature is reduced, and it stops at zero: taking 8 from
	// 5 leaves 0. The subtraction is done in 64 bits so that it cannot overflow.
	for (SRecruitOffer &offer : offers)
		if (offer.Sells(creatureId))
		{
			MarkChanged();
			const int64_t left = int64_t(offer.available) - count;
			offer.available = left < 0 ? 0 : int32_t(left);
			return;
		}
}

void CAdvMapDwelling::AdjustOwnerTowns(IWorld *, int32_t delta)
{
	IPlayer *owner = GetOwner();
	if (!IsValidObject(owner))
		return;
	// The loop runs over a copy of the town list, so a change to the owner's list during the calls
	// cannot break it.
	for (const CPtr<IAdvMapTown> &town : nstl::vector<CPtr<IAdvMapTown>>(owner->GetTowns()))
		if (IsValid(town))
			for (const SRecruitOffer &offer : offers)
				town->AddExtraGrowth(offer, delta);
}

bool CAdvMapDwelling::HasCreatures() const
{
	int64_t total = 0;
	for (const SRecruitOffer &offer : offers)
		total += offer.available;
	return total != 0;
}

// ---- Guards and the weekly refill ------------------------------------------------------------

void CAdvMapDwelling::OnGuardsDefeated(IWorld *)
{
	MarkChanged();
	guards.clear();
}

void CAdvMapDwelling::WeeklyUpdate(IWorld *world)
{
	MarkChanged();
	// Cleared before the loop adds stacks, or last week's surviving guards would stand beside the
	// new ones.
	guards.clear();
	const NDb::SAdvMapDwellingShared *shared = GetDwellingShared();
	for (size_t i = 0; i < offers.size(); ++i)
	{
		SRecruitOffer &offer = offers[i];
		// The count is replaced, not added to: 3 left over and a type count of 12 give 12. A type
		// count of 0 falls through to the creature's weekly growth, so growth 8 gives 8. The
		// constructor has no such fallback, so that offer starts empty.
		offer.available = 0;
		const int32_t creature = offer.GetFirstCreature();
		if (shared != nullptr)
			for (const NDb::SDwellingOffer &pair : shared->creatures)
				if (pair.creature && RecordNumberOf(pair.creature.GetPtr()) == creature)
					offer.available = pair.count;
		// A creature without a record grows by nothing.
		if (offer.available == 0)
			offer.available = WeeklyGrowthOf(creature);
		AddGuard(world, i);
	}
}

// ---- Saved form --------------------------------------------------------------------------------

int CAdvMapDwelling::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	SaveObjectVector(saver, 3, &guards);
	saver.AddVector(4, &offers);
	return 0;
}

CObjectBase *CreateAdvMapDwelling(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapDwelling *dwelling = dynamic_cast<NDb::SAdvMapDwelling *>(record);
	// A type passed in by the caller takes precedence over the placed record's own.
	if (shared == nullptr && dwelling != nullptr)
		shared = dwelling->GetSharedRecord();
	return new CAdvMapDwelling(world, dwelling, shared, placement);
}
} // namespace NWorld
