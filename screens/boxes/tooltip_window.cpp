/*
 * Lays out up to three text blocks, puts a frame round them and places the result near a point. A
 * show request goes through BeginShow, then, if the body text differs from the one on show,
 * through PlaceBlock for each block and Frame, and last through PlaceAt. The blocks are stacked in
 * rcContent from 0,0, Frame sizes the window round them, and PlaceAt moves only the contents when
 * the box would cross an edge. The shift member records how far the texts have already been moved,
 * so every step that moves them must respect it.
 */
#include "screens/boxes/tooltip_window.h"

#include <string>

#include "console/console_registry.h"
#include "fileio/resource_db.h"
#include "screens/boxes/box_frame.h"
#include "screens/boxes/message_box.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"

namespace NUI
{
namespace
{
constexpr float WRAP_WIDTH = 192;
constexpr float WRAP_HEIGHT = 640;
constexpr float GAP = 20;
constexpr float FRAME = 32;
// Serves both as the distance from the point to the box and as the margin kept to the right and
// bottom edges.
constexpr float OFFSET = 25;

int32_t tooltipDelay = 500;
const int tooltipDelayVar = NGlobal::RegisterVar(
	"tooltip_delay", &NGlobal::FloatToInt, &tooltipDelay, NGlobal::CValue(500), NGlobal::STORE_USER);

CVec2 SizeOf(const IWindow *window)
{
	int32_t w = 0;
	int32_t h = 0;
	window->GetPlacement(nullptr, nullptr, &w, &h);
	return CVec2(static_cast<float>(w), static_cast<float>(h));
}
} // namespace

CWindowTooltip::CWindowTooltip(int32_t record)
{
	// Serves as a template: the description of its "Text" child builds all three blocks. If the
	// record or the child is missing, the blocks stay null and the show methods place nothing.
	pSpareWindow = CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(TEXT_RECORD));
	if (pSpareWindow)
		if (IWindow *text = pSpareWindow->GetChild("Text", false))
		{
			pBody = dynamic_cast<NWidgets::CWindowStaticText *>(CreateWindowByDesc(text->GetDesc()));
			pTitle = dynamic_cast<NWidgets::CWindowStaticText *>(CreateWindowByDesc(text->GetDesc()));
			pThird = dynamic_cast<NWidgets::CWindowStaticText *>(CreateWindowByDesc(text->GetDesc()));
		}
	pFrameFirst = NDb::Get<NDb::STexture>(CWindowMessageBox::FRAME_TEXTURE_FIRST);
	pFrameSecond = NDb::Get<NDb::STexture>(CWindowMessageBox::FRAME_TEXTURE_SECOND);
	InitByDesc(NDb::Get<NDb::SWindowSimple>(record));
	if (pBody && pTitle && pThird)
	{
		AddChild(pBody, true);
		AddChild(pTitle, true);
		AddChild(pThird, true);
	}
}

void CWindowTooltip::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	// The window gets its own copy of the record, which GetInstanceDesc hands out.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

void CWindowTooltip::RequestHide()
{
	bHide = 1;
	Show(false);
}

bool CWindowTooltip::IsHoverDue(const CVec2 &point, uint32_t now)
{
	if (point.x != hoverPoint.x || point.y != hoverPoint.y)
	{
		hoverPoint = point;
		nHoverTime = now;
		return false;
	}
	// Unsigned subtraction stays right when the clock wraps: 0x200 - 0xFFFFFF00 is 0x300, or 768,
	// which is over 500. A wait of exactly the delay is not yet due.
	return now - nHoverTime > static_cast<uint32_t>(tooltipDelay);
}

// False when the request only took the box down.
bool CWindowTooltip::BeginShow(const CVec2 &point)
{
	// RequestHide also hides the window, so this branch needs something to have shown it again
	// since. bHide stays set here, but the box is now hidden, so the next request at the point
	// shows it.
	if (point.x == shownPoint.x && point.y == shownPoint.y && bHide != 0 && IsVisible())
	{
		Show(false);
		return false;
	}
	Show(true);
	bHide = 0;
	shownPoint = point;
	// Virtual units per pixel, taken anew at each show. If 1024 x 768 pixels were 512 x 384 units,
	// the scale would be 0.5 and a text measured at 40 pixels would take 20 units.
	const CVec2 units = ScreenToVirtualPoint(CVec2(1024, 768));
	pixelScale = CVec2(units.x / 1024, units.y / 768);
	return true;
}

// The measured extent is in pixels and is scaled to virtual units once.
void CWindowTooltip::PlaceBlock(const nstl::wstring &text, NWidgets::CWindowStaticText *window, bool first)
{
	// The wrap width must be set before the text is measured, as the line breaks and so the height
	// depend on it.
	window->SetPlacementInt(0, 0, static_cast<int32_t>(WRAP_WIDTH), static_cast<int32_t>(WRAP_HEIGHT), 15);
	window->SetText(text);
	const CTPoint<int32_t> size = window->GetTextSize();
	const float w = static_cast<float>(size.x) * pixelScale.x;
	const float h = static_cast<float>(size.y) * pixelScale.y;
	const float y = first ? 0 : rcContent.bottom + GAP;
	if (!first)
		WriteBoxLayoutLine("text " + std::to_string(size.x) + ", " + std::to_string(size.y));
	window->SetPlacementInt(0, static_cast<int32_t>(y), static_cast<int32_t>(WRAP_WIDTH), static_cast<int32_t>(h), 15);
	const CTRect<float> rect(0, y, w, y + h);
	// Grows to the widest block and down to the newest one. Three blocks of 16 start at 0, 36 and
	// 72 and end at 88.
	rcContent = first ? rect
					  : CTRect<float>(rcContent.left < 0 ? rcContent.left : 0, rcContent.top,
							rcContent.right > w ? rcContent.right : w, y + h);
	window->Show(true);
}

// The frame lies round the content with a margin of its own border width;
// the texts move so that the content sits in its middle.
void CWindowTooltip::Frame()
{
	const CVec2 frame(rcContent.GetSizeX() + 2 * FRAME, rcContent.GetSizeY() + 2 * FRAME);
	SetPlacement(0, 0, frame.x, frame.y, 12);
	// PlaceBlock put the texts back at unshifted positions, so the current shift is added again
	// here. PlaceAt then applies only the difference to the new one.
	const CVec2 delta((frame.x - rcContent.GetSizeX()) / 2 - rcContent.left + shift.x,
		(frame.y - rcContent.GetSizeY()) / 2 - rcContent.top + shift.y);
	MoveTexts(delta);
}

void CWindowTooltip::MoveTexts(const CVec2 &delta)
{
	for (NWidgets::CWindowStaticText *window : {pBody.GetPtr(), pTitle.GetPtr(), pThird.GetPtr()})
		if (window)
		{
			int32_t x = 0;
			int32_t y = 0;
			window->GetPlacement(&x, &y, nullptr, nullptr);
			window->SetPlacement(static_cast<float>(x) + delta.x, static_cast<float>(y) + delta.y, 0, 0, 3);
		}
}

void CWindowTooltip::PlaceAt()
{
	const CVec2 position(shownPoint.x + OFFSET, shownPoint.y + OFFSET);
	const CVec2 size = SizeOf(this);
	// For a box 120 wide at 1025 this is 1024 - (120 + 1025 + 25) = -146, which brings its visible
	// right edge to 999. A positive result means it fits.
	const float overX = 1024 - (size.x + position.x + OFFSET);
	const float overY = 768 - (size.y + position.y + OFFSET);
	const CVec2 newShift(overX < 0 ? overX : 0, overY < 0 ? overY : 0);
	// Moves by the change alone, so repeated requests do not add up. The old shift is needed here
	// and is overwritten only afterwards.
	MoveTexts(CVec2(newShift.x - shift.x, newShift.y - shift.y));
	shift = newShift;
	SetPlacement(position.x, position.y, size.x, size.y, 15);
}

void CWindowTooltip::ShowText(const nstl::wstring &text, const CVec2 &point)
{
	if (!BeginShow(point) || !pBody || !pTitle || !pThird)
		return;
	if (!(pBody->GetTextRef() == text))
	{
		pTitle->Show(false);
		pThird->Show(false);
		rcContent = CTRect<float>();
		PlaceBlock(text, pBody, true);
		Frame();
	}
	PlaceAt();
}

void CWindowTooltip::ShowTexts(
	const nstl::wstring &title, const nstl::wstring &body, const nstl::wstring &third, const CVec2 &point)
{
	if (!BeginShow(point) || !pBody || !pTitle || !pThird)
		return;
	if (!(pBody->GetTextRef() == body))
	{
		pTitle->Show(false);
		pBody->Show(false);
		pThird->Show(false);
		rcContent = CTRect<float>();
		bool first = true;
		if (!title.empty())
		{
			PlaceBlock(title, pTitle, true);
			first = false;
		}
		if (!body.empty())
		{
			// Without a title the body is the first block and starts at 0 with no gap above.
			PlaceBlock(body, pBody, first);
			first = false;
		}
		if (!third.empty())
			PlaceBlock(third, pThird, first);
		Frame();
	}
	PlaceAt();
}

void CWindowTooltip::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	// The texts already carry the shift, but the window's rectangle does not, so it is added for
	// the frame. The inset by FRAME gives the content's rectangle.
	DrawBoxFrame(rect.left + shift.x + FRAME, rect.top + shift.y + FRAME, rect.right + shift.x - FRAME,
		rect.bottom + shift.y - FRAME, pFrameFirst, pFrameSecond, visitor);
	// Comes after the frame so that the texts are drawn over it.
	CWindow::Draw(visitor);
}

int CWindowTooltip::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pBody);
	saver.AddObj(4, &pTitle);
	saver.AddObj(5, &pThird);
	saver.AddRecordRef(6, &pFrameFirst);
	saver.AddRecordRef(7, &pFrameSecond);
	saver.Add(8, &nHoverTime);
	saver.Add(9, &hoverPoint);
	saver.Add(10, &shownPoint);
	saver.Add(11, &bHide);
	saver.AddObj(12, &pSpareWindow);
	saver.Add(13, &pixelScale);
	// Saved along with the texts, whose stored positions include it; a loaded tooltip with a zero
	// shift would move them wrongly at the next PlaceAt.
	saver.Add(14, &shift);
	saver.AddObj(15, &pInstance);
	return 0;
}
} // namespace NUI
