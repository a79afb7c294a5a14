/*
 * Paints the resource pictures and amounts where a screen has placeholder windows. InitResourceBar
 * looks the windows up in the parent, notes their rectangles, hides them and lays out the
 * pictures; DrawResourceBar then needs just the bar and the current amounts. The rectangles are
 * taken once, so the bar has to be initialised again if the parent or a placeholder moves. A
 * resource's index is at once its row in RESOURCES, its key in the bar and its place in the
 * amounts.
 */
#include "screens/dialogs/resource_bar.h"

#include <string>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/string_utils.h"
#include "scene/records/surface_records.h"
#include "scene2d/rect_list.h"
#include "ui/virtual_screen.h"

namespace NUI
{
int SResourceBarEntry::Serialize(IBinSaver &saver)
{
	// Holds every field DrawResourceBar reads, the rectangles included. The numbers identify the
	// fields in a save and must stay as they are.
	saver.AddObj(2, &icon);
	saver.AddObj(3, &amount);
	saver.AddObj(4, &amountWindow);
	saver.AddObj(5, &iconWindow);
	saver.Add(6, &iconRect);
	saver.Add(7, &amountRect);
	return 0;
}

namespace
{
struct SResourceNames
{
	const char *amount;
	const char *icon;
	int32_t picture;
};
// The rows follow the order of the amounts; a row moved on its own would put one resource's number
// beside another's picture.
constexpr SResourceNames RESOURCES[NWorld::SResources::COUNT] = {
	{"Wood", "Woodpic", 1246},
	{"Ore", "Orepic", 1239},
	{"Mercury", "Mercurypic", 1247},
	{"Crystal", "Crystalspic", 1241},
	{"Sulfur", "Sulfurpic", 1245},
	{"Gem", "Gemspic", 1244},
	{"Gold", "Goldpic", 1240},
};

bool IsResource(int resource) { return resource >= 0 && resource < NWorld::SResources::COUNT; }

// The window's rectangle grown by half the outline on each side and moved by
// the parent's corner.
CTRect<int32_t> OutlinedRect(IWindow *window, const CTRect<int32_t> &parent, int32_t dx, int32_t dy)
{
	// With dx 4 and the parent's left edge at 100, a window from 10 to 42 becomes 108 to 144. Both
	// sides grow alike, so the centre stays; an odd dx loses its last unit in the halving.
	const CTRect<int32_t> r = window->GetPlacementRect();
	return CTRect<int32_t>(r.left - dx / 2 + parent.left, r.top - dy / 2 + parent.top, r.right + dx / 2 + parent.left,
		r.bottom + dy / 2 + parent.top);
}

void DrawCentred(NGScene::CIconOutliner *icon, const CTRect<int32_t> &rect, IUIVisitor *visitor)
{
	const int32_t w = icon->GetTextureWidth();
	const int32_t h = icon->GetTextureHeight();
	// A texture 32 wide in a rectangle from 10 to 50 starts at 30 - 16 = 14. It is centred at its
	// own size in virtual units, never stretched to the rectangle.
	const int32_t x = (rect.left + rect.right) / 2 - w / 2;
	const int32_t y = (rect.top + rect.bottom) / 2 - h / 2;
	const CTRect<float> screen = VirtualToScreenRect(CTRect<float>(
		static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)));
	SRectList list;
	list.Add(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, 0, 0,
		static_cast<float>(w), static_cast<float>(h), 0xFFFFFFFFu);
	visitor->DrawTexture(icon, 3, list);
}
} // namespace

// An index out of range gives an empty name, not null.
const char *GetResourceAmountWindowName(int resource) { return IsResource(resource) ? RESOURCES[resource].amount : ""; }
const char *GetResourceIconWindowName(int resource) { return IsResource(resource) ? RESOURCES[resource].icon : ""; }

void InitResourceBar(TResourceBar *bar, IWindow *parent)
{
	if (bar == nullptr || parent == nullptr)
		return;
	const CTRect<int32_t> parentRect = parent->GetPlacementRect();
	for (int i = 0; i < NWorld::SResources::COUNT; ++i)
	{
		SResourceBarEntry &entry = (*bar)[i];
		entry.amountWindow = parent->GetChild(RESOURCES[i].amount, false);
		entry.iconWindow = parent->GetChild(RESOURCES[i].icon, false);
		NDb::STexture *picture = NDb::Get<NDb::STexture>(RESOURCES[i].picture);
		entry.icon = new NGScene::CIconOutliner();
		entry.amount = new NGScene::CIconOutliner();
		int32_t dx = 0;
		int32_t dy = 0;
		if (picture != nullptr)
		{
			nstl::vector<NGScene::SIconOutlinerItem> items;
			NGScene::SIconOutlinerItems::AddPicture(&items, picture, 0xFFFFFFFFu);
			entry.icon->SetItems(items);
			// The picture's own size as the outliner measured it.
			const CVec2 size = entry.icon->GetLaidOutItems().empty() ? CVec2(0, 0) : entry.icon->GetLaidOutItems()[0].size;
			// The outline's share of the texture: a picture 32 wide in a texture 36 wide gives 4.
			// Without a picture both margins stay 0. The amount's rectangle is grown by the
			// picture's margins too.
			dx = entry.icon->GetTextureWidth() - static_cast<int32_t>(size.x);
			dy = entry.icon->GetTextureHeight() - static_cast<int32_t>(size.y);
		}
		if (entry.amountWindow)
		{
			entry.amountRect = OutlinedRect(entry.amountWindow, parentRect, dx, dy);
			entry.amountWindow->Show(false);
		}
		if (entry.iconWindow)
		{
			entry.iconRect = OutlinedRect(entry.iconWindow, parentRect, dx, dy);
			entry.iconWindow->Show(false);
		}
	}
}

void DrawResourceBar(TResourceBar *bar, const NWorld::SResources &resources, IUIVisitor *visitor)
{
	if (bar == nullptr || visitor == nullptr)
		return;
	NWorld::SResources amounts = resources;
	for (int i = 0; i < NWorld::SResources::COUNT; ++i)
	{
		auto found = bar->find(i);
		// A bar that was not initialised has no entries, so nothing is drawn.
		if (found == bar->end())
			continue;
		SResourceBarEntry &entry = found->second;
		if (entry.icon)
			DrawCentred(entry.icon, entry.iconRect, visitor);
		if (entry.amount)
		{
			nstl::vector<NGScene::SIconOutlinerItem> items;
			// The text is laid out again at each draw, so it follows the amounts passed in, and
			// the centring below uses its new width.
			NGScene::SIconOutlinerItems::AddText(&items, NStr::ToWideString(nstl::string(std::to_string(amounts[i]).c_str())));
			entry.amount->SetItems(items);
			DrawCentred(entry.amount, entry.amountRect, visitor);
		}
	}
}
} // namespace NUI
