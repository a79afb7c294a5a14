/*
 * Gathers what is to be drawn into groups and material buckets, then turns the buckets into
 * batches for the light passes. A caller adds a group first and passes the returned index on when
 * adding its visible elements, which land in the bucket of their material key. Bucket 0 stands
 * apart for lit particles. Batches point into the buckets, so the lists must outlive them.
 */
#include "scene/render_lists.h"

#include <algorithm>
#include <cstring>

namespace NGScene
{
namespace
{
// Folds the high half of a pointer into the low half: 0x112345678 gives 0x12345679. Widening to 64
// bits first keeps the shift by 32 valid where pointers have 32 bits.
uint32_t PointerWord(const void *p)
{
	const uint64_t v = reinterpret_cast<uintptr_t>(p);
	return static_cast<uint32_t>(v ^ (v >> 32));
}
} // namespace

uint32_t SRenderLists::SKeyHash::operator()(const SKey &key) const
{
	uint32_t floatBits;
	std::memcpy(&floatBits, &key.parameter, 4);
	return PointerWord(key.material) + floatBits + static_cast<uint32_t>(key.word) + PointerWord(key.object);
}

void SRenderPass::AddBatch(uint8_t kind, uint8_t priority, uint8_t state, uint8_t targetSlot, const void *p1, const void *p2, const void *p3)
{
	SEffectBatch batch;
	// The batch refers to the bucket's item list and does not copy it, so items added later are
	// seen through it too.
	batch.items = bucket ? &bucket->items : nullptr;
	batch.kind = kind;
	batch.priority = priority;
	batch.state = state;
	batch.targetSlot = targetSlot;
	batch.word = word;
	batch.parameters[0] = p1;
	batch.parameters[1] = p2;
	batch.parameters[2] = p3;
	batches->push_back(batch);
	// Tells AddBucketBatches that the material added a batch of its own.
	flag = 1;
}

// Bucket 0 exists from the start and has no entry in bucketMap, so keyed buckets begin at index 1
// and no material key can lead to it.
SRenderLists::SRenderLists() { buckets.push_back(bucketPool.Take()); }

// groups and groupGeometry run in parallel under the returned index. The triple is kept as a bare
// pointer, so it must live as long as the lists.
int32_t SRenderLists::AddGroup(CObjectBase *part, SGeometryTriple *triple, const SBound &bound)
{
	SRenderGroup *group = groupPool.Take();
	group->part = part;
	group->bound = bound;
	groups.push_back(group);
	groupGeometry.push_back(triple);
	const CVec3 lo = bound.centre - bound.halfSize, hi = bound.centre + bound.halfSize;
	boundMin = CVec3(std::min(boundMin.x, lo.x), std::min(boundMin.y, lo.y), std::min(boundMin.z, lo.z));
	boundMax = CVec3(std::max(boundMax.x, hi.x), std::max(boundMax.y, hi.y), std::max(boundMax.z, hi.z));
	return static_cast<int32_t>(groups.size()) - 1;
}

void SRenderLists::AddDrawnBound(const SBound &bound)
{
	const CVec3 lo = bound.centre - bound.halfSize, hi = bound.centre + bound.halfSize;
	drawnMin = CVec3(std::min(drawnMin.x, lo.x), std::min(drawnMin.y, lo.y), std::min(drawnMin.z, lo.z));
	drawnMax = CVec3(std::max(drawnMax.x, hi.x), std::max(drawnMax.y, hi.y), std::max(drawnMax.z, hi.z));
}

void SRenderLists::AddBucketItems(int32_t group, const uint32_t visible[8], IMaterial *material, float parameter, int32_t word, CObjectBase *object)
{
	bool any = false;
	for (int j = 0; j < 8; ++j)
		any = any || visible[j] != 0;
	// Leaving before the lookup avoids creating a bucket with nothing in it.
	if (!any)
		return;
	const SKey key{material, parameter, word, object};
	int32_t index;
	auto found = bucketMap.find(key);
	if (found == bucketMap.end())
	{
		index = static_cast<int32_t>(buckets.size());
		bucketMap[key] = index;
		SRenderBucket *bucket = bucketPool.Take();
		bucket->material = material;
		bucket->parameter = parameter;
		bucket->word = word;
		bucket->object = object;
		bucket->items.reserve(8);
		buckets.push_back(bucket);
	}
	else
		index = found->second;
	SRenderBucket *bucket = buckets[index];
	// One item per non-empty mask: visible[2] = 5 gives an item with chunk 2 that stands for
	// elements 64 and 66.
	for (int j = 0; j < 8; ++j)
		if (visible[j] != 0)
			bucket->items.push_back(SRenderItem{group, j, visible[j]});
}

int32_t SRenderLists::AddLitParticles(CVersioningBase *geometry, CVersioningBase *triangleList, int32_t element, const SBound &bound)
{
	SGeometryTriple *record = particlePool.Take();
	record->nodes[0] = geometry;
	record->nodes[1] = triangleList;
	record->nodes[2] = triangleList;
	if (geometry)
	{
		// Refreshed first, so that the version noted is that of the current geometry.
		geometry->Refresh();
		record->versions[0] = geometry->GetVersion();
	}
	const int32_t group = AddGroup(nullptr, record, bound);
	AddDrawnBound(bound);
	// Element 37 becomes chunk 1 with mask 1 << 5. A negative element adds the group and its
	// bounds but no item.
	if (element >= 0)
		buckets[0]->items.push_back(SRenderItem{group, element / 32, 1u << (element % 32)});
	return group;
}

void AddBucketBatches(std::vector<SEffectBatch> *batches, SRenderLists &lists, bool includeBucket0, float minimum, const SHMatrix *matrix,
	uint8_t kind, const void *p1, const void *p2, const void *p3, uint8_t state)
{
	for (int32_t b = includeBucket0 ? 0 : 1; b < lists.GetBucketCount(); ++b)
	{
		// A bucket with a non-zero state is left out; one beyond the end of bucketStates counts as
		// state 0.
		if (b < static_cast<int32_t>(lists.bucketStates.size()) && lists.bucketStates[b] != 0)
			continue;
		SRenderBucket &bucket = lists.GetBucket(b);
		if (bucket.parameter < minimum)
			continue;
		SRenderPass request;
		request.batches = batches;
		request.bucket = &bucket;
		request.word = bucket.word;
		if (IsValid(bucket.material))
			bucket.material->AddShadowBatches(request, matrix);
		// Read before the AddBatch below, which sets the flag itself. If the material added
		// batches, state 1 becomes 9.
		const uint8_t batchState = request.flag ? static_cast<uint8_t>(state | 8) : state;
		request.AddBatch(kind, 100, batchState, 0, p1, p2, p3);
	}
}
} // namespace NGScene
