#pragma once
// What a camera is placed with: a target looked at from a distance under
// three angles (radians) with a field of view (degrees), the limits that
// placement is held in and the rectangle the target must stay inside. All
// three are plain floats, stored whole in saves and records.
#include "misc/vectors.h"

// Eight floats in this order: distance, pitch, yaw, roll, fov, target.
struct SCameraPlacement
{
	float distance = 50.0f;
	// -54.5 degrees: looking down from above and behind the target.
	float pitch = -0.9512044f;
	float yaw = 0;
	float roll = 0;
	float fov = 35.0f;
	// z is up.
	CVec3 target;
};

// Sixteen floats in this order. Yaw limits that are all 0 (with the soft ones)
// leave the yaw free. Some values are kept for the tuning commands only.
struct SCameraLimits
{
	float minDistance = -1000.0f;
	float maxDistance = 1000.0f;
	float minPitch = -6.2831855f;
	float maxPitch = 6.2831855f;
	float minYaw = 0;
	float maxYaw = 0;
	float reserved = 0;
	// Multiplies the elapsed time of the smoothing step.
	float attenuation = 1.0f;
	float minHeight = 4.0f;
	float scrollAcceleration = 1.2f;
	float scrollSpeed = 1.0f;
	float zoomAcceleration = 5.0f;
	float zoomSpeed = 0.1f;
	float yawSpeed = 1.0f;
	float yawAcceleration = 1.0f;
	float pitchSpeed = 1.0f;
};

// The rectangle the target's x and y are held in.
struct SCameraBounds
{
	float xMin = -1000.0f;
	float yMin = -1000.0f;
	float xMax = 1000.0f;
	float yMax = 1000.0f;
};

static_assert(sizeof(SCameraPlacement) == 32, "a placement is eight floats");
static_assert(sizeof(SCameraLimits) == 64, "limits are sixteen floats");
static_assert(sizeof(SCameraBounds) == 16, "bounds are four floats");
