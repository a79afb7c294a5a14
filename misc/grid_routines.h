#pragma once
// Small numeric routines shared by the terrain, lighting, mesh and sound code:
// packed normals, triangle normals, and sampling of height and byte grids.
#include <cstdint>
#include <span>

#include "misc/nstl/array2d.h"
#include "misc/vectors.h"

// A unit normal as a colour word 0xAARRGGBB: each component c becomes
// round(c * 127) + 128 clamped to 0..255; x in red, y in green, z in blue,
// alpha 255.
uint32_t PackNormal(const CVec3 &normal);
// Unit normal of triangle (a, b, c), turned to point up (z >= 0) whatever the
// winding. A degenerate triangle gives the zero vector.
CVec3 FaceNormal(const CVec3 &a, const CVec3 &b, const CVec3 &c);
// Adds normal to normals[i] and counts one for counts[i] for every index i of
// the list; the caller divides afterwards. Indices must lie inside both spans.
void AccumulateNormal(std::span<const int> indices, const CVec3 &normal, std::span<CVec3> normals, std::span<int> counts);

// Height inside the cell whose top-left corner is (row, column), with fx and
// fy in 0..1; the cell is split into two triangles along the diagonal from
// (row, column) to (row + 1, column + 1). All four corners must lie in the grid.
float SampleHeight(const CArray2D<float> &grid, int column, int row, float fx, float fy);
// Bilinear sample of a byte grid at (x, y), coordinates clamped to the grid,
// truncated to an integer after each of the two interpolations. An empty grid
// samples as 0.
int SampleByteGrid(const CArray2D<uint8_t> &grid, float x, float y);

// The sound code's velocity scale: each component times 0.1.
CVec3 ScaleByTenth(const CVec3 &v);
// (a - b) * (1 / t) per component: the velocity between two positions.
CVec3 GetDifferenceOverTime(const CVec3 &a, const CVec3 &b, float t);
