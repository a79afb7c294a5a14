/*
 * Lets an icon outliner use mark-up text through one parser, which holds both text and layout. The
 * constructor only sets the text, so Layout has to run before GetSize and Draw have a layout to
 * work from.
 */
#include "ui/text/outliner_text.h"

#include "fileio/bin_saver.h"
#include "ui/text/ml_layout_view.h"

namespace NUIText
{
COutlinerText::COutlinerText(const nstl::wstring &text) : pParser(NUI::CreateCML()) { pParser->SetText(text); }

void COutlinerText::Layout(int32_t width) { pParser->Parse(width); }

CVec2 COutlinerText::GetSize() const
{
	const CTPoint<int32_t> size = pParser->GetSize();
	return CVec2(static_cast<float>(size.x), static_cast<float>(size.y));
}

void COutlinerText::Draw(NGScene::ILayoutFakeView *view, const CVec2 &pos, const NGScene::SClipRect &clip)
{
	CMLLayoutView mlView(view);
	pParser->Draw(&mlView, pos, CTRect<float>(clip.left, clip.top, clip.right, clip.bottom));
}

int COutlinerText::Serialize(IBinSaver &saver)
{
	// Loading supplies the parser that a default-constructed object lacks; the other methods
	// dereference it unchecked.
	saver.AddObj(1, &pParser);
	return 0;
}

NGScene::IOutlinerText *MakeOutlinerText(const nstl::wstring &text) { return new COutlinerText(text); }
} // namespace NUIText
