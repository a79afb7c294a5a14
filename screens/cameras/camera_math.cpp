/*
 * Turns camera angles into axes through quaternions, and eases values towards a goal.
 */
#include "screens/cameras/camera_math.h"

#include <cmath>

#include "misc/matrix.h"

namespace NCamera
{
namespace
{
CVec3 Rotate(const CQuat &q, const CVec3 &v)
{
	SHMatrix m = SHMatrix::Identity();
	QuatToMatrix(q, &m);
	return m.RotateVector(v);
}
} // namespace

CVec3 GetForwardFor(float pitch, float yaw)
{
	CQuat q;
	// Roll is left out because turning about Y does not move (0, 1, 0). Pitch -30 degrees with yaw
	// 0 gives about (0, 0.87, -0.5).
	q.Multiply(CQuat(yaw, CVec3(0, 0, 1)), CQuat(pitch, CVec3(1, 0, 0)));
	return Rotate(q, CVec3(0, 1, 0));
}

CVec3 GetRightFor(float pitch, float yaw, float roll)
{
	CQuat q;
	q.Multiply(CQuat(yaw, CVec3(0, 0, 1)), CQuat(pitch, CVec3(1, 0, 0)));
	q.Multiply(q, CQuat(roll, CVec3(0, 1, 0)));
	return Rotate(q, CVec3(1, 0, 0));
}

float DecayTo(float goal, float value, float base, float timeMs, float threshold)
{
	if (std::fabs(goal - value) < threshold)
		return value;
	// From 0 towards 10 with base 0.25, 500 ms gives 5, and so do two steps of 250 ms.
	return goal + (value - goal) * std::pow(base, timeMs * 0.001f);
}
} // namespace NCamera
