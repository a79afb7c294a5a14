/*
 * Turns and moves an orbiting view straight from input, with no smoothing. ProcessMessage feeds
 * the bindings; Update takes the input, changes a copy of the placement and passes it to
 * SetPlacement. The eye is not stored but worked out from target, angles and distance.
 */
#include "screens/cameras/orbit_camera.h"

#include <cmath>

#include "misc/class_registry.h"
#include "screens/cameras/camera_math.h"
#include "screens/cameras/camera_settings.h"

REGISTER_CLASS(0xA2912170, CMayaCamera)

CMayaCamera::CMayaCamera(float scaleValue) : rollBinding("camera_roll"), scale(scaleValue) {}

CMayaCamera::CMayaCamera(const CMayaCamera &src) : CBaseCamera(src), rollBinding("camera_roll"), scale(src.scale) {}

CVec3 CMayaCamera::GetForward() { return NCamera::GetForwardFor(placement.pitch, placement.yaw); }

CVec3 CMayaCamera::GetRight() { return NCamera::GetRightFor(placement.pitch, placement.yaw, placement.roll); }

// With forward (1, 0, 0) and distance 10, the eye lies 10 below the target in x.
CVec3 CMayaCamera::GetPosition() { return placement.target - placement.distance * GetForward(); }

SHMatrix CMayaCamera::GetViewMatrix()
{
	SHMatrix view;
	MakeMatrixFromAngles(&view, GetPosition(), placement.pitch, placement.yaw, placement.roll);
	return view;
}

void CMayaCamera::Update(uint32_t now)
{
	CBaseCamera::Update(now);
	SCameraPlacement p = placement;
	const NCamera::SCameraSettings &s = NCamera::GetCameraSettings();
	const float m = s.editorMoveSpeed;
	const float t = s.editorRotateSpeed;
	const float pitch = TakeKeys(MOTION_PITCH) + TakeMouse(MOTION_PITCH);
	const float yaw = TakeKeys(MOTION_ROTATE) + TakeMouse(MOTION_ROTATE);
	const float forward = TakeKeys(MOTION_FORWARD) + TakeMouse(MOTION_FORWARD);
	const float strafe = TakeKeys(MOTION_STRAFE) + TakeMouse(MOTION_STRAFE);
	const float zoom = TakeKeys(MOTION_ZOOM) + TakeMouse(MOTION_ZOOM);

	p.pitch += pitch * t * m;
	p.yaw -= yaw * t * m;
	p.roll -= rollBinding.TakeValue() * t * m;
	// Uses the distance before this frame's zoom: input 0.1 at speed 2 and distance 10 moves the
	// target by 2.
	const float forwardStep = forward * m * p.distance;
	const float strafeStep = strafe * m * p.distance;
	// The added 2 lets zoom work from distance 0, where a purely proportional step would be stuck:
	// at speed 2, input 1 still gives 2.
	const float zoomStep = (std::fabs(p.distance) + 2.0f) * m * zoom * 0.5f;
	const CVec3 f0 = GetForward();

	p.distance += zoomStep;
	// Zooming in past the target carries the target forward by the excess.
	if (p.distance < 0)
	{
		// The distance is negative here, so subtracting moves forward: at -3 the target advances
		// by 3.
		p.target -= p.distance * f0;
		p.distance = 0;
	}
	if (p.distance >= limits.maxDistance)
		p.distance = limits.maxDistance;

	// Forward motion stays level. Looking straight up or down leaves no horizontal direction, so
	// the step is skipped instead of normalizing a zero vector.
	CVec3 h(f0.x, f0.y, 0);
	if (Length2(h) > 0)
	{
		Normalize(&h);
		p.target += h * forwardStep;
	}
	CVec3 r = GetRight();
	if (Length2(r) > 0)
	{
		Normalize(&r);
		p.target += r * strafeStep;
	}
	SetPlacement(p, false);
}

void CMayaCamera::ProcessMessage(const SGameMessage &message, bool keysOnly)
{
	rollBinding.Matches(message);
	CBaseCamera::ProcessMessage(message, keysOnly);
}

int CMayaCamera::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseCamera>(this);
	saver.Add(2, &scale);
	return 0;
}
