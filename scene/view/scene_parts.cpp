#include "scene/view/scene_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/console_stream.h"
#include "gfx/linear_buffer.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x02662161, NGScene::CStaticPart)
REGISTER_CLASS(0x11791170, NGScene::CMeshCombiner)
// Our own id: an in-memory shape has no record to be built from.
REGISTER_CLASS(0x7E5C0001, NGScene::CShapeGeometry)
DEFINE_REGISTRATION_UNIT(SceneParts)

namespace NGScene
{
namespace
{
uint32_t PackNormal(CVec3 n)
{
	Normalize(&n);
	auto b = [](float f) {
		if (!(f == f))
			return 128u;
		return static_cast<uint32_t>(std::clamp(static_cast<int>(std::lround(f * 127.0f + 128.0f)), 0, 255));
	};
	return b(n.z) | (b(n.y) << 8) | (b(n.x) << 16) | (255u << 24);
}

void AddVertex(CObjectInfo *info, const CVec3 &position, const CVec3 &normal)
{
	info->positions.push_back(position);
	SPackedVertex vertex;
	vertex.normal = normal;
	info->packedVertices.push_back(vertex);
	info->positionMap.push_back(static_cast<uint16_t>(info->positions.size() - 1));
}

void BuildBox(CObjectInfo *info, const CVec3 &h)
{
	static const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
	for (int face = 0; face < 6; ++face)
	{
		const float sign = (face & 1) ? -1.0f : 1.0f;
		const int n = axes[face][2], a = axes[face][0], b = axes[face][1];
		const uint16_t first = static_cast<uint16_t>(info->positions.size());
		for (int corner = 0; corner < 4; ++corner)
		{
			float p[3], nv[3] = {0, 0, 0};
			const float hs[3] = {h.x, h.y, h.z};
			p[n] = sign * hs[n];
			p[a] = ((corner == 1 || corner == 2) ? 1.0f : -1.0f) * hs[a];
			p[b] = (corner >= 2 ? 1.0f : -1.0f) * hs[b] * sign;
			nv[n] = sign;
			AddVertex(info, CVec3(p[0], p[1], p[2]), CVec3(nv[0], nv[1], nv[2]));
		}
		info->triangles.push_back(STriangle(first, uint16_t(first + 1), uint16_t(first + 2)));
		info->triangles.push_back(STriangle(first, uint16_t(first + 2), uint16_t(first + 3)));
	}
}

void BuildSphere(CObjectInfo *info, float radius, int detail)
{
	const int rings = std::clamp(detail, 3, 64);
	const int segments = rings * 2;
	const float pi = 3.14159265f;
	for (int r = 0; r <= rings; ++r)
	{
		const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
		for (int s = 0; s <= segments; ++s)
		{
			const float phi = 2 * pi * static_cast<float>(s) / static_cast<float>(segments);
			const CVec3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
			AddVertex(info, n * radius, n);
		}
	}
	for (int r = 0; r < rings; ++r)
		for (int s = 0; s < segments; ++s)
		{
			const uint16_t a = static_cast<uint16_t>(r * (segments + 1) + s);
			const uint16_t b = static_cast<uint16_t>(a + segments + 1);
			info->triangles.push_back(STriangle(a, b, uint16_t(a + 1)));
			info->triangles.push_back(STriangle(uint16_t(a + 1), b, uint16_t(b + 1)));
		}
}
} // namespace

void CShapeGeometry::Recalc()
{
	CObjectInfo *info = new CObjectInfo;
	if (kind == SPHERE)
		BuildSphere(info, size.x, detail);
	else
		BuildBox(info, size);
	info->triangleCount = static_cast<int32_t>(info->triangles.size());
	pValue = info;
}

int CShapeGeometry::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &kind, 4, 1);
	saver.DataChunk(2, &size, 12, 1);
	saver.DataChunk(3, &detail, 4, 1);
	return 0;
}

SBound CStaticPart::GetWorldBound()
{
	CObjectInfo *info = GetGeometry();
	if (!info || info->positions.empty() || !IsValid(pTransform))
		return SBound();
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	const SHMatrix &m = pTransform->GetValue().forward;
	for (const CVec3 &p : info->positions)
	{
		const CVec3 w = m.TransformPoint(p).GetXYZ();
		lo = CVec3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
		hi = CVec3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
	}
	SBound b;
	b.centre = (lo + hi) * 0.5f;
	b.halfSize = (hi - lo) * 0.5f;
	b.radius = Length(b.halfSize);
	return b;
}

int CStaticPart::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &pGeometry);
	saver.AddObj(2, &pTransform);
	saver.DataChunk(3, &colour, 4, 1);
	return 0;
}

std::vector<SBlockPlace> PlaceInBlocks(const std::vector<int32_t> &vertexCounts, int32_t *blockCount)
{
	std::vector<SBlockPlace> places(vertexCounts.size());
	int32_t block = 0;
	int32_t used = 0;
	for (size_t i = 0; i < vertexCounts.size(); ++i)
	{
		const int32_t s = vertexCounts[i];
		if (s > MAX_BLOCK_VERTICES)
		{
			GetConsoleOut() << "scene: a part of " << s << " vertices needs more than 65,535 vertices of 16-bit indices; not drawn"
							<< CConsoleStream::EndLine;
			places[i].block = -1;
			continue;
		}
		if (used + s > MAX_BLOCK_VERTICES)
		{
			++block;
			used = 0;
		}
		places[i].block = block;
		places[i].firstVertex = used;
		used += s;
	}
	*blockCount = vertexCounts.empty() ? 0 : block + 1;
	return places;
}

void CMeshCombiner::AddPart(CStaticPart *part)
{
	parts.push_back(part);
	changed = true;
	boundValid = false;
}

SBound CMeshCombiner::GetBound()
{
	if (boundValid)
		return bound;
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	for (auto &part : parts)
	{
		if (!IsValid(part))
			continue;
		const SBound b = part->GetWorldBound();
		lo = CVec3(std::min(lo.x, b.centre.x - b.halfSize.x), std::min(lo.y, b.centre.y - b.halfSize.y), std::min(lo.z, b.centre.z - b.halfSize.z));
		hi = CVec3(std::max(hi.x, b.centre.x + b.halfSize.x), std::max(hi.y, b.centre.y + b.halfSize.y), std::max(hi.z, b.centre.z + b.halfSize.z));
	}
	bound = SBound();
	if (lo.x <= hi.x)
	{
		bound.centre = (lo + hi) * 0.5f;
		bound.halfSize = (hi - lo) * 0.5f;
		bound.radius = Length(bound.halfSize);
	}
	boundValid = true;
	return bound;
}

void CMeshCombiner::Update(CLightStateNode *lightState)
{
	if (lightState)
	{
		lightState->Refresh();
		if (lightState->GetVersion() != lightVersion)
		{
			lightVersion = lightState->GetVersion();
			changed = true;
		}
	}
	if (!changed)
		return;
	changed = false;
	static const SPerVertexLightState noLights;
	const SPerVertexLightState &state = lightState ? lightState->GetValue() : noLights;
	std::vector<int32_t> counts;
	for (auto &part : parts)
	{
		CObjectInfo *info = IsValid(part) ? part->GetGeometry() : nullptr;
		counts.push_back(info ? static_cast<int32_t>(info->packedVertices.size()) : 0);
	}
	int32_t blockCount = 0;
	const std::vector<SBlockPlace> places = PlaceInBlocks(counts, &blockCount);
	blocks.assign(static_cast<size_t>(blockCount), SBlock());
	vertices.clear();
	std::vector<CVec3> worldPositions;
	std::vector<uint32_t> normals, colours;
	std::vector<SVertexRecord> records;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		if (places[i].block < 0 || counts[i] == 0)
			continue;
		CStaticPart *part = parts[i].GetPtr();
		CObjectInfo *info = part->GetGeometry();
		const SHMatrix &m = part->GetTransform()->GetValue().forward;
		worldPositions.clear();
		for (const CVec3 &p : info->positions)
			worldPositions.push_back(m.TransformPoint(p).GetXYZ());
		const int n = counts[i];
		normals.resize(n);
		colours.assign(n, part->GetColour());
		records.assign(n, SVertexRecord());
		for (int v = 0; v < n; ++v)
			normals[v] = PackNormal(m.RotateVector(info->packedVertices[v].normal));
		SLitGeometry geometry;
		geometry.positions = worldPositions.data();
		geometry.positionCount = static_cast<int>(worldPositions.size());
		geometry.vertices = records.data();
		geometry.positionIndex = info->positionMap.data();
		geometry.normals = normals.data();
		geometry.vertexCount = n;
		geometry.colourStream = colours.data();
		std::vector<SShaderLitVertex> lit(n);
		if (!WriteShaderLitVertices(lit.data(), geometry, state, part->GetLighting(), part->GetWorldBound()))
			continue;
		SBlock &block = blocks[places[i].block];
		if (block.vertexCount == 0)
			block.firstVertex = static_cast<int32_t>(vertices.size());
		const size_t base = vertices.size();
		vertices.resize(base + n);
		// Both are plain 32-byte vertices; the lit layout is the one the program reads.
		std::memcpy(static_cast<void *>(&vertices[base]), lit.data(), n * sizeof(SShaderLitVertex));
		for (const STriangle &t : info->triangles)
		{
			if (t.i1 >= n || t.i2 >= n || t.i3 >= n)
				continue;
			const int32_t offset = static_cast<int32_t>(base) - block.firstVertex;
			block.indices.push_back(static_cast<uint16_t>(t.i1 + offset));
			block.indices.push_back(static_cast<uint16_t>(t.i2 + offset));
			block.indices.push_back(static_cast<uint16_t>(t.i3 + offset));
		}
		block.vertexCount += n;
	}
}

void CMeshCombiner::Draw(NGfx::SRenderContext &context)
{
	for (const SBlock &block : blocks)
	{
		if (block.vertexCount == 0 || block.indices.empty())
			continue;
		CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, block.vertexCount, true);
		NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
		if (!geometry)
			continue;
		void *data = buffer->Lock();
		if (!data)
		{
			buffer->Unlock();
			continue;
		}
		std::memcpy(data, &vertices[block.firstVertex], static_cast<size_t>(block.vertexCount) * sizeof(NGfx::SGeomVecFull));
		buffer->Unlock();
		NGfx::STriListRange range;
		range.indices = block.indices.data();
		range.triCount = static_cast<int32_t>(block.indices.size() / 3);
		context.DrawTriListsMasked(geometry, &range, 1, 1);
		context.FlushGeometry();
	}
}

int CMeshCombiner::Serialize(IBinSaver &saver)
{
	saver.AddObjVector(1, &parts);
	if (saver.IsReading())
	{
		changed = true;
		boundValid = false;
		lightVersion = 0;
	}
	return 0;
}
} // namespace NGScene
