/*
 * Packs rectangles into a square page by rounding each side up to a power of two and asking the
 * quad-tree cache for a block of that class; a request that only a used block could meet fails.
 */
#include "lightmaps/lightmap_regions.h"

#include "misc/class_registry.h"

REGISTER_CLASS(0x20118400, NGScene::CLMRegion)
REGISTER_CLASS(0x20118401, NGScene::CLightmapTextureCache)

namespace NGScene
{
int32_t GetRegionSideLog(int32_t n)
{
	if (n <= 1)
		return 1;
	// Starting from n - 1 keeps exact powers unchanged: 64 gives 63, highest bit 5, result 6,
	// while 65 gives 7.
	uint32_t rest = uint32_t(n - 1);
	int32_t highest = -1;
	while (rest != 0)
	{
		++highest;
		rest >>= 1;
	}
	return 1 + highest;
}

CLightmapTextureCache::CLightmapTextureCache(int32_t side) : CLightmapTextureCacheBase(1), sideLog(GetRegionSideLog(side))
{
	AddRoot({sideLog, sideLog});
}

bool SLMPageAllocator::Place(int32_t width, int32_t height, int32_t *x, int32_t *y)
{
	if (width <= 0 || height <= 0 || width > CLightmapTextureCache::PAGE_SIDE || height > CLightmapTextureCache::PAGE_SIDE)
		return false;
	CLightmapTextureCache::SFound found;
	if (!cache->FindPlace({GetRegionSideLog(width), GetRegionSideLog(height)}, &found))
		return false;
	// A used block would have to be evicted: lightmap regions stay where they are.
	if (found.frame != 0)
		return false;
	CObj<CLMRegion> region = new CLMRegion;
	const NCache::CQuadTreeElement block = cache->Place(region.GetPtr(), found);
	regions.push_back(region);
	*x = block.x;
	*y = block.y;
	return true;
}
} // namespace NGScene
