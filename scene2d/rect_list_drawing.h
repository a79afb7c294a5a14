#pragma once
// Rectangle lists drawn through a 2D quads renderer, whole or cut to a clip
// rectangle. Flag 1 draws a list only into the depth buffer: the whole-list
// drawing clears each colour's alpha, the clipped drawing uses colour 0
// (both leave the colour buffer unchanged under the 2D blend modes).
#include "gfx/quads_renderer.h"
#include "scene2d/layout_view.h"
#include "scene2d/rect_list.h"

namespace NGfx
{
constexpr int RECTS_COLOUR = 0;
constexpr int RECTS_DEPTH_ONLY = 1;

// Every entry at its own place, in list order, at depth z.
void DrawRectList(C2DQuadsRenderer *renderer, CTexture *texture, const SRectList &list, float z, int flag);
// Every entry moved by the offset and cut to the clip rectangle (see
// NGScene::ClipRect); entries with nothing left add no quad.
void DrawClippedRectList(C2DQuadsRenderer *renderer, CTexture *texture, const SRectList &list, const CVec2 &offset, const NGScene::SClipRect &clip,
	float z, int flag);
} // namespace NGfx
