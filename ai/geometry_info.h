#pragma once
// The values the AI geometry loaders produce: an AI geometry (numbered parts,
// each a vertex list with its convex model, and the bound of them all) and
// the skin points from which skinned hulls are posed (bind-pose parts with up
// to four bone weights per vertex).
#include <cstdint>

#include "ai/convex_model.h"
#include "misc/matrix.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NAI
{
// A record of an exporter part, carried unchanged.
struct SPartRecord
{
	uint32_t words[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SPartRecord) == 16);

struct SWeightedPoint
{
	CVec3 position;
	float unused = 0;
	float weight = 0;
};
static_assert(sizeof(SWeightedPoint) == 20);

struct SGeometryPart
{
	nstl::vector<CVec3> vertices;
	SConvexModel model;
	uint8_t flag = 1;
	int32_t value = 0;
	nstl::vector<SPartRecord> records;
};

using TGeometryParts = nstl::hash_map<int32_t, SGeometryPart>;

class CGeometryInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CGeometryInfo);

public:
	SBound bound;
	nstl::vector<SWeightedPoint> weightedPoints;
	CVec3 weightedCentre;
	TGeometryParts parts;

	const SGeometryPart *FindPart(int32_t id) const;
	// The bound of the box around every vertex of every part (the zero bound when there is none).
	void ComputeBound();
};

// Registers a part: nothing when the triangle list is empty; else the part
// of that id (found or made) gets a copy of the vertices, the faces of the
// triangles appended to its model, and the value and records. False when a
// triangle names a vertex the list does not have or the list holds more
// than 65,536 vertices (such a part is not registered at all).
bool RegisterPart(TGeometryParts *parts, int32_t id, const nstl::vector<CVec3> &vertices, const nstl::vector<STriangle> &triangles,
	int32_t value, const nstl::vector<SPartRecord> &records);

// Points of weight 0 or below get weight 1 (written back); the answer is the
// weighted mean, (0, 0, 0) for no points.
CVec3 ComputeWeightedCentre(nstl::vector<SWeightedPoint> *points);

// Up to four bone influences; the first zero weight ends the list.
struct SSkinWeights
{
	float weights[4] = {0, 0, 0, 0};
	uint8_t bones[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SSkinWeights) == 20);

struct SSkinPart
{
	nstl::vector<CVec3> vertices;
	SConvexModel model;
	uint8_t flag = 1;
	// One per vertex; empty for a mesh bound to no bone.
	nstl::vector<SSkinWeights> weights;
};

class CFileSkinPoints : public CObjectBase
{
	OBJECT_BASIC_METHODS(CFileSkinPoints);

public:
	nstl::vector<SWeightedPoint> weightedPoints;
	CVec3 weightedCentre;
	nstl::hash_map<int32_t, SSkinPart> parts;
};

// The centre of the bounding sphere of the box around the points.
CVec3 GetBoxCentre(const nstl::vector<CVec3> &points);
} // namespace NAI
