#pragma once
// S3TC blocks turned into 8-bit RGBA texels on the way to the driver. A
// software rasteriser decodes a compressed texel again at every sample (eight
// times for a trilinear one); a texture it keeps decoded samples for a
// fraction of that, at four to eight times the memory.
#include <cstdint>
#include <vector>

namespace NGfxDevice::NGl
{
// Whether the layer's format is one of the S3TC formats this decodes
// (DXT1 to DXT5; DXT2 and DXT4 decode as DXT3 and DXT5, as the driver would).
bool IsDecodableBlockFormat(uint32_t format);

// Decodes the blocks that cover width x height texels (rows of blocks
// `pitch` bytes apart) into width x height RGBA texels, 4 bytes each, rows
// tight. DXT1 reads its three-colour blocks with transparent black, as
// OpenGL's RGBA form of it does; colours widen 5-6-5 by repeating their
// high bits and mix with truncating division.
void DecodeBlocks(uint32_t format, const uint8_t *blocks, uint32_t pitch, uint32_t width, uint32_t height, std::vector<uint8_t> *rgba);
} // namespace NGfxDevice::NGl
