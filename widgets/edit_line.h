#pragma once
// The edit line: the one-line text input. It keeps a wide text, shows the
// part that fits behind a blinking caret, and lets the player type, delete,
// move by characters and words, select with the mouse and copy, cut and
// paste through the system clipboard. Typing arrives as "win_char" and
// "win_key"; the clipboard and word commands as "editline_copy",
// "editline_paste", "editline_cut", "editline_select_all",
// "editline_wordleft" and "editline_wordright". Enter and Escape start the
// states and named reactions of its record. The visible text is mark-up.
//
// Positions: the caret counts from the first visible character; selection
// indexes are absolute. Every length the layout measures is in screen pixels,
// and the box is measured in screen pixels too before they are compared.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "ui/ml_parser.h"
#include "ui/widget_interfaces.h"
#include "ui/widget_records.h"
#include "ui/window.h"

namespace NWidgets
{
class IEditLine : public NUI::IEditLine
{
public:
	// From the first visible character; negative: after the last one.
	virtual void SetCursor(int32_t position) = 0;
	// Absolute indexes; the end is exclusive, -1 for none.
	virtual void SetSelection(int32_t start, int32_t end) = 0;
};

class CWindowEditLine : public NUI::CWindow, public IEditLine
{
	OBJECT_BASIC_METHODS(CWindowEditLine);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B83;
	static constexpr int32_t BLINK_TIME = 500;
	// The most characters one paste may bring when the record sets no limit.
	static constexpr int32_t PASTE_LIMIT = 1024;

	CWindowEditLine();

	// ---- IEditLine -------------------------------------------------------------------
	void SetText(const nstl::wstring &text) override;
	const nstl::wstring &GetText() const override { return wszText; }
	void SetCursor(int32_t position) override;
	void SetSelection(int32_t start, int32_t end) override;

	// ---- The window ----------------------------------------------------------------------
	bool ProcessMessage(const SGameMessage &message) override;
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnButtonUp(const CVec2 &point, int32_t button) override;
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	void Draw(NUI::IUIVisitor *visitor) override;
	void Segment(int32_t time) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SubscribeMessages() override;
	void ResetState() override;
	void AfterLoad() override;
	void SetFocus(bool focus) override;
	void Reposition(const CTRect<float> &parentRect) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	// ---- State read by the owner --------------------------------------------------------------------------
	int32_t GetCaret() const { return nCaret; }
	int32_t GetFirstVisible() const { return nFirstVisible; }
	int32_t GetSelectionStart() const { return nSelectionStart; }
	int32_t GetSelectionEnd() const { return nSelectionEnd; }
	bool IsCaretShown() const { return bCaretShown != 0; }
	bool IsMouseSelecting() const { return bMouseSelecting != 0; }
	// The laid-out characters of the visible text, relative to its start.
	const nstl::vector<CTRect<float>> &GetCharacterBoxes() const { return boxes; }

	int Serialize(IBinSaver &saver) override;

private:
	// Game messages.
	bool OnWordLeft(const SGameMessage &message);
	bool OnWordRight(const SGameMessage &message);
	bool OnPaste(const SGameMessage &message);
	bool OnCopy(const SGameMessage &message);
	bool OnCut(const SGameMessage &message);
	bool OnSelectAll(const SGameMessage &message);
	bool OnChar(const SGameMessage &message);
	bool OnKey(const SGameMessage &message);

	// Geometry.
	CTRect<float> GetTextRect() const;
	float GetTextWidthInPixels() const;
	float GetFitLimit() const;
	void MakeLayout();
	void Layout();
	float GetCaretX(int32_t caret) const;
	int32_t FindNearestBoundary(const CVec2 &point) const;
	bool Fits();

	// Editing.
	int32_t GetAbsoluteCaret() const { return nFirstVisible + nCaret; }
	int32_t GetTextLength() const { return static_cast<int32_t>(wszText.size()); }
	void ClampCaret();
	// Scrolls the view to the caret; a line that does not scroll drops what
	// runs past its end instead, unless the caret only moved (shorten false).
	void ScrollToCaret(bool shorten = true);
	void ClearSelection();
	bool DeleteSelection();
	bool InsertChecked(const nstl::wstring &text);
	void Copy();
	void DrawRect(NUI::IUIVisitor *visitor, float left, float top, float right, float bottom, uint32_t colour);

	CObj<NUI::IML> pLayout;
	nstl::vector<CTRect<float>> boxes;
	int32_t nBlinkTime = 0;
	int32_t nCaret = 0;
	uint8_t bCaretShown = 1;
	int32_t nSelectionStart = -1;
	int32_t nSelectionEnd = -1;
	int32_t nSelectionPivot = -1;
	int32_t nFirstVisible = 0;
	nstl::wstring wszText;
	uint8_t bReserved = 0;
	uint8_t bMouseSelecting = 0;
	NDb::CRecordRef<NDb::SWindowEditLineShared> pShared;
	CObj<NDb::SWindowEditLine> pInstance;
};
} // namespace NWidgets
