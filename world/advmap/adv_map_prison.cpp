/*
 * Sets up a visited map object that keeps a typed reference to its own placed record beside the
 * base's general one, and saves it as chunk 2.
 */
#include "world/advmap/adv_map_prison.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CAdvMapPrison::CLASS_ID, NWorld::CAdvMapPrison)

namespace NWorld
{
CAdvMapPrison::CAdvMapPrison(IWorld *world, NDb::SAdvMapPrison *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, shared != nullptr ? shared : (record != nullptr ? record->GetSharedRecord() : nullptr), record,
		  placement),
	  pOwnRecord(record)
{
}

int CAdvMapPrison::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

CObjectBase *CreateAdvMapPrison(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	// A null record or one of another class makes the cast null, and nothing is created.
	NDb::SAdvMapPrison *placed = dynamic_cast<NDb::SAdvMapPrison *>(record);
	return placed != nullptr ? new CAdvMapPrison(world, placed, shared, placement) : nullptr;
}
} // namespace NWorld
