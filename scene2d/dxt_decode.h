#pragma once
// The S3TC decoder of the software textures: blocks of 4 x 4 pixels, 8 bytes
// each for DXT1 and 16 bytes for DXT2 to DXT5, decoded into 32-bit ARGB.
#include <cstdint>

#include "misc/nstl/array2d.h"

namespace NGScene
{
// Bytes of one block of the kind (1 DXT1; 2 and 3 DXT3 blocks; 4 and 5 DXT5
// blocks); 0 for any other kind.
int GetDXTBlockBytes(int kind);
// Decodes blocksX x blocksY blocks, row after row, into an image of
// (blocksX x 4) by (blocksY x 4) pixels. The caller gives exactly
// blocksX x blocksY x GetDXTBlockBytes(kind) bytes.
void DecodeDXTImage(int kind, const uint8_t *blocks, int blocksX, int blocksY, CArray2D<uint32_t> *target);
} // namespace NGScene
