#include "screens/cameras/camera_factory.h"

#include "screens/cameras/first_person_camera.h"
#include "screens/cameras/orbit_camera.h"
#include "screens/cameras/strategy_camera.h"

ICamera *CreateCamera(int32_t kind, float scale)
{
	switch (kind)
	{
	case CAMERA_STRATEGY:
		return new CCamera();
	case CAMERA_ORBIT:
		return new CMayaCamera(scale);
	case CAMERA_FIRST_PERSON:
		return new CFPCamera();
	default:
		return nullptr;
	}
}
