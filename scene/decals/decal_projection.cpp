/*
 * Turns a decal's placement into two scaled image axes with offsets, and supplies the tangent
 * packing and the square test that go with them.
 */
#include "scene/decals/decal_projection.h"

#include <cmath>
#include <cstring>

#include "misc/grid_routines.h"

namespace NGScene
{
namespace
{
int32_t FloatBits(float value)
{
	int32_t bits;
	std::memcpy(&bits, &value, 4);
	return bits;
}
} // namespace

uint32_t PackDecalTangent(const CVec3 &axis, const CVec3 &normal)
{
	// Taking away the part along the normal leaves the axis flat on the surface; this needs a unit
	// normal.
	CVec3 tangent = axis - normal * Dot(axis, normal);
	Normalize(&tangent);
	return PackNormal(tangent);
}

uint32_t DecalSquareFlags(float u, float v)
{
	static const int32_t one = FloatBits(1.0f);
	const int32_t bu = FloatBits(u), bv = FloatBits(v);
	// A float with its sign bit set reads as a negative integer, so it fails the tests against 0.
	// With u = 0.5 and v = 1 the result is 1 + 2 + 4 = 7.
	return (bu > 0 ? 1u : 0u) | (bu < one ? 2u : 0u) | (bv > 0 ? 4u : 0u) | (bv < one ? 8u : 0u);
}

void SDecalProjection::Set(const CVec3 &position, const CVec3 &projectionDirection, const CVec2 &size, float angle, const CVec2 &offset)
{
	// The image axes in the frame whose +Y looks along the direction.
	const float s = std::sin(angle), c = std::cos(angle);
	SHMatrix look;
	MakeMatrixLookDir(&look, CVec3(0, 0, 0), projectionDirection);
	const CVec3 u = look.RotateVector(CVec3(-s * size.x, 0, -c * size.x));
	const CVec3 v = look.RotateVector(CVec3(-c * size.y, 0, s * size.y));
	const float uLength2 = Length2(u), vLength2 = Length2(v);
	invULength = uLength2 > 0 ? 1 / std::sqrt(uLength2) : 0;
	invVLength = vLength2 > 0 ? 1 / std::sqrt(vLength2) : 0;
	// An axis of length 4 divided by 16 has length 1/4, so 4 world units span one image unit.
	uAxis = uLength2 > 0 ? u * (1 / uLength2) : CVec3(0, 0, 0);
	vAxis = vLength2 > 0 ? v * (1 / vLength2) : CVec3(0, 0, 0);
	direction = projectionDirection;
	Normalize(&direction);
	uOffset = offset.x - Dot(position, uAxis);
	vOffset = offset.y - Dot(position, vAxis);
	centre = position;
}
} // namespace NGScene
