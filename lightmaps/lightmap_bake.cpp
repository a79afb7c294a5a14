/*
 * Bakes the lighting of an owner's still parts into atlas images. GenerateLightmaps makes one
 * light set, collects the parts, lays each out on a page of its density level, renders the pages
 * and hands them to BuildLightmapsHolder, which packs the finished images anew into atlases. The
 * pages carry the state between these steps, so the order is fixed: layout fills an entry's
 * offset, size, density and quads, baking reads them and fills its image, and packing reads the
 * image and density. An entry's offset on its page is therefore unrelated to the place it gets in
 * an atlas.
 */
#include "lightmaps/lightmap_bake.h"

#include <algorithm>
#include <cmath>

#include "console/console_stream.h"
#include "gfx/gfx_device.h"
#include "gfx/mesh_data.h"
#include "lightmaps/lightmap_geometry.h"
#include "lightmaps/lightmap_part.h"
#include "scene/view/render_wrapper.h"
#include "scene/lights/triangle_scene.h"

namespace NGScene
{
namespace
{
// The density of a part whose bounding sphere lies wholly inside the focus sphere;
// LightmapTexelDensity only lowers it from here.
constexpr float FULL_DENSITY = 10.0f;
constexpr uint8_t PART_FLAG_NO_LIGHTMAP = 8;
// Only the low 24 bits of an id are compared with a filter, so ids that differ just in the top
// byte match the same one.
constexpr int32_t ID_FILTER_MASK = 0xFFFFFF;

// A stack whose walk sees the whole of an arena.
CTransformStack WholeArenaStack()
{
	CTransformStack stack;
	stack.SetOrthographic(1000, 1000, -1000, 1000);
	return stack;
}

SBound BoundOfPart(CStaticPart *part) { return part->GetWorldBound(); }

// The part's own geometry, read through a lightmap node left by an earlier application.
CPtrFuncBase<CObjectInfo> *SourceGeometry(CStaticPart *part) { return UnwrapLightmapGeometry(part->GetGeometryNode()); }

SHMatrix Placement(CStaticPart *part)
{
	// The transform is refreshed before it is read; a part without a valid one counts as placed by
	// the identity.
	CFuncBase<SFBTransform> *transform = part->GetTransform();
	if (!IsValid(transform))
		return SHMatrix::Identity();
	transform->Refresh();
	return transform->GetValue().forward;
}

// Light from behind a surface shows through it in the material's specular
// colour (leaves, cloth); a part drawn with the scene's material has none.
CVec3 BackColour(CStaticPart *part)
{
	IMaterial *material = part->GetMaterial();
	return IsValid(material) ? material->GetSpecularColor() : CVec3(0, 0, 0);
}

// The occluders' triangles, traced by the final quality's light set.
CObj<IPhotonScene> MakeLightmapPhotonScene(const std::vector<SLMDrawMesh> &occluders)
{
	CObj<CTriangleScene> scene = new CTriangleScene;
	for (const SLMDrawMesh &mesh : occluders)
	{
		const std::vector<NGfx::SGeomVecFull> &vertices = mesh.vertices->GetVertices();
		// Three indices make a triangle; the i + 2 test drops an incomplete last one. Positions
		// are added as they stand, so the meshes must already be placed in the world.
		for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
			scene->AddTriangle(vertices[mesh.indices[i]].pos, vertices[mesh.indices[i + 1]].pos, vertices[mesh.indices[i + 2]].pos);
	}
	return scene.GetPtr();
}

// The texels of an entry that lie inside its page.
CTRect<int32_t> InsidePage(const SLMPageEntry &entry)
{
	// Only the right and bottom edges are clamped. An entry that starts at or past the page's edge
	// gives an empty or inverted rectangle, so callers must allow for a width or height of zero or
	// less.
	const int32_t side = CLightmapTextureCache::PAGE_SIDE;
	return CTRect<int32_t>(entry.offset[0], entry.offset[1], std::min(entry.offset[0] + entry.size[0], side), std::min(entry.offset[1] + entry.size[1], side));
}

// Clamping after rounding makes values outside 0 to 1 saturate instead of spilling into the next
// channel's bits when packed: 1.2 gives 306, clamped to 255, and 0.5 gives 127.5, rounded to 128.
uint32_t ToByte(float c) { return uint32_t(std::clamp(std::lround(c * 255.0f), 0L, 255L)); }
} // namespace

CVec4 ARGBToVec4(uint32_t texel)
{
	// Alpha is the top byte and goes to w; red, green and blue go to x, y and z. Vec4ToARGB packs
	// in the same order, so a texel survives the round trip.
	constexpr float SCALE = 1.0f / 255.0f;
	return CVec4(float((texel >> 16) & 255) * SCALE, float((texel >> 8) & 255) * SCALE, float(texel & 255) * SCALE, float(texel >> 24) * SCALE);
}

uint32_t Vec4ToARGB(const CVec4 &colour)
{
	return (ToByte(colour.w) << 24) | (ToByte(colour.x) << 16) | (ToByte(colour.y) << 8) | ToByte(colour.z);
}

float LightmapTexelDensity(const SLMFocus &focus, const SBound &bound)
{
	// The far side of the part's sphere decides: m is how far it reaches beyond the focus sphere,
	// in focus radii. With a focus radius of 10, a part of radius 2 at distance 18 reaches 10
	// beyond, so m is 1 and the density 5; m of 3 gives 1. The lower limit on the radius avoids a
	// division by zero.
	const float distance = Length(bound.centre - focus.centre);
	const float radius = std::max(focus.radius, 1e-6f);
	const float m = std::max(0.0f, distance + bound.radius - radius) / radius;
	return FULL_DENSITY / (1 + m * m);
}

// The logarithm is natural, so one level spans about a factor of 2.7 in density. Density 10 gives
// ln 40 = 3.69, level 4; density 2 gives ln 8 = 2.08, level 2. The density must be above zero.
int32_t LightmapDensityLevel(float density) { return int32_t(std::lround(std::log(4.0f * density))); }

void CollectLightmapParts(IRender &render, CObjectBase *owner, int32_t idFilter, std::vector<CObj<CStaticPart>> *parts)
{
	parts->clear();
	// Still parts only: moving and skinned parts keep their per-vertex light.
	// The render world places the fixed meshes of its objects as moving parts
	// over a constant placement (so that a rebuilt object leaves nothing
	// behind): those stand still and are baked too.
	const auto isStill = [](CStaticPart *part) {
		if (!IsValid(part))
			return false;
		// typeid compares the exact class, so an object of a class derived from one of these is
		// not taken as still by this test.
		if (typeid(*part) == typeid(CStaticPart) || typeid(*part) == typeid(CNonePart))
			return true;
		return typeid(*part) == typeid(CDynamicPart) && dynamic_cast<CCFBTransform *>(part->GetTransform()) != nullptr;
	};
	// The parts in the tree, in the order of its walk.
	std::vector<CStaticPart *> still;
	CTransformStack arena = WholeArenaStack();
	std::vector<SHZGroupEntry> entries;
	render.CollectGroups(arena, &entries, 2, 0xFFFF, 0);
	for (const SHZGroupEntry &entry : entries)
		for (size_t i = 0; i < entry.elements.size(); ++i)
			if (CStaticPart *part = dynamic_cast<CStaticPart *>(entry.elements[i].GetPtr()); entry.IsSelected(int(i)) && isStill(part))
				still.push_back(part);
	// Then those still waiting for their geometry, which is waited for below.
	std::vector<CObjectBase *> unplaced;
	render.CollectParts(&unplaced);
	for (CObjectBase *object : unplaced)
		if (CStaticPart *part = dynamic_cast<CStaticPart *>(object); isStill(part))
			still.push_back(part);
	for (CStaticPart *part : still)
	{
		const SPartInfo info = part->GetInfo();
		if (info.owner.GetPtr() != owner)
			continue;
		// A filter of 0 takes every id. Another filter must fit in the low 24 bits, or nothing can
		// equal it.
		if (idFilter != 0 && (info.id & ID_FILTER_MASK) != idFilter)
			continue;
		// Parts without a material of their own are drawn with the scene's
		// shape material, which takes lightmaps.
		IMaterial *material = part->GetMaterial();
		if (material != nullptr && !material->UsesLightmap())
			continue;
		if ((info.GetPartFlags() & PART_FLAG_NO_LIGHTMAP) != 0)
			continue;
		CPtrFuncBase<CObjectInfo> *geometry = SourceGeometry(part);
		if (!IsValid(geometry))
			continue;
		geometry->Refresh();
		// A lazy loader builds at its second recalculation: a part whose
		// geometry was never drawn yet is waited for once, not left out.
		CObjectInfo *value = geometry->GetValue();
		if (!IsValidObject(value))
			value = geometry->GetValue();
		// Geometry marked "noLM" keeps its per-vertex light.
		if (!IsValidObject(value) || !value->lightmapped)
			continue;
		parts->push_back(part);
	}
}

// Finds the size of the part's layout at its density, then takes the first page of the same level
// with room, or opens a new one. The part must come from CollectLightmapParts, which has checked
// and refreshed its source geometry. On false no entry has been added.
bool LayoutLightmapPart(std::vector<SLMPage> *pages, const SLMFocus &focus, CStaticPart *part)
{
	CObjectInfo *info = SourceGeometry(part)->GetValue();
	if (!IsValidObject(info))
		return false;
	CMeshData mesh;
	NLightmap::UnpackObjectInfo(&mesh, *info);
	const SBound bound = BoundOfPart(part);
	const float density = LightmapTexelDensity(focus, bound);
	CMeshData laid;
	int32_t width = 0;
	int32_t height = 0;
	nstl::vector<NLightmap::SQuadPlace> quads;
	// Only the size and the quads are kept. The laid mesh is dropped, since BakeLightmapPage makes
	// the geometry again once the offset on the page is known.
	if (!NLightmap::BuildLightmapLayoutMeshFull(&laid, &width, &height, mesh, density, CLMGeometryGen::TEXEL_LIMIT, 0, 0, &quads) || width <= 0 ||
		height <= 0)
	{
		GetConsoleOut() << "ERROR: lightmap part " << part->GetInfo().id << " skipped: its layout does not fit a page" << CConsoleStream::EndLine;
		return false;
	}
	const int32_t level = LightmapDensityLevel(density);
	int32_t x = 0;
	int32_t y = 0;
	SLMPage *chosen = nullptr;
	for (SLMPage &page : *pages)
	{
		// The level is tested first, so a page of another level is never asked for room.
		if (page.level == level && page.allocator.Place(width, height, &x, &y))
		{
			chosen = &page;
			break;
		}
	}
	if (chosen == nullptr)
	{
		pages->emplace_back();
		// Taken after emplace_back, which may move the pages in memory; no page is added while the
		// pointer is in use.
		chosen = &pages->back();
		chosen->level = level;
		if (!chosen->allocator.Place(width, height, &x, &y))
		{
			// The new page goes again, so each page that reaches the bake has at least one entry.
			pages->pop_back();
			GetConsoleOut() << "ERROR: lightmap part " << part->GetInfo().id << " skipped: " << width << " x " << height
							<< " texels do not fit a page" << CConsoleStream::EndLine;
			return false;
		}
	}
	SLMPageEntry entry;
	entry.part = part;
	entry.offset[0] = x;
	entry.offset[1] = y;
	entry.size[0] = width;
	entry.size[1] = height;
	entry.density = density;
	entry.bound = bound;
	// Their coordinates count from the entry's own corner, not the page's, as they are applied to
	// the entry's image.
	entry.quads = quads;
	chosen->entries.push_back(std::move(entry));
	return true;
}

void CompleteSingleTriangleQuads(const nstl::vector<NLightmap::SQuadPlace> &quads, CArray2D<uint32_t> *image)
{
	const int32_t width = image->GetSizeX();
	const int32_t height = image->GetSizeY();
	for (const NLightmap::SQuadPlace &quad : quads)
	{
		// A width below 2 has no column to fill, and a width of 1 would make the divisor below
		// zero.
		if (quad.paired || quad.right - quad.left < 2 || quad.bottom - quad.top < 1)
			continue;
		for (int32_t j = quad.left + 1; j < quad.right; ++j)
		{
			// Walks the diagonal from bottom left to top right. In a quad from 0 to 5 both ways, j
			// = 2 gives along 0.5 and t = 2, so texel [3][2], just past the diagonal, is filled
			// from [2][2], [3][1] and [2][1].
			const float along = float(j - quad.left) / float(quad.right - quad.left - 1);
			const int32_t t = int32_t(float(quad.bottom - 1) - along * float(quad.bottom - quad.top - 1));
			// The step reads column j - 1 and writes row t + 1, so both must lie in the image.
			if (j <= 0 || j >= width || t < 0 || t + 1 >= height)
				continue;
			// The new texel is a + b - c, which continues the colour slope of the three known
			// ones: 0.5 + 0.6 - 0.4 gives 0.7. In a quad wider than high, t can repeat, and b is
			// then the texel the step before wrote, so the columns must run from left to right.
			const CVec4 a = ARGBToVec4((*image)[t][j]);
			const CVec4 b = ARGBToVec4((*image)[t + 1][j - 1]);
			const CVec4 c = ARGBToVec4((*image)[t][j - 1]);
			(*image)[t + 1][j] = Vec4ToARGB(CVec4(a.x + b.x - c.x, a.y + b.y - c.y, a.z + b.z - c.z, a.w + b.w - c.w));
		}
	}
}

void CollectLightmapOccluders(IRender &render, std::vector<SLMDrawMesh> *occluders)
{
	// Owner, id, material and stillness play no part here: any selected part with usable geometry
	// can block light onto the baked ones.
	occluders->clear();
	CTransformStack arena = WholeArenaStack();
	std::vector<SHZGroupEntry> entries;
	render.CollectGroups(arena, &entries, 0, 0xFFFF, 0);
	for (const SHZGroupEntry &entry : entries)
		for (size_t i = 0; i < entry.elements.size(); ++i)
		{
			CStaticPart *part = dynamic_cast<CStaticPart *>(entry.elements[i].GetPtr());
			if (!entry.IsSelected(int(i)) || !IsValid(part))
				continue;
			CPtrFuncBase<CObjectInfo> *geometry = SourceGeometry(part);
			if (!IsValid(geometry))
				continue;
			CObjectInfo *info = geometry->GetValue();
			SLMDrawMesh mesh;
			// The placement is applied here because the photon scene takes the vertex positions
			// unchanged.
			if (IsValidObject(info) && MakeLMDrawMesh(*info, Placement(part), CVec3(0, 0, 0), &mesh))
				occluders->push_back(std::move(mesh));
		}
}

void FillLightmapOccluders(IRender &render, CTransformStack &camera, SRenderLists &lists)
{
	const CVec4 eye = camera.GetBackward().TransformVec4(CVec4(0, 0, 0, 1));
	// The division turns the homogeneous result into a point; a w of 0 has none, and the origin is
	// used.
	const CVec3 point = eye.w != 0 ? CVec3(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w) : CVec3(0, 0, 0);
	render.RenderGeometry(camera, point, lists, 2);
}

bool BakeLightmapPage(IRender &render, const SLMLightSet &lights, SLMPage *page)
{
	// The box starts inverted, so the first entry sets both corners.
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	std::vector<SLMDrawMesh> parts;
	// Each entry is drawn as a baking part over its lightmap geometry, through combiners of its own.
	std::vector<CObj<CLMPart>> bakingParts;
	for (SLMPageEntry &entry : page->entries)
	{
		const CVec3 a = entry.bound.centre - entry.bound.halfSize;
		const CVec3 b = entry.bound.centre + entry.bound.halfSize;
		lo = CVec3(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
		hi = CVec3(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
		CObj<CPerMaterialCombiner> combiner = new CPerMaterialCombiner;
		// Built with the entry's offset on the page, so the part's triangles land on the texels
		// that are copied out below.
		CObj<CLMGeometryGen> generator = new CLMGeometryGen(SourceGeometry(entry.part), true, entry.offset[0], entry.offset[1], entry.density);
		// The vector keeps the baking parts alive until the function returns, past the rendering
		// of the page.
		bakingParts.push_back(new CLMPart(entry.part, generator, combiner));
		CObj<CIBCombiner> triangles = new CIBCombiner(combiner, 1);
		CObj<CVBCombiner> vertices = new CVBCombiner(combiner, 0, render.GetLightState());
		triangles->Refresh();
		vertices->Refresh();
		// Nothing is drawn for such an entry, but it has already widened the box and still gets an
		// image below.
		if (vertices->GetValue() == nullptr)
			continue;
		SLMDrawMesh mesh;
		mesh.geometry = vertices.GetPtr();
		mesh.triLists = triangles.GetPtr();
		mesh.backColour = BackColour(entry.part);
		const SBound &bound = vertices->GetBound();
		mesh.boundMin = bound.centre - bound.halfSize;
		mesh.boundMax = bound.centre + bound.halfSize;
		parts.push_back(std::move(mesh));
	}
	SLMPageInput input;
	input.parts = &parts;
	input.occluders = [&render](CTransformStack &camera, SRenderLists &lists) { FillLightmapOccluders(render, camera, lists); };
	input.centre = (lo + hi) * 0.5f;
	// Half the box's diagonal, so the sphere around the centre holds every entry's box: one of 6
	// by 8 by 0 gives 5. The lower limit keeps the radius above zero for a single point.
	input.radius = std::max(Length(hi - lo) * 0.5f, 1e-3f);
	input.lights = &lights;
	for (const SLMPageEntry &entry : page->entries)
		if (const CTRect<int32_t> inside = InsidePage(entry); inside.right > inside.left && inside.bottom > inside.top)
			input.readRects.emplace_back(float(inside.left), float(inside.top), float(inside.right), float(inside.bottom));
	CArray2D<uint32_t> pageImage;
	if (!RenderLightmapPage(input, &pageImage))
		return false;
	for (SLMPageEntry &entry : page->entries)
	{
		const CTRect<int32_t> inside = InsidePage(entry);
		const int32_t width = inside.right - inside.left;
		const int32_t height = inside.bottom - inside.top;
		entry.image.SetSizes(entry.size[0], entry.size[1]);
		// Texels beyond the page's edge become 0 rather than being left out, so the image keeps
		// the entry's full size and the quads' coordinates still fit it.
		for (int32_t y = 0; y < entry.size[1]; ++y)
			for (int32_t x = 0; x < entry.size[0]; ++x)
				entry.image[y][x] = x < width && y < height ? pageImage[entry.offset[1] + y][entry.offset[0] + x] : 0;
		CompleteSingleTriangleQuads(entry.quads, &entry.image);
	}
	return true;
}

CObj<CLightmapsHolder> BuildLightmapsHolder(std::vector<SLMPage> *pages)
{
	CObj<CLightmapsHolder> holder = new CLightmapsHolder;
	struct SAtlas
	{
		SLMPageAllocator packer;
		CArray2D<uint32_t> image;
	};
	std::vector<std::unique_ptr<SAtlas>> atlases;
	for (SLMPage &page : *pages)
		for (SLMPageEntry &entry : page.entries)
		{
			const int32_t width = entry.image.GetSizeX();
			const int32_t height = entry.image.GetSizeY();
			int32_t x = 0;
			int32_t y = 0;
			int32_t index = -1;
			// The first atlas with room takes the image. Levels are not compared here, so parts of
			// different densities can share an atlas; each map entry therefore records its own
			// density.
			for (size_t i = 0; i < atlases.size() && index < 0; ++i)
				if (atlases[i]->packer.Place(width, height, &x, &y))
					index = int32_t(i);
			if (index < 0)
			{
				auto atlas = std::make_unique<SAtlas>();
				atlas->image.SetSizes(CLightmapTextureCache::PAGE_SIDE, CLightmapTextureCache::PAGE_SIDE);
				atlas->image.FillEvery(0);
				// Placed before the atlas joins the list, so a failure leaves no empty atlas
				// behind. The part then gets no map entry.
				if (!atlas->packer.Place(width, height, &x, &y))
				{
					GetConsoleOut() << "ERROR: lightmap part " << entry.part->GetInfo().id << " fits no atlas" << CConsoleStream::EndLine;
					continue;
				}
				atlases.push_back(std::move(atlas));
				index = int32_t(atlases.size()) - 1;
			}
			CArray2D<uint32_t> &image = atlases[size_t(index)]->image;
			for (int32_t row = 0; row < height; ++row)
				for (int32_t column = 0; column < width; ++column)
					image[y + row][x + column] = entry.image[row][column];
			// The map holds one entry per id, so a later entry with the same id overwrites the
			// earlier one.
			SLightmapInfo &info = holder->map[entry.part->GetInfo().id];
			info.atlas = index;
			info.x = x;
			info.y = y;
			info.density = entry.density;
		}
	// Pushed in the order of the atlases, so the atlas number stored in the map is also the index
	// of its image.
	for (auto &atlas : atlases)
		holder->images.push_back(atlas->image);
	GetConsoleOut() << int(atlases.size()) << " lightmaps generated" << CConsoleStream::EndLine;
	return holder;
}

void MakeLightmapLightSet(IRender &render, int32_t quality, SLMLightSet *lights)
{
	*lights = SLMLightSet();
	// Without a valid light state the caller gets the default light set assigned above.
	CLightStateNode *state = render.GetLightState();
	if (!IsValid(state))
		return;
	// The scene's box for the light set's traces: what a walk of the whole
	// arena's box finds.
	CTransformStack everything = WholeArenaStack();
	SRenderLists all;
	FillLightmapOccluders(render, everything, all);
	// A box still inverted in x means the walk found no geometry; both corners then become the
	// origin, which gives a centre and radius of 0.
	const CVec3 lo = all.boundMin.x <= all.boundMax.x ? all.boundMin : CVec3(0, 0, 0);
	const CVec3 hi = all.boundMin.x <= all.boundMax.x ? all.boundMax : CVec3(0, 0, 0);
	state->Refresh();
	int32_t skyCounter = 0;
	CObj<IPhotonScene> traced;
	// Only the final quality gathers the occluders' triangles for tracing; for the others the
	// photon scene stays null.
	if (quality == LM_QUALITY_FINAL)
	{
		std::vector<SLMDrawMesh> occluders;
		CollectLightmapOccluders(render, &occluders);
		traced = MakeLightmapPhotonScene(occluders);
	}
	FillLightmapLightSet(lights, &skyCounter, state->GetValue(), quality, traced.GetPtr(), (lo + hi) * 0.5f, Length(hi - lo) * 0.5f);
}

CObj<CLightmapsHolder> GenerateLightmaps(IRender &render, CObjectBase *owner, int32_t idFilter, const SLMFocus &focus, int32_t quality)
{
	if (!NGfx::EnableLightmapCalc())
	{
		GetConsoleOut() << "Lightmap generation requires gfx_lm_calc = 1 and hw supporting fp32 textures" << CConsoleStream::EndLine;
		return nullptr;
	}
	SLMLightSet lights;
	MakeLightmapLightSet(render, quality, &lights);
	std::vector<CObj<CStaticPart>> parts;
	CollectLightmapParts(render, owner, idFilter, &parts);
	std::vector<SLMPage> pages;
	// A part whose layout fails is dropped and the rest go on, whereas a page that fails to render
	// below abandons the whole result.
	for (const CObj<CStaticPart> &part : parts)
		LayoutLightmapPart(&pages, focus, part);
	for (SLMPage &page : pages)
		if (!BakeLightmapPage(render, lights, &page))
		{
			GetConsoleOut() << "Lightmap generation requires gfx_lm_calc = 1 and hw supporting fp32 textures" << CConsoleStream::EndLine;
			return nullptr;
		}
	return BuildLightmapsHolder(&pages);
}

CObj<CLightmapsHolder> GenerateLightmaps(CGScene *scene, CObjectBase *owner, int32_t idFilter, const SLMFocus &focus, int32_t quality)
{
	if (!IsValid(scene))
		return nullptr;
	// Every part the scene places (and so every occluder) is in its tree before the walks.
	scene->UpdateParts();
	CRenderWrapper render(scene);
	return GenerateLightmaps(render, owner, idFilter, focus, quality);
}

CObj<CLightmapsHolder> GenerateViewLightmaps(CGameView *view, CObjectBase *owner, int32_t idFilter, const SLMFocus &focus, int32_t quality)
{
	if (!IsValid(view))
		return nullptr;
	// An invalid scene is caught by the overload called here, which returns null for it.
	return GenerateLightmaps(view->GetScene(), owner, idFilter, focus, quality);
}
} // namespace NGScene
