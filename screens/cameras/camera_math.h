#pragma once
// The arithmetic every camera shares: the view axes of a pair of angles and
// the frame-rate independent approach of a value to its goal.
#include "misc/vectors.h"

namespace NCamera
{
// (0, 1, 0) turned by rotation(Z, yaw) * rotation(X, pitch).
CVec3 GetForwardFor(float pitch, float yaw);
// (1, 0, 0) turned by rotation(Z, yaw) * rotation(X, pitch) * rotation(Y, roll).
CVec3 GetRightFor(float pitch, float yaw, float roll);
// goal + (value - goal) * base^(time / 1000), or the value unchanged when it
// is already within threshold of the goal. base is the fraction of the
// distance left after a second.
float DecayTo(float goal, float value, float base, float timeMs, float threshold);
} // namespace NCamera
