#pragma once
// The static text: a label whose mark-up text comes from its record once or
// from the screens at run time, laid out at the window's width and drawn over
// everything else in the window, cut to the window's rectangle.
#include <cstdint>

#include "misc/nstl/string.h"
#include "ui/ml_parser.h"
#include "ui/widget_records.h"
#include "ui/window.h"
#include "widgets/text_view_interface.h"

namespace NWidgets
{
class CWindowStaticText : public NUI::CWindow, public ITextView
{
	OBJECT_BASIC_METHODS(CWindowStaticText);

public:
	static constexpr uint32_t CLASS_ID = 0x2111DB00;

	CWindowStaticText();

	// ---- ITextView ---------------------------------------------------------------
	// Sets the text as the window operation does; answers false.
	bool SetText(const char16_t *text) override;
	nstl::wstring GetViewText() const override { return wszText; }
	const nstl::wstring &GetTextRef() const override { return wszText; }
	void SetWidth(int32_t) override {}
	// In screen pixels.
	CTPoint<int32_t> GetTextSize() const override;

	// ---- The window ----------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SetText(const nstl::wstring &text) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	// Places the window and lays the text out again at its new width.
	void SetPlacementInt(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mask);

	NUI::IML *GetParser() const { return pParser.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	void Relayout();

	CObj<NDb::SWindowStaticText> pInstance;
	CObj<NUI::IML> pParser;
	nstl::wstring wszText;
};
} // namespace NWidgets
