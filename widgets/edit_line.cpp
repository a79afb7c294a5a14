/*
 * Turns typing, clipboard commands and mouse drags into edits, caret moves and selections on one
 * wide string, and draws it from the first visible character on. Editing handlers change the text
 * or caret first and then call ScrollToCaret, which lays the visible part out again and shifts the
 * view towards the caret. Layout refills the character boxes that caret drawing, mouse hits and
 * width checks read, so it has to run after the text or the first visible character changes.
 * Typed, pasted and Tab text goes through InsertChecked, which takes back what does not fit.
 */
#include "widgets/edit_line.h"

#include <algorithm>
#include <string>

#include "platform/clipboard.h"
#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"
#include "widgets/edit_line_characters.h"

namespace NWidgets
{
namespace
{
// The values are the Windows virtual-key codes, compared with the value of a "win_key" message.
enum EKey : int32_t
{
	KEY_BACKSPACE = 8,
	KEY_TAB = 9,
	KEY_ENTER = 13,
	KEY_ESCAPE = 27,
	KEY_END = 35,
	KEY_HOME = 36,
	KEY_LEFT = 37,
	KEY_RIGHT = 39,
	KEY_DELETE = 46,
};

// The visible text is laid out on one line however long it grows: the box
// only cuts what is drawn.
constexpr int32_t ONE_LINE_WIDTH = 1 << 20;
// Scrolling steps at most once per character; a guard against a layout that
// never lets the caret in.
constexpr int32_t MAX_SCROLL_STEPS = 1 << 16;

int32_t Truncate(float value)
{
	// Written as a negated test so that NaN, which fails both comparisons, also gives 0; casting
	// it or an out-of-range value would be undefined.
	if (!(value > -2147483648.0f && value < 2147483648.0f))
		return 0;
	return static_cast<int32_t>(value);
}

// A length in virtual units as screen pixels.
float LengthToPixels(float length) { return NUI::VirtualToScreenXF(length) - NUI::VirtualToScreenXF(0); }
} // namespace

CWindowEditLine::CWindowEditLine()
{
	AddMemFunObserver<CWindowEditLine>("editline_wordleft", &CWindowEditLine::OnWordLeft);
	AddMemFunObserver<CWindowEditLine>("editline_wordright", &CWindowEditLine::OnWordRight);
	AddMemFunObserver<CWindowEditLine>("editline_paste", &CWindowEditLine::OnPaste);
	AddMemFunObserver<CWindowEditLine>("editline_copy", &CWindowEditLine::OnCopy);
	AddMemFunObserver<CWindowEditLine>("editline_cut", &CWindowEditLine::OnCut);
	AddMemFunObserver<CWindowEditLine>("editline_select_all", &CWindowEditLine::OnSelectAll);
	AddMemFunObserver<CWindowEditLine>("win_char", &CWindowEditLine::OnChar);
	AddMemFunObserver<CWindowEditLine>("win_key", &CWindowEditLine::OnKey);
}

// ---- Geometry ---------------------------------------------------------------------------------

CTRect<float> CWindowEditLine::GetTextRect() const
{
	CTRect<float> r = GetAbsoluteRect();
	if (pShared)
	{
		r.left += static_cast<float>(pShared->nLeftMargin);
		r.right -= static_cast<float>(pShared->nRightMargin);
		// The bottom edge keeps no margin. Draw centres the line in this box, so a top margin of 4
		// units lowers the text by 2.
		r.top += static_cast<float>(pShared->nTopMargin);
	}
	return r;
}

float CWindowEditLine::GetTextWidthInPixels() const
{
	const CTRect<float> r = GetTextRect();
	return LengthToPixels(r.right - r.left);
}

// The caret stays left of the box's right edge less 2 units, in pixels.
float CWindowEditLine::GetFitLimit() const
{
	const CTRect<float> r = GetTextRect();
	return LengthToPixels(r.right - r.left - 2);
}

void CWindowEditLine::MakeLayout()
{
	if (pLayout)
		return;
	// Parsing an empty text at once lets Draw ask for a size before the first Layout.
	pLayout = NUI::CreateCML();
	pLayout->SetText(nstl::wstring());
	pLayout->Parse(ONE_LINE_WIDTH);
}

void CWindowEditLine::Layout()
{
	MakeLayout();
	ClampCaret();
	const size_t first = static_cast<size_t>(std::min(nFirstVisible, GetTextLength()));
	// The boxes start at the first visible character: with 3 characters scrolled off, box 0
	// belongs to character 3 of the text.
	pLayout->SetText(nstl::wstring(wszText.c_str() + first));
	pLayout->Parse(ONE_LINE_WIDTH);
	boxes.clear();
	pLayout->AddRects(&boxes, CVec2(0, 0), CTRect<float>(0, 0, static_cast<float>(ONE_LINE_WIDTH), 1e9f));
}

float CWindowEditLine::GetCaretX(int32_t caret) const
{
	const int32_t count = static_cast<int32_t>(boxes.size());
	// The caret stands before its character, so it takes that box's left edge in whole pixels;
	// after the last character it takes the right edge of the last box.
	if (caret >= 0 && caret < count)
		return static_cast<float>(Truncate(boxes[static_cast<size_t>(caret)].left));
	return boxes.empty() ? 0.0f : boxes.back().right;
}

// Adds up the box widths until the running edge passes the point, then picks the nearer side; a
// tie goes right. With two boxes 10 pixels wide, 14 gives boundary 1 and 15 gives 2. A point left
// of the text gives 0, one past the end the number of boxes. The boxes must be current, so callers
// run Layout first.
int32_t CWindowEditLine::FindNearestBoundary(const CVec2 &point) const
{
	const int32_t b = Truncate(LengthToPixels(point.x - GetTextRect().left));
	float total = 0;
	int32_t previous = 0;
	for (size_t i = 0; i < boxes.size(); ++i)
	{
		total += boxes[i].right - boxes[i].left;
		const int32_t edge = Truncate(total);
		if (edge > b)
			return static_cast<int32_t>(i) + (b - previous < edge - b ? 0 : 1);
		previous = edge;
	}
	return static_cast<int32_t>(boxes.size());
}

bool CWindowEditLine::Fits()
{
	Layout();
	// The limit counts the whole text, however far it has scrolled.
	if (pShared && pShared->nMaxLength != -1 && GetTextLength() > pShared->nMaxLength)
		return false;
	// A line that scrolls has no width limit, only the length limit above, where -1 means none.
	if (pShared && pShared->bScrolls != 0)
		return true;
	const float right = boxes.empty() ? 0.0f : boxes.back().right;
	return right < GetFitLimit();
}

// ---- Editing ----------------------------------------------------------------------------------

void CWindowEditLine::ClampCaret()
{
	nFirstVisible = std::clamp(nFirstVisible, 0, GetTextLength());
	// Only the upper end is limited. A negative caret is left alone, because ScrollToCaret reads
	// it as a request to scroll left.
	if (GetAbsoluteCaret() > GetTextLength())
		nCaret = GetTextLength() - nFirstVisible;
}

void CWindowEditLine::ScrollToCaret(bool shorten)
{
	// An edit or a move shows the caret at once instead of waiting for the next blink.
	bCaretShown = 1;
	// A selection the last change left past the end of the text selects nothing.
	if (nSelectionStart > GetTextLength() || nSelectionEnd > GetTextLength())
		ClearSelection();
	Layout();
	if (nCaret <= 0 && nFirstVisible > 0)
	{
		// The absolute caret stays the same while the view moves. With 10 characters scrolled off
		// and the caret at -1, the view goes to 9 and the caret to 0, then two steps of context
		// make them 7 and 2.
		nFirstVisible = std::max(nFirstVisible + nCaret, 0);
		nCaret = 0;
		// Two characters of context stay on the caret's left.
		for (int32_t k = 0; k < 2 && nFirstVisible > 0; ++k)
		{
			--nFirstVisible;
			++nCaret;
		}
		Layout();
		return;
	}
	nCaret = std::max(nCaret, 0);
	const bool scrolls = pShared && pShared->bScrolls != 0;
	// The test looks at the caret, not at the end of the text. Each step either pushes one
	// character out on the left, with the caret's absolute position unchanged, or drops the last
	// character of the text; the boxes are then laid out anew for the next test.
	for (int32_t step = 0; step < MAX_SCROLL_STEPS && GetCaretX(nCaret) > GetFitLimit(); ++step)
	{
		if (scrolls)
		{
			if (nCaret <= 0)
				break;
			++nFirstVisible;
			--nCaret;
		}
		else
		{
			if (wszText.empty() || !shorten)
				break;
			wszText.erase(wszText.size() - 1, 1);
		}
		Layout();
	}
}

void CWindowEditLine::ClearSelection()
{
	nSelectionStart = -1;
	nSelectionEnd = -1;
	nSelectionPivot = -1;
}

bool CWindowEditLine::DeleteSelection()
{
	// The result tells Backspace and Delete whether a selection was removed; if not, they erase a
	// single character instead.
	if (nSelectionStart == nSelectionEnd || nSelectionStart == -1)
		return false;
	const int32_t end = std::clamp(nSelectionEnd, 0, GetTextLength());
	const int32_t start = std::clamp(nSelectionStart, 0, end);
	wszText.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
	// This may be negative when the selection began left of the view. With 20 characters, 5
	// scrolled off and 2 to 8 selected, 14 remain and the caret becomes -3, which ScrollToCaret
	// turns into a scroll to the left.
	nCaret = start - nFirstVisible;
	nSelectionStart = -1;
	nSelectionEnd = -1;
	return true;
}

// Inserts at the caret in place of the selection; a text that would break
// the length or the width is put back as it was.
bool CWindowEditLine::InsertChecked(const nstl::wstring &text)
{
	// Copied before the selection is deleted, so that a refused insertion also brings the selected
	// characters back.
	const nstl::wstring oldText = wszText;
	const int32_t oldCaret = nCaret;
	const int32_t oldFirst = nFirstVisible;
	DeleteSelection();
	const int32_t at = std::clamp(GetAbsoluteCaret(), 0, GetTextLength());
	wszText.insert(static_cast<size_t>(at), text);
	// The caret ends up behind the new text. With 3 characters scrolled off and the caret at 2,
	// inserting 4 characters at index 5 makes it 5 - 3 + 4 = 6, absolute 9.
	nCaret = at - nFirstVisible + static_cast<int32_t>(text.size());
	const bool fits = Fits();
	if (!fits)
	{
		wszText = oldText;
		nCaret = oldCaret;
		nFirstVisible = oldFirst;
	}
	// Needed after a refusal too: Fits has laid out the refused text, and the boxes must match the
	// restored one again.
	ScrollToCaret();
	return fits;
}

void CWindowEditLine::SetText(const nstl::wstring &text)
{
	wszText = text;
	nFirstVisible = 0;
	Layout();
	// With the caret at the end, ScrollToCaret shortens a text too wide for a line that does not
	// scroll, and moves the view of one that does.
	nCaret = static_cast<int32_t>(boxes.size());
	ScrollToCaret();
	ClearSelection();
}

void CWindowEditLine::SetCursor(int32_t position)
{
	Layout();
	// The box count is the position after the last visible character, hence the Layout before it.
	// The view itself is not scrolled.
	nCaret = position < 0 ? static_cast<int32_t>(boxes.size()) : position;
	ClampCaret();
}

void CWindowEditLine::SetSelection(int32_t start, int32_t end)
{
	// Any negative index becomes -1 and one past the end becomes the text length: on 5 characters,
	// 2 to 9 is kept as 2 to 5.
	auto clampIndex = [this](int32_t index) { return index < 0 ? -1 : std::min(index, GetTextLength()); };
	nSelectionStart = clampIndex(start);
	nSelectionEnd = clampIndex(end);
}

// ---- Messages ----------------------------------------------------------------------------------

bool CWindowEditLine::ProcessMessage(const SGameMessage &message)
{
	// Keys straight from the keyboard are the player typing: no key binding
	// fires while the edit line has the focus.
	if (NInput::IsKeyboardButton(message))
		return HasFocus();
	return NUI::CWindow::ProcessMessage(message);
}

bool CWindowEditLine::OnWordLeft(const SGameMessage &)
{
	if (!HasFocus())
		return false;
	ClearSelection();
	if (GetAbsoluteCaret() <= 0)
		return true;
	// Reads the character left of the caret, so each use must first make sure that the absolute
	// caret is above 0.
	auto before = [this]() { return wszText[static_cast<size_t>(GetAbsoluteCaret() - 1)]; };
	while (GetAbsoluteCaret() > 0 && IsWhiteSpaceCharacter(before()))
		--nCaret;
	if (GetAbsoluteCaret() > 0)
	{
		// The kind of the first character decides the run to cross. In "one, two" a caret at 5
		// skips the space, crosses the comma and stops at 3; the next call crosses the letters to
		// 0.
		const bool letters = IsLetterCharacter(before());
		while (GetAbsoluteCaret() > 0 && IsLetterCharacter(before()) == letters)
			--nCaret;
	}
	ScrollToCaret();
	return true;
}

bool CWindowEditLine::OnWordRight(const SGameMessage &)
{
	if (!HasFocus())
		return false;
	// The caret indexes the string below, so it must not lie past the end.
	ClampCaret();
	auto at = [this]() { return wszText[static_cast<size_t>(GetAbsoluteCaret())]; };
	if (GetAbsoluteCaret() < GetTextLength())
	{
		const bool letters = IsLetterCharacter(at());
		while (GetAbsoluteCaret() < GetTextLength() && IsLetterCharacter(at()) == letters)
			++nCaret;
	}
	// Trailing white space is crossed as well, so the caret lands on the next word. In "one, two"
	// the stops are 3, then 5, then 8.
	while (GetAbsoluteCaret() < GetTextLength() && IsWhiteSpaceCharacter(at()))
		++nCaret;
	ScrollToCaret();
	return true;
}

bool CWindowEditLine::OnSelectAll(const SGameMessage &)
{
	if (!HasFocus())
		return false;
	// Only the selection changes; the caret and the view stay where they are.
	nSelectionStart = 0;
	nSelectionEnd = GetTextLength();
	return true;
}

void CWindowEditLine::Copy()
{
	NPlatform::IClipboard *clipboard = NPlatform::GetClipboard();
	if (clipboard == nullptr || nSelectionStart == nSelectionEnd || nSelectionStart == -1)
		return;
	// Limited again here, since the text may have become shorter after the selection was set.
	const int32_t end = std::clamp(nSelectionEnd, 0, GetTextLength());
	const int32_t start = std::clamp(nSelectionStart, 0, end);
	clipboard->SetText(std::u16string(wszText.c_str() + start, static_cast<size_t>(end - start)));
}

bool CWindowEditLine::OnCopy(const SGameMessage &)
{
	if (!HasFocus())
		return false;
	Copy();
	return true;
}

bool CWindowEditLine::OnCut(const SGameMessage &)
{
	if (!HasFocus())
		return false;
	// With nothing selected the command still counts as handled, and the clipboard keeps what it
	// holds.
	if (nSelectionStart == nSelectionEnd || nSelectionStart == -1)
		return true;
	Copy();
	DeleteSelection();
	ScrollToCaret();
	return true;
}

bool CWindowEditLine::OnPaste(const SGameMessage &)
{
	if (!HasFocus())
		return false;
	const NPlatform::IClipboard *clipboard = NPlatform::GetClipboard();
	std::u16string pasted;
	if (clipboard == nullptr || !clipboard->HasText() || !clipboard->GetText(&pasted) || pasted.empty())
		return true;
	// Pasted text meets the same bounds and filter as typed text.
	const int32_t limit = pShared && pShared->nMaxLength >= 0 ? pShared->nMaxLength : PASTE_LIMIT;
	// This bounds the pasted text alone; InsertChecked then measures the whole line. A paste over
	// the limit is dropped, not cut.
	if (pasted.size() > static_cast<size_t>(limit))
		return true;
	const int32_t kind = pShared ? pShared->nCharacterFilter : 0;
	// One refused character, such as a line break, drops the whole paste. A character outside the
	// 16-bit range arrives as two surrogate halves and is refused too.
	for (char16_t c : pasted)
		if (!IsPrintableCharacter(c) || !PassesCharacterFilter(kind, c))
			return true;
	InsertChecked(nstl::wstring(pasted.c_str()));
	return true;
}

bool CWindowEditLine::OnChar(const SGameMessage &message)
{
	if (!HasFocus())
		return false;
	const int32_t code = message.value;
	// Control codes are swallowed here because Backspace, Tab, Enter and Escape act in OnKey. A
	// code above 0xFFFF would not fit one char16_t, and typing is ignored during a mouse
	// selection.
	if (code <= 31 || code > 0xFFFF || !IsPrintableCharacter(static_cast<char32_t>(code)) || bMouseSelecting != 0)
		return true;
	const char16_t c = static_cast<char16_t>(code);
	if (!PassesCharacterFilter(pShared ? pShared->nCharacterFilter : 0, c))
		return true;
	InsertChecked(nstl::wstring(1, c));
	return true;
}

bool CWindowEditLine::OnKey(const SGameMessage &message)
{
	if (!HasFocus())
		return false;
	switch (message.value)
	{
	case KEY_BACKSPACE:
		if (!DeleteSelection() && GetAbsoluteCaret() > 0)
		{
			wszText.erase(static_cast<size_t>(GetAbsoluteCaret() - 1), 1);
			// At the left edge of the view this gives -1, and ScrollToCaret brings the earlier
			// characters back into sight.
			--nCaret;
		}
		ScrollToCaret();
		return true;
	case KEY_TAB:
	{
		const int32_t kind = pShared ? pShared->nCharacterFilter : 0;
		// The sets of these filters hold no space, and InsertChecked does not filter, so the four
		// spaces must be stopped here.
		if (kind != 1 && kind != 2 && kind != 4)
			InsertChecked(nstl::wstring(u"    "));
		return true;
	}
	case KEY_ENTER:
		if (pInstance)
			StartUIStates(pInstance->enterStates, pInstance->szEnterReaction, false, true);
		return true;
	case KEY_ESCAPE:
		ClearSelection();
		if (pInstance)
			StartUIStates(pInstance->escapeStates, pInstance->szEscapeReaction, false, true);
		return true;
	case KEY_END:
		ClearSelection();
		// Often far outside the view; ScrollToCaret then moves the view along.
		nCaret = GetTextLength() - nFirstVisible;
		ScrollToCaret();
		return true;
	case KEY_HOME:
		ClearSelection();
		nFirstVisible = 0;
		nCaret = 0;
		ScrollToCaret();
		return true;
	case KEY_LEFT:
		ClearSelection();
		if (GetAbsoluteCaret() > 0)
			--nCaret;
		ScrollToCaret();
		return true;
	case KEY_RIGHT:
		ClearSelection();
		if (GetAbsoluteCaret() < GetTextLength())
			++nCaret;
		ScrollToCaret();
		return true;
	case KEY_DELETE:
		if (!DeleteSelection() && GetAbsoluteCaret() >= 0 && GetAbsoluteCaret() < GetTextLength())
			wszText.erase(static_cast<size_t>(GetAbsoluteCaret()), 1);
		ScrollToCaret();
		return true;
	default:
		// Unknown keys are reported as not handled, so that others may use them.
		return false;
	}
}

// ---- The mouse -----------------------------------------------------------------------------------

bool CWindowEditLine::OnButtonDown(const CVec2 &point, int32_t button)
{
	if (NUI::CWindow::OnButtonDown(point, button))
		return true;
	if (button != 1)
		return false;
	if (!IsInside(point))
	{
		// A click elsewhere takes the focus away but stays unhandled, so it can still reach what
		// lies under it.
		SetFocus(false);
		return false;
	}
	// Tested before SetFocus below: the click that brings the focus leaves the caret alone, and
	// only later clicks place it and start a selection.
	if (HasFocus())
	{
		bMouseSelecting = 1;
		Layout();
		nCaret = FindNearestBoundary(point);
		ClampCaret();
		// All three start equal, which is an empty selection; the pivot then stays put while the
		// mouse moves.
		nSelectionStart = nSelectionEnd = nSelectionPivot = GetAbsoluteCaret();
	}
	SetFocus(true);
	return true;
}

bool CWindowEditLine::OnButtonUp(const CVec2 &point, int32_t button)
{
	if (button == 1)
		bMouseSelecting = 0;
	return NUI::CWindow::OnButtonUp(point, button);
}

bool CWindowEditLine::OnMouseMove(const CVec2 &point, int32_t mask)
{
	const bool handled = NUI::CWindow::OnMouseMove(point, mask);
	if (bMouseSelecting != 0)
	{
		Layout();
		nCaret = FindNearestBoundary(point);
		ClampCaret();
		// Start and end stay in order whichever way the mouse goes: pivot 6 and caret 2 select 2
		// to 6.
		nSelectionStart = std::min(nSelectionPivot, GetAbsoluteCaret());
		nSelectionEnd = std::max(nSelectionPivot, GetAbsoluteCaret());
		// Moving the mouse selects; it never changes the text.
		ScrollToCaret(false);
	}
	return handled;
}

// ---- Frames and drawing ----------------------------------------------------------------------------

void CWindowEditLine::Segment(int32_t time)
{
	nBlinkTime += time;
	if (nBlinkTime > BLINK_TIME)
	{
		// The rest is not carried over, so even a very long step flips the caret only once.
		nBlinkTime = 0;
		bCaretShown = bCaretShown != 0 ? 0 : 1;
	}
}

void CWindowEditLine::DrawRect(
	NUI::IUIVisitor *visitor, float left, float top, float right, float bottom, uint32_t colour)
{
	SRectList list;
	SRectList::SRect rect;
	rect.x = left;
	rect.y = top;
	rect.w = right - left;
	rect.h = bottom - top;
	rect.color = colour;
	list.rects.push_back(rect);
	visitor->DrawElement(nullptr, 0, list);
}

void CWindowEditLine::Draw(NUI::IUIVisitor *visitor)
{
	NUI::CWindow::Draw(visitor);
	if (!IsVisible() || visitor == nullptr)
		return;
	MakeLayout();
	const CTRect<float> r = NUI::VirtualToScreenRect(GetTextRect());
	float lineHeight = static_cast<float>(pLayout->GetSize().y);
	if (lineHeight == 0)
	{
		// An empty text: the height of one line of the same font.
		CObj<NUI::IML> probe = NUI::CreateCML();
		probe->SetText(nstl::wstring(u"A"));
		probe->Parse(1024);
		lineHeight = static_cast<float>(probe->GetSize().y);
	}
	const float top = r.top + (r.bottom - r.top - lineHeight) * 0.5f;
	const float bottom = top + lineHeight;
	// Drawn before the text so that the characters stay readable on top of it.
	if (nSelectionStart != -1 && nSelectionStart != nSelectionEnd)
	{
		const int32_t start = nSelectionStart - nFirstVisible;
		const float left = start < 0 ? r.left : r.left + GetCaretX(start);
		// Kept one pixel inside the box, since a selection may run on past the visible text.
		const float right = std::min(r.left + GetCaretX(nSelectionEnd - nFirstVisible), r.right - 1);
		if (right > left)
			DrawRect(visitor, left, top, right, bottom, pShared ? pShared->selectionColour : 0);
	}
	visitor->DrawText(pLayout.GetPtr(), CVec2(r.left, top), CTRect<float>(r.left, top, r.right, bottom));
	if (HasFocus() && bCaretShown != 0)
	{
		const float x = r.left + GetCaretX(nCaret);
		DrawRect(visitor, x, top, x + 2, bottom, pShared ? pShared->caretColour : 0);
	}
}

// ---- Life cycle --------------------------------------------------------------------------------------

void CWindowEditLine::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowEditLine *desc = dynamic_cast<const NDb::SWindowEditLine *>(record);
	// The window works on its own clone of the record. It is set before InitWindowByDesc so that
	// GetInstanceDesc already answers with the new copy there.
	pInstance = desc ? dynamic_cast<NDb::SWindowEditLine *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	pShared = desc ? dynamic_cast<NDb::SWindowEditLineShared *>(desc->shared.GetPtr()) : nullptr;
}

void CWindowEditLine::SetFocus(bool focus)
{
	NUI::CWindow::SetFocus(focus);
	if (!focus)
		ClearSelection();
	if (NUI::IScreen *screen = GetScreen())
		screen->RegisterForSegment(this, focus);
}

void CWindowEditLine::SubscribeMessages()
{
	NUI::CWindow::SubscribeMessages();
	// Not idle: it repeats the registration with the screen for the present focus, and drops a
	// selection left without focus.
	SetFocus(HasFocus());
}

void CWindowEditLine::ResetState()
{
	NUI::CWindow::ResetState();
	MakeLayout();
	SetFocus(HasFocus());
}

void CWindowEditLine::AfterLoad()
{
	// Covers a save that held no layout. The boxes are not saved; the next Layout fills them.
	MakeLayout();
	NUI::CWindow::AfterLoad();
}

void CWindowEditLine::Reposition(const CTRect<float> &parentRect)
{
	NUI::CWindow::Reposition(parentRect);
	Layout();
}

int CWindowEditLine::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddObj(2, &pLayout);
	saver.Add(3, &nBlinkTime);
	saver.Add(4, &nCaret);
	saver.Add(5, &bCaretShown);
	saver.Add(7, &nSelectionStart);
	saver.Add(8, &nSelectionEnd);
	saver.Add(10, &nSelectionPivot);
	saver.Add(16, &nFirstVisible);
	saver.AddWString(18, &wszText);
	saver.Add(27, &bReserved);
	saver.AddRecordRef(28, &pShared);
	saver.AddObj(29, &pInstance);
	saver.Add(30, &bReserved);
	if (saver.IsReading())
	{
		// The drag is not saved, so a loaded line never starts in the middle of one.
		bMouseSelecting = 0;
		// A damaged save may put the caret or the selection outside the text.
		ClampCaret();
		// ClampCaret limits only the upper end; this keeps the absolute caret at 0 or more. With 3
		// characters scrolled off, a caret of -8 becomes -3.
		nCaret = std::max(nCaret, -nFirstVisible);
		SetSelection(nSelectionStart, nSelectionEnd);
		if (nSelectionPivot > GetTextLength())
			nSelectionPivot = -1;
		bReserved = 0;
	}
	return 0;
}
} // namespace NWidgets
