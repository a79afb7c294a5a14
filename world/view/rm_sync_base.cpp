/*
 * Ties a world object to the source it is mirrored through, and builds on that an object which
 * passes its render visit on to a render object.
 */
#include "world/view/rm_sync_base.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"
#include "world/view/render_cmd.h"

REGISTER_CLASS(NWorld::CRenderObjectSync::CLASS_ID, NWorld::CRenderObjectSync)

namespace NWorld
{
CRMSyncBase::CRMSyncBase(TSyncSrc *source, CRMVersionTracker *tracker) : CRMBase(tracker), pSyncSrc(source) {}

int CRMSyncBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddPtr(2, &pSyncSrc);
	return 0;
}

CRenderObjectSync::CRenderObjectSync(TSyncSrc *source, CRMVersionTracker *tracker, CRenderObject *renderObject)
	: CRMSyncBase(source, tracker), pRenderObject(renderObject)
{
}

void CRenderObjectSync::Visit(NVisit::IRenderVisitor *visitor)
{
	// Both default times below are 0, which VisitFigure reads as unbounded, so a figure without
	// parts is limited by its visibility entries alone.
	if (visitor == nullptr || !IsValid(pRenderObject))
		return;
	// A free-standing model has no owner to colour it and fades like a map object.
	pRenderObject->Visit(visitor, false, 0, 0, NO_OWNER, NVisit::SFaderDesc());
}

int CRenderObjectSync::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	saver.AddPtr(2, &pRenderObject);
	return 0;
}
} // namespace NWorld
