/*
 * Two page sets, each made on first use, cut small textures out of a shared page. SetPage installs
 * a holder with a fresh cache, and Allocate turns a size into side classes, asks the cache for a
 * block and takes a rectangle at its corner.
 */
#include "gfx/texture_pages.h"

namespace NGfx
{
CTexturePageSet &Get2DPageSet()
{
	static CTexturePageSet pages;
	return pages;
}

CTexturePageSet &GetTranspPageSet()
{
	static CTexturePageSet pages;
	return pages;
}

int32_t GetPageSideClass(int32_t n)
{
	// Rounds up to a power of two: 100 gives 1 + floor(log2(99)) = 7, a side of 128.
	return 1 + Log2Floor(uint32_t(n > 1 ? n - 1 : 0));
}

void CTexturePageSet::SetPage(CTB *holder)
{
	page = holder;
	if (holder != nullptr)
	{
		CTexture *whole = new CTexture(holder, 1);
		pageTexture = whole;
		pageTextureOwned = whole;
	}
	else
	{
		pageTexture = nullptr;
		pageTextureOwned = nullptr;
	}
	// The old cache's destruction evicts every texture placed in the old page.
	cache = nullptr;
	if (holder != nullptr)
	{
		cache = new TTexturePageCache(GetResourceFrame());
		cache->AddRoot({GetPageSideClass(holder->GetWidth()), GetPageSideClass(holder->GetHeight())});
	}
}

CObj<CTexture> CTexturePageSet::Allocate(int32_t width, int32_t height)
{
	TTexturePageCache *pages = GetCache();
	if (pages == nullptr || width < 1 || height < 1)
		return nullptr;
	TTexturePageCache::SFound found;
	if (!pages->FindPlace({GetPageSideClass(width), GetPageSideClass(height)}, &found))
		return nullptr;
	CObj<CTexture> texture = new CTexture(page.GetPtr(), 1);
	const NCache::CQuadTreeElement block = pages->Place(texture.GetPtr(), found);
	// The rectangle has the requested size, not the block's: 100 x 30 at block corner 128, 64
	// gives 128, 64, 228, 94.
	texture->SetRect(block.x, block.y, block.x + width, block.y + height);
	return texture;
}
} // namespace NGfx
