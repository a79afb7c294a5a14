/*
 * Holds the scenery of an arena or town scene and answers questions about it by name or by member.
 * Constructing a set enters it into its owner and then lets the installed builder, if there is
 * one, append models and locators through AddMember. Changing a model's state or variant marks
 * both the model and its set as changed. The searches walk the members in order and tell models
 * from locators by dynamic cast.
 */
#include "world/arena_scenery.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CArenaTownObjectSet::CLASS_ID, NWorld::CArenaTownObjectSet)
REGISTER_CLASS(NWorld::CArenaTownModObject::CLASS_ID, NWorld::CArenaTownModObject)
REGISTER_CLASS(NWorld::CArenaTownLocator::CLASS_ID, NWorld::CArenaTownLocator)

namespace NWorld
{
namespace
{
// Shared by every set in the process and read at the moment a set is constructed, so a builder
// installed later does not fill sets that already exist.
TArenaSceneryBuilder sceneryBuilder = nullptr;
}

// Handing back the previous builder lets a caller install its own for a while and then restore the
// old one; null removes the builder.
TArenaSceneryBuilder SetArenaSceneryBuilder(TArenaSceneryBuilder builder)
{
	const TArenaSceneryBuilder previous = sceneryBuilder;
	sceneryBuilder = builder;
	return previous;
}

////////////////////////////////////////////////////////////////////////////////
// Members

int CArenaTownBaseObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	return 0;
}

CArenaTownModObject::CArenaTownModObject(CRMVersionTracker *tracker, CArenaTownObjectSet *owner,
	const nstl::string &modelName, int32_t initialState, int32_t initialVariant, const nstl::vector<int32_t> &counts)
	: CArenaTownBaseObject(tracker), nState(initialState), nVariant(initialVariant), pOwner(owner), name(modelName),
	  variantCounts(counts)
{
}

int32_t CArenaTownModObject::GetVariantCount(int32_t state)
{
	// The negative test must come before the conversion to size_t, which would turn -1 into a huge
	// index. Since the answer is 0 for an unknown state, HasLook rejects every variant of it.
	return state >= 0 && size_t(state) < variantCounts.size() ? variantCounts[size_t(state)] : 0;
}

void CArenaTownModObject::SetState(int32_t state)
{
	// The number is stored without a range check, so callers compare it with GetStateCount first,
	// as CShowBuildingUpgradeCmd does. The variant is kept as it was, even if the new state has
	// fewer of them.
	MarkChanged();
	nState = state;
	// The set is what the views redraw.
	if (IsValidObject(pOwner.GetPtr()))
		pOwner->MarkChanged();
}

void CArenaTownModObject::SetVariant(int32_t variant)
{
	MarkChanged();
	nVariant = variant;
	if (IsValidObject(pOwner.GetPtr()))
		pOwner->MarkChanged();
}

// Unlike a new state or variant, a new change time does not mark the owning set.
void CArenaTownModObject::SetChangeTime(int32_t time) { ChangeValue(&nChangeTime, time); }

int CArenaTownModObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBaseObject>(this);
	saver.Add(3, &nState);
	saver.Add(4, &nVariant);
	saver.AddPtr(5, &pOwner);
	saver.Add(6, &nChangeTime);
	saver.AddString(7, &name);
	saver.Add(8, &variantCounts);
	return 0;
}

CArenaTownLocator::CArenaTownLocator(CRMVersionTracker *tracker, const nstl::string &locatorName, const SHMatrix &where)
	: CArenaTownBaseObject(tracker), name(locatorName), placement(where)
{
}

int CArenaTownLocator::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBaseObject>(this);
	saver.AddString(3, &name);
	// The matrix is saved as its raw bytes, so its element type and order are part of the save
	// format.
	saver.DataChunk(4, &placement.m[0][0], int(sizeof(placement.m)), 1);
	return 0;
}

////////////////////////////////////////////////////////////////////////////////
// Object set

CArenaTownObjectSet::CArenaTownObjectSet(IArenaTownBase *owner, NDb::SArenaDesc *desc, bool lightsEnabled)
	: CRMBase(owner->GetVersionTracker()), record(desc), bLightsEnabled(lightsEnabled ? 1 : 0)
{
	// The owner must not be null, as its tracker is already used above. The set joins the owner
	// before the builder runs, so the builder works on a set that the owner already knows.
	owner->AddObject(this);
	if (sceneryBuilder != nullptr)
		sceneryBuilder(this, desc);
}

void CArenaTownObjectSet::AddMember(CArenaTownBaseObject *member)
{
	MarkChanged();
	members.push_back(member);
}

int CArenaTownObjectSet::GetModObjectNames(nstl::vector<nstl::string> *names) const
{
	// Earlier contents are dropped, so the returned count is that of this set alone.
	names->clear();
	for (const CObj<CArenaTownBaseObject> &member : members)
		if (const CArenaTownModObject *model = dynamic_cast<const CArenaTownModObject *>(member.GetPtr()))
			names->push_back(model->GetName());
	return int(names->size());
}

int CArenaTownObjectSet::GetLocatorNames(nstl::vector<nstl::string> *names) const
{
	names->clear();
	for (const CObj<CArenaTownBaseObject> &member : members)
		if (const CArenaTownLocator *locator = dynamic_cast<const CArenaTownLocator *>(member.GetPtr()))
			names->push_back(locator->GetName());
	return int(names->size());
}

CArenaTownModObject *CArenaTownObjectSet::FindModObject(const nstl::string &name) const
{
	// When two models share a name, the earlier member wins and the later one cannot be reached by
	// name. A locator of the same name is passed over.
	for (const CObj<CArenaTownBaseObject> &member : members)
		if (CArenaTownModObject *model = dynamic_cast<CArenaTownModObject *>(member.GetPtr()))
			if (model->GetName() == name)
				return model;
	return nullptr;
}

CArenaTownLocator *CArenaTownObjectSet::FindLocator(const nstl::string &name) const
{
	for (const CObj<CArenaTownBaseObject> &member : members)
		if (CArenaTownLocator *locator = dynamic_cast<CArenaTownLocator *>(member.GetPtr()))
			if (locator->GetName() == name)
				return locator;
	return nullptr;
}

int32_t CArenaTownObjectSet::GetMemberIndex(const CObjectBase *object) const
{
	if (object == nullptr)
		return -1;
	for (size_t i = 0; i < members.size(); ++i)
	{
		CArenaTownBaseObject *member = members[i];
		// For the first member, a model in state 2 with variant 3, this gives 2 * 16 + 3 + 256 =
		// 291. The number therefore changes with the look, and numbers of different members stay
		// apart as long as the part number is between 0 and 255.
		if (member != nullptr && static_cast<const CObjectBase *>(member) == object)
			return member->GetPartSubId() + 256 * int32_t(i + 1);
	}
	return -1;
}

int CArenaTownObjectSet::Serialize(IBinSaver &saver)
{
	// The builder is not run when a set is loaded; the members come from the saved data.
	saver.AddBase<CRMBase>(this);
	saver.AddRecordRef(2, &record);
	saver.AddObjVector(3, &members);
	saver.Add(4, &bLightsEnabled);
	return 0;
}
} // namespace NWorld
