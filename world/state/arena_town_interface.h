#pragma once
// The interfaces of a 3D scene of town or arena scenery: the scene's base
// (IArenaTownBase, shared by the open town, the combat arena and the scenes
// that town and hero screens show), the kinds of scenery member that other
// code looks up by name: modifiable models (a town's buildings, shown at a
// level; the grid overlay of a combat) and locators (named places), and the
// views of the object set, its members and the obstacles. The classes are
// world/arena_town_base.h and world/arena_scenery.h. The comment of each
// operation gives its slot.
//
// Stand-ins (tests) implement only what they are asked; the operations with a
// body here answer "nothing" for them. The real classes override every one.
#include <cstdint>

#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "world/state/sync_source.h"
#include "world/state/vis_obj.h"

namespace NDb
{
struct SArenaDesc;
struct SModel;
} // namespace NDb

namespace NWorld
{
class CRMVersionTracker;

// A scenery model whose look changes by state and variant; a town shows each
// of its buildings through one, the state being the level built.
class IModObject : virtual public CObjectBase
{
public:
	// Slots 0, 1: how many states the model has, and variants of a state (0
	// for a state it does not have).
	virtual int32_t GetStateCount() = 0;
	virtual int32_t GetVariantCount(int32_t state) = 0;
	// Slots 2, 3.
	virtual int32_t GetState() = 0;
	virtual int32_t GetVariant() = 0;
	// Slots 4, 5: the model and its scene are marked changed.
	virtual void SetState(int32_t state) = 0;
	virtual void SetVariant(int32_t variant) = 0;
	// Slot 6: the scene time from which the next look fades in.
	virtual void SetChangeTime(int32_t time) = 0;
	// Slot 7: the model of that look; null for a look the model does not have.
	virtual NDb::SModel *GetModel(int32_t state, int32_t variant) = 0;
	// Slot 8: whether the model has that look.
	virtual bool IsValid(int32_t state, int32_t variant) = 0;
};

// A named place of the scene.
class ILocator : virtual public CObjectBase
{
public:
	// Slot 0: where the place stands (model-to-world matrix).
	virtual SHMatrix GetPlacement() = 0;
};

// A member of the scenery as the object set draws it.
class IArenaVisualObject : virtual public CObjectBase
{
public:
	// Slot 0: the model drawn, null for none.
	virtual NDb::SModel *GetModel() = 0;
};

// An obstacle of the combat grid.
class IArenaObstacle : virtual public CObjectBase
{
public:
	// Slot 0: the covered grid cells, as offsets from the obstacle's cell.
	virtual const nstl::vector<CVec2> &GetCells() = 0;
};

class IArenaTownBase : virtual public CObjectBase
{
public:
	// Slot 0: keeps the object (owning) with the scene.
	virtual void AddObject(CObjectBase *) {}
	// Slot 1: drops the first entry equal to the object; nothing when absent.
	virtual void RemoveObject(CObjectBase *) {}
	// Slot 2: the source in which the scene's visual objects are mirrored.
	virtual CSyncSrc<NVisit::IVisObj> *GetSyncSource() { return nullptr; }
	// Slot 3: the scenery of the arena description with that record number
	// (lights shown when the flag is set) becomes the scene; answers the new
	// object set, null when there is no such description.
	virtual CObjectBase *CreateObjectSet(int32_t, bool) { return nullptr; }
	// Slot 4: the object set, null before CreateObjectSet.
	virtual CObjectBase *GetObjectSet() { return nullptr; }
	// Slot 5: the arena description of the object set, null without one.
	virtual NDb::SArenaDesc *GetArenaDesc() { return nullptr; }
	// Slots 6, 7: the same tracker.
	virtual CRMVersionTracker *GetVersionTracker() { return nullptr; }
	virtual CRMVersionTracker *GetVersionTracker2() { return GetVersionTracker(); }
	// Slot 8: fills names with the names of the modifiable models, in scene
	// order; answers their count.
	virtual int GetModObjectNames(nstl::vector<nstl::string> *names)
	{
		names->clear();
		return 0;
	}
	// Slot 9: the first modifiable model of that exact name, null when none.
	virtual IModObject *FindModObject(const nstl::string &) { return nullptr; }
	// Slot 10: the same for the locators.
	virtual int GetLocatorNames(nstl::vector<nstl::string> *names)
	{
		names->clear();
		return 0;
	}
	// Slot 11.
	virtual ILocator *FindLocator(const nstl::string &) { return nullptr; }
	// Slot 12: the number by which views tell the scenery member apart (its
	// part id): its own number + 256 * (its place in the scene + 1); -1 for
	// an object that is not a member.
	virtual int32_t GetObjectPartId(CObjectBase *) { return -1; }
	// Slot 13: the views rebuild the object set.
	virtual void RefreshObjectSet() {}
	// Slots 14, 15: the scene's time (the arena clock of a combat); a town
	// gives it to the building models it raises.
	virtual int32_t GetTime() { return 0; }
	virtual void SetTime(int32_t) {}
};
} // namespace NWorld
