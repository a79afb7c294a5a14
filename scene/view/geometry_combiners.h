#pragma once
// Geometry combiners as value nodes over a list of still parts. The
// per-material combiner keeps the parts in batch-key order, so that parts of
// one material group lie together; the vertex combiner writes the vertices of
// every part, placed in world space, into one device geometry with the bound
// of all and a sphere per part; an index combiner makes each part's triangle
// list over that geometry, a part that would overflow 16-bit indices starting
// a new block of vertices. The scene draws its lightmapped parts through
// them and the lightmap baker the parts of a page; the vertices carry
// positions, packed normals, both sets of texture coordinates and the light
// of the lighting node (none without one) in the shader-lit layout.
#include <cstdint>
#include <vector>

#include "gfx/geometry.h"
#include "scene/view/scene_parts.h"

namespace NGScene
{
// (lightmap XOR the bit pattern of the opacity 1.0) + material, in 32-bit
// arithmetic; parts of one material and lightmap share it.
uint32_t GetPartBatchKey(const CStaticPart *part);

// Appends a part's triangles, offset by its first vertex in its block; a
// two-sided part's reversed triangles come first, then the triangles as they are.
void AppendPartTriangles(const std::vector<STriangle> &triangles, int32_t firstVertex, bool twoSided, std::vector<uint16_t> *indices);

class CAnimationWatch;

class CPerMaterialCombiner : public CFuncBase<nstl::vector<CPtr<CStaticPart>>>
{
	OBJECT_NOCOPY_METHODS(CPerMaterialCombiner);

public:
	// Made with its two watches: A follows every node that moves or deforms
	// the parts, B only what changes their triangles' vertices.
	CPerMaterialCombiner() = default;
	// Appends the part; the next refresh sorts again.
	void AddPart(CStaticPart *part);
	// Nothing when the part is not listed.
	void RemovePart(CStaticPart *part);
	// Drops the parts their owners let go; answers whether there were any.
	bool DropDeadParts();
	// The next refresh counts as a change (a part's geometry node or lightmap was replaced).
	void MarkChanged() { changed = 1; }
	bool NeedUpdate() override { return changed != 0; }
	// Fewer than four parts keep their order; more are sorted by ascending
	// unsigned batch key, parts of equal keys in their order.
	void Recalc() override;
	CAnimationWatch *GetWatch(bool withAnimation) const;
	// Chunk 1 the parts, 3 watch A, 4 watch B, 5 the changed byte.
	int Serialize(IBinSaver &saver) override;

private:
	uint8_t changed = 0;
	mutable CObj<CAnimationWatch> watchA;
	mutable CObj<CAnimationWatch> watchB;
};

// The value nodes that move or deform the parts of a per-material combiner,
// each with the version last seen; a new version clears the caches of the
// part that handed the node in and counts as a change of the watch.
class CAnimationWatch : public CVersioningBase
{
	OBJECT_NOCOPY_METHODS(CAnimationWatch);

public:
	CAnimationWatch() = default;
	CAnimationWatch(CPerMaterialCombiner *combiner, bool withAnimation) : pCombiner(combiner), withAnimation(withAnimation) {}
	// Called by the parts while the watch gathers their nodes.
	void AddNode(CVersioningBase *node);
	bool NeedUpdate() override;
	int GetWatchedCount() const { return static_cast<int>(nodes.size()); }
	// Chunk 2 the per-material combiner, 3 the nodes with their versions, 4
	// the owners, 5 with animation.
	int Serialize(IBinSaver &saver) override;

private:
	struct SWatched
	{
		CObj<CVersioningBase> node;
		int32_t version = 0;
		int Serialize(IBinSaver &saver);
	};
	void GatherNodes();

	CPtr<CPerMaterialCombiner> pCombiner;
	int32_t combinerVersion = 0;
	nstl::vector<SWatched> nodes;
	nstl::vector<int32_t> owners;
	uint8_t withAnimation = 0;
};

// The vertex combiner's bound and part spheres, saved as its first chunk.
struct SCombinedBounds
{
	SBound bound;
	std::vector<CVec4> spheres;
	int Serialize(IBinSaver &saver);
};

class CVBCombiner : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_NOCOPY_METHODS(CVBCombiner);

public:
	CVBCombiner() = default;
	// Watches the parts through the combiner's watch A.
	CVBCombiner(CPerMaterialCombiner *combiner, int32_t settled, CFuncBase<SPerVertexLightState> *lighting = nullptr);

	bool NeedUpdate() override;
	// The parts' vertices in the per-material combiner's order; no geometry
	// when they have none. Each part's lit vertices are kept with the part
	// and reused until its nodes or the lights change; under gfx_low_ram
	// nothing is kept.
	void Recalc() override;
	// The bound of every vertex and one sphere (centre, radius) per part, as of the last rebuild.
	const SBound &GetBound() const { return bounds.bound; }
	const std::vector<CVec4> &GetPartSpheres() const { return bounds.spheres; }
	// The vertices as written to the device.
	const std::vector<NGfx::SGeomVecFull> &GetVertices() const { return vertices; }
	CPerMaterialCombiner *GetPerMaterialCombiner() const { return pCombiner.GetPtr(); }
	// Clears every part's caches once (again only after a rebuild filled them).
	void FreePartCaches();
	// Chunk 1 the bound and spheres, 2 the per-material combiner, 3 settled,
	// 4 the watch and its version, 5 the lighting node.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPerMaterialCombiner> pCombiner;
	int32_t combinerVersion = 0;
	int32_t settled = 0;
	CObj<CAnimationWatch> pWatch;
	int32_t watchVersion = 0;
	CObj<CFuncBase<SPerVertexLightState>> pLighting;
	int32_t lightingVersion = 0;
	bool cachesFreed = false;
	SCombinedBounds bounds;
	std::vector<NGfx::SGeomVecFull> vertices;
};

class CIBCombiner : public CFuncBase<std::vector<NGfx::STriListRange>>
{
	OBJECT_NOCOPY_METHODS(CIBCombiner);

public:
	CIBCombiner() = default;
	// Set 0 takes each geometry's triangles through its vertex remap (and
	// drops those that fold); set 1 takes them unchanged.
	// Watches the parts through the combiner's watch B.
	CIBCombiner(CPerMaterialCombiner *combiner, int32_t set);

	bool NeedUpdate() override;
	// One list per part: its triangles (a two-sided part's reversed ones
	// first), its block's first vertex as the offset, its own first vertex
	// within the block in the indices.
	void Recalc() override;
	// Chunk 2 the per-material combiner, 3 the watch and its version, 4 the set.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPerMaterialCombiner> pCombiner;
	int32_t combinerVersion = 0;
	CObj<CAnimationWatch> pWatch;
	int32_t watchVersion = 0;
	int32_t set = 1;
	std::vector<uint16_t> indices;
};

// The combiners of one list of parts as the render lists draw them: the
// per-material combiner, its vertex combiner (lit by the lighting node) and
// its index combiners of sets 0 and 1, in a geometry triple.
class CCombinerSet : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CCombinerSet);

public:
	CCombinerSet() = default;
	explicit CCombinerSet(CFuncBase<SPerVertexLightState> *lighting);
	CPerMaterialCombiner *GetPerMaterialCombiner() const { return pCombiner.GetPtr(); }
	CVBCombiner *GetVertices() const { return pVertices.GetPtr(); }
	CIBCombiner *GetTriangles(int set) const { return pTriangles[set & 1].GetPtr(); }
	SGeometryTriple *GetTriple() { return &triple; }

private:
	CObj<CPerMaterialCombiner> pCombiner;
	CObj<CVBCombiner> pVertices;
	CObj<CIBCombiner> pTriangles[2];
	SGeometryTriple triple;
};
} // namespace NGScene
