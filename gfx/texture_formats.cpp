/*
 * Stateless lookups between the layer's numbering of texture formats and cube faces and the
 * device's own, plus the bit count and base-2 logarithm that size computations need. Each lookup
 * also answers input outside its table, with a default value or with -1.
 */
#include "gfx/texture.h"

namespace NGfx
{
using namespace NGfxDevice;

uint32_t ToD3DFormat(int32_t formatKind)
{
	switch (formatKind)
	{
	case TFK_DXT1:
		return FMT_DXT1;
	case TFK_DXT2:
		return FMT_DXT2;
	case TFK_DXT3:
		return FMT_DXT3;
	case TFK_DXT4:
		return FMT_DXT4;
	case TFK_DXT5:
		return FMT_DXT5;
	case TFK_A4R4G4B4:
		return FMT_A4R4G4B4;
	case TFK_R5G6B5:
		return FMT_R5G6B5;
	case TFK_A1R5G5B5:
		return FMT_A1R5G5B5;
	case TFK_R32F:
		return FMT_R32F;
	case TFK_A32B32G32R32F:
		return FMT_A32B32G32R32F;
	// Kind 6 has no case of its own and lands here, as does the -1 that GetFormatKind gives.
	default:
		return FMT_A8R8G8B8;
	}
}

int32_t GetFormatKind(uint32_t format)
{
	switch (format)
	{
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
		return TFK_A8R8G8B8;
	case FMT_R5G6B5:
		return TFK_R5G6B5;
	// ToD3DFormat turns this kind into the A form, so a round trip can change the format.
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
		return TFK_A1R5G5B5;
	case FMT_A4R4G4B4:
	case FMT_X4R4G4B4:
		return TFK_A4R4G4B4;
	case FMT_R32F:
		return TFK_R32F;
	case FMT_A32B32G32R32F:
		return TFK_A32B32G32R32F;
	case FMT_DXT1:
		return TFK_DXT1;
	case FMT_DXT2:
		return TFK_DXT2;
	case FMT_DXT3:
		return TFK_DXT3;
	case FMT_DXT4:
		return TFK_DXT4;
	case FMT_DXT5:
		return TFK_DXT5;
	default:
		return -1;
	}
}

int32_t GetFormatBits(uint32_t format)
{
	switch (format)
	{
	case FMT_A8R8G8B8:
	case FMT_X8R8G8B8:
	case FMT_R32F:
		return 32;
	case FMT_R5G6B5:
	case FMT_X1R5G5B5:
	case FMT_A1R5G5B5:
	case FMT_A4R4G4B4:
	case FMT_X4R4G4B4:
		return 16;
	// A 4 x 4 block takes 8 bytes, so 64 bits over 16 texels.
	case FMT_DXT1:
		return 4;
	case FMT_DXT2:
	case FMT_DXT3:
	case FMT_DXT4:
	case FMT_DXT5:
		return 8;
	default:
		return -1;
	}
}

int32_t Log2Floor(uint32_t n)
{
	int32_t bit = 0;
	while (n > 1)
	{
		n >>= 1;
		++bit;
	}
	return bit;
}

uint32_t ToD3DCubeFace(int32_t face)
{
	// The layer counts +X, +Y, +Z, -X, -Y, -Z; the device alternates signs.
	static constexpr uint32_t FACES[6] = {CUBEFACE_POSITIVE_X, CUBEFACE_POSITIVE_Y, CUBEFACE_POSITIVE_Z,
		CUBEFACE_NEGATIVE_X, CUBEFACE_NEGATIVE_Y, CUBEFACE_NEGATIVE_Z};
	return face >= 0 && face < 6 ? FACES[face] : CUBEFACE_POSITIVE_X;
}
} // namespace NGfx
