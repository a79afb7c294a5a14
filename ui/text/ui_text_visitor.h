#pragma once
// A window-drawing visitor that draws the windows' texts and their parts'
// rectangles through a 2D layout view (the 2D game view), cut to the screen.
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

private:
	NGScene::ILayoutFakeView *pView;
};
} // namespace NUIText
