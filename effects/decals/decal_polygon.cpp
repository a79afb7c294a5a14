/*
 * Clips a decal polygon in image space, one line at a time, walking its edges and interpolating
 * position, normal and image coordinates where an edge crosses the line.
 */
#include "effects/decals/decal_polygon.h"

namespace NGScene
{
namespace
{
// The distances must have opposite signs, which keeps the divisor from zero. With dp = -1 and dc =
// 3 the result is (3p + c) / 4, nearer to p.
SDecalPolyVertex Crossing(const SDecalPolyVertex &p, float dp, const SDecalPolyVertex &c, float dc)
{
	const float inv = 1 / (dc - dp);
	SDecalPolyVertex x;
	x.position = (p.position * dc - c.position * dp) * inv;
	x.normal = (p.normal * dc - c.normal * dp) * inv;
	x.u = (p.u * dc - c.u * dp) * inv;
	x.v = (p.v * dc - c.v * dp) * inv;
	Normalize(&x.normal);
	return x;
}
} // namespace

void ClipDecalPolygon(const TDecalPolygon &polygon, float a, float b, float c, TDecalPolygon *result)
{
	result->clear();
	const size_t count = polygon.size();
	if (count < 2)
		return;
	std::vector<float> distances(count);
	for (size_t i = 0; i < count; ++i)
		distances[i] = a * polygon[i].u + b * polygon[i].v + c;
	size_t previous = count - 1;
	for (size_t current = 0; current < count; previous = current++)
	{
		const float dp = distances[previous], dc = distances[current];
		if (dc >= 0)
		{
			// A vertex exactly on the line is kept itself, so a crossing there would duplicate it.
			if (dp < 0 && dc > 0)
				result->push_back(Crossing(polygon[previous], dp, polygon[current], dc));
			result->push_back(polygon[current]);
		}
		else if (dp > 0)
			result->push_back(Crossing(polygon[previous], dp, polygon[current], dc));
	}
}

bool ClipDecalPolygonToSquare(TDecalPolygon *polygon)
{
	static const float lines[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 1}, {0, -1, 1}};
	TDecalPolygon cut;
	for (const auto &line : lines)
	{
		if (polygon->size() < 3)
			return false;
		ClipDecalPolygon(*polygon, line[0], line[1], line[2], &cut);
		// Clipping clears its output first, so input and output must be separate polygons.
		polygon->swap(cut);
	}
	return polygon->size() >= 3;
}
} // namespace NGScene
