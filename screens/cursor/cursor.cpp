/*
 * Keeps the program's mouse cursor: which kind is shown, where it is and how it appears. SetKind
 * looks up the kind's record and either shows a system cursor from the file it names or leaves the
 * picture for Draw. Step copies the system cursor's place into position, which Draw and the edge
 * test then use, so it has to run before them in a frame. The edge test also changes the kind.
 */
#include "screens/cursor/cursor.h"

#include "fileio/resource_db.h"
#include "main/program_entry.h"
#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"
#include "widgets/background.h"

namespace NUI
{
CCursor::CCursor() : xBinding("cursor_x"), yBinding("cursor_y"), windowSource(&GetMainWindow)
{
	// The record of the first kind is looked up although no kind was set.
	nKind = INITIAL_KIND - 1;
	SetKind(INITIAL_KIND);
	position = CVec2(20, 20);
}

CCursor::TWindowSource CCursor::SetWindowSource(TWindowSource source)
{
	const TWindowSource previous = windowSource;
	windowSource = source;
	return previous;
}

bool CCursor::ProcessMessage(const SGameMessage &message)
{
	xBinding.Matches(message);
	return yBinding.Matches(message);
}

void CCursor::SetKind(int kind)
{
	if (kind == nKind)
		return;
	nKind = kind;
	if (kind == HIDDEN_KIND)
	{
		// A null record gives a null handle, which hides the system cursor; Draw leaves out the
		// picture by checking the kind.
		ShowHardwareCursor(kind, nullptr);
		return;
	}
	const NDb::SUICursor *record = NDb::Get<NDb::SUICursor>(kind);
	// The previous picture and hot spot stay for a kind without a record. nKind has already
	// changed, so asking for the same kind again does not repeat the lookup.
	if (record == nullptr)
		return;
	nHotSpotX = record->GetHotSpotX();
	nHotSpotY = record->GetHotSpotY();
	pImage = record->image.GetPtr();
	ShowHardwareCursor(kind, record);
}

void CCursor::ShowHardwareCursor(int kind, const NDb::SUICursor *record)
{
	THWCursorHandle handle = nullptr;
	if (record != nullptr && !record->fileName.empty())
	{
		// A kind seen for the first time gets an empty entry here, filled below; later changes to
		// that kind reuse it.
		CObj<CHWCursor> &hardware = hardwareCursors[kind];
		if (!hardware)
		{
			hardware = new CHWCursor();
			hardware->SetRecord(kind);
		}
		handle = hardware->GetHandle();
	}
	// Going between two kinds drawn as pictures keeps the handle null and ends here, without a
	// call to the system.
	if (handle == shownHardware)
		return;
	shownHardware = handle;
	GetSystemCursors()->Show(handle);
}

NPlatform::SWindowRect CCursor::GetWindowRect() const
{
	NPlatform::SWindowRect rect;
	NPlatform::IGameWindow *window = windowSource != nullptr ? windowSource() : nullptr;
	if (window == nullptr || !window->GetWindowRect(&rect))
		rect = NPlatform::SWindowRect{0, 0, 1024, 768};
	return rect;
}

void CCursor::Step(bool)
{
	const NPlatform::SWindowRect rect = GetWindowRect();
	// The values are taken but not used: the position comes from the window below.
	xBinding.TakeValue();
	yBinding.TakeValue();
	if (rect.right < 0 || rect.bottom < 0)
		return;
	NPlatform::IGameWindow *window = windowSource != nullptr ? windowSource() : nullptr;
	int32_t x = 0;
	int32_t y = 0;
	// Turns desktop coordinates into window ones: a cursor at x 500 over a window whose left edge
	// is at 100 gives 400.
	if (window != nullptr && window->GetCursorPosition(&x, &y))
		position = CVec2(static_cast<float>(x - rect.left), static_cast<float>(y - rect.top));
}

void CCursor::Draw(IUIVisitor *visitor)
{
	// While a system cursor is shown the picture must stay away, or two cursors would be seen.
	if (visitor == nullptr || !pImage || nKind == HIDDEN_KIND || shownHardware != nullptr)
		return;
	// The picture's texels are taken as virtual units, so the cursor scales
	// with the display like the rest of the interface.
	const CVec2 texels = NWidgets::GetTextureSize(pImage);
	// Subtracting the converted zero leaves a pure length, without any offset the conversion adds
	// to positions.
	const float w = VirtualToScreenXF(texels.x) - VirtualToScreenXF(0);
	const float h = VirtualToScreenYF(texels.y) - VirtualToScreenYF(0);
	SRectList list;
	list.Add(position.x - static_cast<float>(nHotSpotX), position.y - static_cast<float>(nHotSpotY), w, h, 0, 0, texels.x,
		texels.y, 0xFFFFFFFFu);
	visitor->DrawElement(pImage, 3, list);
}

CVec2 CCursor::EdgeScroll()
{
	const NPlatform::SWindowRect rect = GetWindowRect();
	const float W = static_cast<float>(rect.right - rect.left);
	const float H = static_cast<float>(rect.bottom - rect.top);
	const float x = position.x;
	const float y = position.y;
	// In a window 1024 wide, x from 1 to 1022 is inside; 0 scrolls left and 1023 scrolls right.
	if (x >= 1 && x <= W - 2 && y >= 1 && y <= H - 2)
		return CVec2(0, 0);
	float dx = 0;
	float dy = 0;
	if (x > W - 2)
	{
		dx = 1;
		SetKind(EDGE_RIGHT);
	}
	else if (x < 1)
	{
		dx = -1;
		SetKind(EDGE_LEFT);
	}
	if (y > H - 2)
	{
		// Window y grows downwards but the scroll answer's y grows upwards, so the bottom edge
		// gives -1.
		dy = -1;
		// In a corner this replaces the side kind set just above: right and bottom set 12 first,
		// then 18.
		SetKind(dx > 0 ? EDGE_BOTTOM_RIGHT : dx < 0 ? EDGE_BOTTOM_LEFT : EDGE_BOTTOM);
	}
	else if (y < 1)
	{
		dy = 1;
		SetKind(dx > 0 ? EDGE_TOP_RIGHT : dx < 0 ? EDGE_TOP_LEFT : EDGE_TOP);
	}
	return CVec2(dx, dy);
}

// The interface keeps the query const; the kind it sets is the cursor's
// picture, not a part of the answer.
CVec2 CCursor::GetEdgeScroll() const { return const_cast<CCursor *>(this)->EdgeScroll(); }

CCursor *InstallGameCursor()
{
	// Lives until the program ends (its picture released then): every
	// screen shares it.
	static CCursor cursor;
	// A later call also puts this cursor back if another one was installed in between.
	if (GetCursor() != &cursor)
		SetCursor(&cursor);
	return &cursor;
}
} // namespace NUI
