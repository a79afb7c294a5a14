/*
 * Turns a pass's batches into device calls. DrawRenderLists sorts them, sends a set-up when it
 * differs from the one before, and has the items drawn with the index set that SetupEffect
 * answers. With an occlusion output, items are first gathered as masks per group and chunk and
 * drawn when their set-up ends, since they need the state still on the device. The occlusion
 * entries and the set-up count are static and unlocked, so calls must not run at the same time.
 */
#include "scene/view/effect_states.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "scene/scene_registration.h"
#include "scene/view/generated_textures.h"

namespace NGScene
{
namespace
{
const int32_t BLEND_BY_BITS[8] = {0, 6, 1, 2, 7, 4, 8, 9};
const int32_t DEPTH_BY_BITS[4] = {1, 2, 4, 0};
struct SStencilRow
{
	int32_t mode, reference, mask;
};
// Row 3 just keeps the later rows at their index: GetBatchStencil answers false for bits 3 before
// it reads the table.
const SStencilRow STENCIL_BY_BITS[8] = {
	{0, 0, -1}, {6, 0x80, 0x80}, {1, 0, -1}, {0, 0, 0}, {9, 0x80, -1}, {6, 0, 0x80}, {9, 0x40, 0x40}, {5, 0x40, 0x40}};

int32_t lastSetupCount = 0;

void VertexConstant(uint32_t reg, float x, float y, float z, float w)
{
	const float v[4] = {x, y, z, w};
	NGfx::SetVertexShaderConstantF(reg, v, 1);
}
void VertexConstant(uint32_t reg, const CVec4 &v) { VertexConstant(reg, v.x, v.y, v.z, v.w); }
void PixelConstant(uint32_t reg, float x, float y, float z, float w)
{
	const CVec4 v(x, y, z, w);
	NGfx::SetConstantColor(reg, &v, 1);
}
void PixelConstant(uint32_t reg, const CVec4 &v) { NGfx::SetConstantColor(reg, &v, 1); }
CVec4 Row(const SHMatrix &m, int row) { return CVec4(m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]); }
// The depth row of a shadow matrix (its first row holds the depth
// parameters) scaled by 0.25, with the offset (0, 0, 0, 0.5).
CVec4 DepthRow(const SHMatrix &m)
{
	const CVec4 r = Row(m, 0);
	return CVec4(r.x * 0.25f, r.y * 0.25f, r.z * 0.25f, r.w * 0.25f + 0.5f);
}
// A zero distance gives 0 instead of a division by zero.
float Reciprocal(float value) { return value != 0 ? 1.0f / value : 0.0f; }
// Half plus half a texel: size 512 gives 0.5 + 0.5 / 512 = 0.5009765625. Sizes below 1 count as 1
// and give 1.0.
float MapOffset(int32_t size) { return 0.5f / static_cast<float>(std::max(size, 1)) + 0.5f; }

// Indices start at 0, so the header's parameter 1 is index 0. Nothing checks the cast: the batch's
// kind alone tells the type, and whoever makes the batch must store a pointer to that type. Null
// stays null.
template <class T> const T *Param(const SEffectBatch &batch, int index) { return static_cast<const T *>(batch.parameters[index]); }

void SetPrograms(NGfx::SRenderContext &context, int32_t pixel, int32_t vertex)
{
	context.SetProgram(pixel);
	context.SetProgramParam(vertex);
}

// The three lights take vertex constants 16 to 18, 25 to 27 and 28 to 30. The second range lies
// inside the 24 to 27 of SetShadowMatrixConstants, so a later batch that needs its matrix has to
// send it again.
void SetShadowedLightsConstants(const SShadowedLights &lights, const SLightSetup &light)
{
	NGfx::SetTexture(0, lights.shadowTexture.GetPtr(), NGfx::FILTER_BILINEAR);
	NGfx::SetTexture(1, lights.lightTexture.GetPtr(), NGfx::FILTER_BILINEAR);
	NGfx::SetSamplerDefaults(2, GetNormalisationCube());
	const uint32_t firstRegisters[3] = {16, 25, 28};
	for (int l = 0; l < 3; ++l)
		for (int r = 0; r < 3; ++r)
		{
			CVec4 row = lights.projections[l][r];
			// The element is replaced in the copy, so a w that the caller stores in the first
			// light's first row has no effect.
			if (l == 0 && r == 0)
				row.w = 1.0f / 255.0f;
			VertexConstant(firstRegisters[l] + r, row);
		}
	VertexConstant(34, 0.5f, -0.5f, MapOffset(lights.mapSize), MapOffset(lights.mapSize));
	PixelConstant(0, 1, 0, 0, -1.0f / 255.0f);
	PixelConstant(1, 0, 1, 0, 0);
	PixelConstant(2, 0, 0, 1, 0);
	PixelConstant(3, 0, 0, 0, 0);
	PixelConstant(4, 1, 1, 1, 1);
	const CVec3 colour = light.GetColour();
	PixelConstant(5, colour.x, colour.y, colour.z, 1);
	for (int l = 0; l < 3; ++l)
		NGfx::SetConstantColorRGB(6 + l, lights.colours[l]);
	PixelConstant(9, 2, -1, 0, 0);
}

// Kinds 1 to 16; -1 for a kind the table does not list.
int32_t SetupKnownKind(const SEffectBatch &batch, NGfx::SRenderContext &context, const SLightSetup &light)
{
	// Each case answers the index set its geometry is drawn with, 0 or 1.
	switch (batch.kind)
	{
	case 1:
	case 5:
		SetPrograms(context, 13, batch.kind == 1 ? 1 : 3);
		if (const CVec4 *colour = Param<CVec4>(batch, 0))
			PixelConstant(0, *colour);
		return 0;
	case 2:
	{
		const SEffectMaterial *material = Param<SEffectMaterial>(batch, 0);
		if (!material)
			return 1;
		// The second texture is optional and decides the pixel program, 20 with it and 19 without;
		// without it stage 1 is left alone.
		const bool second = IsValid(material->texture2);
		SetPrograms(context, second ? 20 : 19, material->positionOnly ? 3 : 2);
		NGfx::SetTexture(0, material->texture.GetPtr(), NGfx::FILTER_BEST);
		if (second)
			NGfx::SetTexture(1, material->texture2.GetPtr(), NGfx::FILTER_BEST);
		NGfx::SetMaterialColor(material->colour);
		NGfx::SetAlphaRef(material->alphaRef);
		return 1;
	}
	case 3:
	case 4:
		SetPrograms(context, 14, batch.kind == 3 ? 1 : 4);
		NGfx::SetTexture(0, const_cast<NGfx::CTexture *>(Param<NGfx::CTexture>(batch, 0)), NGfx::FILTER_BEST);
		// Kind 4's two words set stage 0 up: wrapping (non-zero) or clamping, and the filter kind.
		if (batch.kind == 4)
			if (const int32_t *words = Param<int32_t>(batch, 1))
				NGfx::SetStageAddressAndFilter(0, words[0] != 0, words[1]);
		return 1;
	case 6:
		SetPrograms(context, 1, 8);
		NGfx::SetTexture(0, const_cast<NGfx::CTexture *>(Param<NGfx::CTexture>(batch, 0)), NGfx::FILTER_BEST);
		VertexConstant(16, Param<float>(batch, 1) ? *Param<float>(batch, 1) : 0.0f, 0, 0, 0);
		return 1;
	case 7:
		SetPrograms(context, 1, 11);
		NGfx::SetTexture(0, const_cast<NGfx::CTexture *>(Param<NGfx::CTexture>(batch, 0)), NGfx::FILTER_BEST);
		if (const SHMatrix *matrix = Param<SHMatrix>(batch, 2))
		{
			// The whole matrix goes to 24 to 27, and its first row again to 17, scaled and offset
			// by DepthRow. Kind 9 loads both the same way.
			SetShadowMatrixConstants(*matrix);
			VertexConstant(17, DepthRow(*matrix));
		}
		VertexConstant(18, Param<float>(batch, 1) ? *Param<float>(batch, 1) : 0.0f, 0, 0, 0);
		return 1;
	case 8:
		SetPrograms(context, 23, 12);
		NGfx::SetTexture(0, const_cast<NGfx::CTexture *>(Param<NGfx::CTexture>(batch, 1)), NGfx::FILTER_BILINEAR);
		if (const SHMatrix *matrix = Param<SHMatrix>(batch, 0))
			SetShadowMatrixConstants(*matrix);
		if (const float *colours = Param<float>(batch, 2))
		{
			// Six floats in a row hold two colours of three each.
			PixelConstant(1, colours[0], colours[1], colours[2], 0);
			PixelConstant(2, colours[3], colours[4], colours[5], 0);
		}
		return 0;
	case 9:
		SetPrograms(context, 24, 9);
		if (const SHMatrix *matrix = Param<SHMatrix>(batch, 0))
		{
			SetShadowMatrixConstants(*matrix);
			VertexConstant(17, DepthRow(*matrix));
		}
		return 0;
	case 10:
		SetPrograms(context, 24, 10);
		if (const float *v = Param<float>(batch, 0))
			VertexConstant(24, v[0], v[1], v[2], v[3]);
		return 0;
	case 11:
		SetPrograms(context, 14, 22);
		NGfx::SetTexture(0, const_cast<NGfx::CTexture *>(Param<NGfx::CTexture>(batch, 0)), NGfx::FILTER_BEST);
		VertexConstant(16, 1.0f / 65536.0f, 0.5f, 0, 0);
		return 1;
	case 12:
		SetPrograms(context, 14, 14);
		if (const SFogParameters *fog = Param<SFogParameters>(batch, 0))
			NGfx::SetTexture(0, GetFogTable(*fog), NGfx::FILTER_BILINEAR);
		VertexConstant(36, 0.04f, 0.002f, 0, 0);
		return 0;
	case 13:
	case 14:
		SetPrograms(context, batch.kind == 13 ? 30 : 31, 30);
		if (const SShadowedLights *lights = Param<SShadowedLights>(batch, 0))
			SetShadowedLightsConstants(*lights, light);
		if (batch.kind == 14)
			if (const CVec3 *colour = Param<CVec3>(batch, 1))
				NGfx::SetConstantColorRGB(10, *colour);
		return 1;
	case 15:
		SetPrograms(context, 33, 31);
		// Word 20 starts as 1.0 in SLightSetup, so this loads 1 unless the pass sets another
		// distance.
		VertexConstant(16, Reciprocal(light.words[20]), 0, 0, 0);
		return 0;
	case 16:
	{
		SetPrograms(context, 34, 32);
		const SPointShadow *shadow = Param<SPointShadow>(batch, 0);
		if (shadow)
		{
			NGfx::SetSamplerDefaults(0, shadow->cube.GetPtr());
			NGfx::SetTexture(1, shadow->falloffTexture.GetPtr(), NGfx::FILTER_BILINEAR);
		}
		NGfx::SetSamplerDefaults(2, GetNormalisationCube());
		VertexConstant(16, Reciprocal(light.words[20]), 0, 0, 0);
		// Without a shadow, 512 stands in, the same default as in SPointShadow.
		const float offset = MapOffset(shadow ? shadow->mapSize : 512);
		VertexConstant(17, 0.5f, -0.5f, offset, offset);
		PixelConstant(0, 2, -1, 0, 0);
		PixelConstant(1, 0, 0, 0, 0);
		PixelConstant(2, 0, 0, 0, 0.005859375f);
		const CVec3 colour = light.GetColour();
		PixelConstant(3, colour.x, colour.y, colour.z, 0);
		PixelConstant(4, 64, 0.25f, 0, 0);
		if (const CVec4 *c = Param<CVec4>(batch, 1))
			PixelConstant(5, *c);
		return 1;
	}
	default:
		// No program is set for such a kind; SetupEffect turns the -1 into index set 1.
		return -1;
	}
}

// Ends a run of batches that share a set-up, and must run before the next set-up changes the
// device state. In occlusion mode the items were just recorded until now, so this is where they
// are drawn.
void FinishBatch(NGfx::SRenderContext &context, int32_t indexSet, SRenderLists &lists, int32_t occlusionMode, TOcclusionResults *results)
{
	if (occlusionMode != 0)
		DrawOcclusionChunks(context, indexSet, lists, occlusionMode, results);
	else
		context.FlushGeometry();
}
} // namespace

// The top three bits choose blending, the next two depth and the low three the stencil. The
// decals' 0x73 is 011 10 011: blend entry 3 is mode 2, depth entry 2 is mode 4, and stencil bits 3
// change nothing.
int32_t GetBatchBlendMode(uint8_t state) { return BLEND_BY_BITS[(state & 0xE0) >> 5]; }
int32_t GetBatchDepthMode(uint8_t state) { return DEPTH_BY_BITS[(state & 0x18) >> 3]; }
bool GetBatchStencil(uint8_t state, int32_t *mode, int32_t *reference, int32_t *mask)
{
	// The outputs are untouched in this case, so the caller must test the answer before using
	// them.
	if ((state & 7) == 3)
		return false;
	const SStencilRow &row = STENCIL_BY_BITS[state & 7];
	*mode = row.mode;
	*reference = row.reference;
	*mask = row.mask;
	return true;
}

bool IsSameSetup(const SEffectBatch &a, const SEffectBatch &b)
{
	// Items are not compared: batches that differ just in their items share one set-up.
	return a.kind == b.kind && a.priority == b.priority && a.state == b.state && a.targetSlot == b.targetSlot && a.word == b.word &&
		a.parameters[0] == b.parameters[0] && a.parameters[1] == b.parameters[1] && a.parameters[2] == b.parameters[2];
}

std::vector<const SEffectBatch *> SortBatches(const std::vector<SEffectBatch> &batches)
{
	// Textures and item lists are ordered by where the frame first met them,
	// not by their addresses: overlapping blended batches then draw in the same
	// order whatever the allocator hands out.
	std::unordered_map<const void *, uint32_t> firstSeen;
	// A new pointer gets the map's size before the insertion, so numbers run 0, 1, 2; a known one
	// keeps its number, and null is numbered like the others. The braces below are evaluated left
	// to right, which fixes the numbering: a first batch with parameters p, null, null and items q
	// gives 0, 1, 1 and 2.
	const auto seen = [&](const void *p) { return firstSeen.emplace(p, static_cast<uint32_t>(firstSeen.size())).first->second; };
	using TKey = std::array<uint32_t, 9>;
	std::vector<TKey> keys;
	keys.reserve(batches.size());
	// Keys compare field by field, priority first, so priority 10 draws before the decals' 20.
	// Signed fields are shifted so that unsigned comparison keeps their order: slot byte 0xFF is
	// -1 and gives 127, below slot 0 at 128, and flipping the top bit of the word puts negative
	// values below 0.
	for (const SEffectBatch &b : batches)
		keys.push_back({b.priority, static_cast<uint32_t>(static_cast<int8_t>(b.targetSlot) + 128), b.kind, b.state, seen(b.parameters[0]), seen(b.parameters[1]),
			seen(b.parameters[2]), static_cast<uint32_t>(b.word) ^ 0x80000000u, seen(b.items)});
	std::vector<uint32_t> index(batches.size());
	for (size_t i = 0; i < index.size(); ++i)
		index[i] = static_cast<uint32_t>(i);
	std::stable_sort(index.begin(), index.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
	std::vector<const SEffectBatch *> order;
	// The result points into the caller's vector, which must stay alive and must not be resized
	// while the order is in use.
	order.reserve(batches.size());
	for (uint32_t i : index)
		order.push_back(&batches[i]);
	return order;
}

int32_t SetupEffect(const SEffectBatch &batch, NGfx::SRenderContext &context, const SLightSetup &light)
{
	if (context.targetKind == NGfx::TARGET_REGISTER)
		context.SetTargetSlot(static_cast<int8_t>(batch.targetSlot));
	context.SetBlendMode(GetBatchBlendMode(batch.state));
	int32_t mode = 0, reference = 0, mask = -1;
	// With stencil bits 3 nothing is sent, so the context keeps the stencil mode it was given
	// earlier.
	if (GetBatchStencil(batch.state, &mode, &reference, &mask))
		context.SetStencil(mode, reference, mask);
	context.SetDepthMode(GetBatchDepthMode(batch.state));
	context.Apply();
	if (batch.kind >= 100)
	{
		ICustomEffect *effect = static_cast<ICustomEffect *>(const_cast<void *>(batch.parameters[0]));
		// A custom effect is drawn with index set 1 whether or not it could set itself up. The
		// fallback sends what kind 5 would send for colour (1, 0, 0, 1).
		if (!effect || !effect->SetupEffect(context, light, batch.kind, batch.parameters[1], batch.parameters[2]))
		{
			SetPrograms(context, 13, 3);
			PixelConstant(0, 1, 0, 0, 1);
		}
		return 1;
	}
	const int32_t indexSet = SetupKnownKind(batch, context, light);
	return indexSet < 0 ? 1 : indexSet;
}

void SetLightVertexConstants(NGfx::SRenderContext &context, const SLightSetup &light)
{
	// DrawRenderLists sends these once, before the first set-up, so an effect that overwrote
	// registers 14, 15 or 21 would change the batches after it. None of the kinds in
	// SetupKnownKind writes them.
	context.Apply();
	if (NGfx::IsFixedFunctionOnly())
		return;
	VertexConstant(14, light.words[7], light.words[8], light.words[9], 0);
	VertexConstant(15, light.words[16], light.words[17], light.words[18], light.words[19]);
	VertexConstant(21, light.words[20], light.words[21], light.words[22], light.words[23]);
}

void SetShadowMatrixConstants(const SHMatrix &matrix)
{
	for (int row = 0; row < 4; ++row)
		VertexConstant(24 + row, Row(matrix, row));
}

std::vector<SOcclusionEntry> &GetOcclusionEntries()
{
	// Entries keep their queries between calls for reuse. Resizing can move them, so do not hold a
	// reference to an entry across DrawBatchItems or DrawOcclusionChunks.
	static std::vector<SOcclusionEntry> entries;
	return entries;
}

int32_t GetLastSetupCount() { return lastSetupCount; }

namespace
{
uint8_t GroupState(const SRenderLists &lists, int32_t group)
{
	// A group past the end of the recorded states counts as state 0, which is drawn without
	// narrowing.
	return group < static_cast<int32_t>(lists.groupStates.size()) ? lists.groupStates[group] : 0;
}

// Draws the chunk's elements of a group whose bits are set (fewer at the end of the group).
void DrawChunk(NGfx::SRenderContext &context, SRenderLists &lists, int32_t group, int32_t chunk, uint32_t mask, int32_t indexSet)
{
	SGeometryTriple *triple = lists.GetGroupGeometry(group);
	if (!triple || mask == 0)
		return;
	// Node 0 holds the vertices, nodes 1 and 2 the triangle lists of index sets 0 and 1. If either
	// node is missing or of another type, nothing is drawn.
	auto *listsNode = dynamic_cast<CFuncBase<std::vector<NGfx::STriListRange>> *>(triple->nodes[1 + indexSet].GetPtr());
	auto *vertexNode = dynamic_cast<CPtrFuncBase<NGfx::CGeometry> *>(triple->nodes[0].GetPtr());
	if (!listsNode || !vertexNode)
		return;
	listsNode->Refresh();
	triple->versions[1 + indexSet] = listsNode->GetVersion();
	vertexNode->Refresh();
	triple->versions[0] = vertexNode->GetVersion();
	// GetValue recalculates a missing or destroyed geometry once more.
	NGfx::CGeometry *geometry = vertexNode->GetValue();
	if (!IsValidObject(geometry))
		return;
	const std::vector<NGfx::STriListRange> &ranges = listsNode->GetValue();
	// Chunk 2 starts at range 64; with 70 ranges it draws the last 6. The 64-bit product cannot
	// overflow for a large chunk number.
	const int64_t first = static_cast<int64_t>(chunk) * 32;
	if (chunk < 0 || first >= static_cast<int64_t>(ranges.size()))
		return;
	const int32_t count = static_cast<int32_t>(std::min<int64_t>(32, static_cast<int64_t>(ranges.size()) - first));
	context.DrawTriListsMasked(geometry, ranges.data() + first, count, mask);
}
} // namespace

void DrawBatchItems(NGfx::SRenderContext &context, const std::vector<SRenderItem> &items, SRenderLists &lists, int32_t indexSet, int32_t occlusionMode)
{
	std::vector<SOcclusionEntry> &entries = GetOcclusionEntries();
	for (const SRenderItem &item : items)
	{
		uint32_t mask = item.mask;
		const uint8_t state = GroupState(lists, item.group);
		// State 1 hides the whole group; state 2 below lets through just the elements set in the
		// group's own mask.
		if (state == 1)
			continue;
		if (state == 2 && item.group < static_cast<int32_t>(lists.groupMasks.size()) && item.chunk >= 0 && item.chunk < 8)
			mask &= lists.groupMasks[item.group][item.chunk];
		if (occlusionMode != 0)
		{
			if (item.group < 0 || item.chunk < 0 || item.chunk >= 8)
				continue;
			// Entries grow as groups turn up, because items can be recorded before
			// DrawOcclusionChunks sizes the vector to the group count.
			if (static_cast<int32_t>(entries.size()) <= item.group)
				entries.resize(item.group + 1);
			// Masks are merged, so an element recorded twice under one set-up is drawn and counted
			// once.
			entries[item.group].masks[item.chunk] |= mask;
			continue;
		}
		DrawChunk(context, lists, item.group, item.chunk, mask, indexSet);
	}
}

void DrawOcclusionChunks(NGfx::SRenderContext &context, int32_t indexSet, SRenderLists &lists, int32_t mode, TOcclusionResults *results)
{
	std::vector<SOcclusionEntry> &entries = GetOcclusionEntries();
	const int32_t groupCount = lists.GetGroupCount();
	// This also drops the entries, with their queries, of groups that no longer exist.
	entries.resize(groupCount);
	const SHMatrix &m = context.transform.forward;
	std::vector<float> depth(groupCount);
	std::vector<int32_t> order(groupCount);
	for (int32_t g = 0; g < groupCount; ++g)
	{
		const CVec3 &c = lists.GetGroup(g).bound.centre;
		// The row's constant term is left out: it would shift each depth by the same amount and
		// not change the order.
		depth[g] = c.x * m.m[3][0] + c.y * m.m[3][1] + c.z * m.m[3][2];
		order[g] = g;
	}
	std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return depth[a] < depth[b]; });
	for (int32_t g : order)
	{
		SOcclusionEntry &entry = entries[g];
		bool any = false;
		for (uint32_t mask : entry.masks)
			any = any || mask != 0;
		if (!any)
			continue;
		if (mode == 2)
		{
			// The query is created on first use and then kept in the entry. If none can be
			// created, the chunks are still drawn, without a count.
			if (!IsValid(entry.query))
				entry.query = NGfx::CreateOcclusionQuery();
			if (IsValid(entry.query))
				entry.query->Begin();
		}
		for (int32_t c = 0; c < 8; ++c)
			DrawChunk(context, lists, g, c, entry.masks[c], indexSet);
		if (mode == 2)
		{
			// Geometry the context still holds must go out before the query ends, or it would be
			// missing from this group's count.
			context.FlushGeometry();
			if (IsValid(entry.query))
				entry.query->End();
		}
		// The next set-up gathers its own masks, so these must not be drawn again with it.
		std::memset(entry.masks, 0, sizeof(entry.masks));
		entry.flag = 1;
	}
	if (mode == 2 && results)
	{
		results->assign(groupCount, -1);
		// Waiting happens in a loop of its own, after the queries of all groups have ended, so one
		// group's result does not hold up the drawing of the next.
		for (int32_t g = 0; g < groupCount; ++g)
			if (GroupState(lists, g) != 1 && IsValid(entries[g].query) && entries[g].flag)
				(*results)[g] = entries[g].query->Wait();
	}
}

void DrawRenderLists(const SFBTransform &camera, NGfx::SRenderContext &context, const std::vector<SEffectBatch> &batches, SRenderLists &lists,
	const SLightSetup &light, TOcclusionResults *occlusion)
{
	context.SetTransform(camera);
	lastSetupCount = 0;
	// With no batches the occlusion output stays as the caller passed it.
	if (batches.empty())
		return;
	int32_t occlusionMode = 0;
	if (occlusion)
	{
		occlusion->assign(lists.GetGroupCount(), -1);
		// Masks left over from earlier recording would otherwise be drawn with the first set-up.
		// The queries stay.
		for (SOcclusionEntry &entry : GetOcclusionEntries())
			std::memset(entry.masks, 0, sizeof(entry.masks));
		occlusionMode = 2;
	}
	const std::vector<const SEffectBatch *> order = SortBatches(batches);
	SetLightVertexConstants(context, light);
	const SEffectBatch *previous = nullptr;
	int32_t indexSet = 1;
	for (const SEffectBatch *batch : order)
	{
		// Kind 0 draws nothing and does not become the previous batch, so it cannot split a run
		// that shares a set-up.
		if (batch->kind == 0)
			continue;
		if (!previous || !IsSameSetup(*previous, *batch))
		{
			// The finished run needs its own index set and device state, so it is closed before
			// SetupEffect replaces both.
			if (previous)
				FinishBatch(context, indexSet, lists, occlusionMode, occlusion);
			const int32_t answered = SetupEffect(*batch, context, light);
			// The low memory flag forces index set 1, whatever the effect answered.
			indexSet = GetSceneFlags().lowRam ? 1 : answered;
			++lastSetupCount;
		}
		if (batch->items)
			DrawBatchItems(context, *batch->items, lists, indexSet, occlusionMode);
		previous = batch;
	}
	// The loop closes a run when the next one starts, so the last run is closed here.
	if (previous)
		FinishBatch(context, indexSet, lists, occlusionMode, occlusion);
}
} // namespace NGScene
