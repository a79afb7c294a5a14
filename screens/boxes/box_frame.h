#pragma once
// The frame round message boxes and tooltips: a nine-part frame cut from a
// texture of 3 x 3 cells of 32 x 32 texels (corners, edges, interior),
// drawn twice, once with each of two textures (the second lies over the
// first). The interior is tiled from the rectangle's top-left corner; the
// last column and row are cut to what is left.
#include "misc/nstl/vector.h"
#include "scene/records/surface_records.h"

namespace NUI
{
class IUIVisitor;

struct SBoxFrameTile
{
	// Destination in virtual units and source in texels.
	float x, y, w, h;
	float srcX, srcY, srcW, srcH;
};

// Every tile of the frame round (x1, y1)-(x2, y2), in virtual units; a box
// is cut to the size of the virtual screen (and NaN corners to an empty box).
nstl::vector<SBoxFrameTile> MakeBoxFrameTiles(float x1, float y1, float x2, float y2);
// Hands every tile to the visitor in screen pixels, first with the first
// texture, then with the second (a null texture draws plain white).
void DrawBoxFrame(float x1, float y1, float x2, float y2, NDb::STexture *first, NDb::STexture *second,
	IUIVisitor *visitor);
} // namespace NUI
