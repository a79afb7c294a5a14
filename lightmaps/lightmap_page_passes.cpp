/*
 * Bakes one lightmap page and reads it back as an image. RenderLightmapPage sums light in two
 * targets: an accumulation pass reads the sum so far from one and writes the new sum to the other,
 * and the index is swapped only after a pass that drew. The shadow map a pass looks up has to be
 * rendered just before it, because the height maps and the single distance cube are reused from
 * pass to pass. The view builders lay out both the shadow maps and their lookups, so a change to
 * one side must be matched on the other.
 */
#include "lightmaps/lightmap_page_passes.h"

#include <algorithm>
#include <cmath>

#include "gfx/device_effects.h"
#include "gfx/device_state.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"
#include "gfx/render_target_sets.h"
#include "misc/grid_routines.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
namespace
{
constexpr int32_t PAGE_SIDE = 1024;
constexpr int32_t HEIGHT_MAP_SIDE = 512;
// The height maps keep 0.05 x the world height in 8 bits: a receiver is
// shadowed when an occluder stands at least a step and a half above it.
const CVec4 HEIGHT_ROW(0, 0, 0.05f, 0);
// With heights scaled by 0.05, a step and a half is 1.5 / 255 / 0.05, about 0.12 world units.
constexpr float SKY_SHADOW_BIAS = 1.5f / 255.0f;
// The distance cube keeps distance / radius in 8 bits.
constexpr float DISTANCE_BIAS = 2.0f / 255.0f;
// World distance covered on either side of the page centre along a sky direction: depth is 0 at
// 1000 before the centre, 0.5 at the centre and 1 at 1000 beyond it.
constexpr float HEIGHT_DEPTH_RANGE = 1000.0f;
constexpr int32_t PROGRAM_CONST_COLOUR = 13;
// The scene's effects that draw the occluders: the height row into the
// colour, and the distance from the light in units of its radius.
constexpr uint8_t EFFECT_HEIGHT = 10;
constexpr uint8_t EFFECT_DISTANCE = 15;
// A sky pass adds several groups of three directions, each group drawn
// into a height map of its own: the per-texel work of a pass (the sum so far
// read and written, the surface point and normal) is done once for them all.
constexpr int32_t SKY_GROUPS = NGfx::LM_SKY_GROUPS;
constexpr int32_t SKY_PASS_DIRECTIONS = 3 * SKY_GROUPS;

// The targets, looked up by name once and again when the device lost them.
NGfx::SNamedTexture sumTargets[2];
NGfx::SNamedTexture resultTarget;
NGfx::SNamedTexture heightTargets[SKY_GROUPS];
NGfx::SNamedCubeTexture distanceCube;

NGfx::CTexture *FetchTarget(NGfx::SNamedTexture &handle, const char *name)
{
	// The name is filled in on the first call only; later calls go straight to the lookup with the
	// same handle.
	if (handle.name.empty())
		handle.name = name;
	return NGfx::GetNamedTexture(&handle);
}

// A row that yields Dot(axis, p) + offset for a point p, the form in which the view builders below
// write their matrices.
CVec4 MakeRow(const CVec3 &axis, float offset) { return CVec4(axis.x, axis.y, axis.z, offset); }

void SetRow(SHMatrix *m, int row, const CVec4 &value)
{
	m->m[row][0] = value.x;
	m->m[row][1] = value.y;
	m->m[row][2] = value.z;
	m->m[row][3] = value.w;
}

CVec4 GetRow(const SHMatrix &m, int row) { return CVec4(m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]); }

SFBTransform MakePair(const SHMatrix &forward)
{
	SFBTransform pair;
	pair.forward = forward;
	// A matrix without an inverse gets the identity as its backward half, so the pair is always
	// filled.
	if (!InvertMatrix(&pair.backward, forward))
		pair.backward = SHMatrix::Identity();
	return pair;
}

void PixelConstant(uint32_t reg, const CVec4 &value) { NGfx::SetConstantColor(reg, &value, 1); }

// Draws each mesh once, calling before(mesh) first; every mesh is sent on
// its own so that constants set for it apply to it alone.
template <class TBefore> void DrawMeshes(NGfx::SRenderContext &context, const std::vector<SLMDrawMesh> &meshes, TBefore &&before)
{
	for (const SLMDrawMesh &mesh : meshes)
	{
		// A combined geometry wins over the mesh's own vertices, but only when its triangle lists
		// are set too.
		if (mesh.geometry && mesh.triLists)
		{
			NGfx::CGeometry *geometry = mesh.geometry->GetValue();
			const std::vector<NGfx::STriListRange> &lists = mesh.triLists->GetValue();
			if (geometry == nullptr || lists.empty())
				continue;
			// State goes to the device first, then the textures and constants set by before(mesh),
			// then the draw that uses them.
			context.Apply();
			before(mesh);
			// The draw call takes a 32-bit mask of lists, so they go out in batches of 32: 70
			// lists make batches of 32, 32 and 6, the last with mask 0x3F. A full batch has its
			// mask written out, since shifting a 32-bit value by 32 is undefined.
			for (size_t first = 0; first < lists.size(); first += 32)
			{
				const int32_t count = int32_t(std::min<size_t>(32, lists.size() - first));
				context.DrawTriListsMasked(geometry, &lists[first], count, count == 32 ? 0xFFFFFFFFu : (1u << count) - 1);
			}
			context.FlushGeometry();
			continue;
		}
		if (!mesh.vertices || mesh.indices.size() < 3)
			continue;
		NGfx::CGeometry *geometry = mesh.vertices->GetValue();
		if (geometry == nullptr)
			continue;
		context.Apply();
		before(mesh);
		NGfx::STriListRange range;
		range.indices = mesh.indices.data();
		range.triCount = int32_t(mesh.indices.size() / 3);
		context.DrawTriListsMasked(geometry, &range, 1, 1);
		context.FlushGeometry();
	}
}

// The occluders the camera of the view matrix sees, filled into fresh
// render lists by the input and drawn as the scene's effect of the kind
// with its parameter under the light set-up.
void DrawOccluders(NGfx::SRenderContext &context, const SLMPageInput &input, const SHMatrix &view, uint8_t kind, const void *parameter,
	const SLightSetup &light)
{
	CTransformStack camera;
	// The view matrix already goes from world to clip space, so it serves alone as the camera's
	// projection and again as the transform of the draw below.
	camera.SetProjection(view);
	SRenderLists lists;
	if (input.occluders)
		input.occluders(camera, lists);
	// Every bucket from the lit particles' bucket 0 on, whatever its
	// opacity, each after the caster passes its material adds.
	std::vector<SEffectBatch> batches;
	AddBucketBatches(&batches, lists, true, -1.0f, nullptr, kind, parameter, nullptr, nullptr, 0);
	DrawRenderLists(MakePair(view), context, batches, lists, light, nullptr);
}

// The parts' accumulation context: no depth test, no blending, both faces.
void PrepareAccumulation(NGfx::SRenderContext &context, NGfx::CTexture *target, const SFBTransform &texelSpace, int32_t program)
{
	context.SetTargetTexture(target, 0);
	context.SetDepthMode(NGfx::DEPTH_OFF);
	// Blending stays off because the earlier sum comes in as a texture on stage 1, and the program
	// writes the new total.
	context.SetBlendMode(NGfx::BLEND_NONE);
	context.SetCullMode(NGfx::CULLING_NONE);
	context.SetColorWriteMask(15);
	context.SetTransform(texelSpace);
	context.SetProgram(program);
	context.SetProgramParam(NGfx::VERTEX_PROGRAM_LM_TEXEL);
	context.Apply();
}

// A white frame around the height map: a lookup that falls off the map
// reads the greatest height and so finds itself shadowed.
void DrawTargetBorder(const NGfx::SRenderContext &context, int32_t width, int32_t height)
{
	const float w = float(width), h = float(height);
	NGfx::C2DQuadsRenderer renderer(context, CVec2(w, h), NGfx::QUADS_COLOR | NGfx::QUADS_DEPTH_OFF);
	const CTRect<float> none(0, 0, 0, 0);
	for (const CTRect<float> &rect : {CTRect<float>(0, 0, w, 1), CTRect<float>(0, 0, 1, h), CTRect<float>(0, h - 1, w, h), CTRect<float>(w - 1, 0, w, h)})
		renderer.AddRect(rect, nullptr, none, 0xFFFFFFFFu, 0);
}

// Draws up to three sky directions into one map, one colour channel each, and hands back the
// lookup rows for each direction drawn. Rows of directions past the end of the list are left
// unwritten, so the reader must not use them.
void RenderHeightMaps(NGfx::CTexture *heightMap, const SLMPageInput &input, int32_t first, CVec4 rows[3][2])
{
	NGfx::SRenderContext context;
	context.SetTargetTexture(heightMap, 0);
	context.SetDepthMode(NGfx::DEPTH_NORMAL);
	context.SetBlendMode(NGfx::BLEND_NONE);
	context.SetCullMode(NGfx::CULLING_NONE);
	context.SetColorWriteMask(15);
	// Texels that no occluder covers stay at 0, the lowest height, and so cast no shadow.
	NGfx::ClearTarget(context, 0);
	const nstl::vector<CVec3> &directions = input.lights->skyDirections;
	for (int i = 0; i < 3; ++i)
	{
		const size_t index = size_t(first + i);
		if (index >= directions.size())
			break;
		// Depth along the previous direction means nothing for this one and would hide occluders,
		// so it is cleared; the colour is kept because the earlier channels are already done.
		if (i > 0)
			NGfx::ClearDepth(context);
		// Masks 1, 2 and 4 in turn, so a direction cannot disturb the heights of the other two.
		context.SetColorWriteMask(1 << i);
		const SHMatrix view = MakeDirectionHeightView(input.centre, input.radius, directions[index]);
		MakeShadowLookupRows(view, HEIGHT_MAP_SIDE, &rows[i][0], &rows[i][1]);
		DrawOccluders(context, input, view, EFFECT_HEIGHT, &HEIGHT_ROW.x, SLightSetup());
	}
	// All channels are opened again so that the frame marks the border for the three directions at
	// once, not just for the last one drawn.
	context.SetColorWriteMask(15);
	context.Apply();
	DrawTargetBorder(context, HEIGHT_MAP_SIDE, HEIGHT_MAP_SIDE);
}

// Adds the sky directions from first on in one pass, each three under their height map.
void AccumulateSky(NGfx::CTexture *target, NGfx::CTexture *previous, NGfx::CTexture *const heightMaps[SKY_GROUPS],
	const SFBTransform &texelSpace, const SLMPageInput &input, int32_t first, const CVec4 rows[SKY_PASS_DIRECTIONS][2], const CVec3 &colour)
{
	NGfx::SRenderContext context;
	PrepareAccumulation(context, target, texelSpace, NGfx::PROGRAM_LM_SKY);
	const nstl::vector<CVec3> &directions = input.lights->skyDirections;
	DrawMeshes(context, *input.parts, [&](const SLMDrawMesh &mesh) {
		NGfx::SetTexture(1, previous, NGfx::FILTER_POINT);
		for (int32_t group = 0; group < SKY_GROUPS; ++group)
			NGfx::SetTexture(NGfx::LMSkyHeightStage(group), heightMaps[group], NGfx::FILTER_POINT);
		// Direction i belongs to group i / 3 and slot i % 3. For i = 7 that is group 2, slot 1:
		// its lookup rows go to the group's row register plus 2 and plus 3, its direction to the
		// group's direction register plus 1.
		for (int i = 0; i < SKY_PASS_DIRECTIONS; ++i)
		{
			const size_t index = size_t(first + i);
			const bool present = index < directions.size();
			const uint32_t rowRegister = NGfx::LMSkyRowRegister(i / 3) + 2 * uint32_t(i % 3);
			// Rows of a missing direction were never written by RenderHeightMaps, so zeros are
			// sent in their place.
			PixelConstant(rowRegister, present ? rows[i][0] : CVec4(0, 0, 0, 0));
			PixelConstant(rowRegister + 1, present ? rows[i][1] : CVec4(0, 0, 0, 0));
			// A missing direction faces nowhere and adds nothing.
			const CVec3 towardsSky = present ? -directions[index] : CVec3(0, 0, 0);
			PixelConstant(NGfx::LMSkyDirectionRegister(i / 3) + uint32_t(i % 3), CVec4(towardsSky.x, towardsSky.y, towardsSky.z, 0));
		}
		// The same height row that drew the maps, so the receiver's height and the stored one are
		// on one scale.
		PixelConstant(6, HEIGHT_ROW);
		PixelConstant(10, CVec4(colour.x, colour.y, colour.z, 0));
		PixelConstant(11, CVec4(mesh.backColour.x, mesh.backColour.y, mesh.backColour.z, SKY_SHADOW_BIAS));
	});
}

// Darkens the half of a distance cube face that lies behind a surface light. A huge quad across
// the light's direction is drawn with colour 0, which reads as an occluder at distance zero, so
// receivers behind the light come out shadowed.
void DrawHalfSpaceBlock(NGfx::SRenderContext &context, const CVec3 &position, float radius, const CVec3 &direction)
{
	CVec3 n = direction;
	Normalize(&n);
	CVec3 t = Cross(CVec3(0, 0, 1), n);
	// The cross product shrinks to nothing as n nears the vertical. Below a squared length of
	// 0.01, about 6 degrees off the axis, the x axis is used instead, which keeps the
	// normalisation well defined.
	if (Length2(t) < 0.01f)
		t = Cross(CVec3(1, 0, 0), n);
	Normalize(&t);
	const CVec3 u = Cross(n, t);
	// The quad is set back from the light by 0.001 of the radius, three times the near distance of
	// radius / 3000 in MakeCubeFaceView, so the near plane doesn't cut it away where it faces the
	// light.
	const CVec3 centre = position - n * (0.001f * radius);
	constexpr float EXTENT = 100000.0f;
	std::vector<NGfx::SGeomVecFull> corners(4);
	const CVec3 points[4] = {centre - t * EXTENT - u * EXTENT, centre + t * EXTENT - u * EXTENT, centre + t * EXTENT + u * EXTENT,
		centre - t * EXTENT + u * EXTENT};
	for (int i = 0; i < 4; ++i)
		corners[size_t(i)].pos = points[i];
	SLMDrawMesh quad;
	quad.vertices = new CBlockVertices;
	quad.vertices->SetVertices(std::move(corners));
	quad.indices = {0, 1, 2, 0, 2, 3};
	// Works on a copy, so the caller's context keeps its own depth mode and program settings.
	NGfx::SRenderContext block(context);
	// With the depth test off, the quad overwrites occluders already drawn behind the light, which
	// is why it has to come after them.
	block.SetDepthMode(NGfx::DEPTH_OFF);
	block.SetBlendMode(NGfx::BLEND_NONE);
	block.SetCullMode(NGfx::CULLING_NONE);
	block.SetStencil(0, 0, -1);
	block.SetProgram(PROGRAM_CONST_COLOUR);
	DrawMeshes(block, {quad}, [](const SLMDrawMesh &) { PixelConstant(0, CVec4(0, 0, 0, 0)); });
}

// Fills the six faces with the distance to the nearest occluder. A zero direction means the light
// shines all round; otherwise the half-space behind it is blocked as well.
void RenderDistanceCube(NGfx::CCubeTexture *cube, const SLMPageInput &input, const CVec3 &position, float radius, const CVec3 &direction)
{
	// Effect 15 measures from the set-up's position (words 16 to 18) in
	// units of its distance (word 20).
	SLightSetup light;
	light.words[16] = position.x;
	light.words[17] = position.y;
	light.words[18] = position.z;
	light.words[19] = 1;
	light.words[20] = radius;
	for (int32_t face = 0; face < 6; ++face)
	{
		NGfx::SRenderContext context;
		context.SetTargetCube(cube, face, 0);
		context.SetDepthMode(NGfx::DEPTH_NORMAL);
		context.SetBlendMode(NGfx::BLEND_NONE);
		context.SetCullMode(NGfx::CULLING_NONE);
		context.SetColorWriteMask(15);
		// White is the greatest distance, so a direction in which no occluder is drawn counts as
		// open out to the full radius.
		NGfx::ClearTarget(context, 0xFFFFFFFFu);
		DrawOccluders(context, input, MakeCubeFaceView(face, position, radius), EFFECT_DISTANCE, nullptr, light);
		if (Length2(direction) > 0)
			DrawHalfSpaceBlock(context, position, radius, direction);
	}
}

// False when the light adds nothing (no pass drawn, the targets keep their order).
bool AccumulatePointLight(NGfx::CTexture *target, NGfx::CTexture *previous, NGfx::CCubeTexture *cube, const SFBTransform &texelSpace,
	const SLMPageInput &input, const CVec3 &colour, const CVec3 &position, float radius)
{
	if ((colour.x == 0 && colour.y == 0 && colour.z == 0) || radius < 0.1f)
		return false;
	NGfx::SRenderContext context;
	PrepareAccumulation(context, target, texelSpace, NGfx::PROGRAM_LM_POINT);
	DrawMeshes(context, *input.parts, [&](const SLMDrawMesh &mesh) {
		NGfx::SetSamplerDefaults(0, cube);
		NGfx::SetTexture(1, previous, NGfx::FILTER_POINT);
		// The w component turns a distance into the cube's units: with radius 8 it is 0.125, and a
		// point 4 away becomes 0.5, comparable with the stored value.
		PixelConstant(0, CVec4(position.x, position.y, position.z, 1.0f / radius));
		PixelConstant(1, CVec4(colour.x, colour.y, colour.z, 0));
		PixelConstant(2, CVec4(mesh.backColour.x, mesh.backColour.y, mesh.backColour.z, DISTANCE_BIAS));
	});
	return true;
}

// Boxes meet when their ranges overlap on all three axes; boxes that merely touch count as
// meeting.
bool BoxesMeet(const CVec3 &minA, const CVec3 &maxA, const CVec3 &minB, const CVec3 &maxB)
{
	return minA.x <= maxB.x && minB.x <= maxA.x && minA.y <= maxB.y && minB.y <= maxA.y && minA.z <= maxB.z && minB.z <= maxA.z;
}
} // namespace

// Moves the vertices into world space, gathers their bounding box and copies the usable triangles.
// The failure returns all come before the first write to the mesh, so on false it is left as it
// was.
bool MakeLMDrawMesh(const CObjectInfo &info, const SHMatrix &placement, const CVec3 &backColour, SLMDrawMesh *mesh)
{
	const size_t count = info.packedVertices.size();
	// Each vertex needs its entry in positionMap, which is indexed below without a further check.
	if (count == 0 || count > size_t(MAX_BLOCK_VERTICES) || info.positionMap.size() < count)
		return false;
	std::vector<NGfx::SGeomVecFull> vertices(count);
	// The box starts inside out, so the first vertex sets both corners.
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	for (size_t i = 0; i < count; ++i)
	{
		const uint16_t position = info.positionMap[i];
		if (position >= info.positions.size())
			return false;
		const SPackedVertex &packed = info.packedVertices[i];
		NGfx::SGeomVecFull &v = vertices[i];
		v.pos = placement.TransformPoint(info.positions[position]).GetXYZ();
		CVec3 normal = placement.RotateVector(packed.normal);
		// Normalising takes out the scale of the placement; a zero normal is kept as it is, since
		// it has no length to divide by.
		if (Length2(normal) > 0)
			Normalize(&normal);
		v.normal = PackNormal(normal);
		v.tex1[0] = packed.u;
		v.tex1[1] = packed.v;
		v.tex2[0] = packed.u2;
		v.tex2[1] = packed.v2;
		lo = CVec3(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y), std::min(lo.z, v.pos.z));
		hi = CVec3(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y), std::max(hi.z, v.pos.z));
	}
	mesh->indices.clear();
	for (const auto &triangle : info.triangles)
	{
		// A triangle that names a vertex outside the list is dropped and the rest of the mesh is
		// kept.
		if (triangle.i1 >= count || triangle.i2 >= count || triangle.i3 >= count)
			continue;
		mesh->indices.push_back(triangle.i1);
		mesh->indices.push_back(triangle.i2);
		mesh->indices.push_back(triangle.i3);
	}
	mesh->vertices = new CBlockVertices;
	mesh->vertices->SetVertices(std::move(vertices));
	mesh->backColour = backColour;
	mesh->boundMin = lo;
	mesh->boundMax = hi;
	return true;
}

SHMatrix MakeTexelSpaceTransform(int32_t width, int32_t height)
{
	SHMatrix m;
	constexpr float SCALE = 1.0f / 32768.0f;
	// Clip space is 2 wide, so on a 1024 page a texel is 2 / 1024 and the offset of 1 / 1024 is
	// half a texel. Coordinate -32768 lands at -1 - 1 / 1024, and 0 at -1 / 1024.
	SetRow(&m, 0, CVec4(SCALE, 0, 0, -1.0f / float(width)));
	SetRow(&m, 1, CVec4(0, -SCALE, 0, 1.0f / float(height)));
	// Depth is 0.5 at z = 0 and stays within 0 to 1 for z up to 500 either way, so flat page
	// coordinates are not clipped.
	SetRow(&m, 2, CVec4(0, 0, 0.001f, 0.5f));
	SetRow(&m, 3, CVec4(0, 0, 0, 1));
	return m;
}

SHMatrix MakeDirectionHeightView(const CVec3 &centre, float radius, const CVec3 &direction)
{
	CVec3 forward = direction;
	Normalize(&forward);
	CVec3 right = Cross(CVec3(0, 0, 1), forward);
	// Looking almost straight up or down leaves no usable cross product with the z axis, so the y
	// axis takes over.
	if (Length2(right) < 0.01f)
		right = Cross(CVec3(0, 1, 0), forward);
	Normalize(&right);
	const CVec3 up = Cross(forward, right);
	// The page sphere fills the map: the centre goes to 0 and a point one radius to the right goes
	// to 1. The lower limit keeps a zero radius from dividing by zero.
	const float scale = 1.0f / std::max(radius, 1e-3f);
	SHMatrix m;
	SetRow(&m, 0, MakeRow(right * scale, -Dot(right, centre) * scale));
	SetRow(&m, 1, MakeRow(up * scale, -Dot(up, centre) * scale));
	// Depth grows along the direction: the surface nearest the sky wins.
	const float depthScale = 0.5f / HEIGHT_DEPTH_RANGE;
	SetRow(&m, 2, MakeRow(forward * depthScale, 0.5f - Dot(forward, centre) * depthScale));
	SetRow(&m, 3, CVec4(0, 0, 0, 1));
	return m;
}

// Turns clip coordinates of -1 to 1 into texture coordinates of 0 to 1, with y negated because
// texture rows run downwards. The shift adds half a texel: for size 512 it is 0.5 + 0.5 / 512, so
// clip x = -1 reads at 0.5 / 512, the centre of the first texel. It is multiplied by the w row so
// that it would survive a division by w.
void MakeShadowLookupRows(const SHMatrix &view, int32_t size, CVec4 *rowX, CVec4 *rowY)
{
	const float shift = 0.5f + 0.5f / float(size);
	const CVec4 x = GetRow(view, 0);
	const CVec4 y = GetRow(view, 1);
	const CVec4 w = GetRow(view, 3);
	*rowX = CVec4(0.5f * x.x + shift * w.x, 0.5f * x.y + shift * w.y, 0.5f * x.z + shift * w.z, 0.5f * x.w + shift * w.w);
	*rowY = CVec4(-0.5f * y.x + shift * w.x, -0.5f * y.y + shift * w.y, -0.5f * y.z + shift * w.z, -0.5f * y.w + shift * w.w);
}

SHMatrix MakeCubeFaceView(int32_t face, const CVec3 &light, float radius)
{
	// The cube lookup of a direction r: the major axis ma picks the face,
	// s = sc / ma and t = tc / ma (t from the face's top row).
	struct SFace
	{
		CVec3 major, sc, tc;
	};
	static const SFace FACES[6] = {
		{CVec3(1, 0, 0), CVec3(0, 0, -1), CVec3(0, -1, 0)},  // +X
		{CVec3(0, 1, 0), CVec3(1, 0, 0), CVec3(0, 0, 1)},    // +Y
		{CVec3(0, 0, 1), CVec3(1, 0, 0), CVec3(0, -1, 0)},   // +Z
		{CVec3(-1, 0, 0), CVec3(0, 0, 1), CVec3(0, -1, 0)},  // -X
		{CVec3(0, -1, 0), CVec3(1, 0, 0), CVec3(0, 0, -1)},  // -Y
		{CVec3(0, 0, -1), CVec3(-1, 0, 0), CVec3(0, -1, 0)}, // -Z
	};
	// A face number outside 0 to 5 is pulled to the nearest valid one, so the table is never read
	// out of bounds.
	const SFace &f = FACES[std::clamp(face, 0, 5)];
	const float nearZ = radius / 3000.0f;
	const float farZ = 2.0f * radius;
	// With w equal to the distance ma along the major axis, depth is a * (ma - nearZ) / ma: 0 at
	// nearZ and 1 at farZ. For radius 3 those are 0.001 and 6.
	const float a = farZ / (farZ - nearZ);
	SHMatrix m;
	SetRow(&m, 0, MakeRow(f.sc, -Dot(f.sc, light)));
	// The table's t runs down from the top row while clip y runs up, hence the negated axis and
	// the offset of opposite sign.
	SetRow(&m, 1, MakeRow(-f.tc, Dot(f.tc, light)));
	SetRow(&m, 2, MakeRow(f.major * a, -Dot(f.major, light) * a - nearZ * a));
	// Dividing by this row turns sc and tc into the s and t of the cube lookup, so a direction
	// drawn here is found again at the same texel.
	SetRow(&m, 3, MakeRow(f.major, -Dot(f.major, light)));
	return m;
}

bool RenderLightmapPage(const SLMPageInput &input, CArray2D<uint32_t> *image)
{
	NGfx::CTexture *targets[2] = {FetchTarget(sumTargets[0], "LMFPDest1"), FetchTarget(sumTargets[1], "LMFPDest2")};
	NGfx::CTexture *result = FetchTarget(resultTarget, "LMDest");
	NGfx::CTexture *heightMaps[SKY_GROUPS];
	bool heightMapsFound = true;
	for (int32_t group = 0; group < SKY_GROUPS; ++group)
	{
		heightMaps[group] = FetchTarget(heightTargets[group], NGfx::LM_SKY_HEIGHT_TARGETS[group]);
		heightMapsFound = heightMapsFound && heightMaps[group] != nullptr;
	}
	if (distanceCube.name.empty())
		distanceCube.name = "LMPointDepth";
	NGfx::CCubeTexture *cube = NGfx::GetNamedCubeTexture(&distanceCube);
	// Everything is checked before the first draw; on this return the image has not been touched.
	if (!targets[0] || !targets[1] || !result || !heightMapsFound || !cube || !input.parts || !input.lights)
		return false;
	// Index of the target the next pass writes; 1 - current holds the sum so far.
	int current = 0;
	{
		NGfx::SRenderContext clear;
		// Only the target read by the first pass needs clearing. If no light draws at all, this
		// black target is also the final sum.
		clear.SetTargetTexture(targets[1], 0);
		NGfx::ClearTarget(clear, 0);
	}
	const SFBTransform texelSpace = MakePair(MakeTexelSpaceTransform(PAGE_SIDE, PAGE_SIDE));
	const SLMLightSet &lights = *input.lights;
	const int32_t skyCount = int32_t(lights.skyDirections.size());
	if (skyCount > 0)
	{
		// Each direction carries an equal share of twice the sky colour: with 24 directions, one
		// twelfth of it each.
		const CVec3 colour = lights.skyColour * (2.0f / float(skyCount));
		for (int32_t k = 0; k < skyCount; k += SKY_PASS_DIRECTIONS)
		{
			CVec4 rows[SKY_PASS_DIRECTIONS][2];
			// A short last pass draws only the groups it needs. With four groups and 30 directions
			// the third pass starts at 24 and fills two maps; the other two keep old heights,
			// which do no harm because their directions are sent as zero.
			for (int32_t group = 0; group < SKY_GROUPS && k + 3 * group < skyCount; ++group)
				RenderHeightMaps(heightMaps[group], input, k + 3 * group, rows + 3 * group);
			AccumulateSky(targets[current], targets[1 - current], heightMaps, texelSpace, input, k, rows, colour);
			current = 1 - current;
		}
	}
	for (const SLMPointLight &light : lights.pointLights)
	{
		// The same test as in AccumulatePointLight, made early to save drawing six cube faces for
		// a light that adds nothing.
		if ((light.colour.x == 0 && light.colour.y == 0 && light.colour.z == 0) || light.radius < 0.1f)
			continue;
		RenderDistanceCube(cube, input, light.position, light.radius, CVec3(0, 0, 0));
		if (AccumulatePointLight(targets[current], targets[1 - current], cube, texelSpace, input, light.colour, light.position, light.radius))
			current = 1 - current;
	}
	for (const SLMSurfaceLight &light : lights.surfaceLights)
	{
		const CVec3 reach(light.radius, light.radius, light.radius);
		// A light is skipped unless the box reaching one radius around it meets the bounds of at
		// least one part; the box holds the whole sphere of reach, so no lit part is missed.
		const bool meets = std::any_of(input.parts->begin(), input.parts->end(), [&](const SLMDrawMesh &mesh) {
			return BoxesMeet(mesh.boundMin, mesh.boundMax, light.position - reach, light.position + reach);
		});
		if (!meets || (light.colour.x == 0 && light.colour.y == 0 && light.colour.z == 0) || light.radius < 0.1f)
			continue;
		RenderDistanceCube(cube, input, light.position, light.radius, light.direction);
		if (AccumulatePointLight(targets[current], targets[1 - current], cube, texelSpace, input, light.colour, light.position, light.radius))
			current = 1 - current;
	}
	// The last sum written is the previous target now.
	{
		NGfx::SRenderContext context;
		context.SetTargetTexture(result, 0);
		context.SetDepthMode(NGfx::DEPTH_OFF);
		context.SetBlendMode(NGfx::BLEND_NONE);
		context.SetCullMode(NGfx::CULLING_NONE);
		context.SetColorWriteMask(15);
		context.Apply();
		CObj<NGfx::CLinearToGammaEffect> gamma = new NGfx::CLinearToGammaEffect;
		const CTRect<float> whole(0, 0, float(PAGE_SIDE), float(PAGE_SIDE));
		{
			NGfx::C2DQuadsRenderer renderer(context, CVec2(float(PAGE_SIDE), float(PAGE_SIDE)), NGfx::QUADS_EFFECT);
			renderer.SetEffect(gamma.GetPtr());
			// Source and destination rectangles are the same, so each texel is converted in place.
			for (const CTRect<float> &rect : input.readRects)
				renderer.AddRect(rect, targets[1 - current], rect, 0xFFFFFFFFu, 1.0f);
			if (input.readRects.empty())
				renderer.AddRect(whole, targets[1 - current], whole, 0xFFFFFFFFu, 1.0f);
		}
		context.FlushGeometry();
	}
	NGfx::ReadRenderTarget(image, result);
	NGfx::SRenderContext backBuffer;
	backBuffer.Apply();
	// A read-back that did not deliver the full page also counts as failure.
	return image->GetSizeX() == PAGE_SIDE && image->GetSizeY() == PAGE_SIDE;
}
} // namespace NGScene
