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
// A cliff piece over one terrain tile, x and y from 0 to 2, for the corners
// (0, 0), (2, 0), (2, 2) and (0, 2) rising to the given heights. Along the
// tile's edges the height runs straight from corner to corner, as the
// ground and the neighbouring pieces do; inside, the slope steepens into a
// wall, and a variant above 0 roughens it with bumps of its own.
SBuildMesh MakeCragPiece(const float heights[4], int variant);

// The lines of a grid of columns x rows square cells of the given side,
// lying flat at z = 0 (their top faces only), each line `line` wide and
// centred on the cells' edges; the grid's outer corner at the origin, cells
// along +x and +y.
SBuildMesh MakeGrid(int columns, int rows, float cell, float line);
// The lines of a grid of columns x rows hexagonal cells `width` across
// their flat sides (pointed at +y and -y), lying flat at z = 0 like the
// square grid's: rows width * sqrt(3) / 2 apart along +y, odd rows shifted
// half a cell along +x, the centre of cell (0, 0) at the origin. An edge
// two cells share is laid once.
SBuildMesh MakeHexGrid(int columns, int rows, float width, float line);

// An upright cone (a pyramid for few segments) on a base cap; at least 3 segments.
SBuildMesh MakeCone(float radius, float height, int segments);
} // namespace NModelc
