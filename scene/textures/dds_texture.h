#pragma once
// Device textures from the bytes of a DDS file: made through the graphics
// device's one factory and filled level by level straight from the file's
// rows, or converted to a 16-bit format from 32-bit pixels.
//
// Every function here takes a description that CheckDDSFile accepted for
// these bytes, so no level reaches past the end of the data.
#include <cstddef>
#include <cstdint>

#include "gfx/texture.h"
#include "scene/textures/dds_format.h"

namespace NGScene
{
// The bytes of a DDS file with a read position (the pixel data starts after the header).
struct SDDSBytes
{
	const uint8_t *data = nullptr;
	size_t size = 0;
};

// A texture of the file's size less skip levels: width >> skip, height >>
// skip, mip count - skip levels, the file's format, kind and clamp flag.
CObj<NGfx::CTexture> MakeTextureForDDS(int32_t kind, const SDDSDescription &desc, int32_t skip, int32_t clamp);

// Copies the levels of the file into the texture, the first skip levels
// passed over: min(levelCount, the description's mip count, the texture's
// levels + skip) levels. False when the texture's format is not the file's
// (a shared page decides its own format) or the data runs short.
bool CopyDDSLevels(const SDDSDescription &desc, int32_t skip, NGfx::I2DBuffer *texture, const SDDSBytes &bytes, int32_t levelCount);
// A 32-bit texture of the file's S3TC levels expanded texel by texel
// (DecodeDXTImage), the first skip levels passed over: for a device that
// takes no S3TC textures. Null when the file is not S3TC or the texture
// cannot be made.
CObj<NGfx::CTexture> ExpandDDSToARGB(const SDDSDescription &desc, const SDDSBytes &bytes, int32_t skip, int32_t kind, int32_t clamp);
// The same into one face of a cube texture, no level skipped.
bool CopyDDSCubeFaceLevels(const SDDSDescription &desc, NGfx::ICubeBuffer *cube, int32_t face, const SDDSBytes &bytes, int32_t levelCount);

// Whether every texel of every level of a file that CheckDDSFile accepted
// samples with alpha exactly 1: R5G6B5, a 32-bit file whose alpha bytes are
// all 255, or DXT1 whose blocks never pick the transparent colour. Any other
// format (or a header this does not accept) counts as not known to be opaque.
bool IsDDSFileOpaque(const SDDSBytes &bytes);

// The 16-bit format that keeps 32-bit pixels best: R5G6B5 when every alpha
// is 255, A1R5G5B5 when every alpha is 0 or 255, else A4R4G4B4 (always for
// the shared pages, kinds 2 and 3).
int32_t Choose16BitFormat(const uint8_t *argbPixels, size_t pixelCount, int32_t kind);
// One 32-bit pixel (bytes B, G, R, A) in a 16-bit format, keeping the high
// bits of every channel, no dithering.
uint16_t ConvertPixelTo16Bit(const uint8_t *bgra, int32_t format);
// A 16-bit texture from the 32-bit levels of the file after skip levels;
// null when no level remains or the texture cannot be made.
CObj<NGfx::CTexture> ConvertDDSTo16Bit(const SDDSDescription &desc, const SDDSBytes &bytes, int32_t skip, int32_t kind, int32_t clamp);
} // namespace NGScene
