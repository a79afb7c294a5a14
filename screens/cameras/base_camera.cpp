/*
 * Holds the state and bookkeeping common to the placed cameras. Input messages go to the key and
 * mouse bindings, whose sums the derived cameras take when they move. Update first turns the live
 * impulses into a vertical shake offset, then lets the top controller act and pops it once it is
 * dead or answers false. A controller on the stack also counts as a lock, so unforced placements
 * are ignored while one is there.
 */
#include "screens/cameras/base_camera.h"

#include <cmath>

namespace
{
// An impulse shakes for this long after its start.
constexpr uint32_t IMPULSE_LIFE_MS = 1500;
// One oscillation every 300 ms of absolute time.
constexpr float SHAKE_FREQUENCY = 0.020943951f;
// Per millisecond: after 500 ms about 5% of the amplitude is left, and at 1500 ms about 0.01%, so
// dropping the impulse then causes no visible jump.
constexpr float SHAKE_DECAY = -0.006f;

// The order must match EMotion, because TakeKeys and TakeMouse index the bindings by motion.
const char *const KEY_COMMANDS[] = {"camera_forward", "camera_strafe", "camera_zoom", "camera_pitch", "camera_rotate"};
const char *const MOUSE_COMMANDS[] = {
	"camera_forward_mouse", "camera_strafe_mouse", "camera_zoom_mouse", "camera_pitch_mouse", "camera_rotate_mouse"};
} // namespace

int CBaseCamera::SControllerEntry::Serialize(IBinSaver &saver)
{
	saver.Add(2, &savePlacement);
	saver.Add(3, &saved);
	saver.Add(4, &controller);
	return 0;
}

CBaseCamera::CBaseCamera()
	: keyBindings{NInput::CGMOBinding(KEY_COMMANDS[0]), NInput::CGMOBinding(KEY_COMMANDS[1]),
		  NInput::CGMOBinding(KEY_COMMANDS[2]), NInput::CGMOBinding(KEY_COMMANDS[3]), NInput::CGMOBinding(KEY_COMMANDS[4])},
	  mouseBindings{NInput::CGMOBinding(MOUSE_COMMANDS[0]), NInput::CGMOBinding(MOUSE_COMMANDS[1]),
		  NInput::CGMOBinding(MOUSE_COMMANDS[2]), NInput::CGMOBinding(MOUSE_COMMANDS[3]),
		  NInput::CGMOBinding(MOUSE_COMMANDS[4])}
{
}

// The copy binds its own input afresh; everything else is copied, the
// controllers shared.
CBaseCamera::CBaseCamera(const CBaseCamera &src)
	: CBaseCamera()
{
	// The copy inherits the locks as well, so it needs its own matching Unlock calls.
	lockCount = src.lockCount;
	floor = src.floor;
	lowestFloor = src.lowestFloor;
	highestFloor = src.highestFloor;
	nearZ = src.nearZ;
	farZ = src.farZ;
	projCenter = src.projCenter;
	placement = src.placement;
	limits = src.limits;
	bounds = src.bounds;
	shakeOffset = src.shakeOffset;
	impulses = src.impulses;
	controllers = src.controllers;
}

void CBaseCamera::SetupProjection(CTransformStack *stack, const CVec2 &screenSize)
{
	stack->SetPerspectiveForScreen(screenSize, placement.fov, nearZ, farZ, CVec2(projCenter.x, -projCenter.y));
	stack->SetCamera(GetViewMatrix());
}

void CBaseCamera::SetNearFar(float newNear, float newFar)
{
	nearZ = newNear;
	farZ = newFar;
}

void CBaseCamera::GetNearFar(float *outNear, float *outFar)
{
	*outNear = nearZ;
	*outFar = farZ;
}

void CBaseCamera::SetFloor(int32_t newFloor)
{
	// The lower bound is applied last and wins if the range is inverted. With the range -3 to 4,
	// floor 9 becomes 4 and -7 becomes -3.
	floor = newFloor < highestFloor ? newFloor : highestFloor;
	if (floor < lowestFloor)
		floor = lowestFloor;
}

void CBaseCamera::SetFloorRange(int32_t lowest, int32_t highest)
{
	lowestFloor = lowest;
	highestFloor = highest;
	// Clamps the current floor again: floor 4 under a new range of 0 to 2 becomes 2.
	SetFloor(GetFloor());
}

void CBaseCamera::GetFloorRange(int32_t *lowest, int32_t *highest)
{
	*lowest = lowestFloor;
	*highest = highestFloor;
}

void CBaseCamera::SetPlacement(const SCameraPlacement &newPlacement, bool force)
{
	// A controller that moves the camera has to force its placement, since its own stack entry
	// makes IsLocked true.
	if (!IsLocked() || force)
		placement = newPlacement;
}

void CBaseCamera::AddImpulse(const CVec3 &, float amplitude)
{
	if (amplitude <= 0)
		return;
	impulses.push_back(SImpulse{0, amplitude});
}

void CBaseCamera::PushController(ICameraController *controller, bool savePlacement)
{
	if (!IsValidObject(controller))
		return;
	SControllerEntry entry;
	entry.savePlacement = savePlacement;
	// Taken at the push, so popping returns to the view from just before this controller took
	// over.
	if (savePlacement)
		entry.saved = placement;
	entry.controller = controller;
	controllers.push_back(entry);
}

void CBaseCamera::PopController()
{
	if (controllers.empty())
		return;
	// Held while the entry goes: restoring may reach the controller's owner.
	SControllerEntry top = controllers.back();
	// Forced because the entry is still on the stack here and keeps the camera locked.
	if (top.savePlacement)
		SetPlacement(top.saved, true);
	controllers.pop_back();
}

void CBaseCamera::RestorePlacement()
{
	// Runs from the oldest entry to the newest and stops at the first saved placement. The stack
	// itself is left as it is.
	for (const SControllerEntry &entry : controllers)
	{
		if (entry.savePlacement)
		{
			SetPlacement(entry.saved, true);
			return;
		}
	}
}

void CBaseCamera::Update(uint32_t now)
{
	if (!impulses.empty())
	{
		float sum = 0;
		for (auto it = impulses.begin(); it != impulses.end();)
		{
			if (it->start == 0)
				it->start = now;
			// Unsigned subtraction gives the right age even if the millisecond clock wraps around
			// between start and now.
			const uint32_t age = now - it->start;
			if (age > IMPULSE_LIFE_MS)
			{
				it = impulses.erase(it);
				continue;
			}
			// The cosine depends on absolute time, so all impulses swing in phase and their
			// amplitudes add up. Amplitude 2 at time 600 with age 300 gives 1 * 0.165 * 2, about
			// 0.33.
			sum += std::cos(static_cast<float>(now) * SHAKE_FREQUENCY) * std::exp(SHAKE_DECAY * static_cast<float>(age)) *
				it->amplitude;
			++it;
		}
		// When the last impulse expires, this same pass writes 0; later updates skip the block, so
		// the offset would otherwise stay at its last value.
		shakeOffset.z = sum;
	}
	if (!controllers.empty())
	{
		// A local reference keeps the controller alive even if its own Update takes it off the
		// stack.
		CObj<ICameraController> controller = controllers.back().controller;
		if (!IsValid(controller) || !controller->Update(this, now))
			PopController();
	}
}

void CBaseCamera::ProcessMessage(const SGameMessage &message, bool keysOnly)
{
	// The result is ignored: the call is made for the input the binding accumulates until TakeKeys
	// collects it.
	for (NInput::CGMOBinding &binding : keyBindings)
		binding.Matches(message);
	if (keysOnly)
		return;
	for (NInput::CGMOBinding &binding : mouseBindings)
		binding.Matches(message);
}

int CBaseCamera::Serialize(IBinSaver &saver)
{
	// The bindings are not saved; the constructor makes them anew from the command names.
	saver.Add(2, &lockCount);
	saver.Add(3, &floor);
	saver.Add(4, &lowestFloor);
	saver.Add(5, &highestFloor);
	saver.Add(6, &nearZ);
	saver.Add(7, &farZ);
	saver.Add(8, &projCenter);
	saver.Add(9, &placement);
	saver.Add(10, &limits);
	saver.Add(11, &bounds);
	saver.Add(12, &shakeOffset);
	saver.Add(13, &impulses);
	saver.Add(14, &controllers);
	return 0;
}
