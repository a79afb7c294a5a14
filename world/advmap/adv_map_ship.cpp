/*
 * Makes a map object that a hero takes over by visiting it: Visit captures the ship, links ship
 * and hero and disables the ship, so the base neither draws it nor offers it for picking. Release
 * undoes the ship's side, leaving it unowned and enabled. Both constructors add the ship to the
 * world's sites.
 */
#include "world/advmap/adv_map_ship.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CAdvMapShip::CLASS_ID, NWorld::CAdvMapShip)

namespace NWorld
{
namespace
{
IPlayer *RecordOwner(IWorld *world, const NDb::SAdvMapBuilding *record)
{
	// Parameter 0 leaves the ship unowned; 2 asks the world for player 2.
	if (world == nullptr || record == nullptr || record->parameter == 0)
		return nullptr;
	return world->GetPlayer(record->parameter);
}
} // namespace

CAdvMapShip::CAdvMapShip(IWorld *world, NDb::SAdvMapBuilding *record, const SMapPlacement &placement)
	: CAdvMapFlagged(world, record != nullptr ? record->shared.GetPtr() : nullptr, record, placement, RecordOwner(world, record)),
	  pRecord(record)
{
	if (world != nullptr)
		world->AddSite(this);
}

// Without a placed record the class id and number read as 0.
CAdvMapShip::CAdvMapShip(IWorld *world, NDb::SAdvMapBuildingShared *shared, const SMapPlacement &placement)
	: CAdvMapFlagged(world, shared, nullptr, placement, nullptr)
{
	if (world != nullptr)
		world->AddSite(this);
}

void CAdvMapShip::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(hero))
		return;
	CAdvMapFlagged::Visit(world, hero);
	pHero = hero;
	MarkChanged();
	hero->SetShip(this);
	Disable();
	MarkChanged();
}

void CAdvMapShip::Release()
{
	// Goes through SetOwner so that any production leaves the old owner's income; the hero's own
	// link to the ship is not touched here.
	SetOwner(nullptr);
	pHero = nullptr;
	Enable();
	MarkChanged();
}

uint32_t CAdvMapShip::GetRecordClassId() { return pRecord ? pRecord->GetTypeID() : 0; }

int32_t CAdvMapShip::GetRecordNumber() { return pRecord ? pRecord->GetRecordNumber() : 0; }

int CAdvMapShip::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pRecord);
	saver.AddPtr(3, &pHero);
	return 0;
}

CObjectBase *CreateAdvMapShip(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapBuilding *building = dynamic_cast<NDb::SAdvMapBuilding *>(record);
	if (building == nullptr)
		return nullptr;
	// Ships are not drawn at random: the record's own shared record is the one given.
	(void)shared;
	return new CAdvMapShip(world, building, placement);
}
} // namespace NWorld
