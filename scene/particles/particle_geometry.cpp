/*
 * Gathers particle quads as vertex bytes in ordinary memory and turns them into geometry for
 * drawing. A writer opens a record, writes quads, takes the sphere around them and closes; Recalc
 * then copies the bytes into a buffer obtained from NGfx. Two vertex layouts plug in through
 * WriteVertices: one bakes the light into the colour, the other stores light coordinates taken
 * from the record's cursor. A separate node cuts one shared index list into a triangle range per
 * entry of its quad counts. The vertex bytes are saved, the built geometry is not.
 */
#include "scene/particles/particle_geometry.h"

#include <algorithm>
#include <cstring>

#include "fileio/bin_saver.h"
#include "gfx/linear_buffer.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"
#include "misc/class_registry.h"
#include "scene/particle_animators.h"

REGISTER_CLASS(NGScene::CParticlesTriList::CLASS_ID, NGScene::CParticlesTriList)
REGISTER_CLASS(NGScene::CShaderParticlesGeometry::CLASS_ID, NGScene::CShaderParticlesGeometry)
REGISTER_CLASS(NGScene::CTnLParticlesGeometry::CLASS_ID, NGScene::CTnLParticlesGeometry)
// The effects' set-up names this unit, so that the game links the registrations.
DEFINE_REGISTRATION_UNIT(SceneParticleGeometry)

namespace NGScene
{
namespace
{
// The saver is given nstl vectors while the geometry works on std ones, so each save or load goes
// through a copy.
template <class T> nstl::vector<T> ToSaved(const std::vector<T> &values) { return nstl::vector<T>(values.begin(), values.end()); }
template <class T> std::vector<T> FromSaved(const nstl::vector<T> &values) { return std::vector<T>(values.begin(), values.end()); }

int SerializeCursor(IBinSaver &saver, SParticleLightCursor *cursor)
{
	saver.Add(1, &cursor->blockWidth);
	saver.Add(2, &cursor->blockHeight);
	saver.Add(3, &cursor->x);
	saver.Add(4, &cursor->y);
	saver.Add(5, &cursor->du);
	saver.Add(6, &cursor->dv);
	saver.Add(7, &cursor->stepX);
	saver.Add(8, &cursor->stepY);
	saver.Add(9, &cursor->blockStepX);
	saver.Add(10, &cursor->blockStepY);
	saver.Add(11, &cursor->wrapX);
	return 0;
}
} // namespace

// Multiplies particle and light per channel and scales red, green and blue by the particle's
// alpha; the alpha channel itself skips that factor. Channels are widened to 15 bits, so the
// products fit in 32 bits. Example at full alpha: particle 255 gives c = 32767, light 128 gives l
// = 16511, their product shifted is 8255, times m it is 4127, and the last shift gives 128.
uint32_t LightParticleColour(uint32_t particle, uint32_t light)
{
	const uint32_t alpha = particle >> 24;
	uint32_t result = 0;
	for (int shift = 0; shift < 32; shift += 8)
	{
		const uint32_t c = (((particle >> shift) & 255) * 256 + 255) >> 1;
		const uint32_t l = (((light >> shift) & 255) * 256 + 255) >> 1;
		// Alpha 255 gives 127 * 256 + 255 = 32767, the same factor as the alpha channel gets.
		// Alpha 0 still gives 255, so a full white channel ends at 1 and not at 0.
		const uint32_t m = shift == 24 ? 32767u : (alpha >> 1) * 256 + 255;
		const uint32_t channel = std::min<uint32_t>(255, ((((c * l) >> 16) * m) >> 16) >> 5);
		result |= channel << shift;
	}
	return result;
}

void CBaseParticlesGeometry::OpenForWriting(CParticleEffect *effect, int32_t quadsBefore, const SBound &bound, const SParticleLightCursor &cursor, uint32_t colour)
{
	// A loaded geometry holds only the quads it had written.
	if (vertices.size() < size_t(PARTICLE_GEOMETRY_VERTICES) * NGfx::LINEAR_BUFFER_STRIDE)
		vertices.resize(size_t(PARTICLE_GEOMETRY_VERTICES) * NGfx::LINEAR_BUFFER_STRIDE, 0);
	SRecord record;
	record.effect = effect;
	record.quadsBefore = quadsBefore;
	record.cursor = cursor;
	record.colour = colour;
	record.bound = bound;
	// Quads written from now on belong to this record, so it must be added before the first
	// WriteQuad.
	records.push_back(record);
	open = true;
}

void CBaseParticlesGeometry::CloseForWriting()
{
	open = false;
	// Drops the geometry built from the earlier bytes, so that the new quads are not missed.
	pValue = nullptr;
}

void CBaseParticlesGeometry::WriteQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4])
{
	// Without a record there is no light or cursor to write with, and a quad beyond the capacity
	// would run past the array. Such quads are dropped without a message.
	if (records.empty() || quadCount >= PARTICLE_GEOMETRY_QUADS)
		return;
	// A quad takes four vertices: quad 3 starts at vertex 12, that is 12 strides into the array.
	WriteVertices(vertices.data() + static_cast<size_t>(quadCount) * 4 * NGfx::LINEAR_BUFFER_STRIDE, corners, colour, uv);
	for (int i = 0; i < 4; ++i)
	{
		box.Add(corners[i]);
		wholeBox.Add(corners[i]);
	}
	++quadCount;
}

// Ends the box of the quads written since the last call: its sphere is stored and the box starts
// empty again, while wholeBox keeps growing over all quads. Call it once after the quads it should
// cover, or the next sphere will include them.
CVec4 CBaseParticlesGeometry::TakeBoxSphere()
{
	const SBound bound = box.GetBound();
	const CVec4 sphere(bound.centre.x, bound.centre.y, bound.centre.z, bound.radius);
	recordBounds.push_back(sphere);
	box = SBox();
	return sphere;
}

void CBaseParticlesGeometry::Recalc()
{
	// Cleared first, so that each early return below leaves no geometry rather than an outdated
	// one.
	pValue = nullptr;
	const int32_t count = quadCount * 4;
	if (count <= 0 || size_t(count) * NGfx::LINEAR_BUFFER_STRIDE > vertices.size())
		return;
	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(GetVertexFormat(), count, true);
	NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
	if (!geometry)
		return;
	if (void *bytes = buffer->Lock())
	{
		std::memcpy(bytes, vertices.data(), static_cast<size_t>(count) * NGfx::LINEAR_BUFFER_STRIDE);
		buffer->Unlock();
	}
	pValue = geometry;
}

// The effect pointer is not written. The cursor has a chunk of its own, so its numbers 1 to 11
// cannot clash with the record's.
int CBaseParticlesGeometry::SRecord::Serialize(IBinSaver &saver)
{
	saver.Add(3, &quadsBefore);
	if (saver.StartChunk(4, 1))
	{
		SerializeCursor(saver, &cursor);
		saver.FinishChunk();
	}
	saver.Add(5, &colour);
	// The bound is stored as raw memory, so a change to the layout of SBound changes the saved
	// format.
	saver.DataChunk(7, &bound, sizeof(SBound), 1);
	return 0;
}

int CBaseParticlesGeometry::Serialize(IBinSaver &saver)
{
	nstl::vector<SRecord> savedRecords = ToSaved(records);
	nstl::vector<CVec4> savedBounds = ToSaved(recordBounds);
	// Only the bytes of written quads are saved, not the whole array; OpenForWriting grows it
	// again after a load. The clamp and the min keep the end iterator inside the array.
	const size_t written = size_t(std::clamp(quadCount, 0, PARTICLE_GEOMETRY_QUADS)) * 4 * NGfx::LINEAR_BUFFER_STRIDE;
	nstl::vector<uint8_t> savedVertices(vertices.begin(), vertices.begin() + std::min(written, vertices.size()));
	saver.Add(3, &savedRecords);
	saver.Add(4, &savedBounds);
	saver.Add(5, &quadCount);
	saver.DataChunk(6, &wholeBox, sizeof(SBox), 1);
	saver.DataChunk(7, &box, sizeof(SBox), 1);
	saver.Add(8, &savedVertices);
	if (saver.IsReading())
	{
		records = FromSaved(savedRecords);
		recordBounds = FromSaved(savedBounds);
		vertices = FromSaved(savedVertices);
		open = false;
		// Quads the stored bytes do not hold are not drawn: a damaged save
		// gives an empty geometry.
		if (quadCount < 0 || quadCount > PARTICLE_GEOMETRY_QUADS || size_t(quadCount) * 4 * NGfx::LINEAR_BUFFER_STRIDE != vertices.size())
		{
			quadCount = 0;
			vertices.clear();
		}
		pValue = nullptr;
	}
	return 0;
}

int CTnLParticlesGeometry::Serialize(IBinSaver &saver)
{
	// The base part is nested in chunk 1, which leaves the numbers from 2 on free for this class.
	if (saver.StartChunk(1, 1))
	{
		CBaseParticlesGeometry::Serialize(saver);
		saver.FinishChunk();
	}
	saver.DataChunk(2, &frame, sizeof(SCameraFrame), 1);
	return 0;
}

int CShaderParticlesGeometry::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		CBaseParticlesGeometry::Serialize(saver);
		saver.FinishChunk();
	}
	saver.DataChunk(2, &frame, sizeof(SCameraFrame), 1);
	saver.Add(3, &normal);
	return 0;
}

int CParticlesTriList::Serialize(IBinSaver &saver)
{
	nstl::vector<int32_t> saved = ToSaved(recordQuads);
	saver.Add(2, &saved);
	if (saver.IsReading())
	{
		recordQuads = FromSaved(saved);
		// Only the counts are saved. The ranges point into an index list in memory and have to be
		// made anew after a load.
		changed = true;
	}
	return 0;
}

void CParticlesTriList::Recalc()
{
	changed = false;
	value.clear();
	// Quad q of the shared list is the triangles (4q, 4q+1, 4q+2), (4q, 4q+2, 4q+3).
	const NGfx::STriListRange all = NGfx::GetQuadTriangles(PARTICLE_GEOMETRY_QUADS);
	int32_t first = 0;
	for (int32_t quads : recordQuads)
	{
		NGfx::STriListRange range;
		// Negative counts become 0 and the sum stops at the capacity. Counts 3 and 2 give ranges
		// starting at index 0 and 18 with 6 and 4 triangles.
		const int32_t count = std::clamp(quads, 0, std::max(PARTICLE_GEOMETRY_QUADS - first, 0));
		range.indices = all.indices ? all.indices + static_cast<size_t>(first) * 6 : nullptr;
		range.triCount = range.indices ? count * 2 : 0;
		// Empty ranges are added too, so entry i of the value still matches entry i of
		// recordQuads.
		value.push_back(range);
		first += count;
	}
}

// --- Fixed function: position, lit colour, uv floats, two zero words ---

int32_t CTnLParticlesGeometry::GetVertexFormat() const { return NGfx::VERTEX_FORMAT_T2C1; }

void CTnLParticlesGeometry::WriteVertices(uint8_t *first, const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4])
{
	// The light is multiplied in once for the whole quad, so a later change of the record's colour
	// does not reach quads already written.
	const uint32_t lit = LightParticleColour(colour, CurrentRecord().colour);
	// Only corners 1 and 3 give texture coordinates: the quad is an
	// axis-aligned rectangle of the texture.
	const float u1 = uv[1].u / 2048.0f, v1 = uv[1].v / 2048.0f;
	const float u3 = uv[3].u / 2048.0f, v3 = uv[3].v / 2048.0f;
	// With uv[1] = (0, 2048) and uv[3] = (1024, 0) the corners get (0.5, 1), (0, 1), (0, 0) and
	// (0.5, 0).
	const CVec2 tex[4] = {CVec2(u3, v1), CVec2(u1, v1), CVec2(u1, v3), CVec2(u3, v3)};
	for (int i = 0; i < 4; ++i)
	{
		NGfx::SGeomVecT2C1 vertex;
		vertex.pos = corners[i];
		vertex.color = lit;
		vertex.tex1 = tex[i];
		vertex.tex2 = CVec2(0, 0);
		std::memcpy(first + i * sizeof(vertex), &vertex, sizeof(vertex));
	}
}

// --- Shaders: position, normal, uv and light uv as int16, colour ---

int32_t CShaderParticlesGeometry::GetVertexFormat() const { return NGfx::VERTEX_FORMAT_FULL; }

void CShaderParticlesGeometry::WriteVertices(uint8_t *first, const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4])
{
	// Taken by reference: the step at the end must advance the record's own cursor, not a copy.
	SParticleLightCursor &cursor = CurrentRecord().cursor;
	const int16_t x0 = cursor.x, y0 = cursor.y;
	const int16_t x1 = static_cast<int16_t>(x0 + cursor.du), y1 = static_cast<int16_t>(y0 + cursor.dv);
	// With the cursor at (10, 20) and du = dv = 4 the corners get (10, 24), (14, 24), (14, 20) and
	// (10, 20).
	const int16_t light[4][2] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
	for (int i = 0; i < 4; ++i)
	{
		NGfx::SGeomVecFull vertex;
		vertex.pos = corners[i];
		vertex.normal = normal;
		vertex.tex1[0] = uv[i].u;
		vertex.tex1[1] = uv[i].v;
		vertex.tex2[0] = light[i][0];
		vertex.tex2[1] = light[i][1];
		// The particle's colour travels unlit in the tangent0 field; the light is reached through
		// tex2 instead.
		vertex.tangent0 = colour;
		vertex.tangent1 = 0;
		std::memcpy(first + i * sizeof(vertex), &vertex, sizeof(vertex));
	}
	// One step per quad, after its coordinates are used, so that the next quad gets the next
	// place.
	cursor.Step();
}
} // namespace NGScene
