#include "ui/text/ui_text_visitor.h"

#include "ui/ml_parser.h"
#include "ui/text/ml_layout_view.h"

namespace NUIText
{
void CLayoutViewVisitor::DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &clip)
{
	if (parser == nullptr || pView == nullptr)
		return;
	CMLLayoutView view(pView);
	parser->Draw(&view, position, clip);
}
} // namespace NUIText
