#pragma once
// The cameras the screens choose by kind.
#include "screens/cameras/camera.h"

// CAMERA_STRATEGY, CAMERA_ORBIT (with the scale value) or
// CAMERA_FIRST_PERSON; null for any other kind. The caller takes the first
// reference.
ICamera *CreateCamera(int32_t kind, float scale);
