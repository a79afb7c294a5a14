/*
 * Turns the rectangles of a list into quads of the renderer, whole or clipped, with a transparent
 * colour when only depth is wanted.
 */
#include "scene2d/rect_list_drawing.h"

#include "scene2d/scene_2d.h"

namespace NGfx
{
void DrawRectList(C2DQuadsRenderer *renderer, CTexture *texture, const SRectList &list, float z, int flag)
{
	for (const SRectList::SRect &rect : list.rects)
	{
		// Only alpha is cleared: 0xFF8040C0 becomes 0x008040C0.
		const uint32_t colour = flag == RECTS_DEPTH_ONLY ? (rect.color & 0x00FFFFFFu) : rect.color;
		renderer->AddRect(CTRect<float>(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h), texture,
			CTRect<float>(rect.srcLeft, rect.srcTop, rect.srcRight, rect.srcBottom), colour, z);
	}
}

void DrawClippedRectList(C2DQuadsRenderer *renderer, CTexture *texture, const SRectList &list, const CVec2 &offset, const NGScene::SClipRect &clip,
	float z, int flag)
{
	for (const SRectList::SRect &rect : list.rects)
	{
		// ClipRect fills these only when it returns true, so they are read only then.
		CTRect<float> screen, texels;
		if (NGScene::ClipRect(rect, offset, clip, &screen, &texels))
			renderer->AddRect(screen, texture, texels, flag == RECTS_DEPTH_ONLY ? 0u : rect.color, z);
	}
}
} // namespace NGfx
