#pragma once
// An artifact object: one instance of an artifact record, carried by a hero
// (equipped in one of nine slots or in the unequipped list) or lying on the
// map. The record's kind selects what it does for the hero.
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/records/db_artifact.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CRMVersionTracker;

class CArtifact : public CRMBase
{
	OBJECT_BASIC_METHODS(CArtifact);

public:
	static constexpr uint32_t CLASS_ID = 0x2D1234C0;

	CArtifact() = default;
	CArtifact(CRMVersionTracker *tracker, NDb::SArtifact *record);

	const NDb::SArtifact *GetRecord() const { return pRecord.GetPtr(); }
	NDb::SArtifact *GetRecord() { return pRecord.GetPtr(); }
	// The record's kind; -1 without a record (no kind has an effect then).
	int32_t GetKind() const;

	// Chunk 1 the world-object part, chunk 2 the record reference.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArtifact> pRecord;
};

} // namespace NWorld
