#pragma once
// The projection of a directional decal: image coordinates (u, v) of a
// world point, with the image square [0, 1] x [0, 1] covering size around
// the decal's centre, turned by the decal's angle about its direction.
#include <cstdint>

#include "misc/matrix.h"

namespace NGScene
{
struct SDecalProjection
{
	// Divided by their squared lengths: a dot product gives image units.
	CVec3 uAxis;
	CVec3 vAxis;
	// Unit projection direction.
	CVec3 direction;
	float uOffset = 0;
	float vOffset = 0;
	float invULength = 0;
	float invVLength = 0;
	CVec3 centre;

	// offset: the image coordinates of the centre.
	void Set(const CVec3 &position, const CVec3 &projectionDirection, const CVec2 &size, float angle, const CVec2 &offset);
	float U(const CVec3 &point) const { return Dot(point, uAxis) + uOffset; }
	float V(const CVec3 &point) const { return Dot(point, vAxis) + vOffset; }
};

// The sides of the image square a point is inside of, compared as the float
// patterns read as signed integers: bit 0 u > 0, 1 u < 1, 2 v > 0, 3 v < 1.
// Points whose flags together do not make 15 cannot touch the square.
uint32_t DecalSquareFlags(float u, float v);
constexpr uint32_t DECAL_SQUARE_ALL_SIDES = 15;

// An image axis made perpendicular to the normal and unit length, packed
// as normals are: a tangent of a decal vertex.
uint32_t PackDecalTangent(const CVec3 &axis, const CVec3 &normal);

// A directional decal takes the triangles whose normal n (the cross product
// of the second edge and the first) has n . direction below this x |n| ...
constexpr float DECAL_FACING_THRESHOLD = -0.4f;
// ... and a corner no further than this before or behind its centre.
constexpr float DECAL_DEPTH_TOLERANCE = 0.2f;
} // namespace NGScene
