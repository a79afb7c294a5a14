#pragma once
// The picking query of a screen: the AI map of its current camera view,
// brought up to date with the world first, the view's screen size and the
// camera's projection for it.
#include "screens/cursor/pick.h"

class ICamera;

namespace NUI
{
class CBaseScreen;

// A query without a map (nothing to pick) when the screen has no camera view
// or no camera is given.
SPickQuery MakePickRay(CBaseScreen *screen, ICamera *camera, const CVec2 &point, float planeZ);
} // namespace NUI
