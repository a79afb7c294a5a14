#pragma once
// The DDS file as the texture loaders read it: a 4-byte magic (not compared),
// the 124-byte surface description and the pixel data of the mip levels,
// largest first, rows (block rows for DXT) packed without gaps.
//
// Only height, width, mip count and, in the pixel format, the flags, the
// four-character code, the RGB bit count and the green mask are read. Every
// size is computed in 64 bits, and a header is accepted only with both edges
// in 1..DDS_MAX_EDGE, so that no level size can overflow.
#include <cstddef>
#include <cstdint>

#include "misc/nstl/string.h"

namespace NGScene
{
// Format numbers of the graphics device (gfx/texture_format_kind.h).
enum EDDSFormat : int32_t
{
	DDS_DXT1 = 1,
	DDS_DXT2 = 2,
	DDS_DXT3 = 3,
	DDS_DXT4 = 4,
	DDS_DXT5 = 5,
	DDS_A8R8G8B8 = 6,
	DDS_A4R4G4B4 = 7,
	DDS_R5G6B5 = 8,
	DDS_A1R5G5B5 = 9,
};

constexpr size_t DDS_MAGIC_SIZE = 4;
constexpr size_t DDS_DESCRIPTION_SIZE = 124;
constexpr size_t DDS_HEADER_SIZE = DDS_MAGIC_SIZE + DDS_DESCRIPTION_SIZE;
constexpr int32_t DDS_MAX_EDGE = 8192;

// Pixel-format flags.
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;

struct SDDSDescription
{
	int32_t height = 0;
	int32_t width = 0;
	int32_t mipCount = 0;
	uint32_t pixelFlags = 0;
	uint32_t fourCC = 0;
	uint32_t rgbBitCount = 0;
	uint32_t greenMask = 0;
};

// Reads the description that follows the magic. False (with the reason) for
// a file shorter than its header or an edge outside 1..DDS_MAX_EDGE.
bool ReadDDSDescription(const uint8_t *data, size_t size, SDDSDescription *desc, nstl::string *reason);

// The format number: "DXT1".."DXT5" give 1..5 and other codes 6; 16-bit RGB
// with a green mask of 0xF0, 0x3E0 or 0x7E0 gives 7, 9 or 8; anything else 6.
int32_t GetDDSFormat(const SDDSDescription &desc);
bool IsDXTFormat(int32_t format);

// Mip count 0 counts as 1; then at most floor(log2(min edge)), less 2 for
// DXT formats (the smallest DXT level keeps a whole block). At least one
// level always remains.
void ClampDDSMipCount(SDDSDescription *desc);

// Bytes of one level of that size in the file: 4 x 4 blocks of 8 (DXT1) or
// 16 bytes (DXT2-5, edges rounded up to whole blocks) or 2 or 4 bytes a pixel.
uint64_t GetDDSLevelBytes(int32_t format, int32_t width, int32_t height);
// Bytes of the first levels of the description after the header.
uint64_t GetDDSDataBytes(const SDDSDescription &desc, int32_t levels);

// The whole check a loader makes before it touches the device: the header
// read, the mip count clamped and the file long enough for every level.
// False (with the reason) for a degenerate or truncated file.
bool CheckDDSFile(const uint8_t *data, size_t size, SDDSDescription *desc, nstl::string *reason);
} // namespace NGScene
