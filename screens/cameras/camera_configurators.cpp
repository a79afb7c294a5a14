/*
 * Fits a camera to its screen purely through the ICamera interface. Each configurator is created
 * with what it needs to know (a map size, a combat or an arena description) and reads it when
 * Configure runs. Placements are changed by copying the camera's current one, altering some fields
 * and setting it back unforced, so a locked camera may keep its old view while the other settings
 * still apply. The mission camera's record supplies limits and field of view where a screen has
 * none of its own.
 */
#include "screens/cameras/camera_configurators.h"

#include "screens/cameras/camera_math.h"
#include "screens/cameras/mission_camera.h"

namespace
{
// Where the world places the combat arena.
constexpr float ARENA_ORIGIN = 300.0f;
constexpr float TWO_SQRT_3 = 3.4641016f;
constexpr float ARENA_PITCH = -0.8726646f; // -50 degrees
constexpr float ARENA_YAW_SWING = 0.7853982f; // 45 degrees
constexpr float ARENA_FOV = 50.0f;
constexpr float SCENE_NEAR = 1.0f;
constexpr float SCENE_FAR = 500.0f;
constexpr float RADIANS_PER_DEGREE = 3.14159265f / 180.0f;

// Only the listed widths have a distance of their own; any other, even a small one such as 12,
// gets 60.
float ArenaDistance(int32_t gridWidth)
{
	switch (gridWidth)
	{
	case 11:
		return 22.0f;
	case 16:
	case 18:
		return 42.0f;
	case 24:
		return 56.0f;
	default:
		return 60.0f;
	}
}
} // namespace

CAdvMapCameraConfigurator *CAdvMapCameraConfigurator::Create(int32_t width, int32_t height)
{
	CAdvMapCameraConfigurator *configurator = new CAdvMapCameraConfigurator();
	configurator->mapWidth = width;
	configurator->mapHeight = height;
	return configurator;
}

void CAdvMapCameraConfigurator::Configure(ICamera *camera)
{
	// Only limits, field of view, bounds and near and far are set; the start placement stays the
	// camera's own. A map of 100 by 80 tiles gives bounds from (0, 0) to (200, 160).
	const NCamera::SMissionCamera &mission = NCamera::GetMissionCamera();
	camera->SetLimits(mission.limits);
	camera->SetSoftLimits(mission.softLimits);
	camera->SetFOV(mission.fov);
	// A tile is two units wide.
	camera->SetBounds(SCameraBounds{0, 0, 2.0f * mapWidth, 2.0f * mapHeight});
	camera->SetNearFar(SCENE_NEAR, SCENE_FAR);
}

CArenaCameraConfigurator *CArenaCameraConfigurator::Create(NWorld::ICombat *combat, bool fixed)
{
	CArenaCameraConfigurator *configurator = new CArenaCameraConfigurator();
	configurator->combat = combat;
	configurator->fixedCamera = fixed;
	return configurator;
}

void CArenaCameraConfigurator::Configure(ICamera *camera)
{
	if (!IsValid(combat))
		return;
	int32_t gw = 0;
	int32_t gh = 0;
	combat->GetGridSize(&gw, &gh);
	// Kind 1 gets bounds of 4 units per grid step towards positive y; other kinds get 2 units per
	// step towards negative y.
	const bool square = combat->GetArenaKind() == 1;
	const float fw = static_cast<float>(gw);
	const float fh = static_cast<float>(gh);

	// The middle of the grid in front of the defenders.
	const float centreX = ARENA_ORIGIN + (fw - 4.0f);
	// A 16 by 10 grid has its centre at (312, 289), inside free bounds of x 300 to 332 and y 280
	// to 300. For the fixed camera the bounds shrink to that single point, which pins the target.
	const float centreY = ARENA_ORIGIN - 1.1f * fh;
	SCameraBounds bounds;
	if (square)
		bounds = SCameraBounds{ARENA_ORIGIN, ARENA_ORIGIN, ARENA_ORIGIN + 4.0f * fw, ARENA_ORIGIN + 4.0f * fh};
	else if (fixedCamera)
		bounds = SCameraBounds{centreX, centreY, centreX, centreY};
	else
		bounds = SCameraBounds{ARENA_ORIGIN, ARENA_ORIGIN - 2.0f * fh, ARENA_ORIGIN + 2.0f * fw, ARENA_ORIGIN};
	camera->SetBounds(bounds);
	camera->SetNearFar(SCENE_NEAR, SCENE_FAR);

	// Fields not assigned below keep the camera's values: yaw and roll, and for kind 1 also
	// distance and pitch.
	SCameraPlacement p = *camera->GetPlacement();
	if (square)
		p.target = CVec3(ARENA_ORIGIN + 2.0f * (fw - 1.0f), ARENA_ORIGIN + fh * TWO_SQRT_3 / 3.0f, 9.0f);
	else
	{
		p.target = CVec3(centreX, centreY, 9.0f);
		p.distance = ArenaDistance(gw);
		p.pitch = ARENA_PITCH;
	}
	camera->SetPlacement(p, false);

	// Starting from the mission limits keeps their speeds, accelerations and attenuation; only
	// distance, pitch and yaw are replaced.
	SCameraLimits limits = NCamera::GetMissionCamera().limits;
	if (fixedCamera)
	{
		// Equal minimum and maximum leave no room for zooming.
		limits.minDistance = p.distance;
		limits.maxDistance = p.distance;
		limits.minPitch = ARENA_PITCH;
		limits.maxPitch = ARENA_PITCH;
		limits.minYaw = -ARENA_YAW_SWING;
		limits.maxYaw = ARENA_YAW_SWING;
	}
	else
	{
		limits.minDistance = 2.0f;
		limits.maxDistance = 100.0f;
		// In radians this is many full turns, so pitch is practically unrestricted.
		limits.minPitch = -1000.0f;
		limits.maxPitch = 1000.0f;
		limits.minYaw = 0;
		limits.maxYaw = 0;
	}
	// Must be set before the yaw is zeroed below, or the fixed camera would lose its swing of 45
	// degrees to either side.
	camera->SetLimits(limits);
	// The fixed camera may be turned to the hard yaw limits and springs back.
	limits.minYaw = 0;
	limits.maxYaw = 0;
	camera->SetSoftLimits(limits);
	// Has to follow SetPlacement, because p still carries the earlier field of view and would
	// overwrite this one.
	camera->SetFOV(ARENA_FOV);
}

CTownCameraConfigurator *CTownCameraConfigurator::Create(NDb::SArenaDesc *arenaDesc)
{
	CTownCameraConfigurator *configurator = new CTownCameraConfigurator();
	configurator->arenaDesc = arenaDesc;
	return configurator;
}

void CTownCameraConfigurator::Configure(ICamera *camera)
{
	camera->SetNearFar(SCENE_NEAR, SCENE_FAR);
	SCameraPlacement p = *camera->GetPlacement();
	// The scene's camera: eye (y up), angles, distance and field of view.
	const NDb::SArenaDescBlock *stored = IsValid(arenaDesc) ? &arenaDesc->block : nullptr;
	// A stored distance of 0 counts as no stored camera. The fallback leaves distance, yaw and
	// roll as they were.
	if (stored == nullptr || stored->wordA == 0)
	{
		p.target = CVec3(120, 120, 5);
		p.pitch = -0.5235988f; // -30 degrees
		p.fov = NCamera::GetMissionCamera().fov;
	}
	else
	{
		p.pitch = stored->vectorB.x * RADIANS_PER_DEGREE;
		p.yaw = stored->vectorB.y * RADIANS_PER_DEGREE;
		p.roll = stored->vectorB.z * RADIANS_PER_DEGREE;
		p.distance = stored->wordA;
		p.fov = stored->wordB;
		// Turns y up into z up: a stored (10, 5, -20) becomes (10, 20, 5). With pitch and yaw 0
		// and distance 50, the target is then (10, 70, 5).
		const CVec3 eye(stored->vectorA.x, -stored->vectorA.z, stored->vectorA.y);
		// The target in front of the eye, so that the eye lands on the stored position.
		p.target = eye + p.distance * NCamera::GetForwardFor(p.pitch, p.yaw);
	}
	camera->SetPlacement(p, false);
}
