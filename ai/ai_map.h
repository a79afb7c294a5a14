#pragma once
// The AI map: the collision and picking shapes of every visual object of one
// world view, kept as convex hulls in a loose oc-tree, and the spatial
// questions the screens ask of them (geometry by mask and kind, intervals
// along a segment, parts in a frustum, sphere contact, hulls in a bound,
// points on an object). Visual objects describe their shapes through the
// world's AI visitor seam, which the map implements; its synchronisation
// destination runs their Visit whenever they change.
#include <cstdint>

#include <memory>

#include "ai/convex_hull.h"
#include "misc/nstl/vector.h"
#include "world/state/sync_source.h"
#include "world/view/render_visitor.h"

namespace NAI
{
struct SHullGeometry
{
	nstl::vector<CVec3> vertices; // world space
	nstl::vector<STriangle> triangles;
	int32_t id = 0;
	CObjectBase *record = nullptr;
	int32_t mask = 0;
};

// A segment: start and vector (t = 1 is the end).
struct SSegment
{
	CVec3 start;
	CVec3 vector;
};

// Kinds filter queries; every kind is at least -3. An empty list accepts every kind.
constexpr int32_t LOWEST_HULL_KIND = -3;
// The part id that asks GetObjectPoint for a point on the object's surface.
constexpr int32_t OBJECT_SURFACE_PART = -100;

class IAIMap : public CObjectBase
{
public:
	virtual void Update(bool notify) = 0;
	virtual void CollectGeometry(nstl::vector<SHullGeometry> *out, int32_t mask, const nstl::vector<int32_t> &kinds) = 0;
	virtual void CollectAlongSegment(const SSegment &segment, nstl::vector<STraceInterval> *out, int32_t mask,
		const nstl::vector<int32_t> &kinds, bool mergeAnonymous) = 0;
	virtual void CollectInFrustum(nstl::vector<nstl::pair<CObjectBase *, int32_t>> *out, CTransformStack stack, float radiusScale,
		int32_t mask, const nstl::vector<int32_t> &kinds) = 0;
	virtual bool GetObjectPoint(CVec3 *out, CObjectBase *owner, int32_t part) = 0;
	virtual void GetObjectPartsNear(nstl::vector<int32_t> *out, const CVec3 &point, CObjectBase *owner, float distance) = 0;
	virtual bool TestSphere(const CVec3 &centre, float radius, int32_t mask, CObjectBase *excluded) = 0;
	virtual void AddTracker(IAIMapTracker *tracker, const SBound &bound, int32_t mask, uint8_t flag) = 0;
	virtual void CollectHulls(nstl::vector<CPtr<CConvexHull>> *out, const SBound &bound, int32_t mask, int32_t excludedMask) = 0;
};

class CAIMap : public IAIMap, public NVisit::IAIVisitor
{
	OBJECT_NOCOPY_METHODS(CAIMap);

public:
	static constexpr uint32_t CLASS_ID = 0x2911000;
	CAIMap();
	~CAIMap() override;

	// ---- IAIMap
	void Update(bool notify) override;
	void CollectGeometry(nstl::vector<SHullGeometry> *out, int32_t mask, const nstl::vector<int32_t> &kinds) override;
	void CollectAlongSegment(const SSegment &segment, nstl::vector<STraceInterval> *out, int32_t mask, const nstl::vector<int32_t> &kinds,
		bool mergeAnonymous) override;
	void CollectInFrustum(nstl::vector<nstl::pair<CObjectBase *, int32_t>> *out, CTransformStack stack, float radiusScale, int32_t mask,
		const nstl::vector<int32_t> &kinds) override;
	// A point of the object in world space: the centre of the part, or for
	// OBJECT_SURFACE_PART a point near its surface; false without a hull.
	bool GetObjectPoint(CVec3 *out, CObjectBase *owner, int32_t part) override;
	void GetObjectPartsNear(nstl::vector<int32_t> *out, const CVec3 &point, CObjectBase *owner, float distance) override;
	bool TestSphere(const CVec3 &centre, float radius, int32_t mask, CObjectBase *excluded) override;
	void AddTracker(IAIMapTracker *tracker, const SBound &bound, int32_t mask, uint8_t flag) override;
	void CollectHulls(nstl::vector<CPtr<CConvexHull>> *out, const SBound &bound, int32_t mask, int32_t excludedMask) override;

	// ---- The visitor seam (the owner argument is the record the object passes).
	// Hulls belong to the synchronisation entry of the object being visited:
	// outside a visit (no current entry) nothing would keep them, so none is made.
	CObjectBase *AddHullFromGeometry(CObjectBase *mesh, const SHMatrix &placement, CObjectBase *record, int32_t kind, int32_t mask) override;
	CObjectBase *AddAIGeometry(NDb::SAIGeometry *geometry, const SHMatrix &placement, CObjectBase *record, int32_t kind, int32_t mask) override;
	CObjectBase *AddSkinnedAIGeometry(NDb::SAIGeometry *geometry, CObjectBase *animator, int32_t skeletonRecord, int32_t model, CObjectBase *record,
		int32_t kind, int32_t mask) override;
	void SetHullParam(CObjectBase *hull, int32_t tag) override;
	// Answered by the skeleton source (the view's render world), not saved:
	// the view installs it again with the map.
	CObjectBase *FindSkeletonPose(CObjectBase *object) override;
	// An object that is an NVisit::ISkeletonSource, or null.
	void SetSkeletonSource(CObjectBase *source) { pSkeletonSource = source; }

	// Set by the synchronisation destination around each Visit.
	void SetCurrent(nstl::vector<CObj<CObjectBase>> *entry, CObjectBase *object)
	{
		pCurrentEntry = entry;
		pCurrentObject = object;
	}
	CVolumeNode *GetRoot() const { return pRoot.GetPtr(); }

	// Chunks 2 root, 3 dynamic hulls, 4 tracker mask, 5 largest kind, 6 the owners' index.
	int Serialize(IBinSaver &saver) override;

	// Destroys every hull of the map (a destination starting over makes its
	// objects' hulls again); the cells and trackers stay.
	void DropHulls();

	friend CAIMap *CreateAIMap();

private:
	CVolumeNode *FindCell(const CVec3 &centre, float radius);
	void Insert(CConvexHull *hull);
	void Keep(CConvexHull *hull);
	// The kind table of a query; false when the query can match nothing.
	bool MakeKindFilter(const nstl::vector<int32_t> &kinds, nstl::vector<uint8_t> *table) const;
	bool PassesKind(const nstl::vector<uint8_t> &table, bool filtered, int32_t kind) const;

	nstl::vector<CObj<CObjectBase>> *pCurrentEntry = nullptr;
	CObjectBase *pCurrentObject = nullptr;
	CPtr<CObjectBase> pSkeletonSource;
	CObj<CVolumeNode> pRoot;
	nstl::list<CPtr<CDynamicConvexHull>> dynamicHulls;
	int32_t nTrackerMask = 0;
	int32_t nLargestKind = 0;
	CObj<CUserHullsTracker> pUserHulls;
	// Segment queries walk a flat copy of the cells, made when first needed; not saved.
	std::unique_ptr<class CTraceIndex> traceIndex;
};

CAIMap *CreateAIMap();

// Keeps an AI map up to date with a world's synchronisation source: every
// changed object's hulls are dropped and made again by its Visit.
class CAIMapSyncDst
{
public:
	void Init(CSyncSrc<NVisit::IVisObj> *source, CAIMap *map);
	void Sync();

private:
	CPtr<CSyncSrc<NVisit::IVisObj>> pSource;
	CPtr<CAIMap> pMap;
	int32_t nLastStamp = -1;
	nstl::vector<nstl::vector<CObj<CObjectBase>>> entries;
};
} // namespace NAI
