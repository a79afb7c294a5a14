#include "screens/menu/camera_orbit.h"

#include <cmath>

namespace NUI
{
void OrbitCamera(ICamera *camera, float angle)
{
	if (camera == nullptr || camera->GetPlacement() == nullptr)
		return;
	SCameraPlacement placement = *camera->GetPlacement();
	const CVec3 eye = camera->GetPosition();
	// The eye turned about the vertical through the centre.
	const float sine = std::sin(angle);
	const float cosine = std::cos(angle);
	const float dx = eye.x - MENU_ORBIT_CENTRE.x;
	const float dy = eye.y - MENU_ORBIT_CENTRE.y;
	const CVec3 turned(MENU_ORBIT_CENTRE.x + dx * cosine - dy * sine, MENU_ORBIT_CENTRE.y + dx * sine + dy * cosine, eye.z);

	placement.yaw += angle;
	camera->SetPlacement(placement, false);
	// The target in front of the turned eye along the new heading.
	placement.target = turned + placement.distance * camera->GetForward();
	camera->SetPlacement(placement, false);
}
} // namespace NUI
