#pragma once
// A floor of the adventure map: the objects placed on it (its terrain
// included) and, as plain references into them, the interactive objects
// (visited objects and heroes), the ownable ones and the ones with a weekly
// update. Its synchronisation source mirrors its visible objects to the views.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/rm_base.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CAdvMapFloor : public IAdvMapFloor, public CRMBase
{
	OBJECT_BASIC_METHODS(CAdvMapFloor);

public:
	static constexpr uint32_t CLASS_ID = 0x16125D00;

	CAdvMapFloor() = default;
	// Registers with the tracker, creates the source and enters it as a
	// foreign object of the tracker.
	explicit CAdvMapFloor(CRMVersionTracker *tracker);

	CWorldSyncSrc *GetSyncSource() override { return pSyncSrc; }
	void AddObject(CObjectBase *object) override;
	void RemoveObject(CObjectBase *object) override;
	const nstl::vector<CObj<CObjectBase>> &GetObjects() override { return objects; }
	const nstl::vector<CPtr<IAdvMapObject>> &GetInteractiveObjects() override { return interactive; }
	const nstl::vector<CPtr<IAdvMapFlagged>> &GetFlaggedObjects() override { return flagged; }
	const nstl::vector<CPtr<IAdvMapWeeklyUpdate>> &GetWeeklyObjects() override { return weekly; }
	ITerrain *GetTerrain() override { return pTerrain; }
	void SetTerrain(ITerrain *terrain) override;

	// Chunk 1 the world-object part, 2 the source, 3 the objects, 4 the
	// terrain, 5 the interactive, 6 the flagged, 7 the weekly objects.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CWorldSyncSrc> pSyncSrc;
	nstl::vector<CObj<CObjectBase>> objects;
	CObj<ITerrain> pTerrain;
	nstl::vector<CPtr<IAdvMapObject>> interactive;
	nstl::vector<CPtr<IAdvMapFlagged>> flagged;
	nstl::vector<CPtr<IAdvMapWeeklyUpdate>> weekly;
};
} // namespace NWorld
