#pragma once
// Statistics and diagnostic views of the layer's caches: the linear geometry
// buffers' fill and thrashing ("gfx_stats"), the page layout views
// ("gfx_fill_2d", "gfx_fill_transp") and the geometry cache view.
#include <cstdint>

#include "gfx/resource_lifecycle.h"
#include "gfx/texture.h"

namespace NGfx
{
// What a linear buffer's cache holds, counting leaves only.
struct SLinearBufferStats
{
	int32_t used = 0;
	int32_t free = 0;
	int32_t blocks = 0;
	// The oldest last-use frame of a used block; 0xFFFFFFFF when none is used.
	uint32_t eldest = 0xFFFFFFFFu;
	uint32_t frame = 0;
	bool thrashing = false;
};
SLinearBufferStats GetLinearBufferStats(const SLinearBufferInfo &buffer);
// The same over any Fibonacci cache: a leaf with a live element is used.
template <class TCache> SLinearBufferStats ComputeFibCacheStats(const TCache &cache, bool stalled)
{
	SLinearBufferStats stats;
	cache.ForEachLeaf([&](int32_t index, const typename TCache::SNode &node) {
		const int32_t size = NCache::CFibElement::GetSize(node.block.k);
		if (cache.HasLiveElement(index))
		{
			stats.used += size;
			++stats.blocks;
			if (node.frame < stats.eldest)
				stats.eldest = node.frame;
		}
		else
			stats.free += size;
	});
	stats.frame = cache.GetCurrentFrame();
	stats.thrashing = cache.IsThrashing() || stalled;
	return stats;
}

// Prints three lines per linear buffer to the console (command gfx_stats).
void PrintGeometryStats();
bool IsStaticGeometryThrashing();
bool IsDynamicGeometryThrashing();

// The colour of a block in the layout views: by age for a used block, red
// for a free one.
uint32_t GetLayoutColor(bool used, uint32_t blockFrame, uint32_t currentFrame);
constexpr uint32_t LAYOUT_BACKGROUND = 0xFFFFFFFFu;

// A 1024 x 1024 picture of the linear buffer of key (dynamic, 5): vertex v is
// the texel at column v mod 1024, row v / 1024. Null when there is no such buffer.
CTexture *GetCacheViewTexture(bool dynamic);
void ReleaseCacheViewTexture();

// Frame step: draws the page layout views that are toggled on.
void DrawLayoutViews();
bool IsFill2DOn();
bool IsFillTranspOn();
} // namespace NGfx
