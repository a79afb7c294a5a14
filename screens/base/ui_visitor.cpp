/*
 * Turns the draw calls of a window tree into calls on a 2D view, each with a clip rectangle
 * derived from one current rectangle. Pushing saves that rectangle on a stack and narrows it, and
 * popping brings the saved one back, so pushes and pops have to pair up around the drawing they
 * limit. Shapes and depth masks are cut further by a rectangle of their own, without touching the
 * stack. Without a view the drawing calls do nothing, while the clip stack still works.
 */
#include "screens/base/ui_visitor.h"

#include <algorithm>

#include "misc/singletons.h"
#include "ui/ml_parser.h"
#include "ui/text/ml_layout_view.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"

namespace NUI
{
CUIVisitor::CUIVisitor(NGScene::C2DGameView *view, const CVec2 &size) : target(view), screenSize(size)
{
	const int32_t width = static_cast<int32_t>(size.x);
	const int32_t height = static_cast<int32_t>(size.y);
	CUIFactory *factory = GetSingleton<CUIFactory>(SINGLETON_ID_UI_FACTORY);
	if (factory != nullptr && factory->GetVirtualScreenController() != nullptr)
		factory->GetVirtualScreenController()->SetScreenSize(width, height);
	else
		SetScreenSizeGlobal(static_cast<float>(width), static_cast<float>(height));
	// Without a view the clip starts from the size as given, fraction included, not from the whole
	// pixels passed on above.
	const CVec2 viewSize = view != nullptr ? view->GetScreenSize() : size;
	clip = CTRect<float>(0, 0, viewSize.x, viewSize.y);
}

NGScene::SClipRect CUIVisitor::CurrentClip() const
{
	return NGScene::SClipRect{clip.left, clip.top, clip.right, clip.bottom};
}

NGScene::SClipRect CUIVisitor::ClipCutBy(const CTRect<float> &rect) const
{
	return NGScene::SClipRect{std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
		std::min(clip.bottom, rect.bottom)};
}

void CUIVisitor::PushClipRect(const CTRect<float> &rect)
{
	savedClips.push_back(clip);
	clip = CTRect<float>(std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
		std::min(clip.bottom, rect.bottom));
	clipActive = true;
}

void CUIVisitor::PopClipRect()
{
	if (savedClips.empty())
		return;
	clip = savedClips.back();
	savedClips.pop_back();
	// Clipping stays on while an outer push remains; after the last pop the clip is the starting
	// rectangle again.
	clipActive = !savedClips.empty();
}

void CUIVisitor::DrawShape(const SRectList &rects, const CVec2 &offset, const CTRect<float> &shapeClip, float opacity)
{
	if (!target)
		return;
	SRectList faded = rects;
	// Opacity scales the alpha each colour already has: 0.5 gives 128, and an alpha of 200 becomes
	// (200 * 128 + 127) / 255 = 100. The low 24 bits stay as they are.
	const uint32_t alpha = static_cast<uint32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f);
	for (SRectList::SRect &rect : faded.rects)
		rect.color = (rect.color & 0x00FFFFFFu) | (((((rect.color >> 24) * alpha) + 127) / 255) << 24);
	target->DrawRecordRects(nullptr, faded, offset, ClipCutBy(shapeClip));
}

void CUIVisitor::DrawDepthMask(const SRectList &rects, const CVec2 &offset, const CTRect<float> &maskClip, float depth)
{
	if (!target)
		return;
	SRectList copy = rects;
	copy.depth = depth;
	target->DrawDepthMask(copy, offset, ClipCutBy(maskClip));
}

void CUIVisitor::DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects)
{
	if (target)
		target->DrawRecordRects(texture, rects, CVec2(0, 0), CurrentClip());
}

void CUIVisitor::DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t, const SRectList &rects)
{
	if (target)
		target->DrawRects(texture, rects, CVec2(0, 0), CurrentClip());
}

void CUIVisitor::DrawText(IML *text, const CVec2 &position, const CTRect<float> &rect)
{
	if (text == nullptr || !target)
		return;
	// With no push active the text gets its rectangle uncut, even where that reaches past the
	// starting clip.
	CTRect<float> cut = rect;
	if (clipActive)
		cut = CTRect<float>(std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
			std::min(clip.bottom, rect.bottom));
	NUIText::CMLLayoutView view(target.GetPtr());
	text->Draw(&view, position, cut);
}
} // namespace NUI
