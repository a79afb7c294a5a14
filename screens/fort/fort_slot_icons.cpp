/*
 * Prepares and draws the picture and number of one slot. MakeFortSlotIcons derives both rectangles
 * from the slot's window and leaves the text outliner without text, so the caller must set one
 * before drawing. DrawFortCentred uses just the middle of a rectangle and takes the size from the
 * outliner, while DrawFortStretched fills the whole rectangle.
 */
#include "screens/fort/fort_slot_icons.h"

#include "scene/records/surface_records.h"
#include "scene2d/rect_list.h"
#include "screens/boxes/box_picture.h"
#include "ui/virtual_screen.h"
#include "world/records/db_creature.h"

namespace NUI
{
namespace
{
constexpr int32_t SLOT_BLEND = 3;
// The outliner's texture kind for slot pictures and texts.
constexpr int32_t SLOT_TEXTURE_KIND = 2;
} // namespace

int SFortSlotIcons::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &icon);
	saver.AddObj(3, &text);
	saver.Add(4, &iconRect);
	saver.Add(5, &textRect);
	return 0;
}

CTRect<int32_t> GetFortTextRect(const CTRect<int32_t> &window)
{
	// The rectangle keeps its size and moves right and down by a quarter: (100, 200, 164, 264)
	// becomes (116, 216, 180, 280), which puts the number toward the lower right corner.
	const int32_t dx = (window.right - window.left) / 4;
	const int32_t dy = (window.bottom - window.top) / 4;
	return CTRect<int32_t>(window.left + dx, window.top + dy, window.right + dx, window.bottom + dy);
}

CTRect<int32_t> GetFortIconRect(const CTRect<int32_t> &window, int32_t w, int32_t h, int32_t pw, int32_t ph)
{
	// Widens the window by the margin of the texture around the picture. With w 80 and pw 64, dx
	// is 8 and a span of 100 to 164 becomes 92 to 172, with the same middle.
	const int32_t dx = (w - pw) / 2;
	const int32_t dy = (h - ph) / 2;
	return CTRect<int32_t>(window.left - dx, window.top - dy, window.right + dx, window.bottom + dy);
}

SFortSlotIcons MakeFortSlotIcons(const CTRect<int32_t> &window, const NDb::SCreature *creature, int32_t iconOutline, int32_t textOutline)
{
	SFortSlotIcons icons;
	icons.icon = new NGScene::CIconOutliner(iconOutline, SLOT_TEXTURE_KIND, 0, 0);
	icons.text = new NGScene::CIconOutliner(textOutline, SLOT_TEXTURE_KIND, 0, 0);
	// With no creature or no icon all four sizes stay 0, and the icon rectangle equals the window.
	NDb::STexture *picture = creature != nullptr ? creature->icon.GetPtr() : nullptr;
	int32_t pw = 0;
	int32_t ph = 0;
	if (picture != nullptr)
	{
		icons.icon->SetImage(picture, CVec2(0, 0));
		const nstl::vector<NGScene::SIconOutlinerItem> &laidOut = icons.icon->GetLaidOutItems();
		if (!laidOut.empty())
		{
			pw = static_cast<int32_t>(laidOut[0].size.x);
			ph = static_cast<int32_t>(laidOut[0].size.y);
		}
	}
	const int32_t w = picture != nullptr ? icons.icon->GetTextureWidth() : 0;
	const int32_t h = picture != nullptr ? icons.icon->GetTextureHeight() : 0;
	icons.iconRect = GetFortIconRect(window, w, h, pw, ph);
	icons.textRect = GetFortTextRect(window);
	return icons;
}

void DrawFortCentred(NGScene::CIconOutliner *outliner, const CTRect<int32_t> &rect, IUIVisitor *visitor)
{
	if (outliner == nullptr || visitor == nullptr)
		return;
	const int32_t w = outliner->GetTextureWidth();
	const int32_t h = outliner->GetTextureHeight();
	// For a rectangle from 116 to 180 and a width of 20, x is 148 - 10 = 138.
	const int32_t x = (rect.left + rect.right) / 2 - w / 2;
	const int32_t y = (rect.top + rect.bottom) / 2 - h / 2;
	// Just the target is converted to screen units; the source below stays in texture pixels, so
	// the picture scales with the screen.
	const CTRect<float> screen = VirtualToScreenRect(CTRect<float>(
		static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)));
	SRectList list;
	list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0, 0, static_cast<float>(w),
		static_cast<float>(h), 0xFFFFFFFFu);
	visitor->DrawTexture(outliner, SLOT_BLEND, list);
}

void DrawFortStretched(NDb::CResource *texture, const CTRect<float> &rect, IUIVisitor *visitor)
{
	DrawBoxPicture(dynamic_cast<NDb::STexture *>(texture), rect, visitor);
}
} // namespace NUI
