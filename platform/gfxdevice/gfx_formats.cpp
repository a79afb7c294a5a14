/*
 * Answers questions about surface formats from one constant table and some size arithmetic. The
 * property queries look a format up with FindFormat and turn a miss into 0, false or "UNKNOWN".
 * The size functions build on one another: a level's bytes are its row pitch times its row count,
 * and both count in 4x4 blocks when the format is compressed.
 */
#include "platform/gfxdevice/gfx_formats.h"

namespace NGfxDevice
{
namespace
{
struct SFormatInfo
{
	uint32_t format;
	const char *name;
	// An average for block formats: DXT1 spends 8 bytes on 16 texels, hence 4.
	uint32_t bits;
	uint32_t depthBits;
	uint32_t stencilBits;
	// Set for DXT1 too, since its three-colour blocks can hold transparent texels.
	bool alpha;
};

// Unused bits count towards the texel size only: D24X8 is 32 bits with 24 of depth and no stencil.
constexpr SFormatInfo FORMATS[] = {
	{FMT_R8G8B8, "R8G8B8", 24, 0, 0, false},
	{FMT_A8R8G8B8, "A8R8G8B8", 32, 0, 0, true},
	{FMT_X8R8G8B8, "X8R8G8B8", 32, 0, 0, false},
	{FMT_R5G6B5, "R5G6B5", 16, 0, 0, false},
	{FMT_X1R5G5B5, "X1R5G5B5", 16, 0, 0, false},
	{FMT_A1R5G5B5, "A1R5G5B5", 16, 0, 0, true},
	{FMT_A4R4G4B4, "A4R4G4B4", 16, 0, 0, true},
	{FMT_R3G3B2, "R3G3B2", 8, 0, 0, false},
	{FMT_A8, "A8", 8, 0, 0, true},
	{FMT_A8R3G3B2, "A8R3G3B2", 16, 0, 0, true},
	{FMT_X4R4G4B4, "X4R4G4B4", 16, 0, 0, false},
	{FMT_A2B10G10R10, "A2B10G10R10", 32, 0, 0, true},
	{FMT_A8B8G8R8, "A8B8G8R8", 32, 0, 0, true},
	{FMT_X8B8G8R8, "X8B8G8R8", 32, 0, 0, false},
	{FMT_G16R16, "G16R16", 32, 0, 0, false},
	{FMT_A2R10G10B10, "A2R10G10B10", 32, 0, 0, true},
	{FMT_A16B16G16R16, "A16B16G16R16", 64, 0, 0, true},
	{FMT_A8P8, "A8P8", 16, 0, 0, true},
	{FMT_P8, "P8", 8, 0, 0, false},
	{FMT_L8, "L8", 8, 0, 0, false},
	{FMT_A8L8, "A8L8", 16, 0, 0, true},
	{FMT_A4L4, "A4L4", 8, 0, 0, true},
	{FMT_V8U8, "V8U8", 16, 0, 0, false},
	{FMT_L6V5U5, "L6V5U5", 16, 0, 0, false},
	{FMT_X8L8V8U8, "X8L8V8U8", 32, 0, 0, false},
	{FMT_Q8W8V8U8, "Q8W8V8U8", 32, 0, 0, false},
	{FMT_V16U16, "V16U16", 32, 0, 0, false},
	{FMT_A2W10V10U10, "A2W10V10U10", 32, 0, 0, true},
	{FMT_D16_LOCKABLE, "D16_LOCKABLE", 16, 16, 0, false},
	{FMT_D32, "D32", 32, 32, 0, false},
	{FMT_D15S1, "D15S1", 16, 15, 1, false},
	{FMT_D24S8, "D24S8", 32, 24, 8, false},
	{FMT_D24X8, "D24X8", 32, 24, 0, false},
	{FMT_D24X4S4, "D24X4S4", 32, 24, 4, false},
	{FMT_D16, "D16", 16, 16, 0, false},
	{FMT_D32F_LOCKABLE, "D32F_LOCKABLE", 32, 32, 0, false},
	{FMT_D24FS8, "D24FS8", 32, 24, 8, false},
	{FMT_L16, "L16", 16, 0, 0, false},
	{FMT_INDEX16, "INDEX16", 16, 0, 0, false},
	{FMT_INDEX32, "INDEX32", 32, 0, 0, false},
	{FMT_Q16W16V16U16, "Q16W16V16U16", 64, 0, 0, false},
	{FMT_R16F, "R16F", 16, 0, 0, false},
	{FMT_G16R16F, "G16R16F", 32, 0, 0, false},
	{FMT_A16B16G16R16F, "A16B16G16R16F", 64, 0, 0, true},
	{FMT_R32F, "R32F", 32, 0, 0, false},
	{FMT_G32R32F, "G32R32F", 64, 0, 0, false},
	{FMT_A32B32G32R32F, "A32B32G32R32F", 128, 0, 0, true},
	{FMT_DXT1, "DXT1", 4, 0, 0, true},
	{FMT_DXT2, "DXT2", 8, 0, 0, true},
	{FMT_DXT3, "DXT3", 8, 0, 0, true},
	{FMT_DXT4, "DXT4", 8, 0, 0, true},
	{FMT_DXT5, "DXT5", 8, 0, 0, true},
};

// Linear search; the result points into the constant table, so it stays valid and is not to be
// freed. Null means the format is not listed.
const SFormatInfo *FindFormat(uint32_t format)
{
	for (const SFormatInfo &info : FORMATS)
	{
		if (info.format == format)
			return &info;
	}
	return nullptr;
}
} // namespace

uint32_t GetFormatBitsPerTexel(uint32_t format)
{
	const SFormatInfo *info = FindFormat(format);
	return info != nullptr ? info->bits : 0;
}

bool IsCompressedFormat(uint32_t format)
{
	// Tested by hand, not read from the table, so a further block format needs an entry in both
	// places as well as a block size below.
	return format == FMT_DXT1 || format == FMT_DXT2 || format == FMT_DXT3 || format == FMT_DXT4 || format == FMT_DXT5;
}

uint32_t GetCompressedBlockBytes(uint32_t format)
{
	if (!IsCompressedFormat(format))
		return 0;
	return format == FMT_DXT1 ? 8 : 16;
}

bool IsDepthFormat(uint32_t format)
{
	const SFormatInfo *info = FindFormat(format);
	return info != nullptr && info->depthBits > 0;
}

uint32_t GetDepthBits(uint32_t format)
{
	const SFormatInfo *info = FindFormat(format);
	return info != nullptr ? info->depthBits : 0;
}

uint32_t GetStencilBits(uint32_t format)
{
	const SFormatInfo *info = FindFormat(format);
	return info != nullptr ? info->stencilBits : 0;
}

bool HasAlpha(uint32_t format)
{
	const SFormatInfo *info = FindFormat(format);
	return info != nullptr && info->alpha;
}

uint32_t GetRowPitch(uint32_t format, uint32_t width)
{
	// A partly covered block is stored whole: DXT1 at width 5 takes 2 blocks, 16 bytes. The
	// per-texel formula below would give 3.
	if (IsCompressedFormat(format))
		return ((width + 3) / 4) * GetCompressedBlockBytes(format);
	// Rounds up to whole bytes and adds no other row padding: R8G8B8 at width 3 gives 9. An
	// unlisted format gives 0.
	return (width * GetFormatBitsPerTexel(format) + 7) / 8;
}

uint32_t GetRowCount(uint32_t format, uint32_t height)
{
	return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

uint32_t GetLevelBytes(uint32_t format, uint32_t width, uint32_t height)
{
	// A 5x5 DXT1 level is 16 bytes times 2 block rows, 32 in all.
	return GetRowPitch(format, width) * GetRowCount(format, height);
}

uint32_t GetFullLevelCount(uint32_t width, uint32_t height)
{
	uint32_t levels = 1;
	// Runs until the longer side is down to 1; the shorter may reach 0 on the way without harm.
	// 8x2 goes through 4x1, 2x0 and 1x0, which makes 4 levels.
	while (width > 1 || height > 1)
	{
		width >>= 1;
		height >>= 1;
		++levels;
	}
	return levels;
}

const char *GetFormatName(uint32_t format)
{
	const SFormatInfo *info = FindFormat(format);
	return info != nullptr ? info->name : "UNKNOWN";
}
} // namespace NGfxDevice
