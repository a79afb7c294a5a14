#pragma once
// The smoothed normals of one terrain patch. Every tile within a margin of
// five tiles around the patch is cut into four triangles around its centre;
// each corner and centre gets the mean of the unit normals of the triangles
// that touch it. The normals are taken on the effective heights (the stored
// height without the elevation of its level), so a cliff step does not tilt
// the ground beside it, and neighbouring patches agree along their border.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/vectors.h"

namespace NRender
{
// The side of the normal grid: half-tile steps from 4 tiles before the patch to 4 after.
constexpr int PATCH_NORMALS_SIDE = 33;

// The corner height less the level's elevation (16 levels are 2.0 world units).
inline float GetEffectiveHeight(float height, uint8_t level) { return height - float(level) * 2.0f * 0.0625f; }

// Fills normals (33 x 33) for the patch whose first tile is (x0, y0). Entry
// (r, c) belongs to the point (x0 - 4 + c / 2, y0 - 4 + r / 2) in tiles: even
// indices are tile corners, odd ones tile centres; the half-tile edge points
// between them stay zero. Both grids are read clamped; empty grids give a
// flat ground.
void ComputePatchNormals(CArray2D<CVec3> *normals, int x0, int y0, const CArray2D<float> &heights, const CArray2D<uint8_t> &levels);
} // namespace NRender
