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

class CPerMaterialCombiner : public CFuncBase<nstl::vector<CPtr<CStaticPart>>>
{
	OBJECT_NOCOPY_METHODS(CPerMaterialCombiner);

public:
	// Appends the part; the next refresh sorts again.
	void AddPart(CStaticPart *part);
	// Nothing when the part is not listed.
	void RemovePart(CStaticPart *part);
	// The next refresh counts as a change (a part's geometry node or lightmap was replaced).
	void MarkChanged() { changed = 1; }
	bool NeedUpdate() override { return changed != 0; }
	// Fewer than four parts keep their order; more are sorted by ascending
	// unsigned batch key, parts of equal keys in their order.
	void Recalc() override;
	// Chunk 1 the parts, 5 the changed byte.
	int Serialize(IBinSaver &saver) override;

private:
	uint8_t changed = 0;
};

// What the combiners watch of the parts: each part's geometry and transform versions.
struct SPartVersions
{
	std::vector<int32_t> versions;
	// Refreshes the nodes of the parts; true when any version moved or the parts changed.
	bool Refresh(const nstl::vector<CPtr<CStaticPart>> &parts);
};

class CVBCombiner : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_NOCOPY_METHODS(CVBCombiner);

public:
	CVBCombiner() = default;
	CVBCombiner(CPerMaterialCombiner *combiner, int32_t index, CFuncBase<SPerVertexLightState> *lighting = nullptr)
		: pCombiner(combiner), index(index), pLighting(lighting)
	{
	}

	bool NeedUpdate() override;
	// The parts' vertices in the per-material combiner's order; no geometry
	// when they have none.
	void Recalc() override;
	// The bound of every vertex and one sphere (centre, radius) per part, as of the last rebuild.
	const SBound &GetBound() const { return bound; }
	const std::vector<CVec4> &GetPartSpheres() const { return spheres; }
	// The vertices as written to the device.
	const std::vector<NGfx::SGeomVecFull> &GetVertices() const { return vertices; }
	CPerMaterialCombiner *GetPerMaterialCombiner() const { return pCombiner.GetPtr(); }
	// Chunk 2 the bound (28 bytes), 3 the spheres, 4 the per-material
	// combiner, 5 the index, 6 the lighting node.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPerMaterialCombiner> pCombiner;
	int32_t combinerVersion = 0;
	int32_t index = 0;
	CObj<CFuncBase<SPerVertexLightState>> pLighting;
	int32_t lightingVersion = 0;
	SPartVersions parts;
	SBound bound;
	std::vector<CVec4> spheres;
	std::vector<NGfx::SGeomVecFull> vertices;
};

class CIBCombiner : public CFuncBase<std::vector<NGfx::STriListRange>>
{
	OBJECT_NOCOPY_METHODS(CIBCombiner);

public:
	CIBCombiner() = default;
	// Set 0 takes each geometry's triangles through its vertex remap (and
	// drops those that fold); set 1 takes them unchanged.
	CIBCombiner(CPerMaterialCombiner *combiner, int32_t set) : pCombiner(combiner), set(set) {}

	bool NeedUpdate() override;
	// One list per part: its triangles, its block's first vertex as the
	// offset, its own first vertex within the block in the indices.
	void Recalc() override;
	// Chunk 2 the per-material combiner, 4 the set.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPerMaterialCombiner> pCombiner;
	int32_t combinerVersion = 0;
	int32_t set = 1;
	SPartVersions parts;
	std::vector<uint16_t> indices;
};

// A device geometry of one vertex per position (the rest of each 32-byte
// vertex zero), made again in a per-frame range whenever the device asks;
// the view's polylines are drawn over one.
class CMemGeometry : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_NOCOPY_METHODS(CMemGeometry);

public:
	CMemGeometry() = default;
	explicit CMemGeometry(const nstl::vector<CVec3> &positions) : positions(positions) {}
	const nstl::vector<CVec3> &GetPositions() const { return positions; }
	void Recalc() override;
	// Chunk 2 the positions.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CVec3> positions;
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
