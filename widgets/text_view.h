#pragma once
// The text view: a text area whose mark-up text the screens set at run time.
// It lays the text out again whenever the text or its width changes, and with
// its record's fit-height flag makes the window as high as the laid-out text.
#include <cstdint>

#include "misc/nstl/string.h"
#include "ui/container_records.h"
#include "ui/ml_parser.h"
#include "ui/window.h"
#include "widgets/text_view_interface.h"

namespace NWidgets
{
class CWindowTextView : public NUI::CWindow, public ITextView
{
	OBJECT_BASIC_METHODS(CWindowTextView);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B8C;

	// ---- ITextView ---------------------------------------------------------------
	// The same text again answers true and does nothing; otherwise whether the
	// new layout changed the window's height.
	bool SetText(const char16_t *text) override;
	// The caption its records give, not the current text.
	nstl::wstring GetViewText() const override { return GetCaption(); }
	const nstl::wstring &GetTextRef() const override { return wszText; }
	void SetWidth(int32_t width) override;
	// In virtual units; (0, 0) while nothing is laid out.
	CTPoint<int32_t> GetTextSize() const override;

	// ---- The window ----------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SetPlacement(float x, float y, float w, float h, int32_t mask) override;
	void Reposition(const CTRect<float> &parentRect) override;
	void ResetState() override;
	void Draw(NUI::IUIVisitor *visitor) override;
	// Its text changes only through ITextView.
	void SetText(const nstl::wstring &) override {}
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	nstl::wstring GetCaptionPrefix() const override;
	nstl::wstring GetCaptionText() const override;

	NUI::IML *GetParser() const { return pParser.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	bool Relayout();
	float ScreenWidth() const;
	void RelayoutIfWidthChanged(float oldWidth);

	CObj<NDb::SWindowTextView> pInstance;
	NDb::CRecordRef<NDb::SWindowTextViewShared> pShared;
	CObj<NUI::IML> pParser; // null while there is no laid-out text
	nstl::wstring wszText;
};
} // namespace NWidgets
