#include "world/game/adv_map_floor.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CAdvMapFloor::CLASS_ID, NWorld::CAdvMapFloor)

namespace NWorld
{
namespace
{
// Erases the first element that is the object (as a CObjectBase), keeping the
// order of the rest.
template <class T> bool EraseObject(nstl::vector<T> *items, const CObjectBase *object)
{
	for (size_t i = 0; i < items->size(); ++i)
		if (static_cast<const CObjectBase *>((*items)[i].GetPtr()) == object)
		{
			items->erase(items->begin() + i);
			return true;
		}
	return false;
}
} // namespace

CAdvMapFloor::CAdvMapFloor(CRMVersionTracker *tracker) : CRMBase(tracker), pSyncSrc(new CWorldSyncSrc)
{
	if (tracker != nullptr)
		tracker->AddForeignObject(pSyncSrc);
}

void CAdvMapFloor::AddObject(CObjectBase *object)
{
	if (object == nullptr)
		return;
	MarkChanged();
	objects.push_back(object);
	if (IAdvMapObject *mapObject = dynamic_cast<IAdvMapObject *>(object))
	{
		// Built on first use; asked here so that they exist from now on.
		mapObject->GetFootprintCells();
		mapObject->GetActiveCells();
		const bool isHero = dynamic_cast<IAdvMapHero *>(object) != nullptr && IsValidObject(object);
		if (dynamic_cast<IAdvMapInteractive *>(object) != nullptr || isHero)
			interactive.push_back(mapObject);
	}
	if (IAdvMapFlagged *ownable = dynamic_cast<IAdvMapFlagged *>(object))
		flagged.push_back(ownable);
	if (IAdvMapWeeklyUpdate *weeklyObject = dynamic_cast<IAdvMapWeeklyUpdate *>(object))
		weekly.push_back(weeklyObject);
}

void CAdvMapFloor::RemoveObject(CObjectBase *object)
{
	if (object == nullptr)
		return;
	// The floor may hold the last owning reference: the object stays alive
	// until every list is updated.
	const CObj<CObjectBase> held(IsValidObject(object) ? object : nullptr);
	MarkChanged();
	EraseObject(&objects, object);
	EraseObject(&interactive, object);
	EraseObject(&flagged, object);
	EraseObject(&weekly, object);
}

void CAdvMapFloor::SetTerrain(ITerrain *terrain)
{
	MarkChanged();
	pTerrain = terrain;
}

int CAdvMapFloor::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &pSyncSrc);
	saver.Add(3, &objects);
	saver.Add(4, &pTerrain);
	saver.Add(5, &interactive);
	saver.Add(6, &flagged);
	saver.Add(7, &weekly);
	return 0;
}
} // namespace NWorld
