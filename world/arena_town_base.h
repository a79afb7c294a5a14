#pragma once
// The common base of the world objects that show a 3D scene of town or arena
// scenery next to their game logic: the open town (world/town.h), the combat
// arena and the plain scenes of the town and hero screens (world/ui_scene.h).
// It keeps the scene (the object set an arena description yields, through
// SetArena), the objects added to it, an object its owner attaches, and two
// values; as a versioned world object every change of the scene is marked,
// rolled back and saved with the world.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/arena_scenery.h"
#include "world/arena_town_interface.h"
#include "world/rm_base.h"

namespace NWorld
{
class CArenaTownBase : public virtual IArenaTownBase, public CRMBase
{
	OBJECT_BASIC_METHODS(CArenaTownBase);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC01;

	// No tracker, no scene, values 0: what loading fills.
	CArenaTownBase() = default;
	// Registers with the tracker; no objects, no scene yet.
	explicit CArenaTownBase(CRMVersionTracker *tracker);

	void AddObject(CObjectBase *object) override;
	void RemoveObject(CObjectBase *object) override;
	CObjectBase *GetAttachedObject() override { return pAttached; }
	// A description that is not in the database builds nothing: the scene
	// stays as it was and the answer is null.
	CObjectBase *SetArena(int32_t arenaDesc, bool lightsEnabled) override;
	CObjectBase *GetObjectSet() override { return pObjectSet.GetPtr(); }
	NDb::SArenaDesc *GetArenaDesc() override;
	CRMVersionTracker *GetVersionTracker() override { return CRMBase::GetVersionTracker(); }
	int GetModObjectNames(nstl::vector<nstl::string> *names) override;
	IModObject *FindModObject(const nstl::string &name) override;
	int GetLocatorNames(nstl::vector<nstl::string> *names) override;
	ILocator *FindLocator(const nstl::string &name) override;
	int32_t GetObjectIndex(CObjectBase *object) override;
	void MarkSceneChanged() override;
	int32_t GetSceneValue() override { return nSceneValue; }
	void SetSceneValue(int32_t value) override { ChangeValue(&nSceneValue, value); }

	// The owner's attachment and spare value: carried, copied and saved here;
	// what they mean is the owner's (the combat arena's).
	void SetAttachedObject(CObjectBase *object);
	int32_t GetSpareValue() const { return nSpareValue; }
	void SetSpareValue(int32_t value) { ChangeValue(&nSpareValue, value); }

	const nstl::vector<CObj<CObjectBase>> &GetObjects() const { return objects; }
	CArenaTownObjectSet *GetArenaObjectSet() const { return pObjectSet; }

	// Chunk 1 the world-object part, 2 the attached object, 3 the objects,
	// 4 the object set, 5 the scene value, 6 the spare value.
	int Serialize(IBinSaver &saver) override;

private:
	// Released in reverse: the object set, the objects, then the attachment.
	CObj<CObjectBase> pAttached;
	nstl::vector<CObj<CObjectBase>> objects;
	CObj<CArenaTownObjectSet> pObjectSet;
	int32_t nSceneValue = 0;
	int32_t nSpareValue = 0;
};
} // namespace NWorld
