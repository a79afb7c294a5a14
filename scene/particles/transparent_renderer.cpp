/*
 * Turns particle quads and triangle groups into sort entries and draws them in depth order.
 * AddParticles opens a record and lets the effect call back into AddQuad, which writes the quad
 * into the open geometry and adds an entry; AddGroup adds one entry for a whole triangle range.
 * keys and entries run in parallel, and batchStarts runs parallel to records, so the three must
 * grow in step. Draw closes the open geometry, then sorts either the entries as one list or the
 * records first and the quads inside them second. Smaller keys are drawn earlier.
 */
#include "scene/particles/transparent_renderer.h"

#include <algorithm>
#include <cmath>

#include "gfx/dynamic_tris.h"
#include "gfx/gfx_device.h"
#include "gfx/linear_buffer.h"
#include "gfx/tri_list.h"
#include "misc/grid_routines.h"
#include "scene/particle_animators.h"
#include "scene/particles/depth_sort.h"
#include "scene/particles/scene_effects.h"
#include "scene/volume_node.h"

namespace NGScene
{
namespace
{
constexpr int32_t SORT_GROWTH = 8192;
constexpr int32_t SORT_MIN_ROOM = 4096;
constexpr int32_t GROUP_CHUNK = 4096;
constexpr uint32_t RECORD_SHIFT = 17;
constexpr uint32_t QUAD_MASK = (1u << RECORD_SHIFT) - 1;
// Shifted down by RECORD_SHIFT this becomes bit 14, the value of MERGED_RECORD_LIMIT, which is how
// DrawMerged tells overlay entries from the record number below it.
constexpr uint32_t OVERLAY_BIT = 1u << 31;
// The merged path packs record numbers in 14 bits and gathers its
// triangles in one batch.
constexpr int32_t MERGED_RECORD_LIMIT = 1 << 14;
constexpr int32_t MERGED_QUAD_LIMIT = 14000;
// Triangle indices are 16-bit and a quad has four vertices: 16000 quads reach vertex 63999, still
// below 65536.
constexpr int32_t MAX_RECORD_QUADS = 16000;

CVec3 Column(const SHMatrix &m, int c) { return CVec3(m.m[0][c], m.m[1][c], m.m[2][c]); }

// Splits a quad along the diagonal from its first to its third corner. With first = 4 the indices
// are 4, 5, 6 and 4, 6, 7.
void AppendQuadTriangles(std::vector<uint16_t> *triangles, uint32_t first)
{
	const uint16_t v = static_cast<uint16_t>(first);
	const uint16_t quad[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)};
	triangles->insert(triangles->end(), quad, quad + 6);
}

CObj<NGfx::CTriListCore> MakeTriList(const std::vector<uint16_t> &indices)
{
	const int32_t count = static_cast<int32_t>(indices.size() / 3);
	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_TRI_LIST, count, true);
	CObj<NGfx::CTriListCore> list = dynamic_cast<NGfx::CTriListCore *>(buffer.GetPtr());
	// The cast gives null when the buffer handed out is of another type; a list made here takes
	// its place.
	if (!list)
		list = new NGfx::CTriListCore(count);
	if (uint16_t *dst = static_cast<uint16_t *>(list->Lock()))
		std::copy(indices.begin(), indices.end(), dst);
	list->SetCount(count);
	return list;
}
} // namespace

SCameraFrame MakeCameraFrame(const CTransformStack &stack)
{
	SHMatrix viewToWorld;
	// The projection cancels out of the stack's backward transform, which leaves the view-to-world
	// matrix whose columns are read below.
	MultiplyMatrix(&viewToWorld, stack.GetBackward(), stack.GetProjection().forward);
	SCameraFrame frame;
	frame.right = Column(viewToWorld, 0);
	frame.up = Column(viewToWorld, 1);
	frame.forward = Column(viewToWorld, 2);
	frame.position = Column(viewToWorld, 3);
	const SHMatrix &top = stack.Get();
	// The negated w row makes a farther point give a smaller key: at distances 10 and 5 the keys
	// are -10 and -5, so an ascending sort puts the far one first. The row's constant term is left
	// out, as it shifts these keys equally.
	frame.depthDirection = CVec3(-top.m[3][0], -top.m[3][1], -top.m[3][2]);
	return frame;
}

int32_t SampleShadeMap(const CArray2D<uint8_t> &map, float shadeMapParam, const CVec3 &point)
{
	const int32_t w = map.GetSizeX();
	if (w < 2 || map.GetSizeY() < 2)
		return 0;
	// Works as a wrap mask when the width is a power of two plus one: width 33 gives mask 31, so x
	// + 1 reaches at most column 32. The same mask wraps y, so the map must be at least as high as
	// it is wide.
	const int32_t mask = w - 2;
	// Fixed point with 14 fraction bits: a scaled coordinate of 1.625 becomes 26624, which is cell
	// 1 with weight 10240. A negative value wraps round, so -1 falls in the last cell with weight
	// 16383.
	const int32_t fx = static_cast<int32_t>(std::lround(point.x * shadeMapParam * 16384.0f));
	const int32_t fy = static_cast<int32_t>(std::lround(point.y * shadeMapParam * 16384.0f));
	const int32_t x = (fx >> 14) & mask, y = (fy >> 14) & mask;
	const int32_t wx = fx & 16383, wy = fy & 16383;
	const uint8_t *data = map.GetData();
	auto at = [&](int32_t xx, int32_t yy) { return static_cast<int32_t>(data[yy * w + xx]); };
	auto lerp = [](int32_t a, int32_t b, int32_t f) { return std::clamp((a * (16384 - f) + b * f) >> 14, -32768, 32767); };
	const int32_t top = lerp(at(x, y), at(x + 1, y), wx);
	const int32_t bottom = lerp(at(x, y + 1), at(x + 1, y + 1), wx);
	return static_cast<uint8_t>(lerp(top, bottom, wy));
}

CTransparentRenderer::CTransparentRenderer(const CTransformStack &stack, int32_t lightWidth, int32_t lightHeight, bool fake, uint32_t litColour,
	uint32_t unlitColour, const SPerVertexLightState *lightState)
	: litColour(litColour), unlitColour(unlitColour), lightState(lightState)
{
	if (fake)
		SetupLightCursors(1, 1, 2, 1, false, &litCursor, &unlitCursor);
	else
		SetupLightCursors(4, 4, lightWidth, lightHeight, true, &litCursor, &unlitCursor);
	frame = MakeCameraFrame(stack);
	// Points back at the viewer; the shader geometries take this one packed normal for their
	// camera-facing quads.
	normal = PackNormal(-frame.forward);
	fixedFunction = NGfx::IsFixedFunctionOnly();
	records.reserve(100);
	keys.resize(SORT_GROWTH);
	entries.resize(SORT_GROWTH);
	// The first record number is 0.
	recordWord = 0u - (1u << RECORD_SHIFT);
}

CTransparentRenderer::~CTransparentRenderer() { CloseGeometry(); }

// Starts a new geometry together with its triangle list. Earlier records hold their own reference
// to the previous geometry, so replacing the member does not take it from them.
void CTransparentRenderer::OpenGeometry()
{
	if (fixedFunction)
		geometry = new CTnLParticlesGeometry(frame);
	else
		geometry = new CShaderParticlesGeometry(frame, normal);
	triList = new CParticlesTriList;
	geometry->SetQuadCount(0);
}

void CTransparentRenderer::CloseGeometry()
{
	// Draw and the destructor both come here, so a geometry that is missing or already closed must
	// be accepted.
	if (IsValid(geometry) && geometry->IsOpen())
		geometry->CloseForWriting();
	geometry = nullptr;
	triList = nullptr;
}

void CTransparentRenderer::NewRecord()
{
	// Unsigned wrap-around is intended: the starting value is one step below zero, so the first
	// addition gives 0 and the third record gets 2 << 17.
	recordWord += 1u << RECORD_SHIFT;
	// Makes room ahead for the record's entries, growing both arrays by the same amount so that
	// one index serves both.
	if (static_cast<int32_t>(keys.size()) - entryCount < SORT_MIN_ROOM)
	{
		keys.resize(keys.size() + SORT_GROWTH);
		entries.resize(entries.size() + SORT_GROWTH);
	}
	// A record's entries end where the next record's begin, so only the start is kept. Draw adds
	// the end of the last one.
	batchStarts.push_back(static_cast<uint32_t>(entryCount));
	records.emplace_back();
}

void CTransparentRenderer::BeginRecord()
{
	NewRecord();
	STransparentRecord &record = records.back();
	record.geometry = geometry;
	record.depth = Dot(frame.depthDirection, bound.centre);
	// For a particle record this is its first vertex, four per quad: a record begun after 300
	// quads starts at vertex 1200.
	record.param = 4 * geometry->GetQuadCount();
	recordStart = geometry->GetQuadCount();
	// The second argument is the number of quads this system has already written, which stays
	// right when the system moves on to a new geometry (see AddQuad).
	geometry->OpenForWriting(effect, recordStart - systemStart, bound, *cursor, colour);
}

// Must run while the geometry is still the one BeginRecord used. It also copies the light cursor
// back, so the next record with the same lighting continues from where this one stopped.
void CTransparentRenderer::EndRecord()
{
	const int32_t quads = geometry->GetQuadCount() - recordStart;
	triList->AddRecord(quads);
	const CVec4 sphere = geometry->TakeBoxSphere();
	*cursor = geometry->GetCursor();
	if (callback)
		callback->OnRecord(geometry, triList, static_cast<int32_t>(geometry->GetRecordBounds().size()) - 1, quads, sphere);
}

void CTransparentRenderer::AddParticles(IParticles *source, bool lit, const SBound &systemBound, IParticleRecordCallback *systemCallback)
{
	CParticleEffect *systemEffect = IsValid(source) ? source->GetEffect() : nullptr;
	if (!IsValid(systemEffect) || systemEffect->IsEmpty())
		return;
	effect = systemEffect;
	callback = systemCallback;
	bound = systemBound;
	colour = lit ? litColour : unlitColour;
	cursor = lit ? &litCursor : &unlitCursor;
	// A geometry can run out of records while it still has room for quads, so the record count is
	// tested here and the quad count in AddQuad.
	if (!IsValid(geometry))
		OpenGeometry();
	else if (geometry->GetRecordCount() >= PARTICLE_GEOMETRY_RECORDS)
	{
		geometry->CloseForWriting();
		OpenGeometry();
	}
	systemStart = geometry->GetQuadCount();
	systemQuads = 0;
	BeginRecord();
	// The effect calls AddQuad on this object, which may end the record and swap the geometry
	// along the way; the EndRecord below closes whichever record is open by then.
	systemEffect->EmitQuads(this);
	EndRecord();
	totalQuads += systemQuads;
	++particleSystems;
	if (lit)
		litQuads += systemQuads;
	// A null effect makes AddQuad ignore calls that come between systems.
	effect = nullptr;
	callback = nullptr;
	// Grows the overall box by the system's given bound, not by its quads: centre 5 with half size
	// 2 covers 3 to 7.
	for (int i = 0; i < 3; ++i)
	{
		const float c = (&systemBound.centre.x)[i];
		const float h = (&systemBound.halfSize.x)[i];
		(&boundMin.x)[i] = std::min((&boundMin.x)[i], c - h);
		(&boundMax.x)[i] = std::max((&boundMax.x)[i], c + h);
	}
}

void CTransparentRenderer::AddQuad(const CVec3 corners[4], uint32_t quadColour, const SQuadUV uv[4], float key)
{
	// Only while a system is being added.
	if (!IsValid(geometry) || !effect)
		return;
	if (entryCount >= static_cast<int32_t>(keys.size()))
	{
		keys.resize(keys.size() + SORT_GROWTH);
		entries.resize(entries.size() + SORT_GROWTH);
	}
	// Read before WriteQuad, so it is the zero-based position of the new quad.
	const int32_t quadCount = geometry->GetQuadCount();
	keys[entryCount] = key;
	// The index counts from 1 because 0 marks a group. In record 3 starting at quad 10, the quad
	// at position 12 gets index 3 and the word 3 << 17 | 3.
	entries[entryCount] = static_cast<uint32_t>(quadCount - recordStart + 1) | recordWord;
	++entryCount;
	++systemQuads;
	geometry->WriteQuad(corners, quadColour, uv);
	// Switching as soon as the geometry is full means the next quad has room. If the system ends
	// exactly here, the new record stays empty and yields no draw.
	if (geometry->GetQuadCount() >= PARTICLE_GEOMETRY_QUADS)
	{
		// The system goes on in a new geometry, as a record of its own.
		EndRecord();
		geometry->CloseForWriting();
		OpenGeometry();
		// Negative so that recordStart - systemStart still counts the system's earlier quads:
		// after 24 quads, 0 - (-24) = 24.
		systemStart = -systemQuads;
		BeginRecord();
	}
}

void CTransparentRenderer::AddGroup(ITransparentHolder *holder, IMaterial *material, float parameter, int32_t word, CObjectBase *object, int32_t groupIndex,
	float key)
{
	// Groups live in fixed blocks because records point at them; one growing vector would move
	// them. Group 5000 is slot 904 of block 1.
	if (groupsUsed % GROUP_CHUNK == 0 && groupsUsed / GROUP_CHUNK >= static_cast<int32_t>(groupPool.size()))
		groupPool.push_back(std::make_unique<STransparentGroup[]>(GROUP_CHUNK));
	STransparentGroup *group = &groupPool[groupsUsed / GROUP_CHUNK][groupsUsed % GROUP_CHUNK];
	++groupsUsed;
	group->holder = holder;
	group->material = material;
	group->parameter = parameter;
	group->word = word;
	group->object = object;
	NewRecord();
	STransparentRecord &record = records.back();
	record.group = group;
	record.depth = key;
	// For a group this is the range number given to the holder, not a vertex offset as in particle
	// records.
	record.param = groupIndex;
	if (entryCount >= static_cast<int32_t>(keys.size()))
	{
		keys.resize(keys.size() + SORT_GROWTH);
		entries.resize(entries.size() + SORT_GROWTH);
	}
	keys[entryCount] = key;
	// The low 17 bits stay 0, which DrawMerged reads as a group.
	entries[entryCount] = recordWord;
	++entryCount;
}

// An empty result tells the caller that there is no shade map to light by; otherwise there is one
// value per point.
void CTransparentRenderer::GetPointLighting(const std::vector<CVec3> &points, std::vector<float> *out)
{
	out->clear();
	if (!lightState || lightState->shadeMap.GetSizeX() <= 1)
		return;
	out->resize(points.size());
	// Blends from the previous map to the current one: 51 and 204 at t = 0.25 give 89.25, or 0.35
	// after the division by 255.
	const float t = lightState->GetShadeBlend();
	for (size_t i = 0; i < points.size(); ++i)
	{
		const float current = static_cast<float>(SampleShadeMap(lightState->shadeMap, lightState->shadeMapParam, points[i]));
		const float previous = static_cast<float>(SampleShadeMap(lightState->previousShadeMap, lightState->shadeMapParam, points[i]));
		(*out)[i] = (previous * (1 - t) + current * t) / 255.0f;
	}
}

// The record limit keeps bit 14 of the record number free for the overlay mark. DrawByRecords
// finds records by position and reads only the quad index from the word, so it has no such limit.
bool CTransparentRenderer::CanDrawMerged() const
{
	return NGfx::UsesWideIndices() && totalQuads < MERGED_QUAD_LIMIT && static_cast<int32_t>(records.size()) < MERGED_RECORD_LIMIT;
}

// --- Drawing ---

void CTransparentRenderer::ApplyParticleEffect(const STranspDrawParams &params)
{
	// The stencil pass keeps the plain geometry effect that Draw has set.
	if (params.passMode == TRANSP_PASS_STENCIL)
		return;
	NGfx::SRenderContext &context = *params.context;
	// Particle quads face the camera in either winding (a sprite or a rain
	// streak turns with its axis): none is culled.
	context.SetCullMode(NGfx::CULLING_NONE);
	context.Apply();
	if (params.fixedFunction)
		NGfx::SEffTnLParticles().Apply(context);
	else
		NGfx::SEffTransparentParticles(params.particleLightTexture).Apply(context);
}

void CTransparentRenderer::ApplyGroupMaterial(const STranspDrawParams &params, const STransparentGroup &group)
{
	if (params.passMode == TRANSP_PASS_STENCIL)
		return;
	// Particles switch culling off, so the mode saved by Draw is put back before a group is drawn.
	params.context->SetCullMode(groupCullMode);
	ITransparentMaterial *material = dynamic_cast<ITransparentMaterial *>(group.material.GetPtr());
	if (material && IsValid(group.material) && group.material->IsSorted())
		material->SetupLighting(*params.context, group.parameter, group.word, group.object.GetPtr(), params.lightSetup, params.lightState);
}

void CTransparentRenderer::DrawGroup(const STranspDrawParams &params, const STransparentRecord &record, bool flush)
{
	// Logged before the checks below, so a group that draws nothing still appears in the steps.
	// The index comes from pointer distance, so record must be an element of records.
	drawSteps.push_back({static_cast<int32_t>(&record - records.data()), 0, params.context->depthMode, {}});
	ITransparentHolder *holder = record.group->holder.GetPtr();
	if (!IsValid(holder))
		return;
	NGfx::CGeometry *groupGeometry = holder->GetTransparentGeometry();
	STransparentRange range;
	if (!groupGeometry || !holder->GetTransparentRange(record.param, &range) || range.triCount <= 0 || !range.indices)
		return;
	// Farthest triangles first: each triangle's key is the sum of its
	// vertices' distances along the view.
	const std::vector<CVec3> &positions = holder->GetTransparentPositions();
	const SHMatrix &m = params.context->transform.forward;
	std::vector<float> sums(range.triCount);
	for (int32_t t = 0; t < range.triCount; ++t)
	{
		float sum = 0;
		for (int k = 0; k < 3; ++k)
		{
			const uint16_t index = range.indices[t * 3 + k];
			// An index beyond the positions adds nothing to the sum instead of reading past the
			// array.
			if (index < positions.size())
			{
				const CVec3 &p = positions[index];
				sum += m.m[3][0] * p.x + m.m[3][1] * p.y + m.m[3][2] * p.z + m.m[3][3];
			}
		}
		sums[t] = sum;
	}
	std::vector<uint32_t> order;
	RadixSortKeys(sums.data(), range.triCount, &order);
	std::vector<uint16_t> sorted;
	sorted.reserve(range.triCount * 3);
	// The sort is ascending and these keys grow with distance, so it is walked backwards: sums 3,
	// 9, 6 draw triangles 1, 2, 0.
	for (int32_t i = range.triCount; i-- > 0;)
		sorted.insert(sorted.end(), range.indices + order[i] * 3, range.indices + order[i] * 3 + 3);
	CObj<NGfx::CTriListCore> list = MakeTriList(sorted);
	params.context->DrawTriListNow(groupGeometry, list, 0, groupGeometry->GetVertexCount());
	// DrawByRecords flushes after each group; DrawMerged leaves it until the state has to change.
	if (flush)
		params.context->FlushGeometry();
}

void CTransparentRenderer::DrawByRecords(const STranspDrawParams &params)
{
	NGfx::SRenderContext &context = *params.context;
	std::vector<float> depths(records.size());
	for (size_t i = 0; i < records.size(); ++i)
		depths[i] = records[i].depth;
	std::vector<uint32_t> order;
	MergeSortRecordsByDepth(depths.data(), static_cast<int32_t>(depths.size()), &order);
	std::vector<uint32_t> quadOrder;
	std::vector<uint16_t> triangles;
	for (uint32_t index : order)
	{
		const STransparentRecord &record = records[index];
		if (record.geometry)
		{
			const int32_t first = static_cast<int32_t>(batchStarts[index]);
			// The last record relies on the extra start that Draw appends.
			const int32_t quads = std::min(static_cast<int32_t>(batchStarts[index + 1]) - first, MAX_RECORD_QUADS);
			if (quads <= 0)
				continue;
			ApplyParticleEffect(params);
			// The first quad's key decides the depth mode for the whole record.
			context.SetDepthMode(keys[first] == OVERLAY_DEPTH_KEY ? NGfx::DEPTH_OFF : NGfx::DEPTH_TEST);
			RadixSortKeys(keys.data() + first, quads, &quadOrder);
			triangles.clear();
			// Turns the 1-based index into a first vertex relative to record.param: index 3 gives
			// vertex 8.
			for (uint32_t q : quadOrder)
				AppendQuadTriangles(&triangles, ((entries[first + q] & QUAD_MASK) - 1) * 4);
			STranspDrawStep step{static_cast<int32_t>(index), quads, context.depthMode, {}};
			for (uint32_t q : quadOrder)
				step.quadOrder.push_back(entries[first + q] & QUAD_MASK);
			drawSteps.push_back(std::move(step));
			NGfx::CGeometry *device = record.geometry->GetValue();
			if (!device)
				continue;
			CObj<NGfx::CTriListCore> list = MakeTriList(triangles);
			context.DrawTriListNow(device, list, record.param, 4 * quads);
		}
		else if (record.group)
		{
			context.SetDepthMode(NGfx::DEPTH_TEST);
			ApplyGroupMaterial(params, *record.group);
			DrawGroup(params, record, true);
		}
	}
}

// Draws the quads gathered for one record and resets the run to empty, with current at -1. Calling
// it with nothing gathered is harmless.
void CTransparentRenderer::FlushQuadTriangles(const STranspDrawParams &params, int32_t *current, std::vector<uint16_t> *triangles)
{
	if (*current >= 0 && !triangles->empty())
	{
		const STransparentRecord &record = records[*current];
		STranspDrawStep step{*current, static_cast<int32_t>(triangles->size() / 6), params.context->depthMode, {}};
		// Recovers the quad's index from the first of its six vertex indices: vertex 8 is quad 3.
		for (size_t i = 0; i < triangles->size(); i += 6)
			step.quadOrder.push_back((*triangles)[i] / 4u + 1u);
		drawSteps.push_back(std::move(step));
		if (NGfx::CGeometry *device = record.geometry->GetValue())
		{
			NGfx::STriListRange range;
			range.indices = triangles->data();
			range.triCount = static_cast<int32_t>(triangles->size() / 3);
			range.vertexOffset = record.param;
			params.context->DrawTriListsMasked(device, &range, 1, 1);
			// The gathered indices are copied at once; the list may be reused.
			params.context->FlushGeometry();
		}
	}
	triangles->clear();
	*current = -1;
}

void CTransparentRenderer::DrawMerged(const STranspDrawParams &params)
{
	NGfx::SRenderContext &context = *params.context;
	ApplyParticleEffect(params);
	std::vector<uint32_t> order;
	RadixSortKeys(keys.data(), entryCount, &order);
	// The overlay tail: the entries at the end whose key is exactly 1e10.
	for (size_t i = order.size(); i-- > 0 && keys[order[i]] == OVERLAY_DEPTH_KEY;)
		entries[order[i]] |= OVERLAY_BIT;
	int32_t current = -1;
	bool groupSinceParticles = false;
	bool previousOverlay = false;
	const STransparentGroup *currentGroup = nullptr;
	std::vector<uint16_t> triangles;
	for (uint32_t index : order)
	{
		const uint32_t word = entries[index];
		const uint32_t r = word >> RECORD_SHIFT;
		const bool overlay = (r & MERGED_RECORD_LIMIT) != 0;
		const int32_t record = static_cast<int32_t>(r & (MERGED_RECORD_LIMIT - 1));
		if ((word & QUAD_MASK) != 0)
		{
			// Only neighbours in the sorted order share a draw, so a record whose quads interleave
			// with another's is drawn in several runs.
			if (record != current)
			{
				FlushQuadTriangles(params, &current, &triangles);
				if (groupSinceParticles || overlay != previousOverlay)
				{
					// What was queued under the old state must go out before the depth mode and
					// effect change. The group material is lost by this, hence the reset of
					// currentGroup.
					context.FlushGeometry();
					context.SetDepthMode(overlay ? NGfx::DEPTH_OFF : NGfx::DEPTH_TEST);
					ApplyParticleEffect(params);
					currentGroup = nullptr;
					groupSinceParticles = false;
				}
				previousOverlay = overlay;
				current = record;
			}
			AppendQuadTriangles(&triangles, ((word & QUAD_MASK) - 1) * 4);
		}
		else
		{
			// Quads gathered so far lie behind this group and must be drawn first. Resetting
			// current also makes a later quad of the same record pass through the state check
			// again.
			FlushQuadTriangles(params, &current, &triangles);
			const STransparentGroup *group = records[record].group;
			if (!group)
				continue;
			// Groups from different holders can share one set-up, as only the material and its
			// three arguments are compared.
			if (!currentGroup || group->material != currentGroup->material || group->parameter != currentGroup->parameter ||
				group->word != currentGroup->word || group->object != currentGroup->object)
			{
				context.FlushGeometry();
				context.SetDepthMode(NGfx::DEPTH_TEST);
				currentGroup = group;
				ApplyGroupMaterial(params, *group);
			}
			DrawGroup(params, records[record], false);
			groupSinceParticles = true;
		}
	}
	FlushQuadTriangles(params, &current, &triangles);
	context.FlushGeometry();
}

void CTransparentRenderer::Draw(const STranspDrawParams &params)
{
	CloseGeometry();
	drawSteps.clear();
	drewMerged = false;
	if (records.empty() || !params.context)
		return;
	// Closes the range of the last record. It is removed again at the end, since NewRecord expects
	// one start per record.
	batchStarts.push_back(static_cast<uint32_t>(entryCount));
	NGfx::SRenderContext &context = *params.context;
	// Saved before particle drawing changes it; groups use it and the context gets it back at the
	// end.
	groupCullMode = context.cullMode;
	context.Apply();
	if (params.loadLighting)
		params.loadLighting(context);
	if (params.passMode == TRANSP_PASS_STENCIL)
	{
		context.SetBlendMode(NGfx::BLEND_KEEP);
		context.SetDepthMode(NGfx::DEPTH_OFF);
		context.SetStencil(1, 0, -1);
		NGfx::SEffPureGeometry().Apply(context);
	}
	else
	{
		context.SetBlendMode(NGfx::BLEND_PREMULTIPLIED);
		context.SetDepthMode(NGfx::DEPTH_TEST);
		context.SetStencil(0, 0, -1);
	}
	if (CanDrawMerged())
	{
		drewMerged = true;
		DrawMerged(params);
	}
	else
		DrawByRecords(params);
	context.SetCullMode(groupCullMode);
	batchStarts.pop_back();
}
} // namespace NGScene
