#pragma once
// The region packer of lightmap pages and atlases: the device's quad-tree
// gathering cache over one 1024 x 1024 page, used without eviction. A region
// is raised to powers of two on both sides and takes a free block of that
// size class; the region object owns its block, and destroying it frees the
// block again.
#include <cstdint>

#include "gfx/gathering_cache.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
class CLMRegion;
using CLightmapTextureCacheBase = NCache::CQuadTreeCache<CLMRegion>;

class CLMRegion : public NCache::CQuadTreeElementBase<CLMRegion>
{
	OBJECT_NOCOPY_METHODS(CLMRegion);
};

class CLightmapTextureCache : public CLightmapTextureCacheBase
{
	OBJECT_NOCOPY_METHODS(CLightmapTextureCache);

public:
	// The page side of a lightmap page and of an atlas.
	static constexpr int32_t PAGE_SIDE = 1024;

	CLightmapTextureCache() : CLightmapTextureCache(PAGE_SIDE) {}
	explicit CLightmapTextureCache(int32_t side);
	int32_t GetSideLog() const { return sideLog; }

private:
	int32_t sideLog = 10;
};

// 1 + the index of the highest set bit of n - 1, or 1 when n is 1: the
// rounding of region sides (so a region is never narrower than 2 texels).
int32_t GetRegionSideLog(int32_t n);

// A page's or an atlas's packer: the cache and the regions that keep their
// rectangles reserved while the packer lives.
struct SLMPageAllocator
{
	CObj<CLightmapTextureCache> cache;
	nstl::vector<CObj<CLMRegion>> regions;

	SLMPageAllocator() : cache(new CLightmapTextureCache(CLightmapTextureCache::PAGE_SIDE)) {}
	// Reserves width x height texels (raised to powers of two); false when no
	// free block of that class is left (packers never evict).
	bool Place(int32_t width, int32_t height, int32_t *x, int32_t *y);
};
} // namespace NGScene
