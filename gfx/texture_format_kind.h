#pragma once
// The texture format kinds the graphics code names formats by (render-target
// requests, texture creation): 1-5 DXT1-DXT5, 6 A8R8G8B8, 7 A4R4G4B4,
// 8 R5G6B5, 9 A1R5G5B5, 10 R32F, 11 A32B32G32R32F.
#include <cstdint>

namespace NGfx
{
enum ETextureFormatKind : int32_t
{
	TFK_DXT1 = 1,
	TFK_DXT2 = 2,
	TFK_DXT3 = 3,
	TFK_DXT4 = 4,
	TFK_DXT5 = 5,
	TFK_A8R8G8B8 = 6,
	TFK_A4R4G4B4 = 7,
	TFK_R5G6B5 = 8,
	TFK_A1R5G5B5 = 9,
	TFK_R32F = 10,
	TFK_A32B32G32R32F = 11,
};
} // namespace NGfx
