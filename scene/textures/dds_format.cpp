/*
 * Turns the header of a DDS file into a checked description and works out how many bytes its
 * levels take. CheckDDSFile runs the steps in their required order: read the fields and reject bad
 * edges, clamp the mip count, then compare the size of the levels with the bytes present. The
 * format is derived from the description on each request, so the clamp, the size sums and the
 * callers agree on it.
 */
#include "scene/textures/dds_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace NGScene
{
namespace
{
// Offsets inside the description (after the magic).
constexpr size_t OFFSET_HEIGHT = 8;
constexpr size_t OFFSET_WIDTH = 12;
constexpr size_t OFFSET_MIP_COUNT = 24;
constexpr size_t OFFSET_PIXEL_FLAGS = 76;
constexpr size_t OFFSET_FOURCC = 80;
constexpr size_t OFFSET_RGB_BITS = 84;
constexpr size_t OFFSET_GREEN_MASK = 92;

uint32_t ReadU32(const uint8_t *p)
{
	// Assembling single bytes works at any alignment and on any byte order of the machine.
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

int32_t Log2Floor(uint32_t n)
{
	int32_t result = 0;
	while (n > 1)
	{
		n >>= 1;
		++result;
	}
	return result;
}

bool IsEdgeInRange(uint32_t edge) { return edge >= 1 && edge <= uint32_t(DDS_MAX_EDGE); }

nstl::string Describe(const char *what, uint64_t value)
{
	char text[96];
	snprintf(text, sizeof(text), "%s %llu", what, static_cast<unsigned long long>(value));
	return nstl::string(text);
}
} // namespace

// On failure desc is left untouched and reason is written, so reason must not be null.
bool ReadDDSDescription(const uint8_t *data, size_t size, SDDSDescription *desc, nstl::string *reason)
{
	if (data == nullptr || size < DDS_HEADER_SIZE)
	{
		*reason = Describe("file shorter than the DDS header:", size);
		return false;
	}
	const uint8_t *d = data + DDS_MAGIC_SIZE;
	const uint32_t height = ReadU32(d + OFFSET_HEIGHT);
	const uint32_t width = ReadU32(d + OFFSET_WIDTH);
	if (!IsEdgeInRange(width))
	{
		*reason = Describe("width outside 1..8192:", width);
		return false;
	}
	if (!IsEdgeInRange(height))
	{
		*reason = Describe("height outside 1..8192:", height);
		return false;
	}
	desc->height = int32_t(height);
	desc->width = int32_t(width);
	// Any mip count is clamped by the edges later; keep it in int range first.
	desc->mipCount = int32_t(std::min<uint32_t>(ReadU32(d + OFFSET_MIP_COUNT), 64));
	desc->pixelFlags = ReadU32(d + OFFSET_PIXEL_FLAGS);
	desc->fourCC = ReadU32(d + OFFSET_FOURCC);
	desc->rgbBitCount = ReadU32(d + OFFSET_RGB_BITS);
	desc->greenMask = ReadU32(d + OFFSET_GREEN_MASK);
	return true;
}

int32_t GetDDSFormat(const SDDSDescription &desc)
{
	// The four-character code takes precedence over the RGB fields. An unknown code counts as
	// 32-bit, so the length check then asks for 4 bytes a pixel.
	if (desc.pixelFlags & DDPF_FOURCC)
	{
		switch (desc.fourCC)
		{
		case FourCC('D', 'X', 'T', '1'): return DDS_DXT1;
		case FourCC('D', 'X', 'T', '2'): return DDS_DXT2;
		case FourCC('D', 'X', 'T', '3'): return DDS_DXT3;
		case FourCC('D', 'X', 'T', '4'): return DDS_DXT4;
		case FourCC('D', 'X', 'T', '5'): return DDS_DXT5;
		default: return DDS_A8R8G8B8;
		}
	}
	if ((desc.pixelFlags & DDPF_RGB) && desc.rgbBitCount == 16)
	{
		switch (desc.greenMask)
		{
		case 0xF0: return DDS_A4R4G4B4;
		case 0x3E0: return DDS_A1R5G5B5;
		case 0x7E0: return DDS_R5G6B5;
		default: break;
		}
	}
	return DDS_A8R8G8B8;
}

bool IsDXTFormat(int32_t format) { return format >= DDS_DXT1 && format <= DDS_DXT5; }

void ClampDDSMipCount(SDDSDescription *desc)
{
	if (desc->mipCount <= 0)
		desc->mipCount = 1;
	// For 256 x 128 the limit is 7, or 5 for DXT, whose last level is then 16 x 8. A 4 x 4 DXT
	// picture gets 0, which the max below raises to 1.
	int32_t limit = Log2Floor(uint32_t(std::min(desc->width, desc->height)));
	if (IsDXTFormat(GetDDSFormat(*desc)))
		limit -= 2;
	desc->mipCount = std::max(1, std::min(desc->mipCount, limit));
}

uint64_t GetDDSLevelBytes(int32_t format, int32_t width, int32_t height)
{
	const uint64_t w = uint64_t(std::max(width, 1));
	const uint64_t h = uint64_t(std::max(height, 1));
	// A 10 x 6 DXT1 level has 3 x 2 blocks, so 48 bytes; a 1 x 1 level still takes a whole block.
	if (IsDXTFormat(format))
		return ((w + 3) / 4) * ((h + 3) / 4) * (format == DDS_DXT1 ? 8u : 16u);
	return w * h * (format == DDS_A8R8G8B8 ? 4u : 2u);
}

uint64_t GetDDSDataBytes(const SDDSDescription &desc, int32_t levels)
{
	const int32_t format = GetDDSFormat(desc);
	uint64_t total = 0;
	// The shift needs i below 32. A clamped mip count is at most 13, but an unclamped one may
	// reach 64.
	for (int32_t i = 0; i < levels; ++i)
		total += GetDDSLevelBytes(format, desc.width >> i, desc.height >> i);
	return total;
}

bool CheckDDSFile(const uint8_t *data, size_t size, SDDSDescription *desc, nstl::string *reason)
{
	if (!ReadDDSDescription(data, size, desc, reason))
		return false;
	ClampDDSMipCount(desc);
	const uint64_t needed = GetDDSDataBytes(*desc, desc->mipCount);
	// Cannot wrap, because ReadDDSDescription has already refused a size below the header.
	const uint64_t present = uint64_t(size - DDS_HEADER_SIZE);
	if (present < needed)
	{
		*reason = Describe("file too short for its mip levels, bytes missing:", needed - present);
		return false;
	}
	return true;
}
} // namespace NGScene
