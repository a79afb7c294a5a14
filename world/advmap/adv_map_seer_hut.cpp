/*
 * Builds a visited map object from its placed record and adds that record, in its exact class, to
 * what the interactive base saves.
 */
#include "world/advmap/adv_map_seer_hut.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CAdvMapSeerHut::CLASS_ID, NWorld::CAdvMapSeerHut)

namespace NWorld
{
// A shared record passed in wins over the record's own; with neither, the object still gets the
// default active cell.
CAdvMapSeerHut::CAdvMapSeerHut(IWorld *world, NDb::SAdvMapSeerHut *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, shared != nullptr ? shared : (record != nullptr ? record->GetSharedRecord() : nullptr), record,
		  placement),
	  pOwnRecord(record)
{
}

int CAdvMapSeerHut::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

CObjectBase *CreateAdvMapSeerHut(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapSeerHut *placed = dynamic_cast<NDb::SAdvMapSeerHut *>(record);
	return placed != nullptr ? new CAdvMapSeerHut(world, placed, shared, placement) : nullptr;
}
} // namespace NWorld
