/*
 * Supplies what window backgrounds share. The painted rectangle is kept as edges in virtual units,
 * and rectangle lists are converted to pixels in place. Texture sizes come through a replaceable
 * function, and AlignTextureSpan picks which part of a picture shows when it is larger than its
 * window.
 */
#include "widgets/background.h"

#include <algorithm>

#include "gfx/texture.h"
#include "scene2d/texture_source.h"
#include "ui/virtual_screen.h"

namespace NWidgets
{
namespace
{
CVec2 TextureNodeSize(NDb::CResource *texture)
{
	if (texture == nullptr)
		return CVec2(0, 0);
	NGScene::CTextureNode *node = NGScene::GetTextureNode(NGScene::STextureKey{texture->GetRecordNumber(), 0});
	if (node == nullptr)
		return CVec2(0, 0);
	// Refreshed before the value is read, as the size is taken from that value.
	node->Refresh();
	NGfx::CTexture *value = node->GetValue();
	if (!IsValidObject(value))
		return CVec2(0, 0);
	return CVec2(static_cast<float>(value->GetWidth()), static_cast<float>(value->GetHeight()));
}

// Never null, since SetTextureSizeSource puts the default back for null; GetTextureSize relies on
// this.
TTextureSizeSource textureSizeSource = &TextureNodeSize;
} // namespace

void CBackground::SetRect(const CVec2 &position, const CVec2 &size)
{
	rect = CTRect<float>(position.x, position.y, position.x + size.x, position.y + size.y);
}

void CBackground::InitByDesc(const NDb::SUIDesc *) { rect = CTRect<float>(0, 0, 0, 0); }

void CBackground::SerializeRect(IBinSaver &saver)
{
	float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	saver.DataChunk(1, values, sizeof(values), 1);
	if (saver.IsReading())
		rect = CTRect<float>(values[0], values[1], values[2], values[3]);
}

void VirtualToScreenRects(SRectList *list)
{
	nstl::vector<NUI::SScreenRect> rects;
	rects.reserve(list->rects.size());
	for (const SRectList::SRect &r : list->rects)
		rects.push_back(NUI::SScreenRect{r.x, r.y, r.w, r.h});
	NUI::VirtualToScreenRects(&rects);
	// Results are copied back by index, so the conversion must keep count and order.
	for (size_t i = 0; i < rects.size(); ++i)
	{
		SRectList::SRect &r = list->rects[i];
		r.x = rects[i].x;
		r.y = rects[i].y;
		r.w = rects[i].w;
		r.h = rects[i].h;
	}
}

TTextureSizeSource SetTextureSizeSource(TTextureSizeSource source)
{
	const TTextureSizeSource previous = textureSizeSource;
	textureSizeSource = source != nullptr ? source : &TextureNodeSize;
	return previous;
}

CVec2 GetTextureSize(NDb::CResource *texture) { return textureSizeSource(texture); }

void AlignTextureSpan(int32_t alignment, float windowExtent, float pictureExtent, float *start, float *end)
{
	// Window 101, picture 256: alignment 2 gives 155 to 256, 1 gives 77 to 178 (77.5 cut), others
	// 0 to 101. A smaller picture is shown whole.
	const float shown = std::min(windowExtent, pictureExtent);
	*start = 0;
	*end = shown;
	if (windowExtent >= pictureExtent)
		return;
	if (alignment == 2)
		*start = pictureExtent - windowExtent;
	else if (alignment == 1)
		*start = static_cast<float>(static_cast<int32_t>((pictureExtent - windowExtent) / 2));
	*end = *start + shown;
}
} // namespace NWidgets
