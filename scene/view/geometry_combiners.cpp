/*
 * Turns a list of parts into one vertex buffer and matching triangle lists, and rebuilds them only
 * when something they depend on has a new version. Refreshing a vertex or index combiner refreshes
 * the shared part list, which sorts itself, and a watch, which polls the parts' nodes and clears
 * the caches of parts whose nodes changed. The position in the part list ties the results
 * together: spheres, triangle ranges and watch owners all follow it. Both combiners must therefore
 * walk the same order and leave room for the same vertices, even for parts that draw nothing.
 */
#include "scene/view/geometry_combiners.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fileio/bin_saver.h"
#include "gfx/linear_buffer.h"
#include "misc/class_registry.h"
#include "misc/grid_routines.h"
#include "misc/nstl/hash_map.h"
#include "scene/scene_registration.h"

REGISTER_CLASS(0x02741133, NGScene::CPerMaterialCombiner)
REGISTER_CLASS(0x02741134, NGScene::CVBCombiner)
REGISTER_CLASS(0x02741135, NGScene::CIBCombiner)
REGISTER_CLASS(0x2013EC82, NGScene::CAnimationWatch)
// Our own id: the set of combiners a combined part draws its lightmapped parts through.
REGISTER_CLASS(0x7E5C7501, NGScene::CCombinerSet)

namespace NGScene
{
namespace
{
// Keeps the low 32 bits of an address. Two objects may share them where pointers are wider; in the
// sort that only mixes their parts, it does not lose any.
uint32_t PointerWord(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

SHMatrix PartPlacement(CStaticPart *part)
{
	CFuncBase<SFBTransform> *transform = part->GetTransform();
	if (!IsValid(transform))
		return SHMatrix::Identity();
	// The node is refreshed before its value is read, or the part would be placed by an outdated
	// transform.
	transform->Refresh();
	return transform->GetValue().forward;
}

// A part the writer refuses still takes its place, unlit, so that the index
// combiner's blocks and offsets stay those of these vertices.
void WriteCombinedVertices(CStaticPart *part, const CObjectInfo &info, const SPerVertexLightState &state, SShaderLitVertex *lit)
{
	SBound partBound;
	if (WritePartLitVertices(part, info, state, lit, &partBound))
		return;
	const SHMatrix placement = PartPlacement(part);
	for (size_t v = 0; v < info.packedVertices.size(); ++v)
	{
		// A vertex without a map entry falls back to position 0, and one whose position does not
		// exist goes to the origin. The other fields keep the defaults the caller filled in.
		const uint16_t position = v < info.positionMap.size() ? info.positionMap[v] : 0;
		const CVec3 p = position < info.positions.size() ? placement.TransformPoint(info.positions[position]).GetXYZ() : CVec3(0, 0, 0);
		lit[v].x = p.x;
		lit[v].y = p.y;
		lit[v].z = p.z;
	}
}

// Brings the geometry node up to date before reading it. Null stands for a dead part, a part
// without a node or one without geometry, and both combiners take it as zero vertices.
CObjectInfo *PartGeometry(CStaticPart *part)
{
	if (!IsValid(part) || !IsValid(part->GetGeometryNode()))
		return nullptr;
	part->GetGeometryNode()->Refresh();
	CObjectInfo *info = part->GetGeometry();
	return IsValidObject(info) ? info : nullptr;
}
} // namespace

void AppendPartTriangles(const std::vector<STriangle> &triangles, int32_t firstVertex, bool twoSided, std::vector<uint16_t> *indices)
{
	// Triangle (0, 1, 2) with first vertex 10 gives 10, 12, 11 and then 10, 11, 12. The sums are
	// cut to 16 bits, so the caller must keep them within 65535.
	if (twoSided)
		for (const STriangle &t : triangles)
			indices->insert(indices->end(), {static_cast<uint16_t>(t.i1 + firstVertex), static_cast<uint16_t>(t.i3 + firstVertex),
												static_cast<uint16_t>(t.i2 + firstVertex)});
	for (const STriangle &t : triangles)
		indices->insert(indices->end(), {static_cast<uint16_t>(t.i1 + firstVertex), static_cast<uint16_t>(t.i2 + firstVertex),
											static_cast<uint16_t>(t.i3 + firstVertex)});
}

uint32_t GetPartBatchKey(const CStaticPart *part)
{
	const float opacity = part->GetOpacity();
	uint32_t opacityBits = 0;
	// Takes the float's bits, not its rounded value, so the slightest difference in opacity gives
	// another key. As addresses go into the key too, the order of the groups can differ from run
	// to run.
	std::memcpy(&opacityBits, &opacity, 4);
	return (PointerWord(part->GetLightmapTexture()) ^ static_cast<uint32_t>(part->GetMaterialParam()) ^ opacityBits) + PointerWord(part->GetMaterial());
}

// The watches are made when first asked for, not by the constructor: the
// watches point back at their combiner, so a pair made by the reset in place
// that destroys a combiner's contents would keep its memory for ever.
CAnimationWatch *CPerMaterialCombiner::GetWatch(bool withAnimation) const
{
	CObj<CAnimationWatch> &watch = withAnimation ? watchA : watchB;
	if (!watch)
		watch = new CAnimationWatch(const_cast<CPerMaterialCombiner *>(this), withAnimation);
	return watch.GetPtr();
}

void CPerMaterialCombiner::AddPart(CStaticPart *part)
{
	// Duplicates are not looked for: a part added twice is listed twice, and RemovePart takes out
	// only the first entry.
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

bool CPerMaterialCombiner::DropDeadParts()
{
	const size_t held = value.size();
	// The index stays put after an erase, because the next part has moved into that place.
	for (size_t i = 0; i < value.size();)
		if (IsValid(value[i]))
			++i;
		else
			value.erase(value.begin() + static_cast<long>(i));
	if (value.size() == held)
		return false;
	changed = 1;
	return true;
}

void CPerMaterialCombiner::Recalc()
{
	// Cleared ahead of the early return, or a list of fewer than four parts would ask for an
	// update at every refresh.
	changed = 0;
	if (value.size() < 4)
		return;
	// A stable radix sort of the indices, eight bits at a time from the lowest.
	std::vector<uint32_t> keys(value.size());
	// Keys are read once before sorting, so all four passes see the same values; dead parts get 0
	// and move to the front.
	for (size_t i = 0; i < value.size(); ++i)
		keys[i] = IsValid(value[i]) ? GetPartBatchKey(value[i]) : 0;
	std::vector<size_t> order(value.size()), next(value.size());
	for (size_t i = 0; i < order.size(); ++i)
		order[i] = i;
	for (int shift = 0; shift < 32; shift += 8)
	{
		// Counts are stored one place up, so that after summing, start[d] is the first slot for
		// digit d. Digits 2, 0, 2 give start[0] = 0 and start[2] = 1: the 0 goes to slot 0, the
		// two 2s to slots 1 and 2 in their old order. Later passes depend on that stability.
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
	saver.AddObj(3, &watchA);
	saver.AddObj(4, &watchB);
	saver.Add(5, &changed);
	return 0;
}

void CAnimationWatch::AddNode(CVersioningBase *node)
{
	// Version 0 means not seen yet: unless GatherNodes restores an older entry, a node with any
	// other version counts as changed at the next check.
	if (IsValid(node))
		nodes.push_back(SWatched{node, 0});
}

void CAnimationWatch::GatherNodes()
{
	nstl::vector<SWatched> old;
	old.swap(nodes);
	owners.clear();
	const nstl::vector<CPtr<CStaticPart>> &parts = pCombiner->GetValue();
	for (size_t i = 0; i < parts.size(); ++i)
	{
		if (IsValid(parts[i]))
			parts[i]->AddWatchedNodes(this, withAnimation != 0);
		// Gives every node this part has just added the part's index. If part 0 adds two nodes,
		// part 1 none and part 2 one, owners becomes 0, 0, 2.
		while (owners.size() < nodes.size())
			owners.push_back(static_cast<int32_t>(i));
	}
	// A node watched before keeps the version seen, so that a part merely
	// joined by another is not rebuilt.
	nstl::hash_map<const CVersioningBase *, int32_t> seen;
	for (size_t k = 0; k < old.size(); ++k)
		seen[old[k].node.GetPtr()] = old[k].version;
	for (SWatched &watched : nodes)
	{
		auto found = seen.find(watched.node.GetPtr());
		if (found != seen.end())
			watched.version = found->second;
	}
}

bool CAnimationWatch::NeedUpdate()
{
	if (!IsValid(pCombiner))
		return false;
	pCombiner->Refresh();
	// Owners are indices into the part list, so any new version of the list, even a mere
	// reordering, has to renew them before the loop below uses them.
	if (pCombiner->GetVersion() != combinerVersion)
	{
		combinerVersion = pCombiner->GetVersion();
		GatherNodes();
	}
	bool changed = false;
	const nstl::vector<CPtr<CStaticPart>> &parts = pCombiner->GetValue();
	// The loop does not stop at the first change, since every part with a changed node must lose
	// its caches. A node handed in by two parts has two entries and so clears both.
	for (size_t k = 0; k < nodes.size(); ++k)
	{
		SWatched &watched = nodes[k];
		if (!IsValid(watched.node))
			continue;
		watched.node->Refresh();
		if (watched.node->GetVersion() == watched.version)
			continue;
		watched.version = watched.node->GetVersion();
		const size_t owner = static_cast<size_t>(owners[k]);
		if (owner < parts.size() && IsValid(parts[owner]))
			parts[owner]->ClearCaches();
		changed = true;
	}
	return changed;
}

int CAnimationWatch::SWatched::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &node);
	saver.DataChunk(2, &version, 4, 1);
	return 0;
}

int CAnimationWatch::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pCombiner);
	saver.AddVector(3, &nodes);
	saver.AddRawVector(4, &owners);
	saver.Add(5, &withAnimation);
	if (saver.IsReading())
	{
		// Owners must name one part per node; anything else is gathered again.
		if (owners.size() != nodes.size())
		{
			nodes.clear();
			owners.clear();
		}
		// Makes the next check gather the nodes again as soon as the combiner's version is not 0.
		combinerVersion = 0;
	}
	return 0;
}

int SCombinedBounds::Serialize(IBinSaver &saver)
{
	// The bound is saved as 28 raw bytes, so its layout in memory is part of the saved format.
	saver.DataChunk(2, &bound, 28, 1);
	nstl::vector<CVec4> saved(spheres.begin(), spheres.end());
	saver.Add(3, &saved);
	if (saver.IsReading())
		spheres.assign(saved.begin(), saved.end());
	return 0;
}

CVBCombiner::CVBCombiner(CPerMaterialCombiner *combiner, int32_t settled, CFuncBase<SPerVertexLightState> *lighting)
	: pCombiner(combiner), settled(settled), pWatch(combiner ? combiner->GetWatch(true) : nullptr), pLighting(lighting)
{
}

bool CVBCombiner::NeedUpdate()
{
	if (!IsValid(pCombiner))
		return false;
	bool lightingChanged = false;
	if (IsValid(pLighting))
	{
		// All three versions are noted in the same call, so that several changes at once lead to a
		// single rebuild.
		pLighting->Refresh();
		lightingChanged = pLighting->GetVersion() != lightingVersion;
		lightingVersion = pLighting->GetVersion();
	}
	pCombiner->Refresh();
	// New light: every part's vertices are lit again.
	if (lightingChanged)
		for (const CPtr<CStaticPart> &part : pCombiner->GetValue())
			if (IsValid(part))
				part->GetVertexCache().clear();
	bool changed = pCombiner->GetVersion() != combinerVersion;
	combinerVersion = pCombiner->GetVersion();
	// Refreshing the watch is also what clears the caches of parts that moved or deformed. It has
	// to happen before Recalc, which reuses any cache of the right size.
	if (IsValid(pWatch))
	{
		pWatch->Refresh();
		changed = pWatch->GetVersion() != watchVersion || changed;
		watchVersion = pWatch->GetVersion();
	}
	return lightingChanged || changed;
}

void CVBCombiner::FreePartCaches()
{
	// The flag spares repeated calls the walk over the parts; Recalc resets it because it may fill
	// the caches again.
	if (cachesFreed || !IsValid(pCombiner))
		return;
	for (const CPtr<CStaticPart> &part : pCombiner->GetValue())
		if (IsValid(part))
			part->ClearCaches();
	cachesFreed = true;
}

void CVBCombiner::Recalc()
{
	// Dropped first, so that every early return below leaves no geometry rather than the previous
	// one.
	pValue = nullptr;
	vertices.clear();
	bounds = SCombinedBounds();
	cachesFreed = false;
	if (!IsValid(pCombiner))
		return;
	pCombiner->Refresh();
	static const SPerVertexLightState noLights;
	const SPerVertexLightState &state = IsValid(pLighting) ? pLighting->GetValue() : noLights;
	const bool lowRam = GetSceneFlags().lowRam;
	const nstl::vector<CPtr<CStaticPart>> &list = pCombiner->GetValue();
	// The limits start inside out, so the first vertex sets both of them.
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	std::vector<SShaderLitVertex> scratch;
	for (const CPtr<CStaticPart> &pointer : list)
	{
		CStaticPart *part = pointer.GetPtr();
		CObjectInfo *info = PartGeometry(part);
		const size_t count = info ? info->packedVertices.size() : 0;
		if (count == 0)
		{
			if (part)
				part->GetVertexCache().clear();
			// A part without vertices still gets a sphere, so that sphere i belongs to part i.
			bounds.spheres.push_back(CVec4(0, 0, 0, 0));
			continue;
		}
		// Under gfx_low_ram the part is lit straight into the output and keeps nothing.
		std::vector<SShaderLitVertex> &lit = lowRam ? scratch : part->GetVertexCache();
		// Only the number of vertices is compared. Whatever changes their content without changing
		// the count must have cleared the cache beforehand, as NeedUpdate does for new light and
		// the watch for moved nodes.
		if (lowRam || lit.size() != count)
		{
			lit.assign(count, SShaderLitVertex());
			WriteCombinedVertices(part, *info, state, lit.data());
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
		std::memcpy(static_cast<void *>(&vertices[first]), lit.data(), count * sizeof(SShaderLitVertex));
		const CVec3 centre = (partLo + partHi) * 0.5f;
		// The radius is half the box's diagonal: a box of 2 x 3 x 6 has a diagonal of 7 and gives
		// 3.5.
		bounds.spheres.push_back(CVec4(centre, Length(partHi - partLo) * 0.5f));
		lo = CVec3(std::min(lo.x, partLo.x), std::min(lo.y, partLo.y), std::min(lo.z, partLo.z));
		hi = CVec3(std::max(hi.x, partHi.x), std::max(hi.y, partHi.y), std::max(hi.z, partHi.z));
	}
	if (lowRam)
		FreePartCaches();
	// With no vertices the limits are still inside out, so the bound keeps its default instead of
	// being computed from them.
	if (vertices.empty())
		return;
	bounds.bound.centre = (lo + hi) * 0.5f;
	bounds.bound.halfSize = (hi - lo) * 0.5f;
	bounds.bound.radius = Length(bounds.bound.halfSize);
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
	// The geometry is published only once it has been filled. If the lock gave no memory, the
	// value stays null, though the vertices and bounds are kept.
	if (data)
		pValue = geometry;
}

int CVBCombiner::Serialize(IBinSaver &saver)
{
	saver.AddStruct(1, &bounds);
	saver.AddObj(2, &pCombiner);
	saver.DataChunk(3, &settled, 4, 1);
	saver.AddObj(4, &pWatch);
	saver.DataChunk(4, &watchVersion, 4, 2);
	saver.AddObj(5, &pLighting);
	if (saver.IsReading())
	{
		// Vertices and geometry are not saved. With the versions back at 0, the loaded parts and
		// lights count as new once their own versions differ from 0.
		combinerVersion = 0;
		lightingVersion = 0;
	}
	return 0;
}

CIBCombiner::CIBCombiner(CPerMaterialCombiner *combiner, int32_t set)
	: pCombiner(combiner), pWatch(combiner ? combiner->GetWatch(false) : nullptr), set(set)
{
}

bool CIBCombiner::NeedUpdate()
{
	if (!IsValid(pCombiner))
		return false;
	bool changed = false;
	if (IsValid(pWatch))
	{
		// The watch is refreshed first so that its version covers changes to the nodes; the list's
		// own version is compared separately below.
		pWatch->Refresh();
		changed = pWatch->GetVersion() != watchVersion;
		watchVersion = pWatch->GetVersion();
	}
	pCombiner->Refresh();
	changed = pCombiner->GetVersion() != combinerVersion || changed;
	combinerVersion = pCombiner->GetVersion();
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
	// block is the first vertex of the current block and placed the number of vertices already in
	// it, so block + placed is where the next part begins. If the limit were 50000, parts of
	// 30000, 25000 and 10000 vertices would get offsets 0, 30000 and 30000, the last with indices
	// from 25000.
	int32_t block = 0;
	int32_t placed = 0;
	for (const CPtr<CStaticPart> &pointer : list)
	{
		CObjectInfo *info = PartGeometry(pointer.GetPtr());
		// The offsets agree with the vertex combiner, which counts packed vertices alone, as long
		// as the position map is no shorter than those.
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
			std::vector<STriangle> taken;
			for (const STriangle &t : info->triangles)
			{
				uint16_t a = t.i1, b = t.i2, c = t.i3;
				// Checked before the remap, so the lookups below stay within firstVertexMap, whose
				// size is at least count.
				if (a >= count || b >= count || c >= count)
					continue;
				if (remap)
				{
					a = info->firstVertexMap[a];
					b = info->firstVertexMap[b];
					c = info->firstVertexMap[c];
					// Two corners merged into one vertex leave a triangle without area.
					if (a == b || b == c || a == c)
						continue;
				}
				taken.push_back(STriangle(a, b, c));
			}
			AppendPartTriangles(taken, placed, pointer->IsTwoSided(), &indices);
			range.triCount = static_cast<int32_t>((indices.size() - firsts.back()) / 3);
			range.vertexOffset = block;
		}
		// Every part's vertices stand in the vertex combiner, drawn or not.
		if (count > MAX_BLOCK_VERTICES)
		{
			// A part too large for 16-bit indices gets no triangles, but the next block must begin
			// behind its vertices.
			block += placed + count;
			placed = 0;
		}
		else
			placed += count;
		value.push_back(range);
	}
	// The pointers lead into this object's own indices and hold only until the next rebuild clears
	// them.
	for (size_t i = 0; i < value.size(); ++i)
		value[i].indices = indices.empty() ? nullptr : indices.data() + firsts[i];
}

int CIBCombiner::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pCombiner);
	saver.AddObj(3, &pWatch);
	saver.DataChunk(3, &watchVersion, 4, 2);
	saver.DataChunk(4, &set, 4, 1);
	if (saver.IsReading())
		combinerVersion = 0;
	return 0;
}
// The vertex combiner is built from pCombiner, which must therefore stay declared before
// pVertices. All three combiners share that one list, so adding a part there reaches the vertices
// and both triangle sets. The triple's order is vertices, set 0, set 1.
CCombinerSet::CCombinerSet(CFuncBase<SPerVertexLightState> *lighting)
	: pCombiner(new CPerMaterialCombiner), pVertices(new CVBCombiner(pCombiner, 0, lighting))
{
	pTriangles[0] = new CIBCombiner(pCombiner, 0);
	pTriangles[1] = new CIBCombiner(pCombiner, 1);
	triple.nodes[0] = pVertices.GetPtr();
	triple.nodes[1] = pTriangles[0].GetPtr();
	triple.nodes[2] = pTriangles[1].GetPtr();
}
} // namespace NGScene
