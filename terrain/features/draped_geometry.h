#pragma once
// What the geometry inserted into the terrain shares: cliff pieces and the
// parts of terrain-bound models are draped over the ground heights, read
// from a patch snapshot, and take the terrain's own normals where they touch
// the tile grid at their outline, so they join the ground without a seam.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "misc/nstl/array2d.h"
#include "misc/vectors.h"
#include "terrain/terrain_patch_info.h"

namespace NRender
{
// Scales to unit length unless the vector is unit already (within 1e-12 of
// a squared length of 1) or too short to have a direction (below 1e-24).
void NormalizeChecked(CVec3 *v);

// The height inside cell (c, r) of grid H at (gx, gy), split along the
// diagonal from (c, r) to (c + 1, r + 1).
float CellHeight(const CArray2D<float> &heights, int c, int r, float gx, float gy);
// The same on the terrain of a snapshot, cell (column, row) in terrain tiles.
float SnapshotCellHeight(const CTerrainPatchInfo &info, int column, int row, float gx, float gy);
// Corner grids of a snapshot read at terrain corner (x, y), clamped into the terrain.
uint8_t SnapshotLevel(const CTerrainPatchInfo &info, int x, int y);
uint8_t SnapshotRamp(const CTerrainPatchInfo &info, int x, int y);
// The decoration byte of terrain tile (x, y), clamped; 0 without a grid.
uint8_t SnapshotDecoration(const CTerrainPatchInfo &info, int x, int y);

// Recomputes the normals of an inserted mesh: smooth across its own
// coincident vertices, and the terrain's normal (normal grid of the patch at
// (x0, y0)) on the tile grid lines at the mesh's outer tile rows and columns.
void SmoothPieceNormals(nstl::vector<SMeshVertex> *vertices, const nstl::vector<STriangle> &triangles, int x0, int y0,
	const CArray2D<CVec3> &normals);

// Waits (yielding, up to 1000 tries) for the node's geometry and unpacks it
// into the mesh; false, with the mesh as it was, when none came.
bool WaitForGeometry(CPtrFuncBase<NGScene::CObjectInfo> *node, CMeshData *mesh);

// The vertex colours of a mesh (alpha the blend weight), made white and opaque when missing.
nstl::vector<uint32_t> &MeshColours(CMeshData *mesh);
uint32_t WeightColour(int weight);
} // namespace NRender
