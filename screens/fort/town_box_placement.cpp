/*
 * Places a box in the middle of its parent by arithmetic on their rectangles, and draws a clipped
 * white rectangle through a visitor.
 */
#include "screens/fort/town_box_placement.h"

#include <algorithm>

#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"

namespace NUI
{
// The parent's own left and top are left out of the sum. A box 301 wide in a parent 800 wide gets
// x = 249, from 249.5.
void CenterBoxIn(IWindow *parent, IWindow *box)
{
	const CTRect<int32_t> outer = parent->GetPlacementRect();
	const CTRect<int32_t> inner = box->GetPlacementRect();
	const int32_t width = inner.right - inner.left;
	const int32_t height = inner.bottom - inner.top;
	const int32_t x = static_cast<int32_t>((outer.right - outer.left - width) * 0.5f);
	const int32_t y = static_cast<int32_t>((outer.bottom - outer.top - height) * 0.5f);
	box->SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height), 0xFFFF);
}

void DrawWhitePlate(const CTRect<float> &rect, IUIVisitor *visitor)
{
	if (visitor == nullptr)
		return;
	const CTRect<float> cut(std::max(rect.left, 0.0f), std::max(rect.top, 0.0f), std::min(rect.right, VIRTUAL_WIDTH),
		std::min(rect.bottom, VIRTUAL_HEIGHT));
	// A rectangle wholly off the virtual screen comes out of the cut with its edges crossed or
	// touching, so nothing is drawn.
	if (cut.right <= cut.left || cut.bottom <= cut.top)
		return;
	const CTRect<float> screen = VirtualToScreenRect(cut);
	SRectList list;
	list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0, 0, 256, 256, 0xFFFFFFFFu);
	visitor->DrawElement(nullptr, 0, list);
}
} // namespace NUI
