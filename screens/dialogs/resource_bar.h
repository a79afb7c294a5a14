#pragma once
// The resource bar: the seven resource pictures with the player's amounts,
// drawn over placeholder windows of a screen's tree (an amount window and a
// picture window per resource, found by name and hidden), centred in their
// rectangles in virtual-screen units, so that the bar scales with the
// display.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "scene2d/icon_outliner.h"
#include "ui/window.h"
#include "world/records/resources.h"

namespace NUI
{
struct SResourceBarEntry
{
	CObj<NGScene::CIconOutliner> icon;
	CObj<NGScene::CIconOutliner> amount;
	CObj<IWindow> amountWindow;
	CObj<IWindow> iconWindow;
	CTRect<int32_t> iconRect;
	CTRect<int32_t> amountRect;

	// 2 picture, 3 amount text, 4 amount window, 5 picture window, 6 and 7 the rectangles.
	int Serialize(IBinSaver &saver);
};

// By resource index 0..6 in the amounts' order (Wood ... Gold).
using TResourceBar = nstl::hash_map<int32_t, SResourceBarEntry>;

// The names of the placeholder windows of a resource.
const char *GetResourceAmountWindowName(int resource);
const char *GetResourceIconWindowName(int resource);

// Fills the seven entries from the parent's children; a missing window
// leaves its entry's window null, a missing picture record the icon empty.
void InitResourceBar(TResourceBar *bar, IWindow *parent);
// Draws the seven pictures and amounts (in decimal, unabbreviated).
void DrawResourceBar(TResourceBar *bar, const NWorld::SResources &resources, IUIVisitor *visitor);
} // namespace NUI
