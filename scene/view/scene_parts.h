#pragma once
// A slice of the scene parts and the geometry combiners: static parts of
// in-memory shapes, gathered up to 256 in a combined part per oc-tree cell,
// lit per vertex into one vertex array and index arrays split into blocks of at most 65,535 vertices.
#include <cstdint>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/texture.h"
#include "scene/light_state.h"
#include "scene/vertex_lighting.h"
#include "scene/volume_node.h"

namespace NGScene
{
// An in-memory shape as a geometry node: a box of half-sizes (x, y, z) or a
// sphere of radius x with rings and segments, unit normals, built on demand.
class CShapeGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CShapeGeometry);

public:
	enum EKind : int32_t
	{
		BOX = 0,
		SPHERE = 1,
	};
	CShapeGeometry() = default;
	CShapeGeometry(int32_t kind, const CVec3 &size, int32_t detail = 8) : kind(kind), size(size), detail(detail) {}
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	int32_t kind = BOX;
	CVec3 size{1, 1, 1};
	int32_t detail = 8;
};

// A static part: a geometry node placed by a transform node, in one colour.
class CStaticPart : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CStaticPart);

public:
	CStaticPart() = default;
	CStaticPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<SFBTransform> *transform, uint32_t colour)
		: pGeometry(geometry), pTransform(transform), colour(colour)
	{
	}
	// The geometry (built when missing), or null.
	CObjectInfo *GetGeometry() { return IsValid(pGeometry) ? pGeometry->GetValue() : nullptr; }
	CFuncBase<SFBTransform> *GetTransform() const { return pTransform.GetPtr(); }
	uint32_t GetColour() const { return colour; }
	SPartLighting &GetLighting() { return lighting; }
	// The world bound of the geometry (zero when there is none).
	SBound GetWorldBound();
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPtrFuncBase<CObjectInfo>> pGeometry;
	CObj<CFuncBase<SFBTransform>> pTransform;
	uint32_t colour = 0xFFFFFFFFu;
	SPartLighting lighting;
};

// Where a part's vertices go when parts are packed into blocks of at most
// 65,535 vertices (16-bit indices): its block and its first vertex in it. A
// part of more than 65,535 vertices cannot be drawn with 16-bit indices: it
// gets block -1 and a console line, never truncated indices.
struct SBlockPlace
{
	int32_t block = 0;
	int32_t firstVertex = 0;
};
constexpr int32_t MAX_BLOCK_VERTICES = 65535;
std::vector<SBlockPlace> PlaceInBlocks(const std::vector<int32_t> &vertexCounts, int32_t *blockCount);

// The combined part of one holder of a cell: up to 256 static parts drawn
// from one vertex array, rebuilt when a part came or the lights changed.
class CMeshCombiner : public CCombinedPart
{
	OBJECT_NOCOPY_METHODS(CMeshCombiner);

public:
	static constexpr int MAX_PARTS = 256;

	bool HoldsParts() const override { return !parts.empty(); }
	bool IsFull() const { return static_cast<int>(parts.size()) >= MAX_PARTS; }
	int GetPartCount() const { return static_cast<int>(parts.size()); }
	void AddPart(CStaticPart *part);
	// The bound of every part's world bound, computed on floats.
	SBound GetBound();
	// Rebuilds the vertices and indices when a part was added or the light state's version moved.
	void Update(CLightStateNode *lightState);
	// Draws every block through the context (vertex format 5).
	void Draw(NGfx::SRenderContext &context);
	int GetBlockCount() const { return static_cast<int>(blocks.size()); }
	int GetVertexCount() const { return static_cast<int>(vertices.size()); }
	int Serialize(IBinSaver &saver) override;

private:
	struct SBlock
	{
		int32_t firstVertex = 0;
		int32_t vertexCount = 0;
		std::vector<uint16_t> indices;
	};
	nstl::vector<CObj<CStaticPart>> parts;
	std::vector<NGfx::SGeomVecFull> vertices;
	std::vector<SBlock> blocks;
	int32_t lightVersion = 0;
	bool changed = true;
	bool boundValid = false;
	SBound bound;
};
} // namespace NGScene
