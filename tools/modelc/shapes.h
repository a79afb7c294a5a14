#pragma once
// Procedural shapes of the demo data: boxes, cylinders and spheres standing
// on the ground plane (z = 0 at their base, Z up), with normals, tangents
// and texture coordinates.
#include "tools/modelc/mesh_building.h"

namespace NModelc
{
// A box of the given extents, centred on x and y.
SBuildMesh MakeBox(const CVec3 &size);
// An upright cylinder with caps; at least 3 segments.
SBuildMesh MakeCylinder(float radius, float height, int segments);
// A sphere resting on the ground; at least 2 rings and 3 segments.
SBuildMesh MakeSphere(float radius, int rings, int segments);
// An upright cone (a pyramid for few segments) on a base cap; at least 3 segments.
SBuildMesh MakeCone(float radius, float height, int segments);
} // namespace NModelc
