#pragma once
// Render lists: what one walk of the scene found to draw
// opaque, as the passes draw it: groups (one per combined part or record of
// lit particles), material buckets (one per distinct material key) and in
// every bucket items of one group, one chunk of 32 elements and a mask.
// Made for one draw, never copied or saved.
//
// Group indices are 32-bit (the original's 16-bit items capped a draw at
// 32,767 groups).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/hash_map.h"

namespace NGScene
{
struct SRenderPass;
struct SPassLighting;

// What the render lists call of a material.
class IMaterial : public CObjectBase
{
public:
	// Slot 9: adds the material's shadow batches through the request (and so sets its flag).
	virtual void AddShadowBatches(SRenderPass &request, const SHMatrix *matrix)
	{
		(void)request;
		(void)matrix;
	}
	// Slot 10: adds the batches that draw the bucket in an opaque pass.
	virtual void AddBatches(SRenderPass &request, const SPassLighting &lighting)
	{
		(void)request;
		(void)lighting;
	}
	// Whether the lightmap baker bakes the parts drawn with it.
	virtual bool UsesLightmap() const { return false; }
	// Its parts are blended with their triangles sorted back to front: they
	// go to a cell's alpha-tested combined parts, which the transparent
	// renderer draws after the opaque passes.
	virtual bool IsSorted() const { return false; }
	// Flag query B: its parts' triangles are seen from both sides.
	virtual bool GetFlagB() const { return false; }
	// Flag query C: its parts are not lit (a flat grey instead).
	virtual bool GetFlagC() const { return false; }
	// The colour its parts' back term is lit by (zero: none).
	virtual CVec3 GetSpecularColor() const { return CVec3(0, 0, 0); }
};

// One item: the elements 32 x chunk + b of the group for every set bit b of the mask.
struct SRenderItem
{
	int32_t group = 0;
	int32_t chunk = 0;
	uint32_t mask = 0;
};

// Three value nodes with the versions last seen: the vertex source and the
// triangle lists of index sets 0 and 1.
struct SGeometryTriple
{
	CObj<CVersioningBase> nodes[3];
	int32_t versions[3] = {0, 0, 0};
};

struct SRenderBucket
{
	std::vector<SRenderItem> items;
	CPtr<IMaterial> material;
	float parameter = 1.0f;
	int32_t word = 0;
	CObj<CObjectBase> object;
};

struct SRenderGroup
{
	CPtr<CObjectBase> part;
	SBound bound;
};

// A batch of the light passes: the bucket's items, kind,
// priority, state and target slot, the request's word and three parameters.
struct SEffectBatch
{
	const std::vector<SRenderItem> *items = nullptr;
	uint8_t kind = 0;
	uint8_t priority = 0;
	uint8_t state = 0;
	uint8_t targetSlot = 0;
	int32_t word = 0;
	const void *parameters[3] = {nullptr, nullptr, nullptr};
};

// The request made on the stack for one bucket.
struct SRenderPass
{
	std::vector<SEffectBatch> *batches = nullptr;
	SRenderBucket *bucket = nullptr;
	uint8_t flag = 0;
	int32_t word = 0;

	void AddBatch(uint8_t kind, uint8_t priority, uint8_t state, uint8_t targetSlot, const void *p1, const void *p2, const void *p3);
};

struct SRenderLists
{
	SRenderLists();
	SRenderLists(const SRenderLists &) = delete;
	SRenderLists &operator=(const SRenderLists &) = delete;

	int32_t AddGroup(CObjectBase *part, SGeometryTriple *triple, const SBound &bound);
	void AddBucketItems(int32_t group, const uint32_t visible[8], IMaterial *material, float parameter, int32_t word, CObjectBase *object);
	// One lit particle record (geometry and triangle list nodes) as a group of its own with one element in bucket 0.
	int32_t AddLitParticles(CVersioningBase *geometry, CVersioningBase *triangleList, int32_t element, const SBound &bound);
	void SetParticleMaterial(IMaterial *material) { buckets[0]->material = material; }

	int32_t GetGroupCount() const { return static_cast<int32_t>(groups.size()); }
	int32_t GetBucketCount() const { return static_cast<int32_t>(buckets.size()); }
	const SRenderGroup &GetGroup(int32_t index) const { return *groups[index]; }
	SGeometryTriple *GetGroupGeometry(int32_t index) const { return groupGeometry[index]; }
	SRenderBucket &GetBucket(int32_t index) { return *buckets[index]; }

	// Grows the box of what the visible elements draw.
	void AddDrawnBound(const SBound &bound);

	int32_t triangleCount = 0;
	CVec3 boundMin{1e38f, 1e38f, 1e38f};
	CVec3 boundMax{-1e38f, -1e38f, -1e38f};
	// The box of the visible elements' vertices (or spheres, where that is
	// all a part knows): tighter than the groups' bounds, which take every
	// element of a group, each in a whole sphere.
	CVec3 drawnMin{1e38f, 1e38f, 1e38f};
	CVec3 drawnMax{-1e38f, -1e38f, -1e38f};
	std::vector<uint8_t> bucketStates;
	std::vector<uint8_t> groupStates;
	std::vector<std::array<uint32_t, 8>> groupMasks;

private:
	template <class T> struct SPool
	{
		std::vector<std::unique_ptr<std::array<T, 128>>> chunks;
		int used = 128;
		T *Take()
		{
			if (used == 128)
			{
				chunks.push_back(std::make_unique<std::array<T, 128>>());
				used = 0;
			}
			return &(*chunks.back())[used++];
		}
	};
	struct SKey
	{
		const void *material;
		float parameter;
		int32_t word;
		const void *object;
		friend bool operator==(const SKey &a, const SKey &b)
		{
			return a.material == b.material && a.parameter == b.parameter && a.word == b.word && a.object == b.object;
		}
	};
	struct SKeyHash
	{
		uint32_t operator()(const SKey &key) const;
	};

	SPool<SRenderGroup> groupPool;
	SPool<SGeometryTriple> particlePool;
	SPool<SRenderBucket> bucketPool;
	nstl::hash_map<SKey, int32_t, SKeyHash> bucketMap{10};
	std::vector<SRenderGroup *> groups;
	std::vector<SGeometryTriple *> groupGeometry;
	std::vector<SRenderBucket *> buckets;
};

// One batch per eligible bucket (from 0 when includeBucket0, else from 1):
// the material first adds its shadow batches, then one batch of the kind.
void AddBucketBatches(std::vector<SEffectBatch> *batches, SRenderLists &lists, bool includeBucket0, float minimum, const SHMatrix *matrix,
	uint8_t kind, const void *p1, const void *p2, const void *p3, uint8_t state);
} // namespace NGScene
