/*
 * Draws a whole texture into a rectangle given in virtual units, or at the texture's own size.
 */
#include "screens/town/town_pictures.h"

#include "scene2d/rect_list.h"
#include "widgets/background.h"

namespace NUI
{
void DrawTownPicture(IUIVisitor *visitor, NDb::STexture *texture, float x, float y, float w, float h)
{
	if (visitor == nullptr || texture == nullptr)
		return;
	const CVec2 size = NWidgets::GetTextureSize(texture);
	SRectList list;
	list.Add(x, y, w, h, 0, 0, size.x, size.y, 0xFFFFFFFFu);
	// The visitor gets screen units, so the finished list is converted just before it is drawn.
	NWidgets::VirtualToScreenRects(&list);
	visitor->DrawElement(texture, TOWN_PICTURE_BLEND, list);
}

void DrawTownPictureAt(IUIVisitor *visitor, NDb::STexture *texture, float x, float y)
{
	if (texture == nullptr)
		return;
	const CVec2 size = NWidgets::GetTextureSize(texture);
	DrawTownPicture(visitor, texture, x, y, size.x, size.y);
}
} // namespace NUI
