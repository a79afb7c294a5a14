#pragma once
// A whole texture drawn in a rectangle of the virtual screen: the picture
// pieces of the boxes (item pictures, skill pictures, selection frames).
#include "misc/vectors.h"
#include "scene/records/surface_records.h"

namespace NUI
{
class IUIVisitor;

// The texture's full size is stretched over the rectangle (virtual units),
// white, with the boxes' blend mode; nothing for a null texture or visitor.
void DrawBoxPicture(NDb::STexture *picture, const CTRect<float> &where, IUIVisitor *visitor);
} // namespace NUI
