#pragma once
// The callback interface through which layouts (mark-up text, images,
// window backgrounds) hand over their quads: the 2D game view draws them at
// once, the rectangle-list recorder of the icon outliner records them.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/vectors.h"
#include "scene2d/rect_list.h"

namespace NGfx
{
class CTexture;
}
namespace NDb
{
class CResource;
}

namespace NGScene
{
using CTextureNode = CPtrFuncBase<NGfx::CTexture>;

// Clip rectangle in screen pixels: left, top, right, bottom.
struct SClipRect
{
	float left = 0;
	float top = 0;
	float right = 0;
	float bottom = 0;
};

class ILayoutFakeView
{
public:
	virtual ~ILayoutFakeView() = default;
	// The rectangles of the list from the texture of the node (null: plain
	// colour), moved by the offset and cut to the clip rectangle.
	virtual void DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) = 0;
	// A free quad: four corners in drawing order, one ARGB colour each, and
	// the texel rectangle, from the texture of a texture record (null: none).
	virtual void DrawRecordQuad(NDb::CResource *texture, const CVec2 *corners, const uint32_t *colors, const SClipRect &texels) = 0;
	// As DrawRects, with the texture of a texture record (null: none).
	virtual void DrawRecordRects(NDb::CResource *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip) = 0;
};
} // namespace NGScene
