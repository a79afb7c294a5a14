/*
 * Keeps one mark-up string and a parser that holds its layout. A record, a new text and an integer
 * placement each end in Relayout, and Draw hands the finished layout to the visitor without
 * parsing again. A change of width that bypasses those calls shows only after the next Relayout.
 */
#include "widgets/static_text.h"

#include "ui/virtual_screen.h"

namespace NWidgets
{
CWindowStaticText::CWindowStaticText() : pParser(NUI::CreateCML()) {}

void CWindowStaticText::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowStaticText *desc = dynamic_cast<const NDb::SWindowStaticText *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowStaticText *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	// The text is read from the cloned record; when any link is missing, wszText keeps what it
	// held.
	if (pInstance && pInstance->text && pInstance->text->text)
		wszText = pInstance->text->text->wszText;
	Relayout();
}

void CWindowStaticText::Relayout()
{
	if (!pParser)
		return;
	// The layout width is in screen pixels, so the virtual rectangle is converted first and the
	// fraction of its width is dropped.
	const CTRect<float> r = NUI::VirtualToScreenRect(GetScreenRect());
	pParser->SetText(wszText);
	pParser->Parse(static_cast<int32_t>(r.right - r.left));
}

bool CWindowStaticText::SetText(const char16_t *text)
{
	SetText(nstl::wstring(text ? text : u""));
	return false;
}

void CWindowStaticText::SetText(const nstl::wstring &text)
{
	// GetTextRef hands out wszText itself, so a caller may pass it back; only the copy is skipped
	// then, not the layout.
	if (&text != &wszText)
		wszText = text;
	Relayout();
}

CTPoint<int32_t> CWindowStaticText::GetTextSize() const
{
	return pParser ? pParser->GetSize() : CTPoint<int32_t>();
}

void CWindowStaticText::SetPlacementInt(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mask)
{
	NUI::CWindow::SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
		static_cast<float>(height), mask);
	Relayout();
}

void CWindowStaticText::Draw(NUI::IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	const CTRect<float> r = NUI::VirtualToScreenRect(GetScreenRect());
	visitor->PushClipRect(r);
	if (NUI::IWindowPart *background = GetBackground())
		background->Draw(visitor);
	for (int32_t i = 0; i < GetChildCount(); ++i)
		if (NUI::IWindow *child = GetChildByIndex(i); child && child->IsVisible())
			child->Draw(visitor);
	if (NUI::IWindowPart *top = GetTopPart())
		top->Draw(visitor);
	// A window without a parser (a damaged save) draws no text.
	if (pParser)
		visitor->DrawText(pParser.GetPtr(), CVec2(r.left, r.top), r);
	visitor->PopClipRect();
}

int CWindowStaticText::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pInstance);
	saver.AddObj(3, &pParser);
	saver.AddWString(4, &wszText);
	return 0;
}
} // namespace NWidgets
