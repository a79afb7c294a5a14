/*
 * Holds the state of adventure map buildings between visits: what kind they are, whether they are
 * used up, what their description says and what is saved. GetUse sorts the kinds into groups, and
 * both the visit and the status text follow that grouping, so they agree on which record to ask. A
 * weekly flag is set by a visit and cleared by WeeklyUpdate. The guarded variant replaces the
 * visit and the status for its treasury kind, and the creators at the end build either class from
 * a map record.
 */
#include "world/advmap/adv_map_buildings.h"

#include "misc/class_registry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/number_tags.h"
#include "world/kingdom/resource_tags.h"
#include "world/rules/world_rules.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CAdvMapBuilding::CLASS_ID, NWorld::CAdvMapBuilding)
REGISTER_CLASS(NWorld::CAdvMapBuildingFlagged::CLASS_ID, NWorld::CAdvMapBuildingFlagged)
REGISTER_CLASS(NWorld::CAdvMapBuildingGuarded::CLASS_ID, NWorld::CAdvMapBuildingGuarded)

namespace NWorld
{
namespace
{
// Morale icon of the treasury's penalty.
constexpr int32_t ICON_MORALE = 992;

// A shared record passed in takes precedence over the one named by the building's own record; the
// result is null when neither is there.
NDb::SAdvMapObjectBaseShared *SharedOf(NDb::SAdvMapBuilding *record, NDb::SAdvMapObjectBaseShared *shared)
{
	if (shared != nullptr)
		return shared;
	return record != nullptr ? record->GetSharedRecord() : nullptr;
}
} // namespace

// A new kind needs an entry here and a case in the matching visit method. Without the entry it
// counts as OTHER; with the entry alone it runs that method's default branch, which for BONUS is
// the DAY_BONUS reward.
NBuildingKind::EUse NBuildingKind::GetUse(int32_t kind)
{
	switch (kind)
	{
	case WEEKLY_GOLD:
	case WEEKLY_RESOURCE:
	case WEEKLY_GOLD_OR_GEMS:
		return EUse::WEEKLY;
	case LUCK_MORALE_MOVE:
	case RANDOM_LUCK:
	case MORALE_MOVE:
	case LUCK:
	case DAY_BONUS:
	case WEEKEND_MORALE:
	case MORALE:
		return EUse::BONUS;
	case SPELL_POWER:
	case KNOWLEDGE:
	case DEFENCE:
	case OFFENCE:
	case EXPERIENCE:
		return EUse::ONCE_PER_HERO;
	default:
		return EUse::OTHER;
	}
}

// ---- Buildings ------------------------------------------------------------------------------

CAdvMapBuilding::CAdvMapBuilding(IWorld *world, NDb::SAdvMapBuilding *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, SharedOf(record, shared), record, placement), pOwnRecord(record)
{
}

int32_t CAdvMapBuilding::GetKind() const
{
	const NDb::SAdvMapBuildingShared *shared = dynamic_cast<const NDb::SAdvMapBuildingShared *>(GetShared());
	// Zero stands for a shared record that is absent or is not a building record.
	return shared != nullptr ? shared->kind : 0;
}

bool CAdvMapBuilding::IsPairedWith(IAdvMapObject *other)
{
	CAdvMapBuilding *building = dynamic_cast<CAdvMapBuilding *>(other);
	// Only the two kinds are compared, not floor or distance, so the choice among several
	// teleports is left to the caller.
	return IsValidObject(building) && GetKind() == NBuildingKind::TELEPORT && building->GetKind() == NBuildingKind::TELEPORT;
}

void CAdvMapBuilding::WeeklyUpdate(IWorld *)
{
	// A building nobody used this week is left unmarked, so it is not reported as changed for
	// nothing.
	if (bVisitedThisWeek == 0)
		return;
	MarkChanged();
	bVisitedThisWeek = 0;
}

void CAdvMapBuilding::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status,
	IAdvMapHero *hero, IPlayer *player)
{
	// The base class fills all three texts first. The early returns below keep its status, for
	// instance when no hero is given for a bonus building.
	CAdvMapInteractive::GetNameAndDescription(name, description, status, hero, player);
	const int32_t kind = GetKind();
	CHero *heroData = IsValidObject(hero) ? hero->GetHero() : nullptr;
	bool used = false;
	switch (NBuildingKind::GetUse(kind))
	{
	case NBuildingKind::EUse::WEEKLY:
		if (!IsValidObject(player))
			return;
		// This asks the player's own record, written by UseWeek, and not the building's flag, so
		// the text tells what this player has done here.
		used = player->IsVisitedThisWeek(GetObjectID());
		break;
	case NBuildingKind::EUse::BONUS:
		if (!IsValidObject(heroData))
			return;
		used = heroData->HasVisitedAt(GetBonusKey(), kind);
		break;
	case NBuildingKind::EUse::ONCE_PER_HERO:
		if (!IsValidObject(heroData))
			return;
		used = heroData->HasVisitedObject(GetObjectID());
		break;
	case NBuildingKind::EUse::OTHER:
		return;
	}
	status = GetTextRecord(used ? TEXT_BUILDING_USED : TEXT_BUILDING_USABLE);
}

int CAdvMapBuilding::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	SaveRaw(saver, 3, &bVisitedThisWeek);
	return 0;
}

// ---- Ownable buildings ----------------------------------------------------------------------

int CAdvMapBuildingFlagged::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

// ---- Guarded buildings ----------------------------------------------------------------------

CAdvMapBuildingGuarded::CAdvMapBuildingGuarded(IWorld *world, NDb::SAdvMapBuilding *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapBuilding(world, record, shared, placement)
{
	// The kind can be read this early because the base constructor has already received the shared
	// record. Other kinds start with no guards.
	if (GetKind() == NBuildingKind::GUARDED_TREASURY)
		guards.push_back(CreateCreature(GetVersionTracker(), GUARD_CREATURE, GUARD_COUNT));
}

void CAdvMapBuildingGuarded::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	// Every visit marks the building changed, whatever it did.
	if (GetKind() != NBuildingKind::GUARDED_TREASURY)
	{
		CAdvMapInteractive::Visit(world, hero);
		MarkChanged();
		return;
	}
	IPlayer *player = hero->GetPlayer();
	// The first visit pays the gold and leaves no bonus record on the hero. The hero who took it
	// can therefore come back and lose 1 morale like any other; after that RefuseRepeatedBonus
	// turns that hero away.
	if (bLooted == 0)
	{
		// Set before the player is tested, so the first visit ends the reward even when the hero
		// has no valid player.
		bLooted = 1;
		if (IsValidObject(player))
		{
			const SResources reward(0, 0, 0, 0, 0, 0, TREASURY_GOLD);
			SResources stock = player->GetResources();
			stock += reward;
			player->SetResources(stock);
			AddResourceTags(dynamic_cast<IAdvMapObject *>(hero), world, reward, GetVisitSound());
		}
	}
	else
	{
		CHero *heroData = hero->GetHero();
		if (!IsValidObject(heroData) || RefuseRepeatedBonus(world, hero, heroData, NBuildingKind::GUARDED_TREASURY))
		{
			// This path returns before the common call at the end, so it has to mark the change
			// itself.
			MarkChanged();
			return;
		}
		AddColouredTagWithIcon(world, player, dynamic_cast<IAdvMapObject *>(hero), TAG_RED, FormatSignedNumber(-1), ICON_MORALE, GetVisitSound());
		CHero::SVisitBonus bonus;
		bonus.pObject = this;
		bonus.nMorale = -1;
		heroData->SetVisitedAt(GetBonusKey(), NBuildingKind::GUARDED_TREASURY, bonus);
	}
	MarkChanged();
}

void CAdvMapBuildingGuarded::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status,
	IAdvMapHero *hero, IPlayer *player)
{
	// Calls CAdvMapInteractive directly and skips the CAdvMapBuilding version, because the
	// treasury's status hangs on bLooted and is the same for each hero and player.
	CAdvMapInteractive::GetNameAndDescription(name, description, status, hero, player);
	if (GetKind() == NBuildingKind::GUARDED_TREASURY)
		status = GetTextRecord(bLooted != 0 ? TEXT_BUILDING_USED : TEXT_BUILDING_USABLE);
}

void CAdvMapBuildingGuarded::OnGuardsDefeated(IWorld *)
{
	// A repeated call finds the list empty and does not mark the building changed again.
	if (guards.empty())
		return;
	MarkChanged();
	guards.clear();
}

int CAdvMapBuildingGuarded::Serialize(IBinSaver &saver)
{
	// The base part is written through its own Serialize, so the chunk numbers here start at 2
	// again although CAdvMapBuilding uses 2 and 3 as well.
	saver.AddBase<CAdvMapBuilding>(this);
	SaveObjectVector(saver, 2, &guards);
	SaveRaw(saver, 3, &bLooted);
	return 0;
}

// ---- Creators -------------------------------------------------------------------------------

CObjectBase *CreateAdvMapBuilding(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapBuilding *building = dynamic_cast<NDb::SAdvMapBuilding *>(record);
	// A record of another type, or none, gives null instead of a building, so the caller has to
	// test the result.
	return building != nullptr ? new CAdvMapBuilding(world, building, shared, placement) : nullptr;
}

CObjectBase *CreateAdvMapBuildingGuarded(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapBuilding *building = dynamic_cast<NDb::SAdvMapBuilding *>(record);
	return building != nullptr ? new CAdvMapBuildingGuarded(world, building, shared, placement) : nullptr;
}
} // namespace NWorld
