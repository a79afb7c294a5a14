#include "scene/view/geometry_combiners.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fileio/bin_saver.h"
#include "gfx/gfx_device.h"
#include "gfx/linear_buffer.h"
#include "misc/class_registry.h"
#include "misc/grid_routines.h"

REGISTER_CLASS(0x02741133, NGScene::CPerMaterialCombiner)
REGISTER_CLASS(0x02741134, NGScene::CVBCombiner)
REGISTER_CLASS(0x02741135, NGScene::CIBCombiner)
// Our own id: the set of combiners a combined part draws its lightmapped parts through.
REGISTER_CLASS(0x7E5C7501, NGScene::CCombinerSet)
REGISTER_CLASS(0x02911170, NGScene::CMemGeometry)

namespace NGScene
{
namespace
{
uint32_t PointerWord(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

SHMatrix PartPlacement(CStaticPart *part)
{
	CFuncBase<SFBTransform> *transform = part->GetTransform();
	if (!IsValid(transform))
		return SHMatrix::Identity();
	transform->Refresh();
	return transform->GetValue().forward;
}

CObjectInfo *PartGeometry(CStaticPart *part)
{
	if (!IsValid(part) || !IsValid(part->GetGeometryNode()))
		return nullptr;
	part->GetGeometryNode()->Refresh();
	CObjectInfo *info = part->GetGeometry();
	return IsValidObject(info) ? info : nullptr;
}
} // namespace

uint32_t GetPartBatchKey(const CStaticPart *part)
{
	const float opacity = part->GetOpacity();
	uint32_t opacityBits = 0;
	std::memcpy(&opacityBits, &opacity, 4);
	return (PointerWord(part->GetLightmapTexture()) ^ static_cast<uint32_t>(part->GetMaterialParam()) ^ opacityBits) + PointerWord(part->GetMaterial());
}

void CPerMaterialCombiner::AddPart(CStaticPart *part)
{
	value.push_back(part);
	changed = 1;
}

void CPerMaterialCombiner::RemovePart(CStaticPart *part)
{
	for (size_t i = 0; i < value.size(); ++i)
		if (value[i].GetPtr() == part)
		{
			value.erase(value.begin() + static_cast<long>(i));
			changed = 1;
			return;
		}
}

void CPerMaterialCombiner::Recalc()
{
	changed = 0;
	if (value.size() < 4)
		return;
	// A stable radix sort of the indices, eight bits at a time from the lowest.
	std::vector<uint32_t> keys(value.size());
	for (size_t i = 0; i < value.size(); ++i)
		keys[i] = IsValid(value[i]) ? GetPartBatchKey(value[i]) : 0;
	std::vector<size_t> order(value.size()), next(value.size());
	for (size_t i = 0; i < order.size(); ++i)
		order[i] = i;
	for (int shift = 0; shift < 32; shift += 8)
	{
		std::array<size_t, 257> start{};
		for (size_t i : order)
			++start[((keys[i] >> shift) & 255) + 1];
		for (size_t b = 1; b < start.size(); ++b)
			start[b] += start[b - 1];
		for (size_t i : order)
			next[start[(keys[i] >> shift) & 255]++] = i;
		order.swap(next);
	}
	nstl::vector<CPtr<CStaticPart>> sorted;
	for (size_t i : order)
		sorted.push_back(value[i]);
	value = sorted;
}

int CPerMaterialCombiner::Serialize(IBinSaver &saver)
{
	saver.AddPtrVector(1, &value);
	saver.Add(5, &changed);
	return 0;
}

bool SPartVersions::Refresh(const nstl::vector<CPtr<CStaticPart>> &parts)
{
	bool moved = versions.size() != parts.size() * 2;
	versions.resize(parts.size() * 2, 0);
	for (size_t i = 0; i < parts.size(); ++i)
	{
		CStaticPart *part = parts[i].GetPtr();
		CVersioningBase *nodes[2] = {IsValid(part) ? part->GetGeometryNode() : nullptr, IsValid(part) ? part->GetTransform() : nullptr};
		for (int k = 0; k < 2; ++k)
		{
			const int32_t version = IsValid(nodes[k]) ? (nodes[k]->Refresh(), nodes[k]->GetVersion()) : 0;
			if (version != versions[i * 2 + k])
			{
				versions[i * 2 + k] = version;
				moved = true;
			}
		}
	}
	return moved;
}

bool CVBCombiner::NeedUpdate()
{
	if (!IsValid(pCombiner))
		return false;
	bool changed = false;
	if (IsValid(pLighting))
	{
		pLighting->Refresh();
		changed = pLighting->GetVersion() != lightingVersion;
		lightingVersion = pLighting->GetVersion();
	}
	pCombiner->Refresh();
	changed = pCombiner->GetVersion() != combinerVersion || changed;
	combinerVersion = pCombiner->GetVersion();
	changed = parts.Refresh(pCombiner->GetValue()) || changed;
	return changed;
}

void CVBCombiner::Recalc()
{
	pValue = nullptr;
	vertices.clear();
	spheres.clear();
	bound = SBound();
	if (!IsValid(pCombiner))
		return;
	pCombiner->Refresh();
	static const SPerVertexLightState noLights;
	const SPerVertexLightState &state = IsValid(pLighting) ? pLighting->GetValue() : noLights;
	const nstl::vector<CPtr<CStaticPart>> &list = pCombiner->GetValue();
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	std::vector<SShaderLitVertex> lit;
	for (const CPtr<CStaticPart> &pointer : list)
	{
		CStaticPart *part = pointer.GetPtr();
		CObjectInfo *info = PartGeometry(part);
		const size_t count = info ? info->packedVertices.size() : 0;
		lit.assign(count, SShaderLitVertex());
		SBound partBound;
		// A part the writer refuses still takes its place, unlit, so that the
		// index combiner's blocks and offsets stay those of these vertices.
		if (count > 0 && !WritePartLitVertices(part, *info, state, lit.data(), &partBound))
		{
			const SHMatrix placement = PartPlacement(part);
			for (size_t v = 0; v < count; ++v)
			{
				const uint16_t position = v < info->positionMap.size() ? info->positionMap[v] : 0;
				const CVec3 p = position < info->positions.size() ? placement.TransformPoint(info->positions[position]).GetXYZ() : CVec3(0, 0, 0);
				lit[v].x = p.x;
				lit[v].y = p.y;
				lit[v].z = p.z;
			}
		}
		CVec3 partLo(1e38f, 1e38f, 1e38f), partHi(-1e38f, -1e38f, -1e38f);
		for (const SShaderLitVertex &v : lit)
		{
			partLo = CVec3(std::min(partLo.x, v.x), std::min(partLo.y, v.y), std::min(partLo.z, v.z));
			partHi = CVec3(std::max(partHi.x, v.x), std::max(partHi.y, v.y), std::max(partHi.z, v.z));
		}
		const size_t first = vertices.size();
		vertices.resize(first + count);
		// Both are plain 32-byte vertices; the lit layout is the one the programs read.
		if (count > 0)
			std::memcpy(static_cast<void *>(&vertices[first]), lit.data(), count * sizeof(SShaderLitVertex));
		if (count == 0)
		{
			spheres.push_back(CVec4(0, 0, 0, 0));
			continue;
		}
		const CVec3 centre = (partLo + partHi) * 0.5f;
		spheres.push_back(CVec4(centre, Length(partHi - partLo) * 0.5f));
		lo = CVec3(std::min(lo.x, partLo.x), std::min(lo.y, partLo.y), std::min(lo.z, partLo.z));
		hi = CVec3(std::max(hi.x, partHi.x), std::max(hi.y, partHi.y), std::max(hi.z, partHi.z));
	}
	if (vertices.empty())
		return;
	bound.centre = (lo + hi) * 0.5f;
	bound.halfSize = (hi - lo) * 0.5f;
	bound.radius = Length(bound.halfSize);
	const int32_t count = static_cast<int32_t>(vertices.size());
	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, count, false);
	if (!buffer)
		buffer = NGfx::GetTriList(NGfx::BUFFER_KIND_FULL, count, true);
	NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
	if (!geometry)
		return;
	void *data = buffer->Lock();
	if (data)
		std::memcpy(data, vertices.data(), vertices.size() * sizeof(NGfx::SGeomVecFull));
	buffer->Unlock();
	if (data)
		pValue = geometry;
}

int CVBCombiner::Serialize(IBinSaver &saver)
{
	saver.DataChunk(2, &bound, 28, 1);
	nstl::vector<CVec4> saved(spheres.begin(), spheres.end());
	saver.Add(3, &saved);
	if (saver.IsReading())
		spheres.assign(saved.begin(), saved.end());
	saver.AddObj(4, &pCombiner);
	saver.DataChunk(5, &index, 4, 1);
	saver.AddObj(6, &pLighting);
	if (saver.IsReading())
	{
		combinerVersion = 0;
		lightingVersion = 0;
	}
	return 0;
}

bool CIBCombiner::NeedUpdate()
{
	if (!IsValid(pCombiner))
		return false;
	pCombiner->Refresh();
	bool changed = pCombiner->GetVersion() != combinerVersion;
	combinerVersion = pCombiner->GetVersion();
	changed = parts.Refresh(pCombiner->GetValue()) || changed;
	return changed;
}

void CIBCombiner::Recalc()
{
	value.clear();
	indices.clear();
	if (!IsValid(pCombiner))
		return;
	pCombiner->Refresh();
	const nstl::vector<CPtr<CStaticPart>> &list = pCombiner->GetValue();
	// Where each part's triangles start; pointers are taken once the indices stop growing.
	std::vector<size_t> firsts;
	int32_t block = 0;
	int32_t placed = 0;
	for (const CPtr<CStaticPart> &pointer : list)
	{
		CObjectInfo *info = PartGeometry(pointer.GetPtr());
		const int32_t count = info ? static_cast<int32_t>(std::min(info->packedVertices.size(), info->positionMap.size())) : 0;
		NGfx::STriListRange range;
		firsts.push_back(indices.size());
		if (count > 0 && count <= MAX_BLOCK_VERTICES)
		{
			if (count + placed > MAX_BLOCK_VERTICES)
			{
				block += placed;
				placed = 0;
			}
			const bool remap = set == 0 && info->firstVertexMap.size() == info->packedVertices.size();
			for (const STriangle &t : info->triangles)
			{
				uint16_t a = t.i1, b = t.i2, c = t.i3;
				if (a >= count || b >= count || c >= count)
					continue;
				if (remap)
				{
					a = info->firstVertexMap[a];
					b = info->firstVertexMap[b];
					c = info->firstVertexMap[c];
					if (a == b || b == c || a == c)
						continue;
				}
				indices.push_back(static_cast<uint16_t>(a + placed));
				indices.push_back(static_cast<uint16_t>(b + placed));
				indices.push_back(static_cast<uint16_t>(c + placed));
			}
			range.triCount = static_cast<int32_t>((indices.size() - firsts.back()) / 3);
			range.vertexOffset = block;
		}
		// Every part's vertices stand in the vertex combiner, drawn or not.
		if (count > MAX_BLOCK_VERTICES)
		{
			block += placed + count;
			placed = 0;
		}
		else
			placed += count;
		value.push_back(range);
	}
	for (size_t i = 0; i < value.size(); ++i)
		value[i].indices = indices.empty() ? nullptr : indices.data() + firsts[i];
}

int CIBCombiner::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pCombiner);
	saver.DataChunk(4, &set, 4, 1);
	if (saver.IsReading())
		combinerVersion = 0;
	return 0;
}
CCombinerSet::CCombinerSet(CFuncBase<SPerVertexLightState> *lighting)
	: pCombiner(new CPerMaterialCombiner), pVertices(new CVBCombiner(pCombiner, 0, lighting))
{
	pTriangles[0] = new CIBCombiner(pCombiner, 0);
	pTriangles[1] = new CIBCombiner(pCombiner, 1);
	triple.nodes[0] = pVertices.GetPtr();
	triple.nodes[1] = pTriangles[0].GetPtr();
	triple.nodes[2] = pTriangles[1].GetPtr();
}
void CMemGeometry::Recalc()
{
	pValue = nullptr;
	if (positions.empty())
		return;
	const int32_t count = static_cast<int32_t>(positions.size());
	CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(NGfx::IsFixedFunctionOnly() ? NGfx::BUFFER_KIND_T2C1 : NGfx::BUFFER_KIND_FULL, count, true);
	NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
	uint8_t *data = geometry ? static_cast<uint8_t *>(buffer->Lock()) : nullptr;
	if (!data)
	{
		if (geometry)
			buffer->Unlock();
		return;
	}
	constexpr size_t VERTEX_BYTES = 32;
	std::memset(data, 0, positions.size() * VERTEX_BYTES);
	for (size_t i = 0; i < positions.size(); ++i)
		std::memcpy(data + i * VERTEX_BYTES, &positions[i], sizeof(CVec3));
	buffer->Unlock();
	pValue = geometry;
}

int CMemGeometry::Serialize(IBinSaver &saver)
{
	saver.Add(2, &positions);
	return 0;
}
} // namespace NGScene
