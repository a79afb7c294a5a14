#pragma once
// Facts about surface formats that both backends and the graphics code need:
// texel size, block compression, depth and stencil bits, and the bytes a
// level of a given size takes.
#include <cstdint>

#include "platform/gfxdevice/gfx_types.h"

namespace NGfxDevice
{
// Bits per texel (4 for DXT1, 8 for DXT2-5); 0 for unknown formats.
uint32_t GetFormatBitsPerTexel(uint32_t format);
bool IsCompressedFormat(uint32_t format);
// Bytes of one 4x4 block of a compressed format (8 for DXT1, 16 for the others); 0 otherwise.
uint32_t GetCompressedBlockBytes(uint32_t format);
bool IsDepthFormat(uint32_t format);
uint32_t GetDepthBits(uint32_t format);
uint32_t GetStencilBits(uint32_t format);
bool HasAlpha(uint32_t format);
// Bytes from one row to the next of a level (rows of 4x4 blocks for compressed formats).
uint32_t GetRowPitch(uint32_t format, uint32_t width);
// Rows of a level as laid out in memory (block rows for compressed formats).
uint32_t GetRowCount(uint32_t format, uint32_t height);
uint32_t GetLevelBytes(uint32_t format, uint32_t width, uint32_t height);
// Size of a mip level: max(1, size >> level).
inline uint32_t GetLevelSize(uint32_t size, uint32_t level) { return (size >> level) > 0 ? (size >> level) : 1; }
// Levels of a full chain down to 1x1.
uint32_t GetFullLevelCount(uint32_t width, uint32_t height);
// "A8R8G8B8", "DXT1", ...; "UNKNOWN" for others.
const char *GetFormatName(uint32_t format);
} // namespace NGfxDevice
