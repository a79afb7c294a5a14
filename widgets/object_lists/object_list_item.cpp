/*
 * Gives the item windows of the object lists their common base and drawing helpers. Items work out
 * their place in virtual units, and the rectangle helpers convert it to screen pixels just before
 * drawing. Texture lookups go through one reporter, so a gap in the data does not flood the
 * console at every paint.
 */
#include "widgets/object_lists/object_list_item.h"

#include <set>
#include <string>
#include <utility>

#include "console/console_buffer.h"
#include "misc/string_utils.h"
#include "scene/view/game_view.h"
#include "ui/virtual_screen.h"
#include "widgets/background.h"

namespace NWidgets
{
CObjectListItem::CObjectListItem()
{
	// Gives an item made without InitByDesc a record of its own to hold its placement.
	pInstance = new NDb::SWindowSimple;
	SetSharedDesc(NDb::Get<NDb::SWindowSimpleShared>(SHARED_RECORD));
}

void CObjectListItem::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	// Cloned so that the item's own changes do not reach the source record. A record of another
	// type leaves pInstance null.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(dynamic_cast<const NDb::SWindow *>(record));
}

void CObjectListItem::RepositionAtSize(const CTRect<float> &parentRect, int32_t width, int32_t height)
{
	int32_t x = 0, y = 0;
	GetPlacement(&x, &y, nullptr, nullptr);
	SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height), 15);
	NUI::CWindow::Reposition(parentRect);
}

// Adds the position of the direct parent and no further ancestors: an item at (10, 20) sized 58 by
// 58 in a parent at (100, 50) gives (110, 70, 168, 128).
CTRect<float> CObjectListItem::GetItemRect() const
{
	int32_t x = 0, y = 0, w = 0, h = 0;
	GetPlacement(&x, &y, &w, &h);
	int32_t px = 0, py = 0;
	if (const NUI::IWindow *parent = GetParent())
		parent->GetPlacement(&px, &py, nullptr, nullptr);
	const float left = static_cast<float>(x + px);
	const float top = static_cast<float>(y + py);
	return CTRect<float>(left, top, left + static_cast<float>(w), top + static_cast<float>(h));
}

NGScene::CGameView *CObjectListItem::GetGameView()
{
	NUI::IScreen *screen = GetScreen();
	return screen ? dynamic_cast<NGScene::CGameView *>(screen->GetGameView()) : nullptr;
}

SRectList MakeRect(float x, float y, float w, float h, float u1, float v1, float u2, float v2)
{
	SRectList list;
	list.Add(x, y, w, h, u1, v1, u2, v2, 0xFFFFFFFFu);
	VirtualToScreenRects(&list);
	return list;
}

// A null texture gives an empty texel rectangle.
SRectList MakeTextureRect(NDb::CResource *texture, float x, float y, float w, float h)
{
	const CVec2 size = texture ? GetTextureSize(texture) : CVec2(0, 0);
	return MakeRect(x, y, w, h, 0, 0, size.x, size.y);
}

void DrawItemDepthMask(NUI::IUIVisitor *visitor, float x, float y, float w, float h)
{
	const SRectList list = MakeRect(x, y, w, h, 0, 0, 0, 0);
	const CVec2 offset = NUI::VirtualToScreenPoint(CVec2(0, 0));
	const CTRect<float> clip = NUI::VirtualToScreenRect(CTRect<float>(0, 0, 1024, 768));
	visitor->DrawDepthMask(list, offset, clip, 1.0f);
}

bool ReportMissingRecordOnce(const char *what, int32_t number)
{
	// Shared by all items and keyed by kind and number, so callers that pass 0 for a kind get one
	// line for that whole kind.
	static std::set<std::pair<std::string, int32_t>> reported;
	if (!reported.insert({what, number}).second)
		return false;
	const char *line = NStr::FormatToStaticBuffer("object list: missing %s record %d", what, number);
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(2, line, 0xFFFF8080u, true);
	NStr::DebugTrace("%s", line);
	return true;
}

// May return null, so callers must check before using the texture.
NDb::STexture *GetItemTexture(int32_t number)
{
	NDb::STexture *texture = NDb::Get<NDb::STexture>(number);
	if (texture == nullptr)
		ReportMissingRecordOnce("texture", number);
	return texture;
}
} // namespace NWidgets
