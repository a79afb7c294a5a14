/*
 * Builds tents from placed records and saves them; visits are left to the interactive base class,
 * and all a tent adds is a reference to its own record.
 */
#include "world/advmap/adv_map_tent.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CAdvMapTent::CLASS_ID, NWorld::CAdvMapTent)

namespace NWorld
{
// A given shared record wins over the placed record's own; with neither, the base gets null.
CAdvMapTent::CAdvMapTent(IWorld *world, NDb::SAdvMapTent *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, shared != nullptr ? shared : (record != nullptr ? record->GetSharedRecord() : nullptr), record,
		  placement),
	  pOwnRecord(record)
{
}

int CAdvMapTent::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

CObjectBase *CreateAdvMapTent(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapTent *placed = dynamic_cast<NDb::SAdvMapTent *>(record);
	return placed != nullptr ? new CAdvMapTent(world, placed, shared, placement) : nullptr;
}
} // namespace NWorld
