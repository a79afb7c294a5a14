#pragma once
// A window-drawing visitor that draws the windows' texts through a 2D layout
// view (the 2D game view).
#include "scene2d/layout_view.h"
#include "ui/window_interfaces.h"

namespace NUIText
{
class CLayoutViewVisitor : public NUI::IUIVisitor
{
public:
	explicit CLayoutViewVisitor(NGScene::ILayoutFakeView *view) : pView(view) {}
	void DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &clip) override;

private:
	NGScene::ILayoutFakeView *pView;
};
} // namespace NUIText
