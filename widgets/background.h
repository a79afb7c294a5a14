#pragma once
// What every window background has in common: the rectangle it paints (left,
// top, right, bottom in virtual units), the conversion of its rectangle list
// to screen pixels just before drawing, and where it learns a texture's size.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/vectors.h"
#include "scene2d/rect_list.h"
#include "ui/window_interfaces.h"

namespace NWidgets
{
class CBackground : public NUI::IWindowPart
{
public:
	void SetRect(const CVec2 &position, const CVec2 &size) override;
	// Clears the rectangle; the kinds read their records.
	void InitByDesc(const NDb::SUIDesc *record) override;
	void SetTexture(NDb::CResource *) override {}
	void ApplyState(int32_t) override {}
	void Refresh() override {}

	const CTRect<float> &GetRect() const { return rect; }

protected:
	bool HasArea() const { return rect.left < rect.right && rect.top < rect.bottom; }
	// Data chunk 1: the rectangle, 16 bytes.
	void SerializeRect(IBinSaver &saver);

	CTRect<float> rect;
};

// Converts the list's rectangles from virtual units to screen pixels.
void VirtualToScreenRects(SRectList *list);

// Width and height of a texture record's texture, 0 x 0 when it has none.
// The 2D texture nodes answer unless a source is installed (tests do).
using TTextureSizeSource = CVec2 (*)(NDb::CResource *texture);
TTextureSizeSource SetTextureSizeSource(TTextureSizeSource source);
CVec2 GetTextureSize(NDb::CResource *texture);

// The source span [start, end) on one axis of a picture extent shown in a
// window extent: alignment 2 shows the far end of a larger picture, 1 its
// middle, anything else its near end.
void AlignTextureSpan(int32_t alignment, float windowExtent, float pictureExtent, float *start, float *end);
} // namespace NWidgets
