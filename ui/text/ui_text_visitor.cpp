/*
 * Passes the windows' texts and rectangles on to a 2D view, limited by a stack of clip rectangles.
 * The top of the stack already holds the cut of the entries below it, so a draw call needs just
 * that one, or the whole screen when the stack is empty. The view is a borrowed pointer that must
 * stay alive while the visitor draws; with a null view nothing is drawn.
 */
#include "ui/text/ui_text_visitor.h"

#include <algorithm>

#include "scene2d/scene_2d.h"
#include "ui/ml_parser.h"
#include "ui/text/ml_layout_view.h"
#include "ui/virtual_screen.h"

namespace NUIText
{
namespace
{
NGScene::SClipRect Intersect(const NGScene::SClipRect &a, const NGScene::SClipRect &b)
{
	// Clips of 0 to 100 and 150 to 200 give left 150 and right 100; the right edge is then raised
	// to 150, which leaves zero width.
	NGScene::SClipRect cut{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
		std::min(a.bottom, b.bottom)};
	// An empty cut stays empty rather than turning inside out.
	cut.right = std::max(cut.right, cut.left);
	cut.bottom = std::max(cut.bottom, cut.top);
	return cut;
}
} // namespace

NGScene::SClipRect CLayoutViewVisitor::CurrentClip() const
{
	if (!clips.empty())
		return clips.back();
	// Asked afresh on each call, so a changed screen size takes effect at the next draw.
	const CVec2 size = NUI::GetScreenSizeGlobal();
	return NGScene::SClipRect{0, 0, size.x, size.y};
}

void CLayoutViewVisitor::PushClipRect(const CTRect<float> &rect)
{
	clips.push_back(Intersect(CurrentClip(), NGScene::SClipRect{rect.left, rect.top, rect.right, rect.bottom}));
}

void CLayoutViewVisitor::PopClipRect()
{
	if (!clips.empty())
		clips.pop_back();
}

void CLayoutViewVisitor::DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &clip)
{
	if (parser == nullptr || pView == nullptr)
		return;
	const NGScene::SClipRect cut = Intersect(CurrentClip(), NGScene::SClipRect{clip.left, clip.top, clip.right, clip.bottom});
	CMLLayoutView view(pView);
	parser->Draw(&view, position, CTRect<float>(cut.left, cut.top, cut.right, cut.bottom));
}

void CLayoutViewVisitor::DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects)
{
	if (pView != nullptr)
		pView->DrawRecordRects(texture, rects, CVec2(0, 0), CurrentClip());
}

void CLayoutViewVisitor::DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t, const SRectList &rects)
{
	if (pView != nullptr)
		pView->DrawRects(texture, rects, CVec2(0, 0), CurrentClip());
}

void CLayoutViewVisitor::DrawDepthMask(const SRectList &rects, const CVec2 &offset, const CTRect<float> &clip, float depth)
{
	// Only a 2D game view keeps a depth mask.
	NGScene::I2DGameView *view = dynamic_cast<NGScene::I2DGameView *>(pView);
	// This also catches a null pView, since dynamic_cast of a null pointer gives null.
	if (view == nullptr)
		return;
	// The depth travels inside the list, and the caller's list is const.
	SRectList copy = rects;
	copy.depth = depth;
	const NGScene::SClipRect cut = Intersect(CurrentClip(), NGScene::SClipRect{clip.left, clip.top, clip.right, clip.bottom});
	view->DrawDepthMask(copy, offset, cut);
}
} // namespace NUIText
