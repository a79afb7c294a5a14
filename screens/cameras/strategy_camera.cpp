/*
 * Runs a camera with two placements: input and following move a goal, and the placement that is
 * shown glides toward it. Update takes the input, steps the goal within soft and hard limits,
 * applies the followed node and the surface height, then smooths and clamps. SetPlacement writes
 * both placements, so it jumps without a glide. A lock keeps the shown placement still unless
 * SetPlacement is forced.
 */
#include "screens/cameras/strategy_camera.h"

#include <cmath>

#include "misc/class_registry.h"
#include "screens/cameras/camera_math.h"
#include "screens/cameras/camera_settings.h"

REGISTER_CLASS(0xF2221130, CCamera)

namespace
{
constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f;
// Fractions of the distance to the goal left after a second.
constexpr float DISTANCE_BASE = 0.0033333334f;
constexpr float ANGLE_BASE = 0.00011111111f;
constexpr float TARGET_BASE = 0.00011111111f;
constexpr float SPRING_BASE = 0.1f;
constexpr float MOVE_THRESHOLD = 0.03f;
constexpr float ANGLE_THRESHOLD = 0.00001f;
constexpr uint32_t MAX_ELAPSED_MS = 100;
constexpr float MAX_ZOOM_INPUT = 100.0f;
// Keys and mouse scroll in tenths of a unit.
constexpr float SCROLL_SCALE = 10.0f;

float Sign(bool inverted) { return inverted ? -1.0f : 1.0f; }

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
} // namespace

// The goal can start from placement because the base class is constructed first.
CCamera::CCamera()
	: nextFloorBinding("next_floor"), prevFloorBinding("prev_floor"), floorSliderBinding("floor_slider"), goal(placement)
{
}

CCamera::CCamera(const CCamera &src)
	: CBaseCamera(src), nextFloorBinding("next_floor"), prevFloorBinding("prev_floor"),
	  floorSliderBinding("floor_slider"), goal(src.goal), previousUpdate(src.previousUpdate), softLimits(src.softLimits),
	  reservedA(src.reservedA), reservedB(src.reservedB), reservedByte(src.reservedByte), followSource(src.followSource),
	  followVersion(0), followState(src.followState), lastFollowed(src.lastFollowed), surface(src.surface)
{
}

CVec3 CCamera::GetForward() { return NCamera::GetForwardFor(placement.pitch, placement.yaw); }

CVec3 CCamera::GetRight() { return NCamera::GetRightFor(placement.pitch, placement.yaw, placement.roll); }

// The shake moves the eye alone; target and goal stay untouched, so it leaves no drift behind.
CVec3 CCamera::GetPosition() { return placement.target - placement.distance * GetForward() + shakeOffset; }

SHMatrix CCamera::GetViewMatrix()
{
	SHMatrix view;
	MakeMatrixFromAngles(&view, GetPosition(), placement.pitch, placement.yaw, placement.roll);
	return view;
}

void CCamera::SetPlacement(const SCameraPlacement &newPlacement, bool force)
{
	if (IsLocked() && !force)
		return;
	goal = newPlacement;
	placement = newPlacement;
}

// With followNow the next Follow moves the goal to the node at once. Otherwise the node's present
// position is remembered, and following starts when the node leaves it. A null node ends
// following, since Update tests the source before calling Follow.
void CCamera::SetFollowSource(TCameraFollowNode *node, bool followNow)
{
	followSource = node;
	if (node)
	{
		node->Refresh();
		followVersion = node->GetVersion();
	}
	if (followNow)
	{
		followState = FOLLOW_ACTIVE;
		lastFollowed = CVec3();
	}
	else
	{
		followState = FOLLOW_IDLE;
		if (node)
			lastFollowed = node->GetValue().forward.GetTranslation();
	}
}

bool CCamera::IsFollowing()
{
	if (!followSource || followState == FOLLOW_IDLE)
		return false;
	followVersion = followSource->GetVersion();
	const CVec3 d = followSource->GetValue().forward.GetTranslation() - placement.target;
	// Height is left out because the goal's z comes from the surface or is 0, not from the node.
	return std::fabs(d.x) >= MOVE_THRESHOLD || std::fabs(d.y) >= MOVE_THRESHOLD;
}

// Speeds movement up with distance, from 1 at the near soft limit to 2 at the far one: with limits
// 10 and 50, distance 30 gives 1.5. Equal limits return 1 early, which avoids a division by zero.
float CCamera::DistanceFactor() const
{
	const float lo = softLimits.minDistance > 0 ? softLimits.minDistance : 0;
	const float hi = softLimits.maxDistance < 1000.0f ? softLimits.maxDistance : 1000.0f;
	if (lo == hi || placement.distance <= lo)
		return 1.0f;
	return 1.0f + (placement.distance - lo) / (hi - lo);
}

// Moves a value by delta, with growing resistance between the soft and the hard limit, a stop at
// the hard limit, and a return to the soft limit once there is no input.
float CCamera::StepWithSoftLimits(float value, float softMin, float softMax, float hardMin, float hardMax, float delta,
	float elapsed, float threshold)
{
	// Noted before the damping, which can bring delta to 0 while input is still held.
	const bool input = delta != 0;
	// With a hard minimum of 0 and a soft one of 10, a delta of -2 at value 5 is halved and gives
	// 4. Equal limits skip this, as the division would be by zero.
	if (value < softMin && delta < 0 && softMin != hardMin)
		delta *= (value - hardMin) / (softMin - hardMin);
	if (value > softMax && delta > 0 && softMax != hardMax)
		delta *= (value - hardMax) / (softMax - hardMax);
	value += delta;
	if (value < hardMin)
		value = hardMin;
	if (value > hardMax)
		value = hardMax;
	// Input held against a hard limit is damped to nothing but still holds
	// the value there; only released input lets it spring back.
	if (!input)
	{
		if (value < softMin)
			value = NCamera::DecayTo(softMin, value, SPRING_BASE, elapsed, threshold);
		else if (value > softMax)
			value = NCamera::DecayTo(softMax, value, SPRING_BASE, elapsed, threshold);
	}
	return value;
}

// The goal parameter hides the member of the same name. The time passed in is already multiplied
// by the attenuation, so a larger attenuation means a faster approach.
void CCamera::SmoothPlacement(SCameraPlacement *next, const SCameraPlacement &goal, float time, float threshold)
{
	using NCamera::DecayTo;
	next->distance = DecayTo(goal.distance, next->distance, DISTANCE_BASE, time, 0.02f);
	next->pitch = DecayTo(goal.pitch, next->pitch, ANGLE_BASE, time, 0.01f);
	// The short way round.
	while (next->yaw - goal.yaw > PI)
		next->yaw -= TWO_PI;
	// Shifting by whole turns changes the number but not the view: from -3 toward 3 the yaw
	// becomes 3.283 and turns back by 0.283 instead of going round by 6.
	while (goal.yaw - next->yaw > PI)
		next->yaw += TWO_PI;
	next->yaw = DecayTo(goal.yaw, next->yaw, ANGLE_BASE, time, ANGLE_THRESHOLD);
	next->roll = DecayTo(goal.roll, next->roll, ANGLE_BASE, time, ANGLE_THRESHOLD);
	next->target.x = DecayTo(goal.target.x, next->target.x, TARGET_BASE, time, threshold);
	next->target.y = DecayTo(goal.target.y, next->target.y, TARGET_BASE, time, threshold);
	next->target.z = DecayTo(goal.target.z, next->target.z, TARGET_BASE, time, threshold);
}

void CCamera::AddTargetMove(const CVec3 &move)
{
	if (IsLocked())
		return;
	// Only the goal moves; the shown target catches up in SmoothPlacement. A move of 1 at factor
	// 1.5 and scroll speed 2 shifts it by 3.
	goal.target += move * (DistanceFactor() * limits.scrollSpeed);
}

void CCamera::ClampTargetToBounds(SCameraPlacement *p) const
{
	p->target.x = std::fmax(bounds.xMin, std::fmin(p->target.x, bounds.xMax));
	p->target.y = std::fmax(bounds.yMin, std::fmin(p->target.y, bounds.yMax));
}

// Needs a non-null source. An idle follow becomes active when the node moves; an overridden one
// goes idle once the node has rested for an update, so the node's next movement takes the camera
// back.
void CCamera::Follow()
{
	followSource->Refresh();
	followVersion = followSource->GetVersion();
	const CVec3 p = followSource->GetValue().forward.GetTranslation();
	if (followState == FOLLOW_IDLE && p != lastFollowed)
		followState = FOLLOW_ACTIVE;
	if (followState == FOLLOW_ACTIVE)
		goal.target = CVec3(p.x, p.y, 0);
	else if (followState == FOLLOW_OVERRIDDEN && p == lastFollowed)
		followState = FOLLOW_IDLE;
	// Must come last, as the tests above compare with the position from the previous call.
	lastFollowed = p;
}

void CCamera::Update(uint32_t now)
{
	CBaseCamera::Update(now);

	const NCamera::SCameraSettings &s = NCamera::GetCameraSettings();
	float pitch = TakeKeys(MOTION_PITCH) * Sign(s.invertTurnY) + TakeMouse(MOTION_PITCH) * Sign(s.invertTurnYMouse);
	float yaw = TakeKeys(MOTION_ROTATE) * Sign(s.invertTurnX) + TakeMouse(MOTION_ROTATE) * Sign(s.invertTurnXMouse);
	const float forward =
		(TakeKeys(MOTION_FORWARD) * Sign(s.invertScrollX) + TakeMouse(MOTION_FORWARD) * Sign(s.invertScrollXMouse)) *
		SCROLL_SCALE;
	const float strafe =
		(TakeKeys(MOTION_STRAFE) * Sign(s.invertScrollY) + TakeMouse(MOTION_STRAFE) * Sign(s.invertScrollYMouse)) *
		SCROLL_SCALE;
	float zoom = TakeKeys(MOTION_ZOOM) + TakeMouse(MOTION_ZOOM);

	// Player input takes the camera off the node. This is tested before the oversized zoom is
	// dropped, so such a zoom also counts as input.
	if (followState == FOLLOW_ACTIVE && (pitch != 0 || yaw != 0 || forward != 0 || strafe != 0 || zoom != 0))
		followState = FOLLOW_OVERRIDDEN;
	if (std::fabs(zoom) > MAX_ZOOM_INPUT)
		zoom = 0;

	// A clock that went back lands every approach on its goal at once.
	float elapsed = 0;
	if (previousUpdate != -1)
	{
		// Unsigned subtraction keeps the difference right when the millisecond counter wraps: from
		// 0xFFFFFFF0 to 0x10 is 32. Forward steps are capped, so a 250 ms frame counts as 100.
		const int32_t diff = static_cast<int32_t>(now - static_cast<uint32_t>(previousUpdate));
		if (diff < 0)
			elapsed = static_cast<float>(static_cast<uint32_t>(diff));
		else
			elapsed = static_cast<float>(static_cast<uint32_t>(diff) < MAX_ELAPSED_MS ? diff : MAX_ELAPSED_MS);
	}
	previousUpdate = static_cast<int32_t>(now);
	// The first update and a repeated time stop here, after their input has been taken.
	if (elapsed == 0)
		return;

	// A turn mostly along one axis drops the other, so a slightly slanted drag stays straight: yaw
	// 11 with pitch 1 loses the pitch. At a ratio of 10 or less both remain.
	if (std::fabs(yaw) > 10 * std::fabs(pitch))
		pitch = 0;
	if (10 * std::fabs(yaw) < std::fabs(pitch))
		yaw = 0;

	const float yawDelta = DistanceFactor() * limits.yawSpeed * yaw;
	goal.pitch = StepWithSoftLimits(goal.pitch, softLimits.minPitch, softLimits.maxPitch, limits.minPitch, limits.maxPitch,
		pitch * limits.pitchSpeed, elapsed, MOVE_THRESHOLD);
	// Four zero limits mean that yaw may turn without end; clamping to them would pin it at 0.
	const bool yawFree = softLimits.minYaw == 0 && softLimits.maxYaw == 0 && limits.minYaw == 0 && limits.maxYaw == 0;
	if (yawFree)
		goal.yaw -= yawDelta;
	else
		goal.yaw = StepWithSoftLimits(goal.yaw, softLimits.minYaw, softLimits.maxYaw, limits.minYaw, limits.maxYaw, yawDelta,
			elapsed, ANGLE_THRESHOLD);

	// Zoom steps grow with the shown distance: input 10 is cut to 5, and at distance 20,
	// acceleration 0.1 and speed 1 the step is 15.
	const float zoomDelta =
		Clamp(zoom, -5.0f, 5.0f) * (std::fabs(placement.distance) * limits.zoomAcceleration + 1.0f) * limits.zoomSpeed;

	CVec3 f = GetForward();
	// Flattened so that scrolling forward keeps the same pace at different pitches.
	f.z = 0;
	if (f.x * f.x + f.y * f.y > 0)
	{
		Normalize(&f);
		AddTargetMove(f * forward);
	}
	CVec3 r = GetRight();
	if (Length2(r) > 0)
	{
		Normalize(&r);
		AddTargetMove(r * strafe);
	}

	goal.distance = StepWithSoftLimits(goal.distance, softLimits.minDistance, softLimits.maxDistance, limits.minDistance,
		limits.maxDistance, zoomDelta, elapsed, MOVE_THRESHOLD);

	// Follows after the scroll moves, so an active follow replaces the goal's x and y. The height
	// is looked up after that because it depends on the final x and y.
	if (followSource)
		Follow();
	if (IsValid(surface))
		goal.target.z = surface->GetHeight(goal.target.x, goal.target.y);

	SCameraPlacement next = placement;
	SmoothPlacement(&next, goal, elapsed * limits.attenuation, MOVE_THRESHOLD);
	// The goal is clamped as well as the shown placement; otherwise scrolling against an edge
	// would build up distance to be undone before the view moved back.
	ClampTargetToBounds(&goal);
	ClampTargetToBounds(&next);
	if (!IsLocked())
		placement = next;
}

void CCamera::ProcessMessage(const SGameMessage &message, bool keysOnly)
{
	CBaseCamera::ProcessMessage(message, keysOnly);
	if (nextFloorBinding.Matches(message))
		SetFloor(GetFloor() + 1);
	else if (prevFloorBinding.Matches(message))
		SetFloor(GetFloor() - 1);
	// Small slider values are dropped: 0.1 times 5 is 0.5, which rounds to 0, while 0.3 gives 1.5,
	// rounds to 2 and still moves one floor.
	floorSliderBinding.Matches(message);
	// One floor per message whatever the amount; halves go to the even neighbour.
	const float steps = std::nearbyint(floorSliderBinding.TakeValue() * 5.0f);
	if (steps > 0)
		SetFloor(GetFloor() + 1);
	else if (steps < 0)
		SetFloor(GetFloor() - 1);
}

int CCamera::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseCamera>(this);
	saver.Add(2, &goal);
	saver.Add(3, &previousUpdate);
	saver.Add(4, &softLimits);
	saver.Add(5, &reservedA);
	saver.Add(6, &reservedB);
	saver.Add(7, &followSource);
	saver.Add(8, &followState);
	saver.Add(9, &reservedByte);
	// Saved along with the follow state, so that the first Follow after loading can tell whether
	// the node has moved.
	saver.Add(10, &lastFollowed);
	saver.Add(11, &surface);
	return 0;
}
