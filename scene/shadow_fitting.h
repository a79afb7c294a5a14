#pragma once
// Light volume clipping and shadow projection fitting: the sun's
// shadow map is fitted to the part of the scene box the camera sees, swept
// towards the light so every possible caster is kept, and rotated about the
// light direction to the smallest covering rectangle. Convex volumes are
// lists of convex polygons in homogeneous coordinates, so the far corners of
// a perspective view and points at infinity need no special case.
#include <cstdint>
#include <vector>

#include "misc/matrix.h"
#include "misc/transform_stack.h"

namespace NGScene
{
// A convex polygon and its plane (nx, ny, nz, d): inside when n . p <= d (w = 1).
struct SConvexFace
{
	std::vector<CVec4> points;
	CVec4 plane;
};
// Made from the polygon's first three points (the plane normalised).
SConvexFace MakeConvexFace(const std::vector<CVec4> &points);

struct SConvexVolume
{
	std::vector<SConvexFace> faces;
	bool IsEmpty() const { return faces.empty(); }
};

struct SConvexMesh
{
	std::vector<CVec4> vertices;
	std::vector<std::pair<int, int>> edges;
	struct SFace
	{
		CVec4 plane;
		std::vector<uint32_t> edgeRefs; // bit 31: the edge used from its second vertex to its first
	};
	std::vector<SFace> faces;
};

struct SShadowProjection
{
	CVec4 rowU;
	CVec4 rowV;
	float scaleU = 0, scaleV = 0, offsetU = 0, offsetV = 0;

	// Shadow-map coordinates of a world point.
	CVec2 Map(const CVec3 &p) const;
};

// f(s) = s / sqrt(1 + s^2).
float ShadowWarp(float s);
// Divides by the four-component length unless already unit or too short.
void Normalize4(CVec4 *v);

void BuildConvexMesh(SConvexMesh *mesh, const SConvexVolume &volume);
// Keeps the part with a x + b y + c z + d w >= 0 and closes the cut with a cap.
void ClipConvexVolume(SConvexVolume *volume, const CVec4 &plane);
// The volume swept against the light direction to infinity.
void ExtrudeConvexVolume(SConvexVolume *out, const SConvexVolume &volume, const CVec3 &lightDirection);

void ResetShadowProjection(SShadowProjection *projection, CTransformStack *lightStack);
// The part of the view volume between the clip-space x and y given (-1 to
// 1 the whole of it; y up), from the near plane to the far one.
void BuildViewVolume(SConvexVolume *volume, const CTransformStack &view, float left, float right, float bottom, float top);
// The view volume clipped by the scene box with a margin, then cut into the
// caster volume (up to the caster height) and the receiver volume.
void BuildShadowVolumes(SConvexVolume *casters, SConvexVolume *receivers, const CTransformStack &view, float casterHeight,
	const SBound &sceneBound, float receiverHeight);
// The basis of the shadow map about the light direction.
void ShadowLightBasis(const CVec3 &lightDirection, CVec3 *u, CVec3 *v);
// The rotation in whole multiples of 5 degrees the last fit chose (for tests).
int GetLastShadowFitAngle();

void FitShadowProjection(SShadowProjection *projection, CTransformStack *lightStack, float minimumDistance, const CTransformStack &view,
	const CVec3 &lightDirection, float casterHeight, const SBound &sceneBound, float receiverHeight);
} // namespace NGScene
