#pragma once
// The main menu's slow turn of its camera about a fixed upright axis through
// the middle of the backdrop's scenery: the eye moves round the axis and the
// heading turns with it, so the camera keeps looking the same way relative
// to the scenery.
#include "screens/cameras/camera.h"

namespace NUI
{
// The point the upright axis passes through.
const CVec3 MENU_ORBIT_CENTRE(304.0f, 284.23f, 10.5f);
// 2 pi per 100,000 ms: one turn every 100 seconds.
constexpr float MENU_ORBIT_RADIANS_PER_MS = 0.000062831852f;

void OrbitCamera(ICamera *camera, float angle);
} // namespace NUI
