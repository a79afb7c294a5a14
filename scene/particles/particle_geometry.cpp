#include "scene/particles/particle_geometry.h"

#include <algorithm>
#include <cstring>

#include "gfx/linear_buffer.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"
#include "scene/particle_animators.h"

namespace NGScene
{
uint32_t LightParticleColour(uint32_t particle, uint32_t light)
{
	const uint32_t alpha = particle >> 24;
	uint32_t result = 0;
	for (int shift = 0; shift < 32; shift += 8)
	{
		const uint32_t c = (((particle >> shift) & 255) * 256 + 255) >> 1;
		const uint32_t l = (((light >> shift) & 255) * 256 + 255) >> 1;
		const uint32_t m = shift == 24 ? 32767u : (alpha >> 1) * 256 + 255;
		const uint32_t channel = std::min<uint32_t>(255, ((((c * l) >> 16) * m) >> 16) >> 5);
		result |= channel << shift;
	}
	return result;
}

void CBaseParticlesGeometry::OpenForWriting(CParticleEffect *effect, int32_t quadsBefore, const SBound &bound, const SParticleLightCursor &cursor, uint32_t colour)
{
	if (vertices.empty())
		vertices.assign(PARTICLE_GEOMETRY_VERTICES * NGfx::LINEAR_BUFFER_STRIDE, 0);
	SRecord record;
	record.effect = effect;
	record.quadsBefore = quadsBefore;
	record.cursor = cursor;
	record.colour = colour;
	record.bound = bound;
	records.push_back(record);
	open = true;
}

void CBaseParticlesGeometry::CloseForWriting()
{
	open = false;
	pValue = nullptr;
}

void CBaseParticlesGeometry::WriteQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4])
{
	if (records.empty() || quadCount >= PARTICLE_GEOMETRY_QUADS)
		return;
	WriteVertices(vertices.data() + static_cast<size_t>(quadCount) * 4 * NGfx::LINEAR_BUFFER_STRIDE, corners, colour, uv);
	for (int i = 0; i < 4; ++i)
	{
		box.Add(corners[i]);
		wholeBox.Add(corners[i]);
	}
	++quadCount;
}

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
	pValue = nullptr;
	const int32_t count = quadCount * 4;
	if (count <= 0)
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
		const int32_t count = std::clamp(quads, 0, std::max(PARTICLE_GEOMETRY_QUADS - first, 0));
		range.indices = all.indices ? all.indices + static_cast<size_t>(first) * 6 : nullptr;
		range.triCount = range.indices ? count * 2 : 0;
		value.push_back(range);
		first += count;
	}
}

// --- Fixed function: position, lit colour, uv floats, two zero words ---

int32_t CTnLParticlesGeometry::GetVertexFormat() const { return NGfx::VERTEX_FORMAT_T2C1; }

void CTnLParticlesGeometry::WriteVertices(uint8_t *first, const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4])
{
	const uint32_t lit = LightParticleColour(colour, CurrentRecord().colour);
	// Only corners 1 and 3 give texture coordinates: the quad is an
	// axis-aligned rectangle of the texture.
	const float u1 = uv[1].u / 2048.0f, v1 = uv[1].v / 2048.0f;
	const float u3 = uv[3].u / 2048.0f, v3 = uv[3].v / 2048.0f;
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
	SParticleLightCursor &cursor = CurrentRecord().cursor;
	const int16_t x0 = cursor.x, y0 = cursor.y;
	const int16_t x1 = static_cast<int16_t>(x0 + cursor.du), y1 = static_cast<int16_t>(y0 + cursor.dv);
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
		vertex.tangent0 = colour;
		vertex.tangent1 = 0;
		std::memcpy(first + i * sizeof(vertex), &vertex, sizeof(vertex));
	}
	cursor.Step();
}
} // namespace NGScene
