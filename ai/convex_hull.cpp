/*
 * Stores placed hulls in the cells of a loose oc-tree and links each hull to both its cell slot
 * and its owner's list. A hull joins the owner list on construction and a cell through MoveToCell,
 * and Leave undoes both when it dies. Adding, moving or removing a hull marks a dirty region from
 * the root downwards and raises the root's generation. NotifyTrackers later passes the gathered
 * regions to the observers and clears them, so changes made between two calls are told together.
 */
#include "ai/convex_hull.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "gfx/bound_box.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NAI::CStaticConvexHull::CLASS_ID, NAI::CStaticConvexHull)
REGISTER_CLASS(NAI::CDynamicConvexHull::CLASS_ID, NAI::CDynamicConvexHull)
REGISTER_CLASS(NAI::CVolumeNode::CLASS_ID, NAI::CVolumeNode)
REGISTER_CLASS(NAI::CUserHullsTracker::CLASS_ID, NAI::CUserHullsTracker)

namespace NAI
{
// The sphere test runs first, on squared lengths to spare a root, and the boxes then decide.
// Touching counts as overlap: radii 1 and 2 with centres 3 apart give 9 > 9, which is false, so
// the pair goes on to the box test.
bool BoundsOverlap(const SBound &a, const SBound &b)
{
	const CVec3 d = a.centre - b.centre;
	const float r = a.radius + b.radius;
	if (Length2(d) > r * r)
		return false;
	return std::fabs(d.x) <= a.halfSize.x + b.halfSize.x && std::fabs(d.y) <= a.halfSize.y + b.halfSize.y &&
		std::fabs(d.z) <= a.halfSize.z + b.halfSize.z;
}

SBound GetLooseBound(const CVolumeNode &cell)
{
	const CVec4 sphere = cell.GetBoundSphere();
	SBound bound;
	bound.centre = sphere.GetXYZ();
	bound.radius = sphere.w;
	bound.halfSize = CVec3(sphere.w, sphere.w, sphere.w);
	return bound;
}

// ---- Hulls

CConvexHull::CConvexHull(CUserHullsTracker *index, CPtrFuncBase<CGeometryInfo> *geometryNode, const SHMatrix &place, CObjectBase *record,
	CObjectBase *ownerObject, int32_t mask, int32_t kind)
	: geometry(geometryNode), placement(place), userHulls(index)
{
	owner.owner = ownerObject;
	owner.record = record;
	owner.mask = mask;
	owner.kind = kind;
	// An owner of null is a key like any other here, so ownerless hulls share one list. Leave must
	// remove with the same key.
	if (IsValid(userHulls))
		userHulls->Add(ownerObject, this);
}

CConvexHull::~CConvexHull() { Leave(); }

// Clearing both pointers at the end makes a second call do nothing. nSlot keeps its old number,
// which means nothing without a cell.
void CConvexHull::Leave()
{
	if (IsValid(userHulls))
		userHulls->Remove(owner.owner.GetPtr(), this);
	if (IsValid(cell))
		cell->RemoveSlot(nSlot);
	userHulls = nullptr;
	cell = nullptr;
}

CGeometryInfo *CConvexHull::GetGeometry()
{
	if (!geometry)
		return nullptr;
	geometry->Refresh();
	return geometry->GetValue();
}

SBound CConvexHull::GetBound()
{
	SBound result;
	const CGeometryInfo *value = GetGeometry();
	// Without geometry the caller gets a default bound, not an error.
	if (value == nullptr)
		return result;
	result.centre = placement.TransformPoint(value->bound.centre).GetXYZ();
	result.radius = std::sqrt(GetBoxCornerDist2(value->bound, placement));
	// The box is a cube around the sphere, so it holds the hull however the placement turns it.
	result.halfSize = CVec3(result.radius, result.radius, result.radius);
	return result;
}

// When the cell stays the same the new bound is not stored, so the caller has to follow a false
// answer with SetSlotBound if the hull moved. newCell is dereferenced and must be a real cell.
bool CConvexHull::MoveToCell(CVolumeNode *newCell, const SBound &bound)
{
	if (newCell == cell.GetPtr())
		return false;
	// The old slot has to be freed before nSlot is overwritten below, as that number is the only
	// way back to it.
	if (IsValid(cell))
		cell->RemoveSlot(nSlot);
	cell = newCell;
	nSlot = newCell->AddSlot(this, bound, owner.mask, owner.kind);
	return true;
}

void CConvexHull::SetSlotBound(const SBound &bound)
{
	if (!IsValid(cell) || nSlot < 0 || size_t(nSlot) >= cell->bounds.size())
		return;
	cell->bounds[size_t(nSlot)] = bound;
	cell->MarkDirty(bound, owner.mask, true);
	// The hull may have moved within its cell: the subtree boxes must still hold it.
	cell->GrowContent(bound.centre, bound.radius);
	// The cell did not change, but copies of the tree hold the old bound and must learn that they
	// are stale.
	cell->Touch();
}

// The gathered references point into the geometry value and at this hull's owner field, so use
// them only while the hull lives and its geometry is not recalculated.
void CConvexHull::GatherParts(nstl::vector<SHullPartRef> *owned, nstl::vector<SHullPartRef> *anonymous)
{
	const CGeometryInfo *value = GetGeometry();
	if (value == nullptr)
		return;
	nstl::vector<SHullPartRef> *out = owner.owner.GetPtr() != nullptr ? owned : anonymous;
	const auto add = [&](const SGeometryPart &part, int32_t id) {
		out->push_back(SHullPartRef{&part.vertices, &part.model, placement, &owner, id});
	};
	if (selection.empty())
	{
		for (const auto &entry : value->parts)
			add(entry.second, entry.first);
		return;
	}
	// A selected part reports its tag instead of its own id: the pair {3, 7} yields part 3 under
	// id 7. Ids the geometry lacks are passed over silently.
	for (const SPartTag &tag : selection)
		if (const SGeometryPart *part = value->FindPart(tag.id))
			add(*part, tag.tag);
}

namespace
{
// A database record goes as its class id and number; anything else an object
// passes (a world object standing for itself) as an object pointer.
void SerializeOwnerRecord(IBinSaver &saver, CPtr<CObjectBase> *record)
{
	NDb::CResource *resource = dynamic_cast<NDb::CResource *>(record->GetPtr());
	const bool stored = resource != nullptr && resource->GetRecordNumber() > 0;
	NDb::CRecordRef<NDb::CResource> ref(stored ? resource : nullptr);
	// At most one of the two references is set, yet both chunks are written. Reading can therefore
	// take the record if there is one and fall back to the pointer.
	CPtr<CObjectBase> other(stored ? nullptr : record->GetPtr());
	saver.AddRecordRef(3, &ref);
	saver.AddPtr(6, &other);
	if (saver.IsReading())
		*record = ref ? static_cast<CObjectBase *>(ref.GetPtr()) : other.GetPtr();
}
} // namespace

int CConvexHull::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &cell);
	saver.AddObj(3, &geometry);
	saver.DataChunk(4, &placement, 64, 1);
	saver.AddRawVector(5, &selection);
	if (saver.StartChunk(6, 1))
	{
		saver.AddPtr(2, &owner.owner);
		// This writes chunks 3 and 6 inside the enclosing chunk, so they do not clash with chunks
		// 3 and 6 of the hull itself. Numbers 4 and 5 below stay free of them.
		SerializeOwnerRecord(saver, &owner.record);
		saver.Add(4, &owner.kind);
		saver.Add(5, &owner.mask);
		saver.FinishChunk();
	}
	saver.Add(7, &nSlot);
	saver.AddPtr(8, &userHulls);
	return 0;
}

CDynamicConvexHull::CDynamicConvexHull(CUserHullsTracker *index, CPtrFuncBase<CGeometryInfo> *geometryNode, const SHMatrix &place,
	CObjectBase *record, CObjectBase *ownerObject, int32_t mask, int32_t kind, CFuncBase<SBound> *boundNode, CVersioningBase *animatorNode)
	: CConvexHull(index, geometryNode, place, record, ownerObject, mask, kind), bound(boundNode), animator(animatorNode)
{
}

void CDynamicConvexHull::RefreshNodes(bool *animationChanged, bool *boundChanged)
{
	*animationChanged = animator.Refresh();
	*boundChanged = bound.Refresh();
}

int CDynamicConvexHull::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		CConvexHull::Serialize(saver);
		saver.FinishChunk();
	}
	// The watches are not saved themselves, only their nodes. The locals carry the nodes both
	// ways, and after reading they must be put back through SetNode.
	CObj<CFuncBase<SBound>> boundNode = bound.GetNode();
	CObj<CVersioningBase> animatorNode = animator.GetNode();
	saver.AddObj(2, &boundNode);
	saver.AddObj(3, &animatorNode);
	if (saver.IsReading())
	{
		bound.SetNode(boundNode);
		animator.SetNode(animatorNode);
	}
	return 0;
}

// ---- Cells

int CVolumeNode::SSlot::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &hull);
	// Holds the hull's mask while the slot is taken and the index of the next free slot while it
	// is empty, -1 ending the chain.
	saver.Add(3, &maskOrLink);
	saver.Add(4, &kind);
	return 0;
}

int CVolumeNode::STrackerRecord::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &tracker);
	saver.DataChunk(3, &bound, 28, 1);
	saver.Add(4, &mask);
	saver.Add(5, &flag);
	return 0;
}

CVolumeNode *CVolumeNode::GetRoot()
{
	CVolumeNode *cell = this;
	while (IsValid(cell->parent))
		cell = cell->parent.GetPtr();
	return cell;
}

// Freed slots are reused last freed first. With three slots, after removing 1 and then 0, the next
// hulls take 0, then 1, and a third is appended as 3. Indexes of the other hulls never shift,
// which is what lets a hull keep nSlot.
int32_t CVolumeNode::AddSlot(CConvexHull *hull, const SBound &bound, int32_t mask, int32_t kind)
{
	int32_t index;
	if (nFreeHead >= 0 && size_t(nFreeHead) < slots.size())
	{
		index = nFreeHead;
		// The link has to be read here, before the mask overwrites the same field.
		nFreeHead = slots[size_t(index)].maskOrLink;
	}
	else
	{
		index = int32_t(slots.size());
		// slots and bounds run in parallel by index and must grow together.
		slots.push_back(SSlot());
		bounds.push_back(SBound());
	}
	SSlot &slot = slots[size_t(index)];
	slot.hull = hull;
	slot.maskOrLink = mask;
	slot.kind = kind;
	bounds[size_t(index)] = bound;
	MarkDirty(bound, mask, true);
	GrowContent(bound.centre, bound.radius);
	Touch();
	return index;
}

void CVolumeNode::GrowContent(const CVec3 &centre, float radius)
{
	const CVec3 low = centre - CVec3(radius, radius, radius), high = centre + CVec3(radius, radius, radius);
	for (CVolumeNode *cell = this; cell != nullptr; cell = IsValid(cell->parent) ? cell->parent.GetPtr() : nullptr)
	{
		// A loaded cell (and so every cell above it) knows nothing of the hulls below it.
		if (cell->bLoaded)
			break;
		// A fresh box is inverted, with its minimum at 1e38 and maximum at -1e38, so the first
		// sphere sets both ends.
		cell->contentMin = CVec3(std::min(cell->contentMin.x, low.x), std::min(cell->contentMin.y, low.y), std::min(cell->contentMin.z, low.z));
		cell->contentMax = CVec3(std::max(cell->contentMax.x, high.x), std::max(cell->contentMax.y, high.y), std::max(cell->contentMax.z, high.z));
		cell->bContentKnown = true;
	}
}

void CVolumeNode::RemoveSlot(int32_t index)
{
	// Refusing an empty slot matters: freeing it twice would make the free list loop on itself.
	if (index < 0 || size_t(index) >= slots.size() || !slots[size_t(index)].hull)
		return;
	SSlot &slot = slots[size_t(index)];
	// Must come before the slot is cleared, since the mask field is about to become a link. The
	// content boxes are left as they are, because they only grow.
	MarkDirty(bounds[size_t(index)], slot.maskOrLink, true);
	slot.hull = nullptr;
	slot.maskOrLink = nFreeHead;
	nFreeHead = index;
	Touch();
}

void CVolumeNode::MarkDirty(const SBound &b, int32_t m, bool climb)
{
	if (climb)
	{
		// Starts over at the root because the loose bounds of neighbouring cells overlap, so a
		// change can concern cells outside this branch.
		GetRoot()->MarkDirty(b, m, false);
		return;
	}
	if (!BoundsOverlap(GetLooseBound(*this), b))
		return;
	// dirtyBound means something only while the mask is nonzero.
	if (nDirtyMask != 0)
	{
		const CVec3 d = dirtyBound.centre - b.centre;
		const bool contains = dirtyBound.halfSize.x - b.halfSize.x >= std::fabs(d.x) && dirtyBound.halfSize.y - b.halfSize.y >= std::fabs(d.y) &&
			dirtyBound.halfSize.z - b.halfSize.z >= std::fabs(d.z);
		if ((m & ~nDirtyMask) == 0 && contains)
			return;
		// Changes merge into one enclosing box, which may cover untouched ground. Centres 0 and 4
		// on x with half-size 1 give -1 to 5, that is centre 2 and half-size 3.
		SBox box;
		box.Add(dirtyBound.centre - dirtyBound.halfSize);
		box.Add(dirtyBound.centre + dirtyBound.halfSize);
		box.Add(b.centre - b.halfSize);
		box.Add(b.centre + b.halfSize);
		dirtyBound = box.GetBound();
		nDirtyMask |= m;
	}
	else
	{
		dirtyBound = b;
		nDirtyMask = m;
	}
	for (CObj<CVolumeNode> &child : children)
		if (child)
			child->MarkDirty(b, m, false);
}

void CVolumeNode::NotifyTrackers()
{
	// Marks spread from the root down, so a clean cell has no marked cells below it and the whole
	// branch can be skipped.
	if (nDirtyMask == 0)
		return;
	for (auto it = trackers.begin(); it != trackers.end();)
	{
		// The mask is tested before validity, so an expired tracker with another mask stays listed
		// until a matching change or IsEmpty drops it.
		if ((it->mask & nDirtyMask) == 0)
		{
			++it;
			continue;
		}
		if (!IsValid(it->tracker))
		{
			it = trackers.erase(it);
			continue;
		}
		if (BoundsOverlap(it->bound, dirtyBound))
			it->tracker->OnAreaChanged();
		++it;
	}
	nDirtyMask = 0;
	for (CObj<CVolumeNode> &child : children)
		if (child)
			child->NotifyTrackers();
}

// Not a pure query: when no hull is left it also drops expired trackers, so that they do not keep
// the cell occupied. Freed slots do not count as content.
bool CVolumeNode::IsEmpty()
{
	for (const SSlot &slot : slots)
		if (slot.hull)
			return false;
	for (auto it = trackers.begin(); it != trackers.end();)
	{
		if (!IsValid(it->tracker))
			it = trackers.erase(it);
		else
			++it;
	}
	return trackers.empty();
}

int CVolumeNode::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		COcTreeNode<CVolumeNode, 4>::Serialize(saver);
		saver.FinishChunk();
	}
	saver.AddVector(2, &slots);
	saver.AddRawVector(3, &bounds);
	saver.Add(4, &trackers);
	saver.Add(5, &nFreeHead);
	saver.DataChunk(6, &dirtyBound, 28, 1);
	saver.Add(7, &nDirtyMask);
	if (saver.IsReading())
	{
		// Damaged tables must not index out of range: one bound per slot and
		// a free list made again from the empty slots.
		bounds.resize(slots.size());
		// The head just read is discarded. Counting down leaves the lowest empty slot in front:
		// with 1 and 3 empty, slot 3 links to -1, slot 1 links to 3, and the head is 1.
		nFreeHead = -1;
		for (size_t i = slots.size(); i-- > 0;)
			if (!slots[i].hull)
			{
				slots[i].maskOrLink = nFreeHead;
				nFreeHead = int32_t(i);
			}
		// The negated comparison also catches NaN, which a plain edge <= 0 would let through.
		if (!(edge > 0) || !std::isfinite(edge))
			edge = 4;
		bLoaded = true;
	}
	return 0;
}

// ---- Owners' hulls

void CUserHullsTracker::Add(CObjectBase *owner, CConvexHull *hull) { owners[owner].push_back(hull); }

void CUserHullsTracker::Remove(CObjectBase *owner, CConvexHull *hull)
{
	const auto found = owners.find(owner);
	if (found == owners.end())
		return;
	nstl::vector<CPtr<CConvexHull>> &hulls = found->second;
	// Add does not look for duplicates, so one Remove takes out one entry.
	for (size_t i = 0; i < hulls.size(); ++i)
		if (hulls[i].GetPtr() == hull)
		{
			hulls.erase(hulls.begin() + i);
			break;
		}
	// Dropping the empty list keeps the index from gathering owners that have no hulls.
	if (hulls.empty())
		owners.erase(owner);
}

void CUserHullsTracker::Get(CObjectBase *owner, nstl::vector<CPtr<CConvexHull>> *hulls) const
{
	hulls->clear();
	const auto found = owners.find(owner);
	if (found != owners.end())
		*hulls = found->second;
}

int CUserHullsTracker::Serialize(IBinSaver &saver)
{
	if (!saver.StartChunk(2, 1))
		return 0;
	int32_t count = int32_t(owners.size());
	int32_t buckets = int32_t(owners.bucket_count());
	saver.DataChunk(3, &count, 4, 1);
	saver.DataChunk(4, &buckets, 4, 1);
	if (saver.IsReading())
	{
		owners.clear();
		// Each entry takes two chunks, the key and the list, hence the factor 2. A count that is
		// negative or too large for the data is read as zero.
		if (count < 0 || !saver.CanHoldElements(count, 2 * NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
			count = 0;
		for (int i = 1; i <= count; ++i)
		{
			CPtr<CObjectBase> key;
			saver.AddPtr(1, &key, i);
			nstl::vector<CPtr<CConvexHull>> hulls;
			saver.AddVector(2, &hulls, i);
			nstl::vector<CPtr<CConvexHull>> &entry = owners[key.GetPtr()];
			// Appending instead of assigning keeps all the hulls when several keys load as the
			// same pointer, for instance as null.
			for (const CPtr<CConvexHull> &hull : hulls)
				entry.push_back(hull);
		}
	}
	else
	{
		int i = 0;
		for (auto &entry : owners)
		{
			// Entries are numbered from 1, matching the reading loop.
			++i;
			CPtr<CObjectBase> key = entry.first;
			saver.AddPtr(1, &key, i);
			saver.AddVector(2, &entry.second, i);
		}
	}
	saver.FinishChunk();
	return 0;
}
} // namespace NAI
