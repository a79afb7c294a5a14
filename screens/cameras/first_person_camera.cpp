/*
 * Flies the eye itself through the world: ProcessMessage feeds the bindings, and Update takes
 * their input, turns and shifts a copy of the placement and hands it to SetPlacement.
 */
#include "screens/cameras/first_person_camera.h"

#include "misc/class_registry.h"
#include "screens/cameras/camera_math.h"
#include "screens/cameras/camera_settings.h"

REGISTER_CLASS(0xF2221131, CFPCamera)

CFPCamera::CFPCamera() : rotateBinding("camera_fps_rotate"), pitchBinding("camera_fps_pitch") {}

// The bindings are made anew from their command names instead of being copied from the source.
CFPCamera::CFPCamera(const CFPCamera &src)
	: CBaseCamera(src), rotateBinding("camera_fps_rotate"), pitchBinding("camera_fps_pitch")
{
}

CVec3 CFPCamera::GetForward() { return NCamera::GetForwardFor(placement.pitch, placement.yaw); }

CVec3 CFPCamera::GetRight() { return NCamera::GetRightFor(placement.pitch, placement.yaw, 0); }

SHMatrix CFPCamera::GetViewMatrix()
{
	SHMatrix view;
	MakeMatrixLookDir(&view, placement.target, GetForward());
	return view;
}

void CFPCamera::Update(uint32_t now)
{
	CBaseCamera::Update(now);
	SCameraPlacement p = placement;
	const float s = NCamera::GetCameraSettings().editorMoveSpeed;
	p.pitch += pitchBinding.TakeValue() * s;
	p.yaw -= rotateBinding.TakeValue() * s;
	const float forward = TakeKeys(MOTION_FORWARD) * s;
	const float strafe = -(TakeKeys(MOTION_STRAFE) * s);
	const float zoom = TakeKeys(MOTION_ZOOM) * s;
	// The axes of the placement before this frame's turn.
	CVec3 f = GetForward();
	Normalize(&f);
	CVec3 r = GetRight();
	Normalize(&r);
	// The axes were normalized, so the step length depends on input and speed alone: input 0.5 at
	// speed 2 moves the eye by 1.
	p.target += f * forward + r * strafe;
	// Distance is kept up to date, but the eye and view matrix here do not use it.
	p.distance += zoom;
	SetPlacement(p, false);
}

void CFPCamera::ProcessMessage(const SGameMessage &message, bool keysOnly)
{
	CBaseCamera::ProcessMessage(message, keysOnly);
	pitchBinding.Matches(message);
	rotateBinding.Matches(message);
}

int CFPCamera::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseCamera>(this);
	return 0;
}
