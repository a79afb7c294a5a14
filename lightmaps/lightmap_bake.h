#pragma once
// Lightmap baking: the still parts of one owner in a scene are laid out by
// texel density into 1024 x 1024 pages (parts of one density level share a
// page), each page is rendered on the graphics device, and the parts' images
// are packed into atlases with a table of where each part's image lies.
//
// Baking is a developer operation: it runs on the main thread, needs the
// device's lightmap targets (gfx_lm_calc, pixel shaders 2.0 and floating-
// point targets) and blocks until every page is done.
#include <cstdint>
#include <vector>

#include "gfx/object_info.h"
#include "lightmaps/lightmap_light_set.h"
#include "lightmaps/lightmap_page_passes.h"
#include "lightmaps/lightmap_regions.h"
#include "lightmaps/lightmaps_holder.h"
#include "scene/decals/render_interface.h"
#include "scene/view/game_view.h"
#include "terrain/lightmap_layout.h"

namespace NGScene
{
// Texel density is highest inside this sphere.
struct SLMFocus
{
	CVec3 centre;
	float radius = 40;
};

struct SLMPageEntry
{
	CObj<CStaticPart> part;
	int32_t offset[2] = {0, 0};
	int32_t size[2] = {0, 0};
	CArray2D<uint32_t> image;
	float density = 0;
	SBound bound;
	nstl::vector<NLightmap::SQuadPlace> quads;
};

struct SLMPage
{
	std::vector<SLMPageEntry> entries;
	SLMPageAllocator allocator;
	int32_t level = 0;
};

// 10 texels per world unit inside the focus sphere, falling with the square
// of how far the part reaches beyond it in units of the sphere's radius.
float LightmapTexelDensity(const SLMFocus &focus, const SBound &bound);
// The page level of a density: the integer nearest to ln(4 x density).
int32_t LightmapDensityLevel(float density);

// The still parts of the owner (and, with a non-zero filter, of that id in
// the low 24 bits) whose material takes lightmaps, whose flags do not
// exclude them (8) and whose geometry is ready and not marked "noLM": those
// of the tree in the order of its walk, then those still waiting for their
// geometry (waited for here).
void CollectLightmapParts(IRender &render, CObjectBase *owner, int32_t idFilter, std::vector<CObj<CStaticPart>> *parts);
// Places the part into the first page of its level with room, or a new
// page. A part whose layout cannot be made is skipped with a console line
// (the layout lowers the density until the part fits a page first).
bool LayoutLightmapPart(std::vector<SLMPage> *pages, const SLMFocus &focus, CStaticPart *part);
// Renders the page and cuts each entry's image out of it, completing the
// texels of quads that hold a single triangle; the scene's walk gives the
// occluders of each pass and its light state lights the page's vertices.
// False when the device has no lightmap targets.
bool BakeLightmapPage(IRender &render, const SLMLightSet &lights, SLMPage *page);
// Packs the entries' images into atlases and maps each part's full id to
// its atlas, corner and density.
CObj<CLightmapsHolder> BuildLightmapsHolder(std::vector<SLMPage> *pages);
// What casts shadows while baking: the solid parts (pass bit 0x8000) the
// scene's walk finds for the camera.
void FillLightmapOccluders(IRender &render, CTransformStack &camera, SRenderLists &lists);
// The occluders' triangles in world space, for the final quality's traces.
void CollectLightmapOccluders(IRender &render, std::vector<SLMDrawMesh> *occluders);

// The light set a bake of the quality uses: the sky and point lights of
// the scene's light state and, in the final quality, the surface lights
// traced through its occluders within the box the scene's walk finds.
void MakeLightmapLightSet(IRender &render, int32_t quality, SLMLightSet *lights);

// The whole bake; null (with a console line) when lightmap mode cannot be
// turned on. Quality 0 preview, 1 final; any other bakes with no light.
CObj<CLightmapsHolder> GenerateLightmaps(IRender &render, CObjectBase *owner, int32_t idFilter, const SLMFocus &focus, int32_t quality);
// The scene's bake: its new parts placed first, then the bake through its render wrapper.
CObj<CLightmapsHolder> GenerateLightmaps(CGScene *scene, CObjectBase *owner, int32_t idFilter, const SLMFocus &focus, int32_t quality);
CObj<CLightmapsHolder> GenerateViewLightmaps(CGameView *view, CObjectBase *owner, int32_t idFilter, const SLMFocus &focus, int32_t quality);

// Colours of texels as 0..1 and back (each component times 255, rounded,
// clamped: full intensity stays 255).
CVec4 ARGBToVec4(uint32_t texel);
uint32_t Vec4ToARGB(const CVec4 &colour);
// Completes the texels of the single-triangle quads of an entry's image.
void CompleteSingleTriangleQuads(const nstl::vector<NLightmap::SQuadPlace> &quads, CArray2D<uint32_t> *image);
} // namespace NGScene
