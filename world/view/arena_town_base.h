#pragma once
// The common base of the world objects that show a 3D scene of town or arena
// scenery next to their game logic: the open town (world/town.h), the combat
// arena and the plain scenes of the town and hero screens (world/ui_scene.h).
// It keeps the synchronisation source its visual objects are mirrored in, the
// scene (the object set an arena description yields, through
// CreateObjectSet), the objects added to the arena (the set, obstacles, the
// combat's own units) and the scene's time; as a versioned world object every
// change of the scene is marked, rolled back and saved with the world.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/state/arena_town_interface.h"
#include "world/state/rm_base.h"
#include "world/state/sync_source.h"
#include "world/view/arena_scenery.h"

namespace NWorld
{
class CArenaTownBase : public virtual IArenaTownBase, public CRMBase
{
	OBJECT_BASIC_METHODS(CArenaTownBase);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC01;

	// No tracker, source or scene, values 0: what loading fills.
	CArenaTownBase() = default;
	// Registers with the tracker and makes the arena's synchronisation
	// source, which every committed version of the tracker refers to; no
	// objects, no scene yet.
	explicit CArenaTownBase(CRMVersionTracker *tracker);

	void AddObject(CObjectBase *object) override;
	void RemoveObject(CObjectBase *object) override;
	CSyncSrc<NVisit::IVisObj> *GetSyncSource() override { return pSyncSource.GetPtr(); }
	// A description that is not in the database builds nothing: the scene
	// stays as it was and the answer is null.
	CObjectBase *CreateObjectSet(int32_t arenaDesc, bool lightsEnabled) override;
	CObjectBase *GetObjectSet() override { return pObjectSet.GetPtr(); }
	NDb::SArenaDesc *GetArenaDesc() override;
	CRMVersionTracker *GetVersionTracker() override { return CRMBase::GetVersionTracker(); }
	int GetModObjectNames(nstl::vector<nstl::string> *names) override;
	IModObject *FindModObject(const nstl::string &name) override;
	int GetLocatorNames(nstl::vector<nstl::string> *names) override;
	ILocator *FindLocator(const nstl::string &name) override;
	int32_t GetObjectPartId(CObjectBase *object) override;
	void RefreshObjectSet() override;
	int32_t GetTime() override { return nTime; }
	void SetTime(int32_t time) override { ChangeValue(&nTime, time); }

	// A word carried, copied and saved for the owner (the combat arena).
	uint32_t GetExtraWord() const { return nExtraWord; }
	void SetExtraWord(uint32_t value) { ChangeValue(&nExtraWord, value); }

	const nstl::vector<CObj<CObjectBase>> &GetObjects() const { return objectList; }
	CArenaTownObjectSet *GetArenaObjectSet() const { return pObjectSet; }

	// Chunk 1 the world-object part, 2 the source, 3 the objects, 4 the
	// object set, 5 the time, 6 the extra word.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CWorldSyncSrc> pSyncSource;
	nstl::vector<CObj<CObjectBase>> objectList;
	CObj<CArenaTownObjectSet> pObjectSet;
	int32_t nTime = 0;
	uint32_t nExtraWord = 0;
};
} // namespace NWorld
