#pragma once
// The occlusion buffer: a software hierarchical depth buffer. Triangles that
// can hide others are rasterised on the processor into a small buffer of
// 16-bit reciprocal depths (larger is nearer, 0xFFFF the nearest that can be
// stored), every pixel remembering the occluder that drew it last; the
// buffer is reduced into a pyramid of coarser levels that keep the farthest
// of four values, and spheres are tested against the level where their
// screen rectangle is at most 4 x 4 values.
//
// It answers which parts can be seen from a point within a distance: the
// point looks along the six axis directions with a 90-degree view each.
#include <cstdint>
#include <vector>

#include "misc/matrix.h"
#include "misc/object_base.h"
#include "misc/transform_stack.h"

namespace NGScene
{
struct SHZLevel
{
	std::vector<uint16_t> values;
	std::vector<uint16_t *> rows;
	int32_t width = 0;
	int32_t height = 0;

	// Reallocated only when the size changes.
	void Resize(int32_t w, int32_t h);
	uint16_t *Row(int32_t r) { return rows[r]; }
	const uint16_t *Row(int32_t r) const { return rows[r]; }
};

class IHZBuffer : public CObjectBase
{
public:
	// sphere: centre in xyz, radius in w. False only when the sphere is surely hidden.
	virtual bool IsVisible(const CVec4 &sphere, const CTransformStack &stack) const = 0;
};

// Not saved: it lives for one query.
class CHZBuffer : public IHZBuffer
{
	OBJECT_BASIC_METHODS(CHZBuffer);

public:
	CHZBuffer() = default;
	CHZBuffer(const CHZBuffer &other) : IHZBuffer(), levels(other.levels), depthScale(other.depthScale) { RebuildRows(); }
	CHZBuffer &operator=(const CHZBuffer &) = delete;

	// n + 1 levels, n the smallest number with max(width, height) >> n <= 4;
	// level k is ceil(width / 2^k) x ceil(height / 2^k).
	void Setup(int32_t width, int32_t height, float scale);
	// Levels 1 to n from level 0.
	void BuildLevels();
	bool IsVisible(const CVec4 &sphere, const CTransformStack &stack) const override;
	// The block test on its own: a rectangle in view units (-1 to 1) and the
	// value of the sphere's nearest point.
	bool IsRectVisible(const CVec4 &rect, uint32_t value) const;

	int GetLevelCount() const { return static_cast<int>(levels.size()); }
	SHZLevel &GetLevel(int k) { return levels[k]; }
	const SHZLevel &GetLevel(int k) const { return levels[k]; }
	float GetDepthScale() const { return depthScale; }

private:
	void RebuildRows();

	std::vector<SHZLevel> levels;
	float depthScale = 0;
};

// A projected vertex: screen position in pixels of level 0, 1/w, x.w, y.w, w.
struct SHZVertex
{
	float x = 0, y = 0, rw = 0;
	float xw = 0, yw = 0, w = 0;
};

// One combined part as the query sees it: its elements (parts) with their
// spheres, which of them the selection takes (first set) and which can hide
// others (second set), its group word and the centre of its bound.
struct SHZGroupEntry
{
	CPtr<CObjectBase> combined;
	std::vector<CPtr<CObjectBase>> elements;
	std::vector<CVec4> spheres;
	uint32_t selected[8] = {};
	uint32_t hides[8] = {};
	int32_t groupWord = 0;
	CVec3 boundCentre;

	bool IsSelected(int i) const { return (selected[i >> 5] >> (i & 31)) & 1u; }
	bool Hides(int i) const { return (hides[i >> 5] >> (i & 31)) & 1u; }
	void Select(int i) { selected[i >> 5] |= 1u << (i & 31); }
};

// What the query needs of a scene: its group collection and the world
// geometry of a part.
class IHZSource
{
public:
	// The combined parts of the cells the clip volume sees: kind 0 the settled
	// holders, 1 the moving ones, 2 both; selection by pass bits.
	virtual void CollectGroups(CTransformStack &clip, std::vector<SHZGroupEntry> *entries, int32_t kind, uint16_t any, uint16_t all) = 0;
	// World positions and triangles as position indices (three per triangle);
	// false when the part has no geometry.
	virtual bool GetWorldGeometry(CObjectBase *element, std::vector<CVec3> *positions, std::vector<uint16_t> *triangles) = 0;

protected:
	~IHZSource() = default;
};

// The rasteriser of one query.
struct SHZRaster
{
	uint16_t *depth = nullptr;
	uint16_t *owners = nullptr;
	int32_t width = 0;
	int32_t height = 0;
	int32_t currentOccluder = 0;
	float depthScale = 0;
	CObj<CHZBuffer> buffer;
	SHZLevel ownerLevel;
	std::vector<int32_t> pixelCounts;

	SHZRaster(int32_t width, int32_t height, float scale);
	// Owners to 0; level 0 to the values of the sphere of radius range around
	// the viewer (for 90-degree views), so the buffer starts at that sphere.
	void ClearToRange(const CTransformStack &stack, float range);
	// Sorts the entries (group word larger first, then nearer first) and draws
	// every selected part that can hide others, numbering all parts from 1.
	void DrawOccluders(const CTransformStack &stack, std::vector<SHZGroupEntry> &entries, IHZSource &source);
	// One triangle of projected vertices (near clipping at w = 0.01 first).
	void DrawTriangle(const SHZVertex &a, const SHZVertex &b, const SHZVertex &c);
	// The screen matrix of a stack: rows 0 and 1 turned into pixels of level 0.
	SHMatrix MakeScreenMatrix(const CTransformStack &stack) const;
	SHZVertex Project(const SHMatrix &screen, const CVec3 &p) const;

private:
	void FillTriangle(const SHZVertex &a, const SHZVertex &b, const SHZVertex &c);
};

// The six-direction query: output entries gather, per combined part, the
// parts seen in any direction (first set).
void FindPartsVisibleFromPoint(IHZSource &source, const CVec3 &point, float range, std::vector<SHZGroupEntry> *output, int32_t kind,
	uint16_t any, uint16_t all);
} // namespace NGScene
