#pragma once
// Whether a draw's texture is magnified on every pixel it shades. Mesa's
// software rasteriser works out a level of detail per pixel quad for every
// mipmapped sampler, a tenth of a textured pixel's cost; where the texture
// is magnified everywhere that level always picks the base level through
// the magnification filter, which the filter without mipmaps gives as well,
// pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <limits>

namespace NGfxDevice::NGl
{
// The triangles of a draw as the vertex program sees them: positions
// (three floats) and texture coordinates (two floats, or two 16-bit
// integers taken as they are) at their offsets in
// vertices `stride` bytes apart, indices of 16 or 32 bits (null: the
// vertices in order) added to `baseVertex`.
struct SMagnifiedTriangles
{
	const uint8_t *vertices = nullptr;
	size_t vertexBytes = 0;
	uint32_t stride = 0;
	uint32_t positionOffset = 0;
	uint32_t texCoordOffset = 0;
	bool shortTexCoords = false;
	const uint8_t *indices = nullptr;
	size_t indexBytes = 0;
	bool wideIndices = false;
	uint32_t firstIndex = 0;
	uint32_t indexCount = 0;
	int32_t baseVertex = 0;
	// The rows of the transform to clip space (x, y, z, w).
	const float *transform = nullptr;
	// Texture coordinates are scaled by this before sampling.
	float texCoordScale = 1.0f;
	float viewportWidth = 0;
	float viewportHeight = 0;
	float textureWidth = 0;
	float textureHeight = 0;
};

// An upper bound of the texels a step of one pixel (along x or y) crosses
// over the triangles' pixels in the frame; infinity where it cannot be
// bounded (a vertex behind the eye, data out of range). The look stops at
// the first triangle above `limit`.
float MaxTexelsPerPixel(const SMagnifiedTriangles &draw, float limit = std::numeric_limits<float>::infinity());

// Below this bound the rasteriser's level of detail stays negative: it
// takes its steps from differences over pixel quads that may reach a pixel
// past the triangle, where the step differs from the one inside by far
// less than the margin.
constexpr float MAGNIFIED_TEXELS_PER_PIXEL = 0.95f;
} // namespace NGfxDevice::NGl
