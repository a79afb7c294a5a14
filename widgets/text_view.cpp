/*
 * Keeps one mark-up string and the parser laid out from it. A new text, a changed width and a
 * reset all end in Relayout, which parses in screen pixels and, for a fit-height view, writes the
 * height back in virtual units. That write passes through this class's own SetPlacement, which
 * calls Relayout again only if the width moved. Draw lays nothing out; it hands over the parser as
 * it stands.
 */
#include "widgets/text_view.h"

#include <cmath>

#include "ui/virtual_screen.h"

namespace NWidgets
{
void CWindowTextView::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowTextView *desc = dynamic_cast<const NDb::SWindowTextView *>(record);
	pInstance = desc ? dynamic_cast<NDb::SWindowTextView *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowTextViewShared *>(desc->shared.GetPtr()) : nullptr;
	wszText = GetCaption();
	// The view draws its text itself: the window's own text part would show
	// the caption a second time.
	NUI::CWindow::SetText(nstl::wstring());
	// Comes last because it reads the fit-height flag from pInstance, the placement and wszText.
	Relayout();
}

nstl::wstring CWindowTextView::GetCaptionPrefix() const
{
	if (pInstance && pInstance->textFormat && pInstance->textFormat->text)
		return pInstance->textFormat->text->wszText;
	return NUI::CWindow::GetCaptionPrefix();
}

nstl::wstring CWindowTextView::GetCaptionText() const
{
	if (pInstance && pInstance->text)
		return pInstance->text->wszText;
	return NUI::CWindow::GetCaptionText();
}

float CWindowTextView::ScreenWidth() const { return GetScreenRect().right - GetScreenRect().left; }

// True only when this call set a new height; a view without the fit-height flag gets its layout
// and still answers false.
bool CWindowTextView::Relayout()
{
	const bool fitHeight = pInstance && pInstance->bFitHeight != 0;
	int32_t height = 0;
	GetPlacement(nullptr, nullptr, nullptr, &height);
	if (!wszText.empty() && ScreenWidth() > 0)
	{
		pParser = NUI::CreateCML();
		pParser->SetText(wszText);
		const CTRect<float> r = NUI::VirtualToScreenRect(GetScreenRect());
		// Adding 0.5 rounds to the nearest pixel: a width of 468.75 is parsed at 469.
		pParser->Parse(static_cast<int32_t>(r.right - r.left + 0.5f));
		if (!fitHeight)
			return false;
		// Subtracting the converted zero takes out the screen origin, leaving a length instead of
		// a position.
		const int32_t h = NUI::ScreenToVirtualY(static_cast<float>(pParser->GetSize().y)) - NUI::ScreenToVirtualY(0);
		if (h == height)
			return false;
		// Mask 8 touches the height alone, so the width check in SetPlacement does not start
		// another layout.
		SetPlacement(0, 0, 0, static_cast<float>(h), 8);
		return true;
	}
	pParser = nullptr;
	// With no text or no width the window shrinks to nothing; the test for a height above zero
	// stops a repeat.
	if (fitHeight && height > 0)
	{
		SetPlacement(0, 0, 0, 0, 8);
		return true;
	}
	return false;
}

void CWindowTextView::RelayoutIfWidthChanged(float oldWidth)
{
	const float width = ScreenWidth();
	if (std::isnan(oldWidth) || std::isnan(width) || width != oldWidth)
		Relayout();
}

void CWindowTextView::SetPlacement(float x, float y, float w, float h, int32_t mask)
{
	// Has to be read before the base call moves the window.
	const float oldWidth = ScreenWidth();
	NUI::CWindow::SetPlacement(x, y, w, h, mask);
	RelayoutIfWidthChanged(oldWidth);
}

void CWindowTextView::Reposition(const CTRect<float> &parentRect)
{
	const float oldWidth = ScreenWidth();
	NUI::CWindow::Reposition(parentRect);
	RelayoutIfWidthChanged(oldWidth);
}

void CWindowTextView::ResetState()
{
	NUI::CWindow::ResetState();
	Relayout();
}

bool CWindowTextView::SetText(const char16_t *text)
{
	const nstl::wstring value(text ? text : u"");
	if (value == wszText)
		return true;
	wszText = value;
	return Relayout();
}

void CWindowTextView::SetWidth(int32_t width)
{
	int32_t oldWidth = 0;
	GetPlacement(nullptr, nullptr, &oldWidth, nullptr);
	SetPlacement(0, 0, static_cast<float>(width), 0, 4);
	// SetPlacement compares on-screen widths, this the stored one, so a changed value is laid out
	// even if the screen rectangle stayed the same.
	if (oldWidth != width)
		Relayout();
}

CTPoint<int32_t> CWindowTextView::GetTextSize() const
{
	if (!pParser)
		return CTPoint<int32_t>();
	return NUI::ScreenToVirtualPointInt(pParser->GetSize());
}

void CWindowTextView::Draw(NUI::IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	NUI::CWindow::Draw(visitor);
	if (!pParser)
		return;
	const CTRect<float> r = NUI::VirtualToScreenRect(GetAbsoluteRect());
	// The window's rectangle is also the clip, so text taller than the window is cut off.
	visitor->DrawText(pParser.GetPtr(), CVec2(r.left, r.top), r);
}

int CWindowTextView::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pInstance);
	saver.AddRecordRef(3, &pShared);
	saver.AddWString(4, &wszText);
	// The laid-out parser is saved along with its text.
	saver.AddObj(6, &pParser);
	return 0;
}
} // namespace NWidgets
