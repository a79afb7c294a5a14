/*
 * Lays out, draws and answers a modal box whose parts come from one window record. A filler places
 * texts, pictures and buttons from the top down while rcContent grows around them, then
 * CenterContent turns that rectangle into the box's size and shifts the children into it. Place
 * needs that final size, so it has to come after a filler. Button messages arrive through the
 * observers set in Subscribe and end in Answer, which takes the box off its parent and posts the
 * result. pixelScale, set at the start of a filling, converts pixel measures to virtual units for
 * both layout and drawing.
 */
#include "screens/boxes/message_box.h"

#include "fileio/resource_db.h"
#include "console/console_buffer.h"
#include "screens/boxes/box_frame.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "widgets/background.h"
#include "scene2d/rect_list.h"
#include <string>

namespace NUI
{
void WriteBoxLayoutLine(const std::string &line)
{
	// Without a console buffer the line is dropped, so layout code can trace at any time.
	if (IConsoleBuffer *buffer = GetConsoleBuffer())
		buffer->WriteA(BOX_LAYOUT_CHANNEL, line.c_str(), CONSOLE_WHITE, false);
}

namespace
{
constexpr float WRAP_WIDTH = 400;
// Only a generous height to measure text in; the window is cut down to the measured height
// afterwards.
constexpr float WRAP_HEIGHT = 640;
constexpr float GAP = 20;
constexpr float ITEM_GAP = 20;
constexpr float CAPTION_WIDTH = 90;
// The frame lies this far (pixels) outside the box's content.
constexpr float PLAIN_MARGIN = 16;
// Pixels by which the drawn frame is pulled in from the box's rectangle; Draw scales it, so at a
// scale of 0.5 it is 12 units.
constexpr float DRAW_INSET = 24;
// Indexed by resource number. A missing entry would silently become 0, so extend the list together
// with COUNT.
constexpr int32_t RESOURCE_PICTURES[NWorld::SResources::COUNT] = {1246, 1239, 1247, 1241, 1245, 1244, 1240};

// Smallest rectangle around both. An empty rectangle still counts as a point: (0,0,0,0) with
// (50,40,90,60) gives (0,0,90,60), not the second one alone.
CTRect<float> Union(const CTRect<float> &a, const CTRect<float> &b)
{
	return CTRect<float>(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
		a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
}

CVec2 SizeOf(const IWindow *window)
{
	int32_t w = 0;
	int32_t h = 0;
	window->GetPlacement(nullptr, nullptr, &w, &h);
	return CVec2(static_cast<float>(w), static_cast<float>(h));
}

} // namespace

const char16_t *const BOX_TITLE_FONT = u"<font face=Impact size=24>";

int32_t GetResourcePictureRecord(int resource)
{
	return resource >= 0 && resource < NWorld::SResources::COUNT ? RESOURCE_PICTURES[resource] : 0;
}

CWindowMessageBox::CWindowMessageBox(int32_t boxId, int32_t parameter, int32_t buttons)
	: nBoxId(boxId), nParameter(parameter), nButtons(buttons)
{
	pFrameFirst = NDb::Get<NDb::STexture>(FRAME_TEXTURE_FIRST);
	pFrameSecond = NDb::Get<NDb::STexture>(FRAME_TEXTURE_SECOND);
	NDb::SWindowSimple *record = NDb::Get<NDb::SWindowSimple>(BOX_RECORD);
	// This has to run before the GetChild calls below, which look for the children made from the
	// record.
	InitByDesc(record);
	pSpareWindow = CreateWindowByDesc(record);
	pOkButton = GetChild("ButtonOk", false);
	pCancelButton = GetChild("ButtonCancel", false);
	// The record's "Text" child serves as a pattern for the text windows, which stay outside the
	// box until a filler adds them. Without that child the list stays empty, GetTextWindow returns
	// null and the fillers skip their texts.
	if (IWindow *text = GetChild("Text", false))
		for (int i = 0; i < TEXT_WINDOWS; ++i)
			if (auto *made = dynamic_cast<NWidgets::CWindowStaticText *>(CreateWindowByDesc(text->GetDesc())))
				textWindows.push_back(made);
	Subscribe();
	SetModal(true);
}

void CWindowMessageBox::Subscribe()
{
	AddMemFunObserver<CWindowMessageBox>("MB_Button_Yes", &CWindowMessageBox::OnButtonYes);
	AddMemFunObserver<CWindowMessageBox>("MB_Button_No", &CWindowMessageBox::OnButtonNo);
	AddMemFunObserver<CWindowMessageBox>("MB_Button_Cancel", &CWindowMessageBox::OnButtonCancel);
	// Closing the window counts as a cancel, even for a box that shows only an OK button, so
	// openers may get "MB_Cancel" from it too.
	AddMemFunObserver<CWindowMessageBox>("close_window", &CWindowMessageBox::OnButtonCancel);
}

void CWindowMessageBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	// The box keeps its own clone as the instance description, apart from the shared record. A
	// null record or one of another type leaves both references null.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

NWidgets::CWindowStaticText *CWindowMessageBox::GetTextWindow(int index) const
{
	// The range check lets callers ask for more windows than exist; they get null and leave that
	// text out.
	return index >= 0 && index < static_cast<int>(textWindows.size()) ? textWindows[index].GetPtr() : nullptr;
}

// ---- Filling ------------------------------------------------------------------------------

void CWindowMessageBox::StorePixelScale()
{
	// Virtual units per pixel on each axis. If 1024 pixels map to 512 units, the scale is 0.5.
	const CVec2 units = ScreenToVirtualPoint(CVec2(1024, 768));
	pixelScale = CVec2(units.x / 1024, units.y / 768);
}

void CWindowMessageBox::Include(const CTRect<float> &rect) { rcContent = Union(rcContent, rect); }

// The measured extent is in pixels; the box works in virtual units, so it is
// scaled once here and everything after agrees at any screen size.
void CWindowMessageBox::PlaceText(const nstl::wstring &text, NWidgets::CWindowStaticText *window, bool first)
{
	// The content rectangle stays as it was, so whatever follows moves up into the place of the
	// missing text.
	if (window == nullptr)
		return;
	// The wrap width must be set before the text is measured, as the line breaks and so the height
	// depend on it.
	window->SetPlacementInt(0, 0, static_cast<int32_t>(WRAP_WIDTH), static_cast<int32_t>(WRAP_HEIGHT), 15);
	window->SetText(text);
	const CTPoint<int32_t> size = window->GetTextSize();
	const float w = static_cast<float>(size.x) * pixelScale.x;
	const float h = static_cast<float>(size.y) * pixelScale.y;
	if (first)
	{
		window->SetPlacementInt(0, 0, static_cast<int32_t>(WRAP_WIDTH), static_cast<int32_t>(h), 15);
		// The window stays 400 wide, but only the measured width counts as content, so a short
		// text gives a narrow box. A text of 300 by 40 pixels at scale 0.5 starts the content as
		// 150 by 20, and the next text then begins at y 40.
		rcContent = CTRect<float>(0, 0, w, h);
	}
	else
	{
		WriteBoxLayoutLine("text " + std::to_string(size.x) + ", " + std::to_string(size.y));
		const float y = rcContent.bottom + GAP;
		window->SetPlacementInt(0, static_cast<int32_t>(y), static_cast<int32_t>(WRAP_WIDTH), static_cast<int32_t>(h), 15);
		Include(CTRect<float>(0, y, w, y + h));
	}
	window->Show(true);
	AddChild(window, false);
}

void CWindowMessageBox::PlaceButtons()
{
	const bool ok = (nButtons & BUTTON_OK) != 0 && pOkButton;
	const bool cancel = (nButtons & BUTTON_CANCEL) != 0 && pCancelButton;
	const float centre = (rcContent.left + rcContent.right) / 2;
	// Centre and top are fixed before any button is placed. Each placement enlarges rcContent, so
	// computing them later would push the second button off the row.
	const float top = rcContent.bottom + GAP;
	auto put = [&](IWindow *button, float x) {
		const CVec2 size = SizeOf(button);
		button->SetPlacement(x, top, size.x, size.y, 15);
		button->Show(true);
		// The record's buttons are children already.
		if (button->GetParent() != this)
			AddChild(button, true);
		Include(CTRect<float>(x, top, x + size.x, top + size.y));
	};
	// Both buttons are children from the record, so the ones outside the set have to be hidden
	// explicitly. They add nothing to the content rectangle.
	if (pOkButton && !ok)
		pOkButton->Show(false);
	if (pCancelButton && !cancel)
		pCancelButton->Show(false);
	if (ok && cancel)
	{
		// The pair leaves 20 units between the buttons: around centre 200, an OK button 80 wide
		// takes 110 to 190 and Cancel starts at 210.
		const float okWidth = SizeOf(pOkButton).x;
		put(pOkButton, centre - 10 - okWidth);
		put(pCancelButton, centre + 10);
	}
	else if (ok)
		put(pOkButton, centre - SizeOf(pOkButton).x / 2);
	else if (cancel)
		put(pCancelButton, centre - SizeOf(pCancelButton).x / 2);
}

void CWindowMessageBox::CenterContent(const CTRect<float> &content, const CTRect<float> &frame)
{
	// Subtracting content.left also brings in parts that reach left of zero. With content from -30
	// to 130 and a frame 192 wide, dx is 16 + 30 = 46, so the leftmost part lands at 16.
	const float dx = (frame.GetSizeX() - content.GetSizeX()) / 2 - content.left;
	const float dy = (frame.GetSizeY() - content.GetSizeY()) / 2 - content.top;
	for (int i = 0; i < GetChildCount(); ++i)
	{
		IWindow *child = GetChildByIndex(i);
		int32_t x = 0;
		int32_t y = 0;
		child->GetPlacement(&x, &y, nullptr, nullptr);
		// Mask 3 sets the position alone; the zero sizes are ignored.
		child->SetPlacement(static_cast<float>(x) + dx, static_cast<float>(y) + dy, 0, 0, 3);
	}
	SetPlacement(frame.left, frame.top, frame.GetSizeX(), frame.GetSizeY(), 15);
}

void CWindowMessageBox::FillText(const nstl::wstring &text)
{
	StorePixelScale();
	SetPlacement(0, 0, 0, 0, 15);
	rcContent = CTRect<float>();
	PlaceText(text, GetTextWindow(0), true);
	PlaceButtons();
	// Taken after PlaceButtons, because the buttons enlarge the content and the frame must enclose
	// them as well.
	const CTRect<float> frame(rcContent.left - PLAIN_MARGIN * pixelScale.x, rcContent.top - PLAIN_MARGIN * pixelScale.y,
		rcContent.right + PLAIN_MARGIN * pixelScale.x, rcContent.bottom + PLAIN_MARGIN * pixelScale.y);
	CenterContent(rcContent, frame);
	ResetState();
}

void CWindowMessageBox::FillItems(const nstl::wstring &title, const nstl::wstring &text,
	const nstl::vector<NDb::STexture *> &pictures, const nstl::vector<nstl::wstring> &captions)
{
	StorePixelScale();
	itemPictures.clear();
	itemWindows.clear();
	for (NDb::STexture *picture : pictures)
	{
		// Picture and window are pushed together, so equal indices belong together. A null picture
		// keeps its slot, which keeps the captions aligned; Draw skips it.
		itemPictures.push_back(picture);
		itemWindows.push_back(CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(ITEM_RECORD)));
	}
	SetPlacement(0, 0, 0, 0, 15);
	rcContent = CTRect<float>();
	if (!title.empty())
		PlaceText(title, GetTextWindow(0), true);
	// Without a title the text becomes the first one and starts the content rectangle itself.
	if (!text.empty())
		PlaceText(text, GetTextWindow(1), title.empty());
	const int count = static_cast<int>(itemWindows.size());
	// The first item's size stands for the whole row; if that window could not be made, the row is
	// left out and the buttons follow the texts.
	if (count > 0 && itemWindows[0])
	{
		const CVec2 itemSize = SizeOf(itemWindows[0]);
		float cell = itemSize.x;
		nstl::vector<float> captionWidths(count, 0.0f);
		for (int i = 0; i < count; ++i)
			if (NWidgets::CWindowStaticText *caption = GetTextWindow(2 + i))
			{
				caption->SetPlacementInt(0, 0, static_cast<int32_t>(CAPTION_WIDTH), static_cast<int32_t>(WRAP_HEIGHT), 12);
				caption->SetText(i < static_cast<int>(captions.size()) ? captions[i] : nstl::wstring());
				const CTPoint<int32_t> size = caption->GetTextSize();
				captionWidths[i] = static_cast<float>(size.x) * pixelScale.x;
				// The cast drops the fraction, so one unit is added to keep the window at least as
				// wide as its text: 37.5 becomes 38.
				caption->SetPlacementInt(0, 0, static_cast<int32_t>(captionWidths[i]) + 1,
					static_cast<int32_t>(static_cast<float>(size.y) * pixelScale.y), 12);
				if (captionWidths[i] > cell)
					cell = captionWidths[i];
			}
		// All cells are as wide as the widest caption or the picture, with no gap after the last.
		// Three cells of 90 take 3 * 110 - 20 = 310 units; around centre 200 they start at 45, 155
		// and 265.
		const float rowWidth = count * (cell + ITEM_GAP) - ITEM_GAP;
		float x = (rcContent.left + rcContent.right) / 2 - rowWidth / 2;
		// The texts start at y 0, so the content's height is also its bottom edge.
		const float rowTop = rcContent.GetSizeY() + ITEM_GAP;
		for (int i = 0; i < count; ++i)
		{
			IWindow *item = itemWindows[i];
			if (item)
			{
				item->SetPlacement(x, rowTop, itemSize.x, itemSize.y, 15);
				item->Show(false);
				AddChild(item, true);
				Include(CTRect<float>(x, rowTop, x + itemSize.x, rowTop + itemSize.y));
			}
			if (NWidgets::CWindowStaticText *caption = GetTextWindow(2 + i))
			{
				caption->SetPriority(GetPriority() + 1);
				const float cx = x + (cell - captionWidths[i]) / 2;
				const float cy = rowTop + itemSize.y + 2;
				caption->SetPlacement(cx, cy, 0, 0, 3);
				caption->Show(true);
				AddChild(caption, false);
				const CVec2 captionSize = SizeOf(caption);
				Include(CTRect<float>(cx, cy, cx + captionWidths[i], cy + captionSize.y));
			}
			x += cell + ITEM_GAP;
		}
	}
	PlaceButtons();
	// CenterContent uses only the frame's size to shift the children, so this gives 32 units on
	// every side wherever the content begins.
	const CTRect<float> frame(-32, -32, rcContent.GetSizeX() + 32, rcContent.GetSizeY() + 32);
	CenterContent(rcContent, frame);
	ResetState();
}

void CWindowMessageBox::FillItemInfo(const nstl::wstring &title, const nstl::wstring &text, NDb::STexture *picture)
{
	StorePixelScale();
	SetPlacement(0, 0, 0, 0, 15);
	rcContent = CTRect<float>();
	itemPictures.push_back(picture);
	PlaceText(title, GetTextWindow(0), true);
	PlaceText(text, GetTextWindow(1), false);
	if (CObj<IWindow> item = CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(ITEM_RECORD)))
	{
		const CVec2 size = SizeOf(item);
		// Centres the picture under the texts: for content from 0 to 300 and an item 64 wide, x is
		// 150 - 32 = 118.
		const float x = (rcContent.left + rcContent.right) / 2 - size.x / 2;
		const float y = rcContent.GetSizeY() + GAP * pixelScale.y;
		item->SetPlacement(x, y, size.x, size.y, 15);
		item->SetBackgroundTexture(picture);
		AddChild(item, true);
		itemWindows.push_back(item);
		Include(CTRect<float>(x, y, x + size.x, y + size.y));
	}
	PlaceButtons();
	const CTRect<float> frame(rcContent.left - PLAIN_MARGIN * pixelScale.x, rcContent.top - PLAIN_MARGIN * pixelScale.y,
		rcContent.right + PLAIN_MARGIN * pixelScale.x, rcContent.bottom + PLAIN_MARGIN * pixelScale.y);
	CenterContent(rcContent, frame);
	ResetState();
}

void CWindowMessageBox::Place(CWindowMessageBox *box, IWindow *parent)
{
	const CVec2 size = SizeOf(box);
	// Half of the free space on the 1024 by 768 virtual screen: a box 464 wide goes to x 280. The
	// size must be final by now, and the parent must not be null.
	const int32_t x = static_cast<int32_t>((1024 - size.x) * 0.5f);
	const int32_t y = static_cast<int32_t>((768 - size.y) * 0.5f);
	WriteBoxLayoutLine("coord " + std::to_string(x) + "," + std::to_string(y));
	box->SetPlacement(static_cast<float>(x), static_cast<float>(y), 0, 0, 3);
	box->SetPriority(parent->GetPriority() + 1);
	box->SetName("MessageBox");
	box->SetModal(true);
	parent->AddChild(box, true);
}

// ---- Answers ------------------------------------------------------------------------------

void CWindowMessageBox::Answer(const char *message)
{
	// Removal from the parent may drop the last other reference; this one keeps the box alive
	// while its id and parameter are read for the event.
	CObj<CWindowMessageBox> hold = this;
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
	// A null message closes the box silently.
	if (message != nullptr)
		NInput::PostEvent(message, nBoxId, nParameter);
}

bool CWindowMessageBox::OnButtonYes(const SGameMessage &)
{
	// The reply depends on the button set: 1 or 3 posts "MB_Yes", 2 alone posts "MB_No", and 0
	// just closes the box.
	if (nButtons & BUTTON_OK)
		Answer("MB_Yes");
	else if (nButtons & BUTTON_CANCEL)
		Answer("MB_No");
	else
		Answer(nullptr);
	return true;
}

bool CWindowMessageBox::OnButtonNo(const SGameMessage &)
{
	Answer("MB_No");
	return true;
}

bool CWindowMessageBox::OnButtonCancel(const SGameMessage &)
{
	Answer("MB_Cancel");
	return true;
}

// ---- Drawing ------------------------------------------------------------------------------

void CWindowMessageBox::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	const float insetX = DRAW_INSET * pixelScale.x;
	const float insetY = DRAW_INSET * pixelScale.y;
	// The frame goes first so that the children, and then the item pictures, are painted over it.
	DrawBoxFrame(rect.left + insetX, rect.top + insetY, rect.right - insetX, rect.bottom - insetY, pFrameFirst,
		pFrameSecond, visitor);
	CWindow::Draw(visitor);
	// Windows and pictures are paired by index, and the shorter list ends the loop.
	for (size_t i = 0; i < itemWindows.size() && i < itemPictures.size(); ++i)
	{
		NDb::STexture *picture = itemPictures[i];
		IWindow *item = itemWindows[i];
		if (picture == nullptr || item == nullptr)
			continue;
		const CTRect<float> where = item->GetAbsoluteRect();
		const CTRect<float> screen = VirtualToScreenRect(where);
		const CVec2 texels = NWidgets::GetTextureSize(picture);
		SRectList list;
		// The draw list takes screen pixels, hence the conversion from virtual units; the whole
		// texture is stretched over the item's rectangle.
		list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0, 0, texels.x,
			texels.y, 0xFFFFFFFFu);
		visitor->DrawElement(picture, 3, list);
	}
}

int CWindowMessageBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pOkButton);
	saver.AddObj(4, &pCancelButton);
	saver.AddObj(5, &pThirdButton);
	saver.AddObj(6, &pSpareWindow);
	saver.Add(7, &textWindows);
	saver.Add(8, &itemWindows);
	saver.Add(9, &itemPictures);
	saver.AddRecordRef(10, &pFrameFirst);
	saver.AddRecordRef(11, &pFrameSecond);
	saver.Add(12, &nBoxId);
	saver.Add(13, &nParameter);
	saver.Add(14, &nButtons);
	// Saved because only the fillers compute it, while Draw still needs it for the frame inset in
	// a loaded box.
	saver.Add(15, &pixelScale);
	saver.AddObj(16, &pInstance);
	return 0;
}
} // namespace NUI
