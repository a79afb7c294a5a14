#pragma once
// The scenery of an arena or town scene, built from an arena description: the
// object set (CArenaTownObjectSet) with its members, environment models,
// modifiable models that show a state and variant (a town's buildings at
// their levels, the grid overlay of a combat) and named locators; and the
// obstacles a combat places on its grid. Every one is a world object of the
// scene's tracker, so a change of look is versioned and saved with the world.
//
// The members draw nothing themselves: the object set is the visual object
// of the scene's synchronisation source, and when it is visited it hands one
// render command per member, the arena's point lights and the lightmap files
// of the scene and of each modifiable model. Obstacles are visual objects of
// their own.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_arena.h"
#include "world/state/arena_town_interface.h"
#include "world/view/rm_sync_base.h"

namespace NWorld
{
class CArenaTownObjectSet;

// A member of the scenery. Members get an object id but are mirrored through
// their set, not entered in a source of their own.
class CArenaTownBaseObject : public CRMSyncBase, public IArenaVisualObject
{
public:
	CArenaTownBaseObject() = default;
	explicit CArenaTownBaseObject(CRMVersionTracker *tracker) : CRMSyncBase(nullptr, tracker) {}

	// The member's own number; views tell members apart by this number plus
	// 256 * (the member's place + 1).
	virtual int32_t GetPartSubId() { return 0; }

	// Chunk 1 the world-object part only (the source is not saved).
	int Serialize(IBinSaver &saver) override;
};

// A static model, or an animated one when its record has an animation set.
class CArenaTownEnvObject : public CArenaTownBaseObject
{
	OBJECT_BASIC_METHODS(CArenaTownEnvObject);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC03;

	CArenaTownEnvObject() = default;
	CArenaTownEnvObject(CRMVersionTracker *tracker, NDb::SArenaEnvObject *record);

	NDb::SArenaEnvObject *GetRecord() const { return record.GetPtr(); }
	NDb::SModel *GetModel() override;
	NDb::SAnimSet *GetAnimSet() const;

	// Chunk 1 the base part, 2 the record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArenaEnvObject> record;
};

// A model whose look is one variant of one state of its record.
class CArenaTownModObject : public CArenaTownBaseObject, public IModObject
{
	OBJECT_BASIC_METHODS(CArenaTownModObject);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC04;

	CArenaTownModObject() = default;
	// Starts in the record's initial state and variant, never changed.
	CArenaTownModObject(CRMVersionTracker *tracker, NDb::SArenaModObject *record, CArenaTownObjectSet *owner);

	NDb::SArenaModObject *GetRecord() const { return record.GetPtr(); }
	// The record's name; empty without a record.
	const nstl::string &GetName() const;
	CArenaTownObjectSet *GetOwner() const { return pOwner; }
	int32_t GetChangeTime() const { return nChangeTime; }

	// state * 16 + variant.
	int32_t GetPartSubId() override { return nState * 16 + nVariant; }
	// The model of the present look; null when the record has no such look.
	NDb::SModel *GetModel() override { return GetModel(nState, nVariant); }

	int32_t GetStateCount() override;
	int32_t GetVariantCount(int32_t state) override;
	int32_t GetState() override { return nState; }
	int32_t GetVariant() override { return nVariant; }
	void SetState(int32_t state) override;
	void SetVariant(int32_t variant) override;
	void SetChangeTime(int32_t time) override;
	NDb::SModel *GetModel(int32_t state, int32_t variant) override;
	bool IsValid(int32_t state, int32_t variant) override;

	// Chunk 1 the base part, 2 the record, 3 state, 4 variant, 5 the owning
	// set, 6 change time.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArenaModObject> record;
	int32_t nState = 0;
	int32_t nVariant = 0;
	CPtr<CArenaTownObjectSet> pOwner;
	int32_t nChangeTime = 0;
};

// A named place of the scene; it draws nothing.
class CArenaTownLocator : public CArenaTownBaseObject, public ILocator
{
	OBJECT_BASIC_METHODS(CArenaTownLocator);

public:
	// The file formats give locators no class id; without one a saved scene
	// would lose its locators, so they take the free id of the scenery range.
	static constexpr uint32_t CLASS_ID = 0x2111AC02;

	CArenaTownLocator() = default;
	CArenaTownLocator(CRMVersionTracker *tracker, NDb::SArenaLocObject *record);

	NDb::SArenaLocObject *GetRecord() const { return record.GetPtr(); }
	// The record's name; empty without a record.
	const nstl::string &GetName() const;
	NDb::SModel *GetModel() override { return nullptr; }
	// The record's placement; identity without a record.
	SHMatrix GetPlacement() override;

	// Chunk 1 the base part, 2 the record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArenaLocObject> record;
};

// An obstacle a combat placed on its grid: a visual object of the arena's
// source, kept among the arena's objects.
class CArenaTownObstacle : public CRMSyncBase, public IArenaObstacle
{
	OBJECT_BASIC_METHODS(CArenaTownObstacle);

public:
	static constexpr uint32_t CLASS_ID = 0x2014B440;

	CArenaTownObstacle() = default;
	// Enters the owner's source and tracker and the owner's objects.
	CArenaTownObstacle(IArenaTownBase *owner, NDb::SArenaObstacle *record, const CVec3 &position);

	NDb::SArenaObstacle *GetRecord() const { return record.GetPtr(); }
	const CVec3 &GetPosition() const { return position; }
	// The record's cells; none without a record.
	const nstl::vector<CVec2> &GetCells() override;

	// Its model at its position, faded with the obstacle's presence.
	void Visit(NVisit::IRenderVisitor *visitor) override;
	using CRMSyncBase::Visit;

	// Chunk 1 the synchronised part, 2 the record, 3 the position (12 raw bytes).
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArenaObstacle> record;
	CVec3 position;
};

// The scenery built from one arena description.
class CArenaTownObjectSet : public CRMSyncBase
{
	OBJECT_BASIC_METHODS(CArenaTownObjectSet);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC00;
	// How long a raised look takes to fade in (fader seconds).
	static constexpr float CHANGE_FADE_DURATION = 5.0f;

	CArenaTownObjectSet() = default;
	// Enters the owner's source and tracker and the owner's objects, and
	// builds one member per environment, modifiable and locator record of
	// the description, in its order (other records are left out).
	CArenaTownObjectSet(IArenaTownBase *owner, NDb::SArenaDesc *desc, bool lightsEnabled);

	NDb::SArenaDesc *GetArenaDesc() const { return record.GetPtr(); }
	bool AreLightsEnabled() const { return bLightsEnabled != 0; }
	// The members, in the description's order.
	const nstl::vector<CObj<CArenaTownBaseObject>> &GetObjects() const { return objects; }

	// The names of the modifiable models (locators), in member order; answers their count.
	int GetModObjectNames(nstl::vector<nstl::string> *names) const;
	int GetLocatorNames(nstl::vector<nstl::string> *names) const;
	// The first modifiable model (locator) whose name has the same length and bytes; null when none.
	CArenaTownModObject *FindModObject(const nstl::string &name) const;
	CArenaTownLocator *FindLocator(const nstl::string &name) const;
	// GetPartSubId + 256 * (place + 1) of the member; -1 when it is not one.
	int32_t GetObjectPartId(const CObjectBase *object) const;

	// One command per member with a model, the lights, then the lightmaps of
	// the scene and of every modifiable model.
	void Visit(NVisit::IRenderVisitor *visitor) override;
	// The AI geometry of every member with a model, each part reporting the
	// member's part id (GetPartSubId + 256 * (place + 1)).
	void Visit(NVisit::IAIVisitor *visitor) override;

	// Chunk 1 the synchronised part, 2 the description, 3 the members, 4 the lights flag (1 byte).
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArenaDesc> record;
	nstl::vector<CObj<CArenaTownBaseObject>> objects;
	uint8_t bLightsEnabled = 0;
};

// The lightmap file of the whole arena: "bin\lightmaps\<arena>".
nstl::string GetArenaLightmapName(int32_t arenaDesc);
// The lightmap file of one look of a modifiable model:
// "bin\lightmaps\<arena>_<name>_<state>_<variant>". The name comes from data
// and becomes part of a path, so a name that holds a path separator, a drive
// colon or ".." gives false and no file name.
bool GetModObjectLightmapName(int32_t arenaDesc, const nstl::string &name, int32_t state, int32_t variant, nstl::string *fileName);
} // namespace NWorld
