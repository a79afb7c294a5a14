/*
 * Gathers rectangles and free quads into two batchers and sends them to the device in call order.
 * The view turns texture records into nodes and forwards draw calls to its scene, which refreshes
 * the node's texture, clips rectangles and picks a batcher. The scene's current batcher is the
 * state that ties the calls together, since switching away from it flushes it. Begin must precede
 * the draw calls because it gives both batchers their context and screen size; Flush then draws
 * what is left.
 */
#include "scene2d/scene_2d.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "gfx/gfx_device.h"
#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "misc/class_registry.h"
#include "scene2d/rect_list_drawing.h"
#include "scene2d/texture_source.h"

REGISTER_CLASS(0xF1741142, NGScene::C2DGameView)
REGISTER_CLASS(0xF2005171, NGScene::C2DScene)

namespace NGScene
{
namespace
{
// Blend choices of Begin and the device's blend modes they select.
constexpr int BLEND_ALPHA = 0;
constexpr int BLEND_PREMULTIPLIED = 1;
constexpr int32_t DEVICE_BLEND_ALPHA = 4;
constexpr int32_t DEVICE_BLEND_PREMULTIPLIED = 8;

// The texture a node yields after the frame's refresh; recalculated once
// more when it is missing or destroyed.
NGfx::CTexture *RefreshTexture(CTextureNode *node)
{
	if (node == nullptr)
		return nullptr;
	// Refresh has to run before GetValue, so that a node whose content changed hands over its new
	// texture.
	node->Refresh();
	NGfx::CTexture *texture = node->GetValue();
	return IsValidObject(texture) ? texture : nullptr;
}

CTextureNode *NodeOfRecord(NDb::CResource *record)
{
	return record != nullptr ? GetTextureNode(STextureKey{record->GetRecordNumber(), 0}) : nullptr;
}
} // namespace

bool ClipRect(const SRectList::SRect &rect, const CVec2 &offset, const SClipRect &clip, CTRect<float> *screen, CTRect<float> *texels)
{
	// A negative size is put in order here: x 10 with w -4 gives the edges 6 and 10 before the
	// offset.
	const float left0 = std::min(rect.x, rect.x + rect.w) + offset.x;
	const float right0 = std::max(rect.x, rect.x + rect.w) + offset.x;
	const float top0 = std::min(rect.y, rect.y + rect.h) + offset.y;
	const float bottom0 = std::max(rect.y, rect.y + rect.h) + offset.y;
	// std::clamp needs a lower bound no greater than the upper one. The std::max ensures that, and
	// an inverted clip collapses to zero width and is rejected below.
	const float left = std::clamp(left0, clip.left, std::max(clip.left, clip.right));
	const float right = std::clamp(right0, clip.left, std::max(clip.left, clip.right));
	const float top = std::clamp(top0, clip.top, std::max(clip.top, clip.bottom));
	const float bottom = std::clamp(bottom0, clip.top, std::max(clip.top, clip.bottom));
	// This also guards the divisions below: if some width and height survive clipping, the
	// unclipped ones are above zero too.
	if (right - left <= 0 || bottom - top <= 0)
		return false;
	*screen = CTRect<float>(left, top, right, bottom);
	// The texel rectangle keeps the proportion of what is left.
	const float du = (rect.srcRight - rect.srcLeft) / (right0 - left0);
	// Example: a rectangle from 0 to 100 with texels 0 to 50 gives dv 0.5; cut to 20 to 80, it
	// keeps texels 10 to 40.
	const float dv = (rect.srcBottom - rect.srcTop) / (bottom0 - top0);
	*texels = CTRect<float>(rect.srcLeft + du * (left - left0), rect.srcTop + dv * (top - top0), rect.srcRight + du * (right - right0),
		rect.srcBottom + dv * (bottom - bottom0));
	return true;
}

NGfx::C2DQuadsRenderer *C2DScene::Choose(NGfx::C2DQuadsRenderer *needed)
{
	// Without this flush, older quads in the other batcher could be drawn after newer ones.
	// Repeated calls for the same batcher skip it and go on batching.
	if (current != nullptr && current != needed)
		current->Flush();
	current = needed;
	return needed;
}

void C2DScene::DrawQuad(CTextureNode *texture, const CVec2 *corners, const uint32_t *colors, const SClipRect &texels)
{
	NGfx::C2DQuadsRenderer *batcher = Choose(&first2D);
	// Holds a reference so the node stays alive while it is refreshed and drawn.
	CObj<CTextureNode> hold = texture;
	batcher->AddQuad(corners, colors, RefreshTexture(texture), CTRect<float>(texels.left, texels.top, texels.right, texels.bottom), 0.0f);
}

void C2DScene::DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	NGfx::C2DQuadsRenderer *batcher = Choose(rects.depth != 0.0f ? &second2D : &first2D);
	CObj<CTextureNode> hold = texture;
	NGfx::DrawClippedRectList(batcher, RefreshTexture(texture), rects, offset, clip, rects.depth, NGfx::RECTS_COLOUR);
}

void C2DScene::DrawDepthMask(const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	// Uses the first batcher even for a list with nonzero depth, so the mask is written without a
	// depth test and later lists in the second batcher are tested against it.
	NGfx::DrawClippedRectList(Choose(&first2D), nullptr, rects, offset, clip, rects.depth, NGfx::RECTS_DEPTH_ONLY);
}

void C2DScene::Begin(NGfx::CTexture *target, const CVec2 &screenSize, int blend)
{
	NGfx::SRenderContext context;
	if (target != nullptr)
		context.SetTargetTexture(target, 0);
	if (blend == BLEND_ALPHA)
		context.SetBlendMode(DEVICE_BLEND_ALPHA);
	else if (blend == BLEND_PREMULTIPLIED)
		context.SetBlendMode(DEVICE_BLEND_PREMULTIPLIED);
	context.SetStencil(0, 0, static_cast<int32_t>(0xFFFFFFFFu));
	// Both batchers share the target, blend mode and size; only the depth mode differs.
	first2D.BeginBatch(context, screenSize, NGfx::QUADS_DEPTH_ALWAYS);
	second2D.BeginBatch(context, screenSize, NGfx::QUADS_DEPTH_NORMAL);
}

void C2DScene::Flush()
{
	// Only the current batcher can hold quads: changing batchers draws the other.
	first2D.Flush();
	second2D.Flush();
}

C2DGameView::C2DGameView() : pScene(new C2DScene), pLocale(new CTextLocaleInfo) { pLocale->Update(GetScreenSize()); }

void C2DGameView::DrawDepthMask(const SRectList &rects, const CVec2 &offset, const SClipRect &clip) { pScene->DrawDepthMask(rects, offset, clip); }

CTextureNode *C2DGameView::GetTexture(const STextureKey &key) { return GetTextureNode(key); }

CVec2 C2DGameView::GetScreenSize()
{
	float width = 0, height = 0;
	NGfx::GetScreenSize(&width, &height);
	return CVec2(width, height);
}

void C2DGameView::BeginScreen(int blend)
{
	const CVec2 size = GetScreenSize();
	// Done at each begin, so a changed screen size reaches the text locale before any text of the
	// frame is drawn.
	pLocale->Update(size);
	pScene->Begin(nullptr, size, blend);
}

void C2DGameView::BeginTarget(NGfx::CTexture *target)
{
	// The size is that of the screen, not of the target, so coordinates mean the same as in
	// BeginScreen.
	const CVec2 size = GetScreenSize();
	pLocale->Update(size);
	pScene->Begin(target, size, BLEND_ALPHA);
}

void C2DGameView::Flush() { pScene->Flush(); }

void C2DGameView::DrawRects(CTextureNode *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	pScene->DrawRects(texture, rects, offset, clip);
}

void C2DGameView::DrawRecordQuad(NDb::CResource *texture, const CVec2 *corners, const uint32_t *colors, const SClipRect &texels)
{
	pScene->DrawQuad(NodeOfRecord(texture), corners, colors, texels);
}

void C2DGameView::DrawRecordRects(NDb::CResource *texture, const SRectList &rects, const CVec2 &offset, const SClipRect &clip)
{
	pScene->DrawRects(NodeOfRecord(texture), rects, offset, clip);
}

int C2DGameView::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pScene);
	// The draw calls use pScene unchecked, so a load that yields no scene gets an empty one.
	if (saver.IsReading() && !IsValid(pScene))
		pScene = new C2DScene;
	saver.AddObj(3, &pLocale);
	// A replacement locale table gets its screen size at the next BeginScreen or BeginTarget.
	if (saver.IsReading() && !IsValid(pLocale))
		pLocale = new CTextLocaleInfo;
	saver.Add(4, &storedScreenSize);
	return 0;
}

I2DGameView *Create2DGameView() { return new C2DGameView; }
} // namespace NGScene
