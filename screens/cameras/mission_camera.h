#pragma once
// The tuning of the adventure map's strategy camera: a field of view, limits
// and soft limits that the camera configurators copy into each new camera,
// the console commands that change them, and the projection centre the
// adventure screen hands its camera.
#include "screens/cameras/camera_placement.h"

namespace NCamera
{
struct SMissionCamera
{
	float fov = 35.0f;
	SCameraLimits limits;
	SCameraLimits softLimits;
	float projCenterX = 0;
	float projCenterY = 0;
};

SMissionCamera &GetMissionCamera();
// The commands "mission_camera_*", the two projection-centre variables and
// "ui_showhints"; once (later calls do nothing).
void RegisterMissionCameraCommands();
} // namespace NCamera
