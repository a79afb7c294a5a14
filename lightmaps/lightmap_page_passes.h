#pragma once
// One lightmap page rendered on the graphics device. Every part of the page
// is drawn at its place in the 1024 x 1024 page (its lightmap coordinates)
// rather than where it stands, so each texel gathers the light that reaches
// the surface point it stands for. Light is summed in linear space in two
// floating-point targets used in turn (each pass reads the sum so far from
// one and writes the new sum into the other); the last sum is brought to
// gamma space (power 1 / 2.4) in an 8-bit target and read back.
//
// The sky is added twelve directions a pass: four groups of three, each
// direction shadowed by a height map drawn from its direction into one
// colour channel of its group's target ("ParticleLight", then the baker's
// "LMSkyHeights1" to "LMSkyHeights3"); the sums are those of one pass per
// group, each clamped as it was written. Point and
// surface lights are shadowed by a distance cube drawn around the light into
// "LMPointDepth". Shadows come from the occluders: the solid parts and
// solid particle sets of the scene, page or not, that the scene's walk puts
// into the render lists of each height-map or cube-face camera.
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "lightmaps/lightmap_light_set.h"
#include "misc/matrix.h"
#include "misc/nstl/array2d.h"
#include "misc/transform_stack.h"
#include "scene/render_lists.h"
#include "scene/view/scene_parts.h"

namespace NGScene
{
// A mesh in world space as the passes draw it: its vertices (positions in
// world space, lightmap coordinates of the page in the second set) and its
// triangles, or a combined geometry with its triangle lists, and the colour of the light it lets through from behind (the
// material's specular colour; zero for none).
struct SLMDrawMesh
{
	CObj<CBlockVertices> vertices;
	std::vector<uint16_t> indices;
	// When set, drawn instead of the two above: a combined device geometry
	// and the triangle lists over it (the page's parts through their combiners).
	CObj<CPtrFuncBase<NGfx::CGeometry>> geometry;
	CObj<CFuncBase<std::vector<NGfx::STriListRange>>> triLists;
	CVec3 backColour;
	CVec3 boundMin;
	CVec3 boundMax;
};

// The world-space mesh of a geometry description placed by a transform.
bool MakeLMDrawMesh(const CObjectInfo &info, const SHMatrix &placement, const CVec3 &backColour, SLMDrawMesh *mesh);

// Fills render lists with the occluders a camera sees (the scene's walk).
using TLMOccluderFill = std::function<void(CTransformStack &camera, SRenderLists &lists)>;

struct SLMPageInput
{
	// The page's parts, laid out in the page.
	const std::vector<SLMDrawMesh> *parts = nullptr;
	// What casts shadows.
	TLMOccluderFill occluders;
	// The page's bounding sphere.
	CVec3 centre;
	float radius = 1;
	const SLMLightSet *lights = nullptr;
	// The texels of the page read back (its entries' rectangles), the only
	// ones brought to gamma space; empty for the whole page.
	std::vector<CTRect<float>> readRects;
};

// The texel-space transform of a W x H target: lightmap coordinates as the
// vertices carry them (-32768 at one edge of the page, 32767 at the other)
// to clip space, y flipped, half a texel shifted.
SHMatrix MakeTexelSpaceTransform(int32_t width, int32_t height);
// The orthographic view along a sky direction through the page sphere, and
// its rows turned into lookup rows of a map of the size.
SHMatrix MakeDirectionHeightView(const CVec3 &centre, float radius, const CVec3 &direction);
void MakeShadowLookupRows(const SHMatrix &view, int32_t size, CVec4 *rowX, CVec4 *rowY);
// The view of cube face (+X, +Y, +Z, -X, -Y, -Z) from a light: x, y and w
// follow the cube lookup of that face, depth from radius / 3000 to 2 radius.
SHMatrix MakeCubeFaceView(int32_t face, const CVec3 &light, float radius);

// Renders the page; the image becomes 1024 x 1024 32-bit ARGB, whose texels
// outside the input's read rectangles are left as the target held them.
// False when the device has no lightmap targets (gfx_lm_calc off).
bool RenderLightmapPage(const SLMPageInput &input, CArray2D<uint32_t> *image);
} // namespace NGScene
