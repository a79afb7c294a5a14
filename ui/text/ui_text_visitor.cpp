#include "ui/text/ui_text_visitor.h"

#include "ui/ml_parser.h"
#include "ui/text/ml_layout_view.h"
#include "ui/virtual_screen.h"

namespace NUIText
{
void CLayoutViewVisitor::DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &clip)
{
	if (parser == nullptr || pView == nullptr)
		return;
	CMLLayoutView view(pView);
	parser->Draw(&view, position, clip);
}

namespace
{
NGScene::SClipRect WholeScreen()
{
	const CVec2 size = NUI::GetScreenSizeGlobal();
	return NGScene::SClipRect{0, 0, size.x, size.y};
}
} // namespace

void CLayoutViewVisitor::DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects)
{
	if (pView != nullptr)
		pView->DrawRecordRects(texture, rects, CVec2(0, 0), WholeScreen());
}

void CLayoutViewVisitor::DrawTexture(CPtrFuncBase<NGfx::CTexture> *texture, int32_t, const SRectList &rects)
{
	if (pView != nullptr)
		pView->DrawRects(texture, rects, CVec2(0, 0), WholeScreen());
}
} // namespace NUIText
