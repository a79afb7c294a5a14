/*
 * Draws one texture over one rectangle: the rectangle is converted from virtual units to screen
 * pixels, the texture's own size supplies the far source corner, and the visitor receives the
 * result as a list of one.
 */
#include "screens/boxes/box_picture.h"

#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"
#include "widgets/background.h"

namespace NUI
{
namespace
{
constexpr int32_t PICTURE_BLEND = 3;
}

void DrawBoxPicture(NDb::STexture *picture, const CTRect<float> &where, IUIVisitor *visitor)
{
	if (picture == nullptr || visitor == nullptr)
		return;
	const CTRect<float> screen = VirtualToScreenRect(where);
	const CVec2 texels = NWidgets::GetTextureSize(picture);
	SRectList list;
	list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0, 0, texels.x, texels.y,
		0xFFFFFFFFu);
	visitor->DrawElement(picture, PICTURE_BLEND, list);
}
} // namespace NUI
