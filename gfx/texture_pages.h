#pragma once
// Texture pages: one 1024 x 1024 managed texture with a quad-tree gathering
// cache, from which small textures take rectangles. Two page sets: the 2D
// page (MakeTexture kind 2) and the transparent page with four levels (kind 3).
// A page lives from the device's resource restoration to the next release;
// every texture placed in it is destroyed when its block is evicted, when the
// page is replaced, or when its last holder drops it (which frees the block).
#include <cstdint>

#include "gfx/texture.h"

namespace NGfx
{
class CTexturePageSet
{
public:
	static constexpr int32_t PAGE_SIZE = 1024;

	// Replaces the page (null: no page). Every texture of the old page is evicted.
	void SetPage(CTB *holder);
	// A texture of exactly width x height at the corner of a free or least
	// recently used block; null when it cannot fit or there is no page.
	CObj<CTexture> Allocate(int32_t width, int32_t height);
	// Paints the cache's blocks into level 0 of the page (gfx_fill_2d, gfx_fill_transp).
	void DrawLayout();

	CTB *GetPage() const { return page.GetPtr(); }
	// The texture covering the whole page (null without a page).
	CTexture *GetPageTexture() const { return IsValid(pageTexture) ? pageTexture.GetPtr() : nullptr; }
	// The cache when it exists and is not destroyed.
	TTexturePageCache *GetCache() const { return IsValid(cache) ? cache.GetPtr() : nullptr; }
	bool IsThrashing() const { return GetCache() != nullptr && cache->IsThrashing(); }

private:
	CObj<TTexturePageCache> cache;
	CPtr<CTB> page;
	CHeldObj<CTexture> pageTexture;
	CObj<CTexture> pageTextureOwned;
};

CTexturePageSet &Get2DPageSet();
CTexturePageSet &GetTranspPageSet();

// The size class of a page request side n >= 1: 1 + floor(log2(n - 1)), so
// blocks are at least 2 x 2: 1 and 2 give 1, 3-4 give 2, 513-1024 give 10.
int32_t GetPageSideClass(int32_t n);
} // namespace NGfx
