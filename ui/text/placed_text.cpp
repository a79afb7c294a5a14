/*
 * Keeps a caption laid out for its rectangle and computes where laid-out text lands on screen.
 * Text and width changes rebuild the parser, while placement is read only at drawing time and so
 * needs no new layout.
 */
#include "ui/text/placed_text.h"

#include "ui/placement.h"
#include "ui/virtual_screen.h"

namespace NUIText
{
CTRect<float> PlaceLaidOutText(NUI::IML *parser, const CTRect<float> &rect, const NDb::SUIPlacement *placement)
{
	const CTPoint<int32_t> pixels = parser->GetSize();
	const CVec2 origin = NUI::ScreenToVirtualPoint(CVec2(0, 0));
	// Pixels become virtual units as the difference of two mapped points: with two units to a
	// pixel, 60 pixels give 120 units. Without a placement the text stays at the rectangle's top
	// left corner.
	const CVec2 size = NUI::ScreenToVirtualPoint(CVec2(static_cast<float>(pixels.x), static_cast<float>(pixels.y))) - origin;
	CTRect<float> text(rect.left, rect.top, rect.left + size.x, rect.top + size.y);
	if (placement != nullptr)
		NUI::PlaceRectByAlignment(*placement, rect, &text);
	return NUI::VirtualToScreenRect(text);
}

void CPlacedText::SetText(const nstl::wstring &text)
{
	wszText = text;
	Relayout();
}

void CPlacedText::SetRectangle(const CTRect<float> &value)
{
	// Only the width is given to the parser, so moving from 100..300 to 0..200 keeps the layout.
	const bool widthChanged = value.GetSizeX() != rect.GetSizeX();
	rect = value;
	if (widthChanged)
		Relayout();
}

void CPlacedText::Relayout()
{
	const float width = rect.GetSizeX();
	// Written as a negation so that a NaN width is refused too.
	if (!(width > 0) || wszText.empty())
	{
		pParser = nullptr;
		return;
	}
	pParser = NUI::CreateCML();
	pParser->SetText(wszText);
	pParser->Parse(NUI::VirtualToScreenX(width) - NUI::VirtualToScreenX(0));
}

void CPlacedText::Draw(NUI::IUIVisitor *visitor)
{
	if (visitor == nullptr || !pParser)
		return;
	const CTRect<float> screen = PlaceLaidOutText(pParser, rect, &placement);
	visitor->DrawText(pParser, CVec2(screen.left, screen.top), screen);
}

float CPlacedText::GetWidth() const
{
	// This is in screen pixels, not the virtual units of the rectangle.
	return pParser ? static_cast<float>(pParser->GetSize().x) : 0.0f;
}

int CPlacedText::Serialize(IBinSaver &saver)
{
	saver.Add(2, &wszText);
	saver.Add(3, &placement);
	saver.Add(4, &rect);
	saver.AddObj(5, &pParser);
	return 0;
}
} // namespace NUIText
