#pragma once
// Pictures the town's screens lay over their windows: a texture record drawn
// opaque into a rectangle of the virtual screen.
#include "scene/records/surface_records.h"
#include "ui/window_interfaces.h"

namespace NUI
{
// The visitor's blend of textured rectangles.
constexpr int32_t TOWN_PICTURE_BLEND = 3;

// The whole texture into (x, y, w, h) in virtual units; nothing for a null texture.
void DrawTownPicture(IUIVisitor *visitor, NDb::STexture *texture, float x, float y, float w, float h);
// The same at the texture's own size.
void DrawTownPictureAt(IUIVisitor *visitor, NDb::STexture *texture, float x, float y);
} // namespace NUI
