#pragma once
// The decorations of a terrain patch: a plain tile whose decoration key is
// set shows a model picked for it (with the tile's own seed, so a rebuilt
// patch picks the same models). The model's parts that lie on the ground or
// are textured like it join the patch's ground in place of the tile's own;
// the others stand on the ground at the tile's centre as a wind-affected
// mesh that sways under the render world's wind.
#include <cstdint>

#include "terrain/terrain_tracker.h"

namespace NRender
{
class CSetRender;

// The key of a decoration byte: 0 for an undecorated tile.
inline uint8_t DecorationKey(uint8_t decoration) { return uint8_t(decoration >> 1); }

// Builds the decorations of the build's plain tiles: their ground parts go
// to the build's objects (and their tiles are left out of the layers), what
// it makes to the build's list.
void AddPatchDecorations(CSetRender *world, const STerrainPatchBuild &build);
} // namespace NRender
