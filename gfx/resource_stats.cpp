/*
 * Turns the leaves of the geometry and page caches into console figures and coloured pictures. The
 * commands are registered during static initialisation; two of them flip flags that
 * DrawLayoutViews reads later, and the third prints at once. Geometry data comes through the
 * getLinearBuffers hook, so without that hook the list is empty and both thrashing questions are
 * answered false. DrawLayout paints over the page texture itself, while the geometry picture has
 * its own texture, made on request and kept until ReleaseCacheViewTexture.
 */
#include "gfx/resource_stats.h"

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "gfx/texture_lock.h"
#include "gfx/texture_pages.h"

namespace NGfx
{
namespace
{
constexpr uint32_t LAYOUT_FREE = 0xFFFF0000u;
// Ages 0, 1, 2 and then everything older, as blues from bright to dark.
constexpr uint32_t LAYOUT_AGES[4] = {0xFF0000FFu, 0xFF0000C8u, 0xFF000064u, 0xFF000032u};
constexpr uint32_t CHECKER_GREEN = 0x1Eu;
constexpr int32_t CACHE_VIEW_SIZE = 1024;
constexpr int32_t CACHE_VIEW_FORMAT_KIND = 5;

bool fill2D = false;
bool fillTransp = false;
CObj<CTexture> cacheView;

void Toggle2D(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	fill2D = !fill2D;
}

void ToggleTransp(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	fillTransp = !fillTransp;
}

void StatsCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	PrintGeometryStats();
}

struct SStatsCommandsRegistration
{
	SStatsCommandsRegistration()
	{
		NGlobal::RegisterCommand("gfx_stats", &StatsCommand, nullptr);
		NGlobal::RegisterCommand("gfx_fill_2d", &Toggle2D, nullptr);
		NGlobal::RegisterCommand("gfx_fill_transp", &ToggleTransp, nullptr);
	}
};
SStatsCommandsRegistration statsCommandsRegistration;

// 32-bit colour to the page's texel format (the page is A4R4G4B4 under gfx_16bit_textures).
uint32_t ToTexel(uint32_t color, uint32_t format)
{
	if (format != NGfxDevice::FMT_A4R4G4B4)
		return color;
	// Keeps the top four bits of each channel: 0xFFFF0000 gives 0xF000 | 0x0F00, which is 0xFF00.
	return (color >> 16 & 0xF000) | (color >> 12 & 0x0F00) | (color >> 8 & 0x00F0) | (color >> 4 & 0x000F);
}

// Writes one texel of 16 or 32 bits.
void PutTexel(uint8_t *row, int32_t x, uint32_t texel, bool wide)
{
	if (wide)
		reinterpret_cast<uint32_t *>(row)[x] = texel;
	else
		reinterpret_cast<uint16_t *>(row)[x] = uint16_t(texel);
}

void FillRect(const CTextureLock &lock, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t texel, bool wide)
{
	// Clipping first lets callers pass blocks that reach past the texture; a rectangle wholly
	// outside leaves nothing to write.
	x0 = x0 < 0 ? 0 : x0;
	y0 = y0 < 0 ? 0 : y0;
	x1 = x1 > lock.GetWidth() ? lock.GetWidth() : x1;
	y1 = y1 > lock.GetHeight() ? lock.GetHeight() : y1;
	for (int32_t y = y0; y < y1; ++y)
	{
		uint8_t *row = lock[y];
		if (row == nullptr)
			return;
		for (int32_t x = x0; x < x1; ++x)
			PutTexel(row, x, texel, wide);
	}
}
} // namespace

uint32_t GetLayoutColor(bool used, uint32_t blockFrame, uint32_t currentFrame)
{
	if (!used)
		return LAYOUT_FREE;
	// Unsigned difference: 10 - 9 gives age 1 and 0xFF0000C8. A block frame ahead of the current
	// one wraps to a huge age and takes the darkest blue.
	const uint32_t age = currentFrame - blockFrame;
	return LAYOUT_AGES[age < 3 ? age : 3];
}

SLinearBufferStats GetLinearBufferStats(const SLinearBufferInfo &buffer)
{
	// No cache gives zero sizes and an eldest of 0xFFFFFFFF; the stalled flag is not looked at in
	// this case.
	if (buffer.cache == nullptr)
		return SLinearBufferStats();
	return ComputeFibCacheStats(*buffer.cache, buffer.stalled);
}

namespace
{
nstl::vector<SLinearBufferInfo> GetLinearBuffers()
{
	const SBufferLifecycle &hooks = GetBufferLifecycle();
	return hooks.getLinearBuffers != nullptr ? hooks.getLinearBuffers() : nstl::vector<SLinearBufferInfo>();
}

bool IsGeometryThrashing(bool dynamic)
{
	// One thrashing buffer of the wanted kind settles it; until one is found, the leaves of each
	// matching cache are walked.
	for (const SLinearBufferInfo &buffer : GetLinearBuffers())
	{
		if (buffer.dynamic == dynamic && GetLinearBufferStats(buffer).thrashing)
			return true;
	}
	return false;
}
} // namespace

void PrintGeometryStats()
{
	CConsoleStream &out = GetConsoleOut();
	for (const SLinearBufferInfo &buffer : GetLinearBuffers())
	{
		const SLinearBufferStats stats = GetLinearBufferStats(buffer);
		out << "type " << int(buffer.vertexFormatKind) << (buffer.dynamic ? " dynamic geometry" : " static geometry") << CConsoleStream::EndLine;
		out << "size=" << int(stats.free + stats.used) << "; blocks=" << int(stats.blocks) << "; used=" << int(stats.used)
			<< CConsoleStream::EndLine;
		// The signed cast prints the 0xFFFFFFFF of a buffer with no used block as -1.
		out << "frame=" << int(stats.frame) << "; eldest=" << int(int32_t(stats.eldest));
		if (stats.thrashing)
			out << " thrashing";
		out << CConsoleStream::EndLine;
	}
}

bool IsStaticGeometryThrashing()
{
	return IsGeometryThrashing(false);
}

bool IsDynamicGeometryThrashing()
{
	return IsGeometryThrashing(true);
}

void CTexturePageSet::DrawLayout()
{
	TTexturePageCache *pages = GetCache();
	CTexture *whole = GetPageTexture();
	if (pages == nullptr || whole == nullptr || whole->GetHolder() == nullptr)
		return;
	const uint32_t format = whole->GetHolder()->GetD3DFormat();
	const bool wide = format != NGfxDevice::FMT_A4R4G4B4;
	CTextureLock lock(whole, 0, LOCK_WRITE);
	FillRect(lock, 0, 0, lock.GetWidth(), lock.GetHeight(), ToTexel(LAYOUT_BACKGROUND, format), wide);
	pages->ForEachLeaf([&](int32_t index, const TTexturePageCache::SNode &node) {
		// A block spans 1 << b.w by 1 << b.h texels, so the shifts below count in block sizes: x =
		// 64 with b.w = 5 is column 2, y = 32 with b.h = 5 is row 1, and the odd sum 3 gets the
		// green tint.
		const NCache::CQuadTreeElement &b = node.block;
		uint32_t color = GetLayoutColor(pages->HasLiveElement(index), node.frame, pages->GetCurrentFrame());
		// Neighbouring blocks differ in green.
		if ((((b.x >> b.w) + (b.y >> b.h)) & 1) != 0)
			color = (color & 0xFFFF00FFu) | CHECKER_GREEN << 8;
		FillRect(lock, b.x, b.y, b.x + (1 << b.w), b.y + (1 << b.h), ToTexel(color, format), wide);
	});
}

CTexture *GetCacheViewTexture(bool dynamic)
{
	const SLinearBufferInfo *found = nullptr;
	// Held in a local because found points into it and is used after the loop. With several
	// matches the last one wins.
	const nstl::vector<SLinearBufferInfo> buffers = GetLinearBuffers();
	for (const SLinearBufferInfo &buffer : buffers)
	{
		if (buffer.dynamic == dynamic && buffer.vertexFormatKind == CACHE_VIEW_FORMAT_KIND)
			found = &buffer;
	}
	if (!IsValid(cacheView))
		cacheView = MakeTexture(CACHE_VIEW_SIZE, CACHE_VIEW_SIZE, 1, TFK_A8R8G8B8, TEXTURE_MANAGED, 1);
	if (found == nullptr || found->cache == nullptr)
		return nullptr;
	const TLinearBufferCache &cache = *found->cache;
	CTextureLock lock(cacheView.GetPtr(), 0, LOCK_WRITE);
	FillRect(lock, 0, 0, lock.GetWidth(), lock.GetHeight(), LAYOUT_BACKGROUND, true);
	const int64_t texels = int64_t(CACHE_VIEW_SIZE) * CACHE_VIEW_SIZE;
	cache.ForEachLeaf([&](int32_t index, const TLinearBufferCache::SNode &node) {
		const uint32_t color = GetLayoutColor(cache.HasLiveElement(index), node.frame, cache.GetCurrentFrame());
		// Summed in 64 bits so that offset plus size cannot overflow; the loop also stops at
		// 1048576 texels, the end of the picture. Vertex 2500 lands in row 2, column 452.
		const int64_t end = int64_t(node.block.offset) + NCache::CFibElement::GetSize(node.block.k);
		for (int64_t v = node.block.offset; v < end && v < texels; ++v)
		{
			uint8_t *row = lock[int32_t(v / CACHE_VIEW_SIZE)];
			if (row != nullptr)
				PutTexel(row, int32_t(v % CACHE_VIEW_SIZE), color, true);
		}
	});
	return cacheView.GetPtr();
}

void ReleaseCacheViewTexture()
{
	cacheView = nullptr;
}

void DrawLayoutViews()
{
	if (fill2D)
		Get2DPageSet().DrawLayout();
	if (fillTransp)
		GetTranspPageSet().DrawLayout();
}

bool IsFill2DOn()
{
	return fill2D;
}

bool IsFillTranspOn()
{
	return fillTransp;
}
} // namespace NGfx
