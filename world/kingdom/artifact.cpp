/*
 * Ties an artifact instance to its database record and saves that record as a reference.
 */
#include "world/kingdom/artifact.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CArtifact::CLASS_ID, NWorld::CArtifact)

namespace NWorld
{
CArtifact::CArtifact(CRMVersionTracker *tracker, NDb::SArtifact *record) : CRMBase(tracker), pRecord(record) {}

int32_t CArtifact::GetKind() const
{
	// A default-constructed artifact has no record yet, so the pointer must be tested.
	const NDb::SArtifact *record = pRecord.GetPtr();
	return record != nullptr ? record->kind : -1;
}

int CArtifact::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddRecordRef(2, &pRecord);
	return 0;
}

} // namespace NWorld
