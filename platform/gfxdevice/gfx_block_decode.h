#pragma once
// S3TC blocks turned into 8-bit RGBA texels. The OpenGL backend keeps
// compressed textures decoded for a software rasteriser (which would decode a
// compressed texel again at every sample, eight times for a trilinear one);
// the 2D layer's software textures read their DDS files through it.
#include <cstdint>
#include <vector>

namespace NGfxDevice
{
// Whether the format is one of the S3TC formats this decodes (DXT1 to DXT5;
// DXT2 and DXT4 decode as DXT3 and DXT5, as the driver would).
bool IsDecodableBlockFormat(uint32_t format);

// Decodes the blocks that cover width x height texels (rows of blocks
// `pitch` bytes apart) into width x height RGBA texels, 4 bytes each, rows
// tight. DXT1 reads its three-colour blocks with transparent black, as
// OpenGL's RGBA form of it does; colours widen 5-6-5 by repeating their
// high bits and mix with truncating division. Any other format gives
// transparent black.
void DecodeBlocks(uint32_t format, const uint8_t *blocks, uint32_t pitch, uint32_t width, uint32_t height, std::vector<uint8_t> *rgba);
} // namespace NGfxDevice
