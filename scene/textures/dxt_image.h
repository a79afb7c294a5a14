#pragma once
// S3TC images (DXT1, DXT3, DXT5) expanded into 32-bit ARGB texels (blue in
// the lowest byte). 5-6-5 colours expand by shifting alone (full white is
// 248, 252, 248), the interpolated colours and alphas truncate, and the
// colour half of every format follows the DXT1 rule: c0 > c1 gives four
// colours, otherwise three and transparent black.
//
// Blocks are read row after row with as many blocks per row (and rows) as
// the size needs; a partial block at the right or bottom edge fills the
// texels that exist (the 2 x 2 and 1 x 1 levels of a mip chain). Only the
// bytes given are read: the texels of a block past the end of the data are 0.
#include <cstdint>

#include "misc/nstl/array2d.h"

namespace NGScene
{
// Format codes: 1 DXT1 (8-byte blocks), 2 and 3 DXT3, 4 and 5 DXT5 (16-byte
// blocks). Another format leaves the sized image with every texel 0.
void DecodeDXTImage(int32_t format, int32_t width, int32_t height, const uint8_t *data, int32_t dataSize, CArray2D<uint32_t> *image);
// Bytes of one block of the format, 0 for any other.
int32_t GetDXTImageBlockBytes(int32_t format);
} // namespace NGScene
