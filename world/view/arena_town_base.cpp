/*
 * Holds the changeable state of one scene: its objects, its object set, its time and an extra
 * word. The methods here that alter a field call MarkChanged first and only then write, and a call
 * that finds nothing to do leaves the object unmarked. Questions about the scenery are passed on
 * to the object set, with a fixed answer when there is none.
 */
#include "world/view/arena_town_base.h"

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CArenaTownBase::CLASS_ID, NWorld::CArenaTownBase)

namespace NWorld
{
CArenaTownBase::CArenaTownBase(CRMVersionTracker *tracker) : CRMBase(tracker), pSyncSource(new CWorldSyncSrc)
{
	// Without a tracker the source still exists, but nothing registers it.
	if (tracker != nullptr)
		tracker->AddForeignObject(pSyncSource);
}

void CArenaTownBase::AddObject(CObjectBase *object)
{
	MarkChanged();
	objectList.push_back(object);
}

void CArenaTownBase::RemoveObject(CObjectBase *object)
{
	// Takes out the first match only, so an object added twice stays in the list once. Returning
	// straight after the erase also avoids going on with an index that now names the next element.
	for (size_t i = 0; i < objectList.size(); ++i)
	{
		if (objectList[i].GetPtr() != object)
			continue;
		MarkChanged();
		objectList.erase(objectList.begin() + i);
		return;
	}
}

CObjectBase *CArenaTownBase::CreateObjectSet(int32_t arenaDesc, bool lightsEnabled)
{
	NDb::SArenaDesc *desc = NDb::Get<NDb::SArenaDesc>(arenaDesc);
	// Tested before MarkChanged, so a failed lookup does not count as a change.
	if (desc == nullptr)
		return nullptr;
	MarkChanged();
	// The local reference keeps the new set alive until pObjectSet holds it; the caller gets a
	// plain pointer. The set is not put in objectList here, which takes a separate AddObject.
	CObj<CArenaTownObjectSet> set = new CArenaTownObjectSet(this, desc, lightsEnabled);
	pObjectSet = set;
	return set.GetPtr();
}

NDb::SArenaDesc *CArenaTownBase::GetArenaDesc()
{
	return IsValid(pObjectSet) ? pObjectSet->GetArenaDesc() : nullptr;
}

int CArenaTownBase::GetModObjectNames(nstl::vector<nstl::string> *names)
{
	if (!IsValid(pObjectSet))
	{
		// Emptied so that names from an earlier call cannot disagree with the count of 0.
		names->clear();
		return 0;
	}
	return pObjectSet->GetModObjectNames(names);
}

IModObject *CArenaTownBase::FindModObject(const nstl::string &name)
{
	return IsValid(pObjectSet) ? pObjectSet->FindModObject(name) : nullptr;
}

int CArenaTownBase::GetLocatorNames(nstl::vector<nstl::string> *names)
{
	if (!IsValid(pObjectSet))
	{
		names->clear();
		return 0;
	}
	return pObjectSet->GetLocatorNames(names);
}

ILocator *CArenaTownBase::FindLocator(const nstl::string &name)
{
	return IsValid(pObjectSet) ? pObjectSet->FindLocator(name) : nullptr;
}

int32_t CArenaTownBase::GetObjectPartId(CObjectBase *object)
{
	return IsValid(pObjectSet) ? pObjectSet->GetObjectPartId(object) : -1;
}

void CArenaTownBase::RefreshObjectSet()
{
	// Marks the set and not this object, whose own fields stay the same.
	if (IsValid(pObjectSet))
		pObjectSet->MarkChanged();
}

int CArenaTownBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddObj(2, &pSyncSource);
	saver.AddObjVector(3, &objectList);
	saver.AddObj(4, &pObjectSet);
	saver.Add(5, &nTime);
	saver.Add(6, &nExtraWord);
	return 0;
}
} // namespace NWorld
