#pragma once
// The shapes of the AI map: convex hulls (a placed reference to an AI
// geometry), the loose oc-tree cells that store them with their bounds,
// trackers and dirty regions, and the index from an owner object to its hulls.
#include <cstdint>

#include "ai/geometry_info.h"
#include "ai/trace.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"
#include "misc/transform_stack.h"
#include "scene/octree.h"

namespace NAI
{
class CVolumeNode;
class CUserHullsTracker;

// The observer of a region of the map; told when hulls change inside it.
class IAIMapTracker : public CObjectBase
{
public:
	virtual void OnAreaChanged() = 0;
};

// Whether two bounds overlap: spheres and boxes both.
bool BoundsOverlap(const SBound &a, const SBound &b);
// The loose bound of a cell: centre of the cube, radius 0.75 x sqrt(3) x edge on every axis.
SBound GetLooseBound(const CVolumeNode &cell);

// A selected part and the id it reports.
struct SPartTag
{
	int32_t id = 0;
	int32_t tag = 0;
};

class CConvexHull : public CObjectBase
{
public:
	CConvexHull() = default;
	CConvexHull(CUserHullsTracker *index, CPtrFuncBase<CGeometryInfo> *geometryNode, const SHMatrix &placement, CObjectBase *record,
		CObjectBase *ownerObject, int32_t mask, int32_t kind);
	~CConvexHull() override;
	CObjectBase *Clone() const override { return nullptr; }

	// The geometry, refreshed and recalculated when missing (null without a node).
	CGeometryInfo *GetGeometry();
	// Centre placed, radius the farthest corner of the placed box, half-size the radius.
	SBound GetBound();
	// False when the cell is the current one; else leaves the old cell and takes a slot in the new.
	bool MoveToCell(CVolumeNode *cell, const SBound &bound);
	// Stores the bound in the cell's table and marks it dirty.
	void SetSlotBound(const SBound &bound);
	// The parts that count, owned ones into owned, anonymous ones into anonymous.
	void GatherParts(nstl::vector<SHullPartRef> *owned, nstl::vector<SHullPartRef> *anonymous);
	void AddPartSelection(int32_t id, int32_t tag) { selection.push_back(SPartTag{id, tag}); }

	const SHullOwner &GetOwner() const { return owner; }
	const SHMatrix &GetPlacement() const { return placement; }
	CVolumeNode *GetCell() const { return cell.GetPtr(); }
	int32_t GetSlot() const { return nSlot; }

	int Serialize(IBinSaver &saver) override;

protected:
	void Leave();

	CPtr<CVolumeNode> cell;
	CObj<CPtrFuncBase<CGeometryInfo>> geometry;
	SHMatrix placement;
	nstl::vector<SPartTag> selection;
	SHullOwner owner;
	int32_t nSlot = -1;
	CPtr<CUserHullsTracker> userHulls;
};

class CStaticConvexHull : public CConvexHull
{
	OBJECT_NOCOPY_METHODS(CStaticConvexHull);

public:
	static constexpr uint32_t CLASS_ID = 0x2942160;
	using CConvexHull::CConvexHull;
	CStaticConvexHull() = default;
};

class CDynamicConvexHull : public CConvexHull
{
	OBJECT_NOCOPY_METHODS(CDynamicConvexHull);

public:
	static constexpr uint32_t CLASS_ID = 0x2942161;
	CDynamicConvexHull() = default;
	CDynamicConvexHull(CUserHullsTracker *index, CPtrFuncBase<CGeometryInfo> *geometryNode, const SHMatrix &placement, CObjectBase *record,
		CObjectBase *ownerObject, int32_t mask, int32_t kind, CFuncBase<SBound> *boundNode, CVersioningBase *animator);

	// Refreshes both nodes; answers whether the animation and the bound changed since the last call.
	void RefreshNodes(bool *animationChanged, bool *boundChanged);
	const SBound &GetNodeBound() const { return bound.GetNode()->GetValue(); }
	bool HasBoundNode() const { return bound.GetNode() != nullptr; }

	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<SBound>> bound;
	CNodeWatch<CVersioningBase> animator;
};

class CVolumeNode : public COcTreeNode<CVolumeNode, 4>
{
	OBJECT_NOCOPY_METHODS(CVolumeNode);

public:
	static constexpr uint32_t CLASS_ID = 0x1071140;

	struct SSlot
	{
		CPtr<CConvexHull> hull;
		int32_t maskOrLink = 0;
		int32_t kind = 0;
		int Serialize(IBinSaver &saver);
	};
	struct STrackerRecord
	{
		CPtr<IAIMapTracker> tracker;
		SBound bound;
		int32_t mask = 0;
		uint8_t flag = 0;
		int Serialize(IBinSaver &saver);
	};

	bool IsEmpty() override;
	int Serialize(IBinSaver &saver) override;

	int32_t AddSlot(CConvexHull *hull, const SBound &bound, int32_t mask, int32_t kind);
	void RemoveSlot(int32_t index);
	// Marks b dirty with mask m in this cell and the overlapping cells below it (from the root when climb is set).
	void MarkDirty(const SBound &b, int32_t m, bool climb);
	// Tells the trackers whose regions changed, clearing the dirty marks.
	void NotifyTrackers();
	CVolumeNode *GetRoot();

	nstl::vector<SSlot> slots;
	nstl::vector<SBound> bounds;
	nstl::list<STrackerRecord> trackers;
	int32_t nFreeHead = -1;
	SBound dirtyBound;
	int32_t nDirtyMask = 0;

	// A box around the spheres of every hull stored in or below the cell
	// since it was made: it only grows, so it always holds them, and segment
	// queries skip subtrees whose box the line misses (a cell that never
	// held a hull has none). Not saved: a loaded cell is always entered.
	CVec3 contentMin = CVec3(1e38f, 1e38f, 1e38f);
	CVec3 contentMax = CVec3(-1e38f, -1e38f, -1e38f);
	bool bContentKnown = false;
	bool bLoaded = false;
	// Grows the boxes of this cell and its ancestors by the sphere.
	void GrowContent(const CVec3 &centre, float radius);
	// Moved on the root by every change of a slot below it, so flat copies
	// of the tree know when they are stale. Not saved.
	uint32_t nGeneration = 0;
	void Touch() { ++GetRoot()->nGeneration; }
};

class CUserHullsTracker : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CUserHullsTracker);

public:
	static constexpr uint32_t CLASS_ID = 0x1443110;

	void Add(CObjectBase *owner, CConvexHull *hull);
	void Remove(CObjectBase *owner, CConvexHull *hull);
	void Get(CObjectBase *owner, nstl::vector<CPtr<CConvexHull>> *hulls) const;
	int Serialize(IBinSaver &saver) override;

private:
	nstl::hash_map<CObjectBase *, nstl::vector<CPtr<CConvexHull>>> owners{10};
};
} // namespace NAI
