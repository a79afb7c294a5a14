#pragma once
// The projection of a directional decal: image coordinates (u, v) of a
// world point, with the image square [0, 1] x [0, 1] covering size around
// the decal's centre, turned by the decal's angle about its direction.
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
} // namespace NGScene
