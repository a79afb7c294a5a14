/*
 * Translates between DDS bytes and plain values, reading and writing each 32-bit field byte by
 * byte, so the result does not depend on the machine's byte order. The reader takes only size,
 * level count and pixel format and leaves the level data alone; the writer produces a header that
 * the reader classes as uncompressed 32-bit.
 */
#include "scene2d/dds_image.h"

#include <cstring>

namespace NGScene
{
namespace
{
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_PIXELFORMAT = 0x1000,
				   DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000, DDSCAPS_COMPLEX = 0x8, DDSCAPS_MIPMAP = 0x400000;
// Sizes beyond this come only from damaged files.
constexpr int32_t MAX_DDS_SIDE = 16384;

uint32_t GetU32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU32(uint8_t *out, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		out[i] = uint8_t(value >> (8 * i));
}
uint32_t FourCC(const char *text) { return GetU32(reinterpret_cast<const uint8_t *>(text)); }
} // namespace

bool ReadDDSHeader(const uint8_t *data, int size, SDDSHeader *header, nstl::string *reason)
{
	*header = SDDSHeader();
	if (size < DDS_HEADER_BYTES)
	{
		*reason = "shorter than a DDS header";
		return false;
	}
	if (memcmp(data, "DDS ", 4) != 0 || GetU32(data + 4) != 124)
	{
		*reason = "not a DDS file";
		return false;
	}
	// The unsigned fields are widened to 64 bits so that a value of 2^31 or more stays positive
	// and fails the upper bound instead of turning negative.
	const int64_t height = GetU32(data + 12);
	const int64_t width = GetU32(data + 16);
	if (width <= 0 || height <= 0 || width > MAX_DDS_SIDE || height > MAX_DDS_SIDE)
	{
		*reason = "DDS size out of range";
		return false;
	}
	header->width = int32_t(width);
	header->height = int32_t(height);
	const uint32_t mips = GetU32(data + 28);
	header->mipLevels = mips > 32 ? 32 : int32_t(mips);
	// The pixel format block starts at byte 76.
	const uint8_t *format = data + 76;
	const uint32_t flags = GetU32(format + 4);
	// A format that matches none of the kinds is not an error: the result is still true and kind
	// stays DDS_KIND_OTHER, which the caller has to test.
	if (flags & DDPF_FOURCC)
	{
		const uint32_t code = GetU32(format + 8);
		for (int kind = 1; kind <= 5; ++kind)
		{
			const char name[5] = {'D', 'X', 'T', char('0' + kind), 0};
			if (code == FourCC(name))
				header->kind = kind;
		}
	}
	else if ((flags & DDPF_RGB) && GetU32(format + 12) == 32)
		header->kind = DDS_KIND_ARGB32;
	return true;
}

void WriteDDSARGB(int32_t width, int32_t height, const nstl::vector<nstl::vector<uint32_t>> &levels, nstl::vector<uint8_t> *file)
{
	uint8_t header[DDS_HEADER_BYTES] = {};
	memcpy(header, "DDS ", 4);
	PutU32(header + 4, 124);
	uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
	if (levels.size() > 1)
		flags |= DDSD_MIPMAPCOUNT;
	PutU32(header + 8, flags);
	PutU32(header + 12, uint32_t(height));
	PutU32(header + 16, uint32_t(width));
	// Pitch is the bytes per row of the first level: a width of 256 gives 1024.
	PutU32(header + 20, uint32_t(width) * 4);
	PutU32(header + 28, uint32_t(levels.size()));
	PutU32(header + 76, 32);
	PutU32(header + 80, DDPF_RGB | DDPF_ALPHAPIXELS);
	PutU32(header + 88, 32);
	// Masks for red, green, blue and alpha; a pixel 0xAARRGGBB then lies in the file as the bytes
	// B, G, R, A.
	PutU32(header + 92, 0x00FF0000u);
	PutU32(header + 96, 0x0000FF00u);
	PutU32(header + 100, 0x000000FFu);
	PutU32(header + 104, 0xFF000000u);
	uint32_t caps = DDSCAPS_TEXTURE;
	if (levels.size() > 1)
		caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
	PutU32(header + 108, caps);
	file->clear();
	for (uint8_t byte : header)
		file->push_back(byte);
	for (const auto &level : levels)
		for (uint32_t pixel : level)
		{
			uint8_t bytes[4];
			PutU32(bytes, pixel);
			for (uint8_t byte : bytes)
				file->push_back(byte);
		}
}
} // namespace NGScene
