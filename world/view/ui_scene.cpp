/*
 * Builds a scene whose content comes from one arena description, directly or through a factory
 * that first checks the tracker's type.
 */
#include "world/view/ui_scene.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CUIScene::CLASS_ID, NWorld::CUIScene)

namespace NWorld
{
CUIScene::CUIScene(CRMVersionTracker *tracker, int32_t arenaDesc) : CArenaTownBase(tracker)
{
	CreateObjectSet(arenaDesc, true);
}

int CUIScene::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBase>(this);
	return 0;
}

IArenaTownBase *CreateUIScene(CObjectBase *tracker, int32_t arenaDesc)
{
	// The cast also yields null for a null tracker, so both cases leave before anything is
	// allocated.
	CRMVersionTracker *versionTracker = dynamic_cast<CRMVersionTracker *>(tracker);
	if (versionTracker == nullptr)
		return nullptr;
	return new CUIScene(versionTracker, arenaDesc);
}
} // namespace NWorld
