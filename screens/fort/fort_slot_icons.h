#pragma once
// The drawing of one slot of the fort: the creature's picture and the count
// (or growth) text, each an icon outliner centred in a rectangle of
// virtual-screen units made from the slot window's placement.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/hash_map.h"
#include "scene2d/icon_outliner.h"
#include "ui/window.h"

namespace NDb
{
struct SCreature;
}

namespace NUI
{
struct SFortSlotIcons
{
	CObj<NGScene::CIconOutliner> icon;
	CObj<NGScene::CIconOutliner> text;
	CTRect<int32_t> iconRect;
	CTRect<int32_t> textRect;

	// Chunks 2 icon, 3 text, 4 icon rectangle, 5 text rectangle.
	int Serialize(IBinSaver &saver);
};

// By position in a row (0..6) or by reserve index.
using TFortSlotIcons = nstl::hash_map<int32_t, SFortSlotIcons>;

// The slot's icons: the creature's picture on an outliner of iconOutline,
// an empty text outliner of textOutline; the icon rectangle is the window's
// grown by half the outline around the picture, the text rectangle the
// window's moved by a quarter of its size right and down.
SFortSlotIcons MakeFortSlotIcons(const CTRect<int32_t> &window, const NDb::SCreature *creature, int32_t iconOutline, int32_t textOutline);
// The text rectangle alone (for tests and the reserve).
CTRect<int32_t> GetFortTextRect(const CTRect<int32_t> &window);
// The icon rectangle for an outliner of drawn size (w, h) around a picture of size (pw, ph).
CTRect<int32_t> GetFortIconRect(const CTRect<int32_t> &window, int32_t w, int32_t h, int32_t pw, int32_t ph);

// Draws the outliner at its own size centred in the rectangle (virtual units
// turned into pixels), blend mode 3.
void DrawFortCentred(NGScene::CIconOutliner *outliner, const CTRect<int32_t> &rect, IUIVisitor *visitor);
// The texture record stretched over the rectangle (virtual units), blend mode 3.
void DrawFortStretched(NDb::CResource *texture, const CTRect<float> &rect, IUIVisitor *visitor);
} // namespace NUI
