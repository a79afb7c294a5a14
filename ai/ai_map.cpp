/*
 * Keeps the hulls of the world's objects in a loose oc-tree and answers spatial queries about
 * them. CAIMapSyncDst::Sync visits changed objects, which call the Add functions; these need
 * SetCurrent to have named the entry that will own the hulls. Static hulls enter the tree at once,
 * dynamic ones at the next Update, which also moves them. Queries walk the cells, use the trace
 * index or look an owner up in pUserHulls, and sort out hulls by mask, kind and sphere before they
 * touch triangles.
 */
#include "ai/ai_map.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ai/ai_geometry_loaders.h"
#include "ai/skinner.h"
#include "ai/trace_index.h"
#include "fileio/bin_saver.h"
#include "fileio/file_requests.h"
#include "misc/class_registry.h"
#include "misc/random_gen.h"
#include "scene/animation/skin_nodes.h"
#include "world/records/db_external_records.h"

REGISTER_CLASS(NAI::CAIMap::CLASS_ID, NAI::CAIMap)

namespace NAI
{
namespace
{
// Shared by every map of the process: the oc-tree is pruned every 256th update.
uint32_t updateCounter = 0;

// The probe points of GetObjectPoint come from a generator of their own:
// drawing them from the game's generator would make picking change the game.
uint32_t NextProbeRandom()
{
	// Set up at the first call and advanced by each later one, so the maps of the process draw
	// from one sequence.
	static SIsaacState state = [] {
		SIsaacState s;
		IsaacInit(&s);
		return s;
	}();
	return IsaacNext(&state);
}

// Dividing by 2^32 maps the draw to the range from 0 to 1: a draw of 2^31 gives 0.5, the middle
// between low and high.
float ProbeCoordinate(float low, float high) { return low + (high - low) * float(double(NextProbeRandom()) / 4294967296.0); }

// The loose sphere's radius for a cell edge of 1: 0.75 x sqrt(3).
constexpr float LOOSE_RADIUS_PER_EDGE = 0.75f * 1.7320508f;

// A slot can be empty or hold a hull whose contents are already destroyed; queries must pass over
// both.
bool IsLive(const CVolumeNode::SSlot &slot) { return slot.hull && !slot.hull->IsContentsDestroyed(); }

// Visits every cell from the root whose loose bound passes the test.
// The walk below a cell that passed the test.
template <class TTest, class TVisit> void WalkChildren(CVolumeNode *cell, const TTest &test, const TVisit &visit)
{
	// No test here: the caller has already tested this cell, and testing again would only repeat
	// the work.
	visit(*cell);
	for (CObj<CVolumeNode> &child : cell->children)
	{
		CVolumeNode *next = child.GetPtr();
		if (next != nullptr && test(*next))
			WalkChildren(next, test, visit);
	}
}

// A cell that fails cuts off everything below it, so a test must pass for a cell whenever it could
// pass for something in its subtree. A null root visits nothing, which gives an empty map empty
// answers.
template <class TTest, class TVisit> void WalkCells(CVolumeNode *cell, const TTest &test, const TVisit &visit)
{
	if (cell == nullptr || !test(*cell))
		return;
	visit(*cell);
	for (CObj<CVolumeNode> &child : cell->children)
	{
		CVolumeNode *next = child.GetPtr();
		if (next != nullptr && test(*next))
			WalkChildren(next, test, visit);
	}
}

CVec3 PlacePoint(const SHMatrix &m, const CVec3 &p) { return m.TransformPoint(p).GetXYZ(); }

// Whether a sphere touches any triangle of the geometry, all in the geometry's own space.
bool SphereTouchesGeometry(const CGeometryInfo &geometry, const CVec3 &centre, float radius)
{
	// Triangles are tested one by one, not the volume they enclose, so a sphere wholly inside a
	// closed shape touches nothing. The triangle list is unpacked from the model anew at each
	// call.
	for (const auto &entry : geometry.parts)
	{
		nstl::vector<STriangle> triangles;
		GetModelTriangles(entry.second.model, &triangles);
		const nstl::vector<CVec3> &v = entry.second.vertices;
		for (const STriangle &t : triangles)
			if (t.i1 < v.size() && t.i2 < v.size() && t.i3 < v.size() && TestSphereTriangle(v[t.i1], v[t.i2], v[t.i3], centre, radius))
				return true;
	}
	return false;
}

// The sphere is in world space here, so the corners are placed before the test, once for each
// triangle that uses them.
bool PartTouchesSphere(const SHullPartRef &part, const CVec3 &centre, float radius)
{
	nstl::vector<STriangle> triangles;
	GetModelTriangles(*part.model, &triangles);
	const nstl::vector<CVec3> &v = *part.vertices;
	for (const STriangle &t : triangles)
	{
		if (t.i1 >= v.size() || t.i2 >= v.size() || t.i3 >= v.size())
			continue;
		if (TestSphereTriangle(PlacePoint(part.placement, v[t.i1]), PlacePoint(part.placement, v[t.i2]), PlacePoint(part.placement, v[t.i3]),
				centre, radius))
			return true;
	}
	return false;
}
} // namespace

CAIMap::CAIMap() = default;
CAIMap::~CAIMap() = default;

CAIMap *CreateAIMap()
{
	CAIMap *map = new CAIMap;
	// Made here and not by the constructor; a map that is loaded receives its tracker through
	// Serialize.
	map->pUserHulls = new CUserHullsTracker;
	return map;
}

CVolumeNode *CAIMap::FindCell(const CVec3 &centre, float radius)
{
	// The root is made when the first hull or tracker needs a cell. Until then it is null, and
	// code that uses pRoot has to allow for that.
	if (!pRoot)
	{
		pRoot = new CVolumeNode;
		pRoot->corner = CVec3(-128, -128, -128);
		pRoot->edge = 1024;
	}
	return pRoot->FindCell(centre, radius);
}

void CAIMap::Insert(CConvexHull *hull)
{
	// One bound serves both to choose the cell and to fill the slot, so the two agree.
	const SBound bound = hull->GetBound();
	hull->MoveToCell(FindCell(bound.centre, bound.radius), bound);
}

void CAIMap::Keep(CConvexHull *hull)
{
	// The current entry's list owns the hull, so clearing that entry lets go of the object's
	// hulls.
	if (pCurrentEntry != nullptr)
		pCurrentEntry->push_back(CObj<CObjectBase>(hull));
}

// ---- Making hulls

CObjectBase *CAIMap::AddHullFromGeometry(CObjectBase *mesh, const SHMatrix &placement, CObjectBase *record, int32_t kind, int32_t mask)
{
	NWorld::CMemObject *memObject = dynamic_cast<NWorld::CMemObject *>(mesh);
	// Flag set: the mesh keeps out of the AI geometry.
	if (pCurrentEntry == nullptr || memObject == nullptr || memObject->GetFlag() != 0)
		return nullptr;
	// Raised with the kind as asked for, since MakeKindFilter sizes its table by it and refuses
	// kinds above it. The hull itself stores at least LOWEST_HULL_KIND.
	nLargestKind = std::max(nLargestKind, kind);
	// A mesh without a record gets no owner, whereas AddAIGeometry passes the current object
	// either way.
	CObjectBase *owner = record != nullptr ? pCurrentObject : nullptr;
	// The local reference keeps the hull alive until Keep has stored it; the raw pointer returned
	// relies on the entry from then on.
	const CObj<CConvexHull> hull =
		new CStaticConvexHull(pUserHulls, new CMemGeometryInfo(memObject), placement, record, owner, mask, std::max(kind, LOWEST_HULL_KIND));
	Insert(hull);
	Keep(hull);
	return hull;
}

CObjectBase *CAIMap::AddAIGeometry(NDb::SAIGeometry *geometry, const SHMatrix &placement, CObjectBase *record, int32_t kind, int32_t mask)
{
	// Checking the file first avoids a hull in the tree whose loader could only give empty
	// geometry.
	if (pCurrentEntry == nullptr || geometry == nullptr || !IsFileAvailable(AI_GEOMETRY_FOLDER, geometry->GetRecordNumber()))
		return nullptr;
	nLargestKind = std::max(nLargestKind, kind);
	CLoadAIGeometryFromGranny *loader = GetAIGeometryShare().Get(geometry->GetRecordNumber());
	const CObj<CConvexHull> hull =
		new CStaticConvexHull(pUserHulls, loader, placement, record, pCurrentObject, mask, std::max(kind, LOWEST_HULL_KIND));
	Insert(hull);
	Keep(hull);
	return hull;
}

CObjectBase *CAIMap::AddSkinnedAIGeometry(NDb::SAIGeometry *geometry, CObjectBase *animatorObject, int32_t skeletonRecord, int32_t model,
	CObjectBase *record, int32_t kind, int32_t mask)
{
	auto *animator = dynamic_cast<CFuncBase<NAnimation::SGrannySkeletonPose> *>(animatorObject);
	if (pCurrentEntry == nullptr || geometry == nullptr || animator == nullptr || !IsFileAvailable(AI_GEOMETRY_FOLDER, geometry->GetRecordNumber()))
		return nullptr;
	const CObj<NGScene::CBind> bind = new NGScene::CBind(animator, skeletonRecord, model);
	CFileSkinPointsLoadFromGranny *skinPoints = GetSkinPointsShare().Get(geometry->GetRecordNumber());
	// The placement is the identity, so the skinned points are used as they come. CMeshBound gives
	// Update a bound for moving the hull between cells.
	const CObj<CDynamicConvexHull> hull = new CDynamicConvexHull(pUserHulls, new CSkinner(skinPoints, bind), SHMatrix::Identity(), record,
		pCurrentObject, mask, std::max(kind, LOWEST_HULL_KIND), new NGScene::CMeshBound(bind), animator);
	// Joins the tree at the next update.
	dynamicHulls.push_back(CPtr<CDynamicConvexHull>(hull.GetPtr()));
	Keep(hull);
	return hull;
}

CObjectBase *CAIMap::FindSkeletonPose(CObjectBase *object)
{
	// The answer is null when the source is unset, of another type or no longer valid.
	auto *source = dynamic_cast<NVisit::ISkeletonSource *>(pSkeletonSource.GetPtr());
	return source != nullptr && IsValidObject(pSkeletonSource) ? source->FindSkeletonPose(object) : nullptr;
}

void CAIMap::SetHullParam(CObjectBase *object, int32_t tag)
{
	CConvexHull *hull = dynamic_cast<CConvexHull *>(object);
	if (!IsValidObject(hull))
		return;
	const CGeometryInfo *geometry = hull->GetGeometry();
	if (geometry == nullptr)
		return;
	// The tag goes to each part the geometry has now, by part number; without geometry nothing is
	// tagged.
	for (const auto &entry : geometry->parts)
		hull->AddPartSelection(entry.first, tag);
}

// ---- Update

void CAIMap::Update(bool notify)
{
	++updateCounter;
	// The low eight bits are zero at counts 256, 512 and so on; the map whose call reaches such a
	// count is pruned.
	if ((updateCounter & 0xFF) == 0 && pRoot)
	{
		pRoot->PruneEmpty();
		pRoot->Touch();
	}
	for (auto it = dynamicHulls.begin(); it != dynamicHulls.end();)
	{
		CDynamicConvexHull *hull = it->GetPtr();
		if (!IsValidObject(hull))
		{
			it = dynamicHulls.erase(it);
			continue;
		}
		// Advanced before the work, so that each continue below goes on to the next hull. The
		// erase above already returned the next position.
		++it;
		bool animationChanged = false, boundChanged = false;
		hull->RefreshNodes(&animationChanged, &boundChanged);
		// Not yet in the tree: insert at the bound the geometry gives.
		if (hull->GetCell() == nullptr)
		{
			Insert(hull);
			continue;
		}
		const SBound bound = hull->HasBoundNode() ? hull->GetNodeBound() : hull->GetBound();
		// A new cell is looked for only when the bound changed. When MoveToCell returns true the
		// hull is finished; otherwise it stays in its cell and is marked below.
		if (boundChanged && hull->MoveToCell(FindCell(bound.centre, bound.radius), bound))
			continue;
		if (boundChanged || animationChanged)
		{
			CVolumeNode *cell = hull->GetCell();
			const int32_t slot = hull->GetSlot();
			// The slot still holds the old bound here, so the region the hull is leaving gets
			// marked. SetSlotBound must come after, or that region would be lost.
			if (slot >= 0 && size_t(slot) < cell->bounds.size())
				cell->MarkDirty(cell->bounds[size_t(slot)], hull->GetOwner().mask, true);
			if (boundChanged)
				hull->SetSlotBound(bound);
		}
	}
	// Trackers are told after the loop, once the dynamic hulls have their new places.
	if (notify && pRoot)
		pRoot->NotifyTrackers();
}

// ---- Kind filter

bool CAIMap::MakeKindFilter(const nstl::vector<int32_t> &kinds, nstl::vector<uint8_t> *table) const
{
	// One byte per kind, shifted by 3 so that kind -3 lands at index 0. With a largest kind of 5
	// the table has 9 entries, and kind 5 uses the last, index 8.
	table->clear();
	table->resize(size_t(std::max(nLargestKind, LOWEST_HULL_KIND) + 4), 0);
	bool any = false;
	for (int32_t kind : kinds)
	{
		// Kinds below the lowest are refused; kinds above the largest match no hull that raised it.
		if (kind < LOWEST_HULL_KIND || kind > nLargestKind)
			continue;
		(*table)[size_t(kind + 3)] = 1;
		any = true;
	}
	// False means that none of the kinds asked for can be matched, and callers then return without
	// a walk.
	return any;
}

bool CAIMap::PassesKind(const nstl::vector<uint8_t> &table, bool filtered, int32_t kind) const
{
	if (!filtered)
		return true;
	// A kind outside the table passes the filter. Kind -4 gives -1, which becomes 4294967295 as
	// unsigned and so counts as beyond the end.
	const uint32_t index = uint32_t(kind + 3);
	return index >= table.size() || table[index] != 0;
}

// ---- Queries

void CAIMap::CollectGeometry(nstl::vector<SHullGeometry> *out, int32_t mask, const nstl::vector<int32_t> &kinds)
{
	// Cleared before the filter is built, so a request that matches no kind gives an empty list
	// and not the old one.
	out->clear();
	nstl::vector<uint8_t> table;
	const bool filtered = !kinds.empty();
	if (filtered && !MakeKindFilter(kinds, &table))
		return;
	nstl::vector<SHullPartRef> owned, anonymous;
	WalkCells(
		pRoot.GetPtr(), [](const CVolumeNode &) { return true; },
		[&](CVolumeNode &cell) {
			for (const CVolumeNode::SSlot &slot : cell.slots)
				if (IsLive(slot) && (slot.maskOrLink & mask) != 0 && PassesKind(table, filtered, slot.kind))
					slot.hull->GatherParts(&owned, &anonymous);
		});
	// Owned parts come first in the result, anonymous ones after them.
	for (const nstl::vector<SHullPartRef> *list : {&owned, &anonymous})
		for (const SHullPartRef &part : *list)
		{
			// Vertices go to world space in their own order, so the part's triangle indices stay
			// right for the copy.
			SHullGeometry geometry;
			for (const CVec3 &v : *part.vertices)
				geometry.vertices.push_back(PlacePoint(part.placement, v));
			GetModelTriangles(*part.model, &geometry.triangles);
			geometry.id = part.id;
			geometry.record = part.owner->record.GetPtr();
			geometry.mask = part.owner->mask;
			out->push_back(geometry);
		}
}

void CAIMap::CollectAlongSegment(const SSegment &segment, nstl::vector<STraceInterval> *out, int32_t mask, const nstl::vector<int32_t> &kinds,
	bool mergeAnonymous)
{
	// The tracer is given the result list, and the trace calls below deliver their intervals
	// through it.
	CTracer tracer(segment.start, segment.vector, out);
	nstl::vector<uint8_t> table;
	const bool filtered = !kinds.empty();
	if (filtered && !MakeKindFilter(kinds, &table))
		return;
	// Kept per thread so that their memory is reused between queries. They still hold the last
	// query's content and must be cleared, and a nested call on the same thread would overwrite
	// them.
	static thread_local nstl::vector<SHullPartRef> owned, anonymous;
	owned.clear();
	anonymous.clear();
	if (!traceIndex)
		traceIndex = std::make_unique<CTraceIndex>();
	// Built on demand: the first trace after the tree has changed pays for a new index, and later
	// ones reuse it.
	if (!traceIndex->IsCurrent(pRoot.GetPtr()))
		traceIndex->Build(pRoot.GetPtr());
	static thread_local nstl::vector<const CTraceIndex::SSlot *> candidates;
	candidates.clear();
	traceIndex->CollectSlots(tracer, &candidates);
	for (const CTraceIndex::SSlot *slot : candidates)
		// The line test reads only the slot; the hull itself is visited last.
		if ((slot->mask & mask) != 0 && PassesKind(table, filtered, slot->kind) && tracer.TestLine(slot->centre, slot->radius) &&
			!slot->hull->IsContentsDestroyed())
			slot->hull->GatherParts(&owned, &anonymous);
	// Merging hands the anonymous parts to the tracer together in one call; otherwise each is
	// traced alone, as owned parts are in both cases.
	if (mergeAnonymous)
		TraceSegments(tracer, anonymous, true);
	else
		for (const SHullPartRef &part : anonymous)
			TraceSegment(tracer, part, true);
	for (const SHullPartRef &part : owned)
		TraceSegment(tracer, part, false);
	// A line meets few hulls: an insertion sort, stable like the merge sort
	// it stands in for, needs no buffer from the heap.
	const auto earlier = [](const STraceInterval &a, const STraceInterval &b) { return a.entry.t < b.entry.t; };
	// In the short case each interval moves forward while it is strictly earlier than the one
	// before, so equal ones keep their order. Entries at 3, 1, 2 become 1, 3, 2 and then 1, 2, 3.
	if (out->size() > 32)
		std::stable_sort(out->begin(), out->end(), earlier);
	else
		for (size_t i = 1; i < out->size(); ++i)
			for (size_t j = i; j > 0 && earlier((*out)[j], (*out)[j - 1]); --j)
				std::swap((*out)[j], (*out)[j - 1]);
}

void CAIMap::CollectInFrustum(nstl::vector<nstl::pair<CObjectBase *, int32_t>> *out, CTransformStack stack, float radiusScale, int32_t mask,
	const nstl::vector<int32_t> &kinds)
{
	// Results are appended: out is not cleared, unlike in CollectGeometry.
	nstl::vector<uint8_t> table;
	const bool filtered = !kinds.empty();
	if (filtered && !MakeKindFilter(kinds, &table))
		return;
	nstl::vector<SHullPartRef> owned, anonymous;
	WalkCells(
		pRoot.GetPtr(),
		[&](const CVolumeNode &cell) {
			const SBound loose = GetLooseBound(cell);
			return stack.IsSphereVisible(CVec4(loose.centre.x, loose.centre.y, loose.centre.z, loose.radius));
		},
		[&](CVolumeNode &cell) {
			for (size_t i = 0; i < cell.slots.size(); ++i)
			{
				// radiusScale changes the hull's sphere only, not the cell's. A hull of radius 4
				// with a scale of 0.5 is tested as radius 2, so it drops out sooner at the edge of
				// the view.
				const CVolumeNode::SSlot &slot = cell.slots[i];
				const SBound &b = cell.bounds[i];
				if (IsLive(slot) && (slot.maskOrLink & mask) != 0 && PassesKind(table, filtered, slot.kind) &&
					stack.IsSphereVisible(CVec4(b.centre.x, b.centre.y, b.centre.z, b.radius * radiusScale)))
					slot.hull->GatherParts(&owned, &anonymous);
			}
		});
	// One pair per part, so a hull with several parts appears several times.
	for (const SHullPartRef &part : owned)
		out->push_back(nstl::pair<CObjectBase *, int32_t>(part.owner->owner.GetPtr(), part.id));
	for (const SHullPartRef &part : anonymous)
		out->push_back(nstl::pair<CObjectBase *, int32_t>(nullptr, part.id));
}

bool CAIMap::GetObjectPoint(CVec3 *out, CObjectBase *owner, int32_t partId)
{
	*out = CVec3(0, 0, 0);
	if (!pUserHulls)
		return false;
	nstl::vector<CPtr<CConvexHull>> hulls;
	pUserHulls->Get(owner, &hulls);
	// Only the first hull listed for the owner is used. On failure the point stays at the zero set
	// above.
	if (hulls.empty() || !IsValid(hulls[0]))
		return false;
	CConvexHull *hull = hulls[0].GetPtr();
	const CGeometryInfo *geometry = hull->GetGeometry();
	if (geometry == nullptr)
		return false;
	// Everything below is in the geometry's own space; only the answer is placed.
	CVec3 point = geometry->bound.centre;
	// A known part number gives the centre of that part's box, which need not lie on its surface.
	// A number that is neither a part nor OBJECT_SURFACE_PART gives the centre of the whole bound.
	if (const SGeometryPart *part = geometry->FindPart(partId))
		point = GetBoxCentre(part->vertices);
	else if (partId == OBJECT_SURFACE_PART)
	{
		const SBound &bound = geometry->bound;
		const CVec3 low = bound.centre - bound.halfSize, high = bound.centre + bound.halfSize;
		CVec3 probe = point;
		// The centre is tried first, then up to nine random points in the box, ten tests in all.
		// The radius of 0.05 is in the geometry's own units, before placement.
		bool found = SphereTouchesGeometry(*geometry, probe, 0.05f);
		for (int attempt = 0; attempt < 9 && !found; ++attempt)
		{
			// Separate statements fix the order of the draws as z, y, x; as arguments of one call
			// their order would be left open.
			const float z = ProbeCoordinate(low.z, high.z);
			const float y = ProbeCoordinate(low.y, high.y);
			const float x = ProbeCoordinate(low.x, high.x);
			probe = CVec3(x, y, z);
			found = SphereTouchesGeometry(*geometry, probe, 0.05f);
		}
		// If no probe touched a triangle, the centre of the bound remains the answer.
		if (found)
			point = probe;
	}
	*out = PlacePoint(hull->GetPlacement(), point);
	return true;
}

void CAIMap::GetObjectPartsNear(nstl::vector<int32_t> *out, const CVec3 &point, CObjectBase *owner, float distance)
{
	out->clear();
	if (!pUserHulls)
		return;
	nstl::vector<CPtr<CConvexHull>> hulls;
	pUserHulls->Get(owner, &hulls);
	if (hulls.empty() || !IsValid(hulls[0]))
		return;
	const CGeometryInfo *geometry = hulls[0]->GetGeometry();
	if (geometry == nullptr)
		return;
	// Distance is measured in world space to the centre of the part's box, so a large part with a
	// near surface but a far centre is left out. A centre at exactly the given distance is left
	// out too.
	for (const auto &entry : geometry->parts)
		if (Length(PlacePoint(hulls[0]->GetPlacement(), GetBoxCentre(entry.second.vertices)) - point) < distance)
			out->push_back(entry.first);
}

bool CAIMap::TestSphere(const CVec3 &centre, float radius, int32_t mask, CObjectBase *excluded)
{
	nstl::vector<SHullPartRef> owned, anonymous;
	const auto touches = [&](const CVec3 &c, float r) {
		// Comparing squares saves the root. Spheres that just touch do not count: radii 2 and 3 at
		// distance 5 give 25 > 25, which is false.
		const float sum = r + radius;
		return sum * sum > Length2(c - centre);
	};
	WalkCells(
		pRoot.GetPtr(),
		[&](const CVolumeNode &cell) {
			const SBound loose = GetLooseBound(cell);
			return touches(loose.centre, loose.radius);
		},
		[&](CVolumeNode &cell) {
			for (size_t i = 0; i < cell.slots.size(); ++i)
				if (IsLive(cell.slots[i]) && (cell.slots[i].maskOrLink & mask) != 0 && touches(cell.bounds[i].centre, cell.bounds[i].radius))
					cell.slots[i].hull->GatherParts(&owned, &anonymous);
		});
	for (const nstl::vector<SHullPartRef> *list : {&owned, &anonymous})
		for (const SHullPartRef &part : *list)
		{
			// The excluded owner is dropped before its triangles are unpacked. Parts without an
			// owner can never be excluded.
			if (excluded != nullptr && part.owner->owner.GetPtr() == excluded)
				continue;
			if (PartTouchesSphere(part, centre, radius))
				return true;
		}
	return false;
}

void CAIMap::AddTracker(IAIMapTracker *tracker, const SBound &bound, int32_t mask, uint8_t flag)
{
	// Trackers are placed by the same FindCell as hulls, so adding one to an empty map creates the
	// root.
	CVolumeNode *cell = FindCell(bound.centre, bound.radius);
	CVolumeNode::STrackerRecord record;
	record.tracker = tracker;
	record.bound = bound;
	record.mask = mask;
	record.flag = flag;
	cell->trackers.push_back(record);
	// The union of the masks of the trackers added.
	nTrackerMask |= mask;
}

void CAIMap::CollectHulls(nstl::vector<CPtr<CConvexHull>> *out, const SBound &bound, int32_t mask, int32_t excludedMask)
{
	WalkCells(
		pRoot.GetPtr(), [&](const CVolumeNode &cell) { return BoundsOverlap(GetLooseBound(cell), bound); },
		[&](CVolumeNode &cell) {
			for (size_t i = 0; i < cell.slots.size(); ++i)
			{
				// A hull must share a bit with mask and none with excludedMask. With mask 1 and
				// excludedMask 4, a slot of 3 is taken and a slot of 5 is not. Hulls are appended,
				// and only bounds are compared, not triangles.
				const CVolumeNode::SSlot &slot = cell.slots[i];
				if (IsLive(slot) && (slot.maskOrLink & mask) != 0 && (slot.maskOrLink & excludedMask) == 0 &&
					BoundsOverlap(cell.bounds[i], bound))
					out->push_back(slot.hull);
			}
		});
}

// The trace index is not saved, as it is built on demand, and neither are the current entry and
// object, which matter only during a visit.
int CAIMap::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pRoot);
	saver.Add(3, &dynamicHulls);
	saver.Add(4, &nTrackerMask);
	saver.Add(5, &nLargestKind);
	saver.AddObj(6, &pUserHulls);
	return 0;
}

// ---- Synchronisation

void CAIMap::DropHulls()
{
	// Hulls are gathered first and destroyed afterwards, because destroying one takes it out of
	// its cell and would change the slots under the walk.
	nstl::vector<CPtr<CConvexHull>> hulls;
	WalkCells(
		pRoot.GetPtr(), [](const CVolumeNode &) { return true; },
		[&](CVolumeNode &cell) {
			for (const CVolumeNode::SSlot &slot : cell.slots)
				if (IsLive(slot))
					hulls.push_back(slot.hull.GetPtr());
		});
	// Dynamic hulls that no Update has placed yet are in no cell, so the walk misses them. One
	// that is in the tree is listed twice, so validity has to be tested just before each
	// destruction.
	for (const CPtr<CDynamicConvexHull> &hull : dynamicHulls)
		hulls.push_back(hull.GetPtr());
	// Each leaves its cell and the owners' index as it goes.
	for (const CPtr<CConvexHull> &hull : hulls)
		if (IsValidObject(hull))
			hull->ForceDestroyContents();
	dynamicHulls.clear();
}

void CAIMapSyncDst::Init(CSyncSrc<NVisit::IVisObj> *source, CAIMap *map)
{
	pSource = source;
	pMap = map;
	// The value -1 marks a destination that has not synchronised yet; Sync drops the map's earlier
	// hulls when it sees it.
	nLastStamp = -1;
	entries.clear();
}

void CAIMapSyncDst::Sync()
{
	// Without both ends nothing is read and the stamp stays, so no change is lost.
	if (!IsValid(pSource) || !IsValid(pMap))
		return;
	// The first synchronisation visits every object from the start: the hulls
	// of an earlier one (those a loaded map holds, which no entry owns) would
	// stand twice beside the new ones. Dropped here, not at Init, since a map
	// being loaded gets its hulls only after its destination is attached.
	if (nLastStamp < 0)
		pMap->DropHulls();
	pSource->ReadChanges(&nLastStamp, [&](int32_t index, NVisit::IVisObj *object) {
		if (index < 0)
			return;
		// Entries are found by object index. Growing the list can move them in memory, so it
		// happens before the address of one is handed to SetCurrent.
		if (entries.size() <= size_t(index))
			entries.resize(size_t(index) + 1);
		// The object's old hulls are released before it is visited again. For an object that is
		// gone the entry just stays empty.
		entries[size_t(index)].clear();
		if (!IsValidObject(object))
			return;
		pMap->SetCurrent(&entries[size_t(index)], object);
		object->Visit(static_cast<NVisit::IAIVisitor *>(pMap.GetPtr()));
		// Reset at once, so that the Add functions refuse calls outside a visit and the map keeps
		// no pointer to an entry that a later resize could move.
		pMap->SetCurrent(nullptr, nullptr);
	});
}
} // namespace NAI
