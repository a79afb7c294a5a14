#pragma once
// Picking: a screen point turned into a ray through the camera's transform
// and traced through the AI map of the current view. The first hull whose
// owner the filter accepts names the object; the ray's meeting with a
// horizontal plane gives the point when nothing is accepted. A ray that runs
// parallel to the plane meets nothing at all.
#include <cstdint>
#include <functional>

#include "misc/transform_stack.h"
#include "misc/vectors.h"

class CObjectBase;
namespace NAI
{
class IAIMap;
}

namespace NUI
{
struct SPickQuery
{
	NAI::IAIMap *aiMap = nullptr;
	CVec2 point; // pixels
	CVec2 screenSize; // pixels
	CTransformStack transform;
	float planeZ = 0;
};

struct SPickHit
{
	CVec3 point;
	CObjectBase *object = nullptr;
	// The AI map's part id of the hit and the kind it keeps with the hull.
	int32_t part = 0;
	int32_t tag = 0;
};

using TPickFilter = std::function<bool(CObjectBase *object)>;

// True when the AI map returned a hit along the ray, also when the filter
// refused every one (the hit then keeps the plane point and the object
// fields as the caller cleared them). False, leaving the hit untouched,
// for a ray parallel to the plane or a query without a map.
bool PickInScene(const SPickQuery &query, SPickHit *hit, const TPickFilter &filter);
} // namespace NUI
