/*
 * Turns a time into a place on a polyline walked at constant speed, and the direction of travel
 * there into facing angles. SamplePolyline does the walking; the class keeps the points and speed
 * and passes them to it. GetTransform and GetPositionAndHeading both go through Sample and
 * DirectionToHeading, so they agree on position and heading for the same time.
 */
#include "world/view/animation_path.h"

#include <cmath>

#include "misc/class_registry.h"

REGISTER_CLASS(NVisit::CAnimationPath::CLASS_ID, NVisit::CAnimationPath)

namespace NVisit
{
namespace
{
// pi/2 as the single-precision value the facing rules use everywhere.
constexpr float HALF_PI = 1.5707964f;
} // namespace

float GetPolylineLength(const nstl::vector<CVec3> &points)
{
	float length = 0;
	for (size_t i = 1; i < points.size(); ++i)
		length += Length(points[i] - points[i - 1]);
	return length;
}

void SamplePolyline(const nstl::vector<CVec3> &points, float speed, float elapsed, CVec3 *position, CVec3 *direction)
{
	if (points.empty() || position == nullptr || direction == nullptr)
		return;
	*position = CVec3(0, 0, 0);
	*direction = CVec3(0, 0, 1);
	const size_t count = points.size();
	if (elapsed < 0)
	{
		*position = points[0];
		if (count >= 2)
		{
			*direction = points[1] - points[0];
			// This is the one case that gives a unit vector; later times hand back the raw
			// segment. The angle code here uses the direction through atan2, where length does not
			// matter.
			Normalize(direction);
		}
		return;
	}
	float distance = elapsed * speed;
	for (size_t i = 0; i + 1 < count; ++i)
	{
		const CVec3 segment = points[i + 1] - points[i];
		const float length = Length(segment);
		// Strictly less: a distance that ends exactly on a point belongs to the next segment.
		if (distance < length)
		{
			// Points at x = 0, 10 and 30 with a distance of 15: the first segment leaves 5, the
			// second is 20 long, so f is 0.25 and x is 10 * 0.75 + 30 * 0.25 = 15. With a
			// non-negative speed, length is above zero here, because a zero-length segment fails
			// the test and is passed over.
			const float f = distance / length;
			*position = points[i] * (1.0f - f) + points[i + 1] * f;
			*direction = segment;
			return;
		}
		distance -= length;
	}
	*position = points[count - 1];
	if (count >= 2)
		*direction = points[count - 1] - points[count - 2];
}

// Travel along (0, -1, 0) gives -pi/2 + pi/2 = 0, the unturned figure.
float DirectionToHeading(const CVec3 &direction) { return std::atan2(direction.y, direction.x) + HALF_PI; }

CAnimationPath::CAnimationPath(const nstl::vector<CVec3> &pathPoints, float pathSpeed) : points(pathPoints), speed(pathSpeed)
{
}

void CAnimationPath::Sample(float t, CVec3 *position, CVec3 *direction) const
{
	SamplePolyline(points, speed, t, position, direction);
}

SFBTransform CAnimationPath::GetTransform(float t) const
{
	SFBTransform result;
	if (points.empty())
		return result;
	CVec3 position;
	CVec3 direction(0, 0, 1);
	Sample(t, &position, &direction);
	// Climbing gives a negative pitch and descending a positive one: direction (1, 0, 1) yields
	// -pi/4.
	const float pitch = std::atan2(-direction.z, std::sqrt(direction.x * direction.x + direction.y * direction.y));
	MakeFBTransformFromAngles(&result, position, pitch, DirectionToHeading(direction), 0.0f);
	return result;
}

void CAnimationPath::GetPositionAndHeading(float t, CVec3 *position, float *heading) const
{
	if (points.empty() || position == nullptr || heading == nullptr)
		return;
	CVec3 direction(0, 0, 1);
	Sample(t, position, &direction);
	*heading = DirectionToHeading(direction);
}

float CAnimationPath::GetSpeed(const nstl::vector<CVec3> &points, float duration)
{
	if (points.size() < 2)
		return 0;
	return GetPolylineLength(points) / duration;
}

int CAnimationPath::Serialize(IBinSaver &saver)
{
	saver.Add(2, &points);
	saver.Add(3, &speed);
	return 0;
}

int SPlacedPart::Serialize(IBinSaver &saver)
{
	saver.Add(2, &startTime);
	saver.Add(3, &kind);
	saver.Add(4, &placement);
	saver.AddObj(5, &path);
	saver.Add(6, &cutStart);
	saver.Add(7, &cutEnd);
	return 0;
}
} // namespace NVisit
