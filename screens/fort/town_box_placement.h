#pragma once
// What the town's small boxes share: centring a box in its parent (whole
// virtual units, truncated) and the plain white plate under a model.
#include "ui/window.h"

namespace NUI
{
// x = trunc((parent width - width) * 0.5), y likewise; the box keeps its size.
void CenterBoxIn(IWindow *parent, IWindow *box);
// One untextured opaque white rectangle over the rectangle (virtual units),
// cut to the virtual screen.
void DrawWhitePlate(const CTRect<float> &rect, IUIVisitor *visitor);
} // namespace NUI
