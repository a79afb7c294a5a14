#pragma once
// A convex polygon of decal vertices cut by lines of the image plane, one
// line at a time (u >= 0, v >= 0, u <= 1, v <= 1 cut a decal to its square).
#include <vector>

#include "misc/vectors.h"

namespace NGScene
{
struct SDecalPolyVertex
{
	CVec3 position;
	CVec3 normal;
	float u = 0;
	float v = 0;
};
using TDecalPolygon = std::vector<SDecalPolyVertex>;

// Keeps the part where a u + b v + c >= 0; a crossing point is the mix of
// its edge's ends by their distances, its normal made unit length again.
// Fewer than two vertices give nothing.
void ClipDecalPolygon(const TDecalPolygon &polygon, float a, float b, float c, TDecalPolygon *result);
// Cuts to the image square; false when fewer than three vertices remain.
bool ClipDecalPolygonToSquare(TDecalPolygon *polygon);
} // namespace NGScene
