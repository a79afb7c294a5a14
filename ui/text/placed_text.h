#pragma once
// The text part every window keeps for its caption: a mark-up text laid out
// for the width of the window's rectangle and placed inside it.
#include <cstdint>

#include "misc/object_base.h"
#include "ui/ml_parser.h"
#include "ui/window_interfaces.h"

namespace NUIText
{
class CPlacedText : public NUI::IPlacedText
{
	OBJECT_BASIC_METHODS(CPlacedText);

public:
	static constexpr uint32_t CLASS_ID = 0x1715A340;

	CPlacedText() = default;

	void SetText(const nstl::wstring &text) override;
	const nstl::wstring &GetText() const override { return wszText; }
	void SetPlacement(const NDb::SUIPlacement &value) override { placement = value; }
	void SetRect(const CTRect<float> &rect) override { SetRectangle(rect); }
	void Draw(NUI::IUIVisitor *visitor) override;
	float GetWidth() const override;

	// Lays the text out again only when the width changed.
	void SetRectangle(const CTRect<float> &rect);
	// No parser (nothing drawn) for an empty text or a rectangle without width.
	void Relayout();
	NUI::IML *GetParser() const { return pParser.GetPtr(); }

	// Chunks 2 text, 3 placement, 4 rectangle, 5 parser.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::wstring wszText;
	NDb::SUIPlacement placement;
	CTRect<float> rect;
	CObj<NUI::IML> pParser;
};

// The screen rectangle a laid-out text of that size takes inside the
// rectangle (virtual units) by the placement.
CTRect<float> PlaceLaidOutText(NUI::IML *parser, const CTRect<float> &rect, const NDb::SUIPlacement *placement);
} // namespace NUIText
