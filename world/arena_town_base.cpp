/*
 * Keeps one scene: a list of added objects, one attached object and the object set built from an
 * arena description. Lookups by name, index and description go on to the object set and answer
 * empty, null or -1 while there is no valid set, so SetArena has to come first. Changes call
 * MarkChanged before they touch a field, so that the version tracker can restore the earlier
 * state.
 */
#include "world/arena_town_base.h"

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CArenaTownBase::CLASS_ID, NWorld::CArenaTownBase)

namespace NWorld
{
CArenaTownBase::CArenaTownBase(CRMVersionTracker *tracker) : CRMBase(tracker) {}

void CArenaTownBase::AddObject(CObjectBase *object)
{
	MarkChanged();
	objects.push_back(object);
}

void CArenaTownBase::RemoveObject(CObjectBase *object)
{
	// Removes the first match alone, so an object added twice needs two calls. An unknown object
	// leaves both the list and the change mark untouched.
	for (size_t i = 0; i < objects.size(); ++i)
	{
		if (objects[i].GetPtr() != object)
			continue;
		MarkChanged();
		objects.erase(objects.begin() + i);
		return;
	}
}

CObjectBase *CArenaTownBase::SetArena(int32_t arenaDesc, bool lightsEnabled)
{
	NDb::SArenaDesc *desc =
		dynamic_cast<NDb::SArenaDesc *>(NDb::GetRecordObject(NDb::SArenaDesc::typeID, arenaDesc));
	// Tested before MarkChanged, so a failed lookup leaves no change mark.
	if (desc == nullptr)
		return nullptr;
	MarkChanged();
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
		// Clears the caller's list, so that names from an earlier call are not taken for this
		// scene's.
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

int32_t CArenaTownBase::GetObjectIndex(CObjectBase *object)
{
	return IsValid(pObjectSet) ? pObjectSet->GetMemberIndex(object) : -1;
}

void CArenaTownBase::MarkSceneChanged()
{
	if (IsValid(pObjectSet))
		pObjectSet->MarkChanged();
}

void CArenaTownBase::SetAttachedObject(CObjectBase *object)
{
	if (pAttached.GetPtr() == object)
		return;
	MarkChanged();
	pAttached = object;
}

int CArenaTownBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddObj(2, &pAttached);
	saver.AddObjVector(3, &objects);
	saver.AddObj(4, &pObjectSet);
	saver.Add(5, &nSceneValue);
	saver.Add(6, &nSpareValue);
	return 0;
}
} // namespace NWorld
