#pragma once
// Tents of the adventure map. A visit posts the interactive dialog
// entry; the dialog and the command that answers it carry the effect.
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/map_object_creators.h"
#include "world/records/db_map_objects.h"

namespace NWorld
{
class CAdvMapTent : public CAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CAdvMapTent);

public:
	static constexpr uint32_t CLASS_ID = NMapObjectClass::TENT;

	CAdvMapTent() = default;
	// From the placed record; shared is the type to use (null: the placed record's own).
	CAdvMapTent(IWorld *world, NDb::SAdvMapTent *record, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement);
	CAdvMapTent(const CAdvMapTent &src) = default;

	using CAdvMapInteractive::Visit;
	bool IsRemovedAfterVisit() override { return false; }

	NDb::SAdvMapTent *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the interactive part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapTent> pOwnRecord;
};

// The constructor the world's population installs; null when the placed
// record is not a tent.
CObjectBase *CreateAdvMapTent(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
