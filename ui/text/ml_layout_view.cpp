/*
 * Passes the quads of laid-out text to a 2D layout view, converting the quad list and clip
 * rectangle to the view's types. Nothing is sent when the view is null or there are no quads.
 */
#include "ui/text/ml_layout_view.h"

#include "scene2d/text_locale_info.h"

namespace NUIText
{
SRectList MakeRectList(const nstl::vector<NUI::SMLQuad> &quads)
{
	SRectList list;
	for (const NUI::SMLQuad &quad : quads)
		list.Add(quad.x, quad.y, quad.w, quad.h, quad.srcLeft, quad.srcTop, quad.srcRight, quad.srcBottom, quad.colour);
	return list;
}

void CMLLayoutView::DrawRects(
	CObjectBase *textureNode, const nstl::vector<NUI::SMLQuad> &quads, const CVec2 &position, const CTRect<float> &clip)
{
	if (pView == nullptr || quads.empty())
		return;
	NGScene::CTextureNode *texture = nullptr;
	// The font entry is tried first because its texture has to be checked before it can be
	// fetched; other objects must themselves be texture nodes.
	if (NGScene::CFontInfo *font = dynamic_cast<NGScene::CFontInfo *>(textureNode))
	{
		if (!font->CheckTexture())
			return;
		texture = font->GetTextureNode();
	}
	else
		texture = dynamic_cast<NGScene::CTextureNode *>(textureNode);
	// Glyph quads without their texture would come out as solid blocks.
	if (texture == nullptr)
		return;
	// The quads keep their own coordinates; the position travels separately to the view.
	pView->DrawRects(texture, MakeRectList(quads), position, MakeClipRect(clip));
}

void CMLLayoutView::DrawRecordRects(
	NDb::CResource *texture, const nstl::vector<NUI::SMLQuad> &quads, const CVec2 &position, const CTRect<float> &clip)
{
	if (pView == nullptr || quads.empty())
		return;
	pView->DrawRecordRects(texture, MakeRectList(quads), position, MakeClipRect(clip));
}
} // namespace NUIText
