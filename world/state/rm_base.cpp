#include "world/state/rm_base.h"

#include "fileio/bin_saver.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
CRMBase::CRMBase() = default;

CRMBase::CRMBase(CRMVersionTracker *tracker)
{
	if (tracker != nullptr)
		tracker->RegisterObject(this);
}

CRMBase::CRMBase(const CRMBase &src) : CObjectBase(src), NVisit::IVisObj(src), nObjectID(src.nObjectID), pTracker(src.pTracker)
{
}

CRMBase::~CRMBase()
{
	// Only while some reference keeps the memory (a contents reset): an
	// object whose memory is being freed must not be entered anywhere.
	const bool memoryStays = GetPlainCount() > 0 || (GetOwningWord() & ~DESTROYED_BIT) != 0;
	if (nObjectID != 0 && IsValid(pTracker) && memoryStays)
		pTracker->AddChangedObject(this);
}

void CRMBase::MarkChanged()
{
	if (nObjectID == 0 || !IsValid(pTracker))
		return;
	pTracker->AddChangedObject(this);
}

int CRMBase::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nObjectID);
	saver.AddPtr(3, &pTracker);
	return 0;
}
} // namespace NWorld
