/*
 * Builds a ray from the screen point, records where it meets the plane, then walks the AI map's
 * intervals in the order they were returned. The first one with an accepted owner replaces the
 * plane point with the place where the ray enters its hull.
 */
#include "screens/cursor/pick.h"

#include <cmath>

#include "ai/ai_map.h"

namespace NUI
{
namespace
{
// Below this the ray is taken as parallel to the plane.
constexpr float MIN_VERTICAL = 1e-6f;
} // namespace

bool PickInScene(const SPickQuery &query, SPickHit *hit, const TPickFilter &filter)
{
	if (hit == nullptr || query.aiMap == nullptr)
		return false;
	CVec3 origin;
	CVec3 direction;
	query.transform.ScreenToWorldDir(&direction, &origin, query.screenSize, query.point);
	const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
	// Written as a negation so that a NaN length is refused along with zero.
	if (!(length > 0))
		return false;
	direction = direction * (1 / length);
	if (std::fabs(direction.z) < MIN_VERTICAL)
		return false;
	const float t = -(origin.z - query.planeZ) / direction.z;
	hit->point = CVec3(origin.x + t * direction.x, origin.y + t * direction.y, query.planeZ);

	nstl::vector<NAI::STraceInterval> intervals;
	query.aiMap->CollectAlongSegment(NAI::SSegment{origin, direction}, &intervals, -1, {0}, true);
	bool any = false;
	for (const NAI::STraceInterval &interval : intervals)
	{
		// Hulls wholly behind the camera are no hits.
		if (interval.exit.t < 0)
			continue;
		any = true;
		CObjectBase *owner = interval.owner != nullptr ? interval.owner->owner.GetPtr() : nullptr;
		if (filter && !filter(owner))
			continue;
		hit->object = owner;
		hit->part = interval.id;
		hit->tag = interval.owner != nullptr ? interval.owner->kind : 0;
		// A hull around the camera is entered at a negative t, so its hit is moved to the ray's
		// origin.
		const float tHit = interval.entry.t > 0 ? interval.entry.t : 0;
		hit->point = origin + direction * tHit;
		return true;
	}
	return any;
}
} // namespace NUI
