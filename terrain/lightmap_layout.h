#pragma once
// The lightmap texel layout of a mesh: its triangles are paired into
// rectangles ("quads") along their longest edges, each quad gets a size in
// texels from the lengths of its two legs and a texel density, all quads are
// packed into one page by a shelf packer, and a new mesh is made with four
// vertices per quad and lightmap coordinates inside the quad's texels. The
// lightmap baking and the lightmap geometry lay the same mesh out separately
// and rely on getting the same layout: the result depends only on the input.
#include <cstdint>

#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "misc/nstl/vector.h"

namespace NLightmap
{
// One quad: its vertices (0xFFFF for a missing second corner) and the codes
// of its triangles (1 to 3: which vertex was the right angle; plus 4 when the
// legs were swapped; the second code 0 when the quad has one triangle).
struct SQuadRecord
{
	uint16_t firstCorner = 0;
	uint16_t longEnd = 0;
	uint16_t shortEnd = 0;
	uint16_t secondCorner = 0xFFFF;
	uint8_t firstCode = 0;
	uint8_t secondCode = 0;
};

struct SLayoutRect
{
	int16_t x = 0;
	int16_t y = 0;
	int16_t width = 0;
	int16_t height = 0;
};

// Rectangle of a quad on the page in texels, and whether it has two triangles.
struct SQuadPlace
{
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
	bool paired = false;
};

struct SLayout
{
	nstl::vector<SQuadRecord> quads;
	nstl::vector<SLayoutRect> rects;
	int32_t pageWidth = 0;
	int32_t pageHeight = 0;
};

// Pairs the mesh's triangles into quads sized by density (texels per world
// unit, at most limit texels a side) and packs them into one page.
void LayoutLightmapQuads(SLayout *layout, const CMeshData &mesh, float density, int32_t limit);

// The layout mesh: four vertices per quad (a lone triangle's fourth vertex
// completes it to a parallelogram, texture coordinates included), the quads'
// triangles, and lightmap coordinates (second texture coordinates) in units
// of 1 / limit from the page origin (x, y in texels). A mesh whose page does
// not fit within limit texels from the origin is laid out again at half the
// density, as often as needed; when even a density that gives every quad its
// smallest size does not fit, nothing is made, a console line says so and
// the answer is false. The Full variant always makes two triangles a quad
// and lists where each quad lies.
bool BuildLightmapLayoutMesh(CMeshData *output, int32_t *pageWidth, int32_t *pageHeight, const CMeshData &source, float density,
	int32_t limit, int32_t originX, int32_t originY);
bool BuildLightmapLayoutMeshFull(CMeshData *output, int32_t *pageWidth, int32_t *pageHeight, const CMeshData &source,
	float density, int32_t limit, int32_t originX, int32_t originY, nstl::vector<SQuadPlace> *places);

// The lightmap coordinate c (0 to 1 of the page) as the vertex programs read
// it: 16 fractional bits cut to 65535, centred, in units of 1/2048.
float EncodeLightmapCoord(float c);

// A geometry description back as a mesh record: its triangles, each packed
// vertex's position, normal and texture coordinates, and the skin of its position.
void UnpackObjectInfo(CMeshData *mesh, const NGScene::CObjectInfo &info);
} // namespace NLightmap
