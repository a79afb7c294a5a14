#pragma once
// Cloud shadows: the moving cloud texture drawn into the colour channels of
// the sun's shadow map (its alpha holds the casters' depth), through a grid
// over the whole map. Each grid vertex is taken back from the map's warped
// projection to the ground under it (z = 0), whose cloud texture
// coordinates come from the cloud mover's matrix. The lit geometry then
// lets through the sun's light times the map's colour.
#include <cstdint>

#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "misc/matrix.h"
#include "scene/shadow_fitting.h"

namespace NGScene
{
// The grid: 64 x 64 vertices from -1 to 1 in the map's x and y.
constexpr int32_t CLOUD_GRID_SIDE = 64;
// The vertex program of the grid (pixel program 14 textures it).
constexpr int32_t VERTEX_PROGRAM_CLOUD_SHADOW = 29;
constexpr int32_t PIXEL_PROGRAM_CLOUD_SHADOW = 14;

// Vertex constants 25 to 30 of the grid: 25 and 26 the inverse of the 2 x 2
// ground mapping of the shadow projection, 27 the inverse of the warped
// projection's scale and offset, 28 and 29 the cloud texture's rows, 30 the
// negated shadow origin. False when the ground mapping has no inverse (a
// sun along the ground) or the map has no scale.
struct SCloudShadowConstants
{
	float c25[4], c26[4], c27[4], c28[4], c29[4], c30[4];
};
bool MakeCloudShadowConstants(const SShadowProjection &projection, int32_t mapSize, const SHMatrix &cloudMatrix, SCloudShadowConstants *out);
// What the grid's vertex program computes for one grid point (x, y in -1..1):
// the cloud texture coordinates of the ground under it.
CVec2 CloudTexCoordAt(const SCloudShadowConstants &constants, const CVec2 &gridPoint);

// Draws the grid into the shadow map's colour (depth off, no blending, no
// culling, red, green and blue written only). Answers the quads drawn.
int32_t DrawCloudShadows(NGfx::SRenderContext &shadowTarget, NGfx::CTexture *cloud, const SCloudShadowConstants &constants);
} // namespace NGScene
