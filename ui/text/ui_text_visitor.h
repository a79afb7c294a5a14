#pragma once
// A window-drawing visitor that draws the windows' texts and their parts'
// rectangles through a 2D layout view (the 2D game view), cut to the screen
// and to the clip rectangles the windows push.
#include "misc/nstl/vector.h"
#include "scene2d/layout_view.h"
#include "ui/window_interfaces.h"

namespace NUIText
{
class CLayoutViewVisitor : public NUI::IUIVisitor
{
public:
	explicit CLayoutViewVisitor(NGScene::ILayoutFakeView *view) : pView(view) {}
	void DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &clip) override;
	void DrawElement(NDb::CResource *texture, int32_t mode, const SRectList &rects) override;
	void DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t mode, const SRectList &rects) override;
	void DrawDepthMask(const SRectList &rects, const CVec2 &offset, const CTRect<float> &clip, float depth) override;
	void PushClipRect(const CTRect<float> &rect) override;
	void PopClipRect() override;

private:
	NGScene::SClipRect CurrentClip() const;

	NGScene::ILayoutFakeView *pView;
	nstl::vector<NGScene::SClipRect> clips;
};
} // namespace NUIText
