/*
 * Builds the scenery of an arena from its description and hands it to visitors that draw it or
 * collect AI geometry. The object set turns each supported record into a member and speaks for all
 * of them when visited, while obstacles enter the owner's objects themselves and draw on their
 * own. A change of a modifiable model's look marks the set as changed, and the next visit reads
 * the new state, variant and change time. Part ids tie drawn parts and AI hulls back to members by
 * their place in the set, so member order matters throughout.
 */
#include "world/view/arena_scenery.h"

#include <algorithm>
#include <cstdio>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "world/records/db_external_records.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"

REGISTER_CLASS(NWorld::CArenaTownObjectSet::CLASS_ID, NWorld::CArenaTownObjectSet)
REGISTER_CLASS(NWorld::CArenaTownEnvObject::CLASS_ID, NWorld::CArenaTownEnvObject)
REGISTER_CLASS(NWorld::CArenaTownModObject::CLASS_ID, NWorld::CArenaTownModObject)
REGISTER_CLASS(NWorld::CArenaTownLocator::CLASS_ID, NWorld::CArenaTownLocator)
REGISTER_CLASS(NWorld::CArenaTownObstacle::CLASS_ID, NWorld::CArenaTownObstacle)

namespace NWorld
{
namespace
{
// The getters that answer by reference need an object that outlives the call when there is no
// record; these shared empty ones serve for that.
const nstl::string NO_NAME;
const nstl::vector<CVec2> NO_CELLS;

SFBTransform MakePlacement(const CVec3 &position)
{
	SFBTransform transform;
	MakeFBTransform(&transform, CVec3(1, 1, 1), position, 0);
	return transform;
}

// A name that would lead a file name out of the lightmap folder.
bool IsSafeFileNamePart(const nstl::string &name)
{
	for (size_t i = 0; i < name.size(); ++i)
	{
		const char c = name[i];
		// The zero byte is tested because size() counts past it, while a file name read as a C
		// string would end there.
		if (c == '/' || c == '\\' || c == ':' || c == '\0')
			return false;
		// A single dot passes and two in a row do not: "wall.a" is accepted, "wall..a" is refused.
		if (c == '.' && i + 1 < name.size() && name[i + 1] == '.')
			return false;
	}
	return true;
}
} // namespace

nstl::string GetArenaLightmapName(int32_t arenaDesc)
{
	char text[64];
	snprintf(text, sizeof(text), "bin\\lightmaps\\%d", arenaDesc);
	return text;
}

bool GetModObjectLightmapName(int32_t arenaDesc, const nstl::string &name, int32_t state, int32_t variant, nstl::string *fileName)
{
	// Cleared before the test, so a refused name leaves an empty string and not the result of an
	// earlier call.
	fileName->clear();
	if (!IsSafeFileNamePart(name))
		return false;
	// Only the numbers go through fixed buffers, as their length is bounded; the name can be of
	// any length and is joined as a string. Arena 12, "wall", state 2, variant 1 gives
	// "bin\lightmaps\12_wall_2_1".
	char prefix[64];
	snprintf(prefix, sizeof(prefix), "bin\\lightmaps\\%d_", arenaDesc);
	char suffix[64];
	snprintf(suffix, sizeof(suffix), "_%d_%d", state, variant);
	*fileName = nstl::string(prefix) + name + suffix;
	return true;
}

////////////////////////////////////////////////////////////////////////////////
// Members

int CArenaTownBaseObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	return 0;
}

CArenaTownEnvObject::CArenaTownEnvObject(CRMVersionTracker *tracker, NDb::SArenaEnvObject *envRecord)
	: CArenaTownBaseObject(tracker), record(envRecord)
{
}

NDb::SModel *CArenaTownEnvObject::GetModel() { return record ? record->model.GetPtr() : nullptr; }

NDb::SAnimSet *CArenaTownEnvObject::GetAnimSet() const { return record ? record->animSet.GetPtr() : nullptr; }

int CArenaTownEnvObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBaseObject>(this);
	saver.AddRecordRef(2, &record);
	return 0;
}

CArenaTownModObject::CArenaTownModObject(CRMVersionTracker *tracker, NDb::SArenaModObject *modRecord, CArenaTownObjectSet *owner)
	: CArenaTownBaseObject(tracker), record(modRecord), pOwner(owner)
{
	if (modRecord != nullptr)
	{
		// Written straight to the fields rather than through SetState, so the owner is not marked
		// as changed while its own constructor is still adding members.
		nState = modRecord->initialState;
		nVariant = modRecord->initialVariant;
	}
}

const nstl::string &CArenaTownModObject::GetName() const { return record ? record->name : NO_NAME; }

int32_t CArenaTownModObject::GetStateCount() { return record ? int32_t(record->states.size()) : 0; }

int32_t CArenaTownModObject::GetVariantCount(int32_t state) { return record ? record->GetVariantCount(state) : 0; }

// The number is stored without a range test; IsValid is there for callers that need to know first
// whether the look exists.
void CArenaTownModObject::SetState(int32_t state)
{
	if (!ChangeValue(&nState, state))
		return;
	// The set is what the views redraw.
	if (IsValidObject(pOwner.GetPtr()))
		pOwner->MarkChanged();
}

void CArenaTownModObject::SetVariant(int32_t variant)
{
	if (!ChangeValue(&nVariant, variant))
		return;
	if (IsValidObject(pOwner.GetPtr()))
		pOwner->MarkChanged();
}

// Unlike SetState and SetVariant, this does not mark the set. A new time therefore asks for no
// redraw by itself and is read when the set is next visited. Zero means there is no moment to fade
// from.
void CArenaTownModObject::SetChangeTime(int32_t time) { ChangeValue(&nChangeTime, time); }

NDb::SModel *CArenaTownModObject::GetModel(int32_t state, int32_t variant)
{
	return record ? record->GetModel(state, variant) : nullptr;
}

bool CArenaTownModObject::IsValid(int32_t state, int32_t variant)
{
	// The order matters: the state is proved to be in range before its variant count is asked for.
	return state >= 0 && state < GetStateCount() && variant >= 0 && variant < GetVariantCount(state);
}

int CArenaTownModObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBaseObject>(this);
	saver.AddRecordRef(2, &record);
	saver.Add(3, &nState);
	saver.Add(4, &nVariant);
	// The link back to the set is saved as a pointer, while the set saves its members as objects.
	saver.AddPtr(5, &pOwner);
	saver.Add(6, &nChangeTime);
	return 0;
}

CArenaTownLocator::CArenaTownLocator(CRMVersionTracker *tracker, NDb::SArenaLocObject *locRecord)
	: CArenaTownBaseObject(tracker), record(locRecord)
{
}

const nstl::string &CArenaTownLocator::GetName() const { return record ? record->name : NO_NAME; }

SHMatrix CArenaTownLocator::GetPlacement() { return record ? record->placement : SHMatrix::Identity(); }

int CArenaTownLocator::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBaseObject>(this);
	saver.AddRecordRef(2, &record);
	return 0;
}

////////////////////////////////////////////////////////////////////////////////
// Obstacles

CArenaTownObstacle::CArenaTownObstacle(IArenaTownBase *owner, NDb::SArenaObstacle *obstacleRecord, const CVec3 &where)
	: CRMSyncBase(owner->GetSyncSource(), owner->GetVersionTracker()), record(obstacleRecord), position(where)
{
	// The owner must not be null: the initialiser list has already taken the source and tracker
	// from it.
	owner->AddObject(this);
}

const nstl::vector<CVec2> &CArenaTownObstacle::GetCells() { return record ? record->cells : NO_CELLS; }

void CArenaTownObstacle::Visit(NVisit::IRenderVisitor *visitor)
{
	NDb::SModel *model = record ? record->model.GetPtr() : nullptr;
	if (visitor == nullptr || model == nullptr)
		return;
	NVisit::SFaderDesc fader;
	fader.useFader = true;
	// The obstacle itself owns the fader, and no start time or duration is given, unlike the timed
	// fade of a raised look in the object set.
	fader.owner = this;
	CObj<NVisit::CRenderCmd> command = new NVisit::CRenderCmdMeshStatic(
		0, 0, model, MakePlacement(position), nstl::vector<CVec2>(), 0, nullptr, 0, 0, 0, fader);
	visitor->AddRenderCmd(command);
}

int CArenaTownObstacle::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	saver.AddRecordRef(2, &record);
	saver.Add(3, &position);
	return 0;
}

////////////////////////////////////////////////////////////////////////////////
// Object set

CArenaTownObjectSet::CArenaTownObjectSet(IArenaTownBase *owner, NDb::SArenaDesc *desc, bool lightsEnabled)
	: CRMSyncBase(owner->GetSyncSource(), owner->GetVersionTracker()), record(desc), bLightsEnabled(lightsEnabled ? 1 : 0)
{
	// Done before the description is tested, so a set without one still joins the owner's objects,
	// just with no members.
	owner->AddObject(this);
	if (desc == nullptr)
		return;
	CRMVersionTracker *tracker = owner->GetVersionTracker();
	// Records of other types and empty references leave no gap in the member list. A place
	// therefore counts built members, not description entries: with an environment, an unsupported
	// and a modifiable record, the last gets place 1.
	for (const NDb::CRecordRef<NDb::SArenaObjectBase> &entry : desc->objects)
	{
		NDb::SArenaObjectBase *object = entry.GetPtr();
		if (NDb::SArenaEnvObject *env = dynamic_cast<NDb::SArenaEnvObject *>(object))
			objects.push_back(new CArenaTownEnvObject(tracker, env));
		else if (NDb::SArenaModObject *mod = dynamic_cast<NDb::SArenaModObject *>(object))
			objects.push_back(new CArenaTownModObject(tracker, mod, this));
		else if (NDb::SArenaLocObject *loc = dynamic_cast<NDb::SArenaLocObject *>(object))
			objects.push_back(new CArenaTownLocator(tracker, loc));
	}
}

int CArenaTownObjectSet::GetModObjectNames(nstl::vector<nstl::string> *names) const
{
	// Duplicate and empty names are kept, so the count is the number of modifiable models, not of
	// different names.
	names->clear();
	for (const CObj<CArenaTownBaseObject> &member : objects)
		if (const CArenaTownModObject *model = dynamic_cast<const CArenaTownModObject *>(member.GetPtr()))
			names->push_back(model->GetName());
	return int(names->size());
}

int CArenaTownObjectSet::GetLocatorNames(nstl::vector<nstl::string> *names) const
{
	names->clear();
	for (const CObj<CArenaTownBaseObject> &member : objects)
		if (const CArenaTownLocator *locator = dynamic_cast<const CArenaTownLocator *>(member.GetPtr()))
			names->push_back(locator->GetName());
	return int(names->size());
}

CArenaTownModObject *CArenaTownObjectSet::FindModObject(const nstl::string &name) const
{
	for (const CObj<CArenaTownBaseObject> &member : objects)
		if (CArenaTownModObject *model = dynamic_cast<CArenaTownModObject *>(member.GetPtr()))
			if (model->GetName() == name)
				return model;
	return nullptr;
}

CArenaTownLocator *CArenaTownObjectSet::FindLocator(const nstl::string &name) const
{
	for (const CObj<CArenaTownBaseObject> &member : objects)
		if (CArenaTownLocator *locator = dynamic_cast<CArenaTownLocator *>(member.GetPtr()))
			if (locator->GetName() == name)
				return locator;
	return nullptr;
}

int32_t CArenaTownObjectSet::GetObjectPartId(const CObjectBase *object) const
{
	if (object == nullptr)
		return -1;
	for (size_t i = 0; i < objects.size(); ++i)
	{
		CArenaTownBaseObject *member = objects[i];
		// A model at place 2 in state 1, variant 3 gives 1 * 16 + 3 = 19, plus 256 * 3, which is
		// 787. The part below 256 belongs to the look, so ids stay distinct while state and
		// variant are both between 0 and 15. The id changes with the look, so one kept from before
		// a change no longer matches.
		if (member != nullptr && static_cast<const CObjectBase *>(member) == object)
			return member->GetPartSubId() + 256 * int32_t(i + 1);
	}
	return -1;
}

void CArenaTownObjectSet::Visit(NVisit::IAIVisitor *visitor)
{
	if (visitor == nullptr)
		return;
	// The records' placements are baked into the models, as for drawing.
	const SHMatrix identity = SHMatrix::Identity();
	// The index counts members without a model too, so skipping them does not shift the ids of
	// those after them.
	for (size_t i = 0; i < objects.size(); ++i)
	{
		CArenaTownBaseObject *object = objects[i].GetPtr();
		NDb::SModel *model = IsValid(object) ? object->GetModel() : nullptr;
		if (model == nullptr)
			continue;
		NDb::SGeometry *geometry = model->Geometry.GetPtr();
		// A model without geometry still reaches the visitor, with null AI geometry, and the
		// answer is given the member's id all the same.
		CObjectBase *hull = visitor->AddAIGeometry(geometry != nullptr ? geometry->AIGeometry.GetPtr() : nullptr, identity, nullptr, 0, -1);
		visitor->SetHullParam(hull, object->GetPartSubId() + int32_t(i + 1) * 256);
	}
}

void CArenaTownObjectSet::Visit(NVisit::IRenderVisitor *visitor)
{
	if (visitor == nullptr)
		return;
	// The records' placements are baked into the models: everything is drawn at the origin.
	const SFBTransform identity = MakePlacement(CVec3(0, 0, 0));
	const nstl::vector<CVec2> noCells;
	for (size_t i = 0; i < objects.size(); ++i)
	{
		CArenaTownBaseObject *member = objects[i];
		NDb::SModel *model = member != nullptr ? member->GetModel() : nullptr;
		if (model == nullptr)
			continue;
		// The same formula as in GetObjectPartId and the AI visit; the three must change together,
		// or a drawn part and its hull would name different members.
		const int32_t partId = member->GetPartSubId() + 256 * int32_t(i + 1);
		CObj<NVisit::CRenderCmd> command;
		CArenaTownModObject *mod = dynamic_cast<CArenaTownModObject *>(member);
		CArenaTownEnvObject *env = dynamic_cast<CArenaTownEnvObject *>(member);
		// State 0 is the base look and appears at once, as does a look whose change time was never
		// set. A change of variant within a higher state also takes this branch.
		if (mod != nullptr && mod->GetState() > 0 && mod->GetChangeTime() != 0)
		{
			// A raised look fades in from the moment it was raised.
			NVisit::SFaderDesc fader;
			fader.useFader = true;
			fader.owner = this;
			fader.timed = true;
			fader.startTime = uint32_t(mod->GetChangeTime());
			fader.duration = CHANGE_FADE_DURATION;
			command = new NVisit::CRenderCmdMeshStatic(0, 0, model, identity, noCells, 0, nullptr, 0, partId, 0, fader);
		}
		else if (env != nullptr && env->GetAnimSet() != nullptr)
		{
			// The one timeline entry keeps its defaults of start time 0 and kind 0, so the model
			// plays its idle animation from the beginning of time and has no path to walk.
			nstl::vector<NVisit::SPlacedPart> parts(1);
			parts[0].placement = identity;
			command = new NVisit::CRenderCmdAnimMesh(
				0, 0, model, env->GetAnimSet(), parts, noCells, 0, nullptr, 0, partId, 0, NVisit::SFaderDesc());
		}
		else
			command = new NVisit::CRenderCmdMeshStatic(0, 0, model, identity, noCells, 0, nullptr, 0, partId, 0, NVisit::SFaderDesc());
		visitor->AddRenderCmd(command);
	}

	NDb::SArenaDesc *desc = record.GetPtr();
	if (desc == nullptr)
		return;
	if (bLightsEnabled != 0)
	{
		for (const NDb::SArenaLight &light : desc->lights)
		{
			if (light.enabled == 0)
				continue;
			// Each channel is capped separately after scaling: with intensity 1.5, a channel of
			// 0.8 becomes 1.0 instead of 1.2, while 0.4 becomes 0.6. A strong light can therefore
			// shift in hue as well as in brightness.
			const CVec3 colour(std::min(light.colour.x * light.intensity, 1.0f), std::min(light.colour.y * light.intensity, 1.0f),
				std::min(light.colour.z * light.intensity, 1.0f));
			visitor->AddPointLight(colour, light.position, light.radius);
		}
	}

	const int32_t arena = desc->GetRecordNumber();
	// The whole arena's lightmaps go out before those of single models, and all of them follow the
	// mesh commands.
	CObj<NVisit::CRenderCmd> arenaLightmaps = new NVisit::CRenderCmdApplyLightmaps(0, 0, GetArenaLightmapName(arena));
	visitor->AddRenderCmd(arenaLightmaps);
	nstl::vector<nstl::string> names;
	GetModObjectNames(&names);
	// The names were just gathered from these same members, so FindModObject finds one for each
	// and its result needs no null test. Models whose present look has no mesh are included as
	// well, since the names do not depend on GetModel.
	for (const nstl::string &name : names)
	{
		// By name, as the lightmap baking step finds the model: of two models
		// of one name both files follow the first one's look.
		CArenaTownModObject *mod = FindModObject(name);
		nstl::string fileName;
		if (!GetModObjectLightmapName(arena, name, mod->GetState(), mod->GetVariant(), &fileName))
		{
			NPlatform::OutputDebugText(
				(nstl::string("arena scenery: model name '") + name + "' cannot name a lightmap file; skipped\n").c_str());
			continue;
		}
		CObj<NVisit::CRenderCmd> lightmaps = new NVisit::CRenderCmdApplyLightmaps(0, 0, fileName);
		visitor->AddRenderCmd(lightmaps);
	}
}

int CArenaTownObjectSet::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	saver.AddRecordRef(2, &record);
	// The members' order is part of the saved state, because part ids are computed from their
	// places.
	saver.AddObjVector(3, &objects);
	saver.Add(4, &bLightsEnabled);
	return 0;
}
} // namespace NWorld
