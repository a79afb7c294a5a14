#pragma once
// A small mesh built in memory by code rather than read from a file: points
// with one normal each and indexed triangles. The terrain regions give the AI
// map their height outlines as such meshes, and markers and debug displays
// build spheres and flat-shaded meshes with it. Registered by class id, so a
// save can hold one.
//
// Indices are 16-bit: a mesh holds at most 65,536 vertices, and a build that
// would need more is refused (the mesh is left empty and the builder answers
// false) instead of wrapping its indices.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NWorld
{
// Three 16-bit vertex indices.
struct SMeshTriangle
{
	uint16_t a = 0;
	uint16_t b = 0;
	uint16_t c = 0;

	bool operator==(const SMeshTriangle &other) const = default;
};
static_assert(sizeof(SMeshTriangle) == 6);

class CMemObject : public CObjectBase
{
	OBJECT_BASIC_METHODS(CMemObject);

public:
	static constexpr uint32_t CLASS_ID = 0x2012CD00;
	static constexpr int32_t MAX_VERTICES = 65536;
	// 2 + 2 x 4^n vertices: n = 7 is the last that fits 16-bit indices.
	static constexpr int32_t MAX_SPHERE_SUBDIVISIONS = 7;

	CMemObject() = default;

	// The index of an earlier vertex with the same position and a normal
	// within 1e-3 of this one, else the vertex appended. Answers -1 (nothing
	// added) when the mesh already holds MAX_VERTICES vertices.
	int32_t AddVertex(const CVec3 &position, const CVec3 &normal);
	// Replaces the mesh by a sphere of 4 x 4^n triangles around the centre.
	// False (mesh empty) for n below 0 or above MAX_SPHERE_SUBDIVISIONS.
	bool BuildSphere(const CVec3 &centre, float radius, int32_t subdivisions);
	// Replaces the mesh by a flat-shaded copy of the triangles: corners of
	// faces with the same normal are shared, others duplicated. False (mesh
	// empty) when a triangle names a point the list does not have or the
	// copy would need more than MAX_VERTICES vertices.
	bool BuildFlatMesh(const nstl::vector<CVec3> &points, const nstl::vector<SMeshTriangle> &meshTriangles);

	const nstl::vector<CVec3> &GetPoints() const { return positions; }
	const nstl::vector<CVec3> &GetNormals() const { return normals; }
	const nstl::vector<SMeshTriangle> &GetTriangles() const { return triangles; }
	uint8_t GetFlag() const { return nFlag; }

	// Chunk 2 the positions and 3 the normals (raw vectors of 12-byte x, y,
	// z), 4 the triangles (raw vector of three uint16 each), 5 the flag. An
	// absent chunk leaves its field as it was; loaded triangles that name a
	// position the mesh does not have are dropped, all of them.
	int Serialize(IBinSaver &saver) override;

private:
	struct SWeldKey
	{
		CVec3 position;
		CVec3 normal;
	};
	struct SWeldHash
	{
		size_t operator()(const SWeldKey &key) const;
	};
	struct SWeldEqual
	{
		bool operator()(const SWeldKey &a, const SWeldKey &b) const;
	};

	void Clear();
	bool Subdivide(const CVec3 &p, const CVec3 &q, const CVec3 &r, int32_t depth);

	nstl::vector<CVec3> positions;
	nstl::vector<CVec3> normals;
	nstl::vector<SMeshTriangle> triangles;
	uint8_t nFlag = 0;
	// Only while building; never saved or copied.
	nstl::hash_map<SWeldKey, uint16_t, SWeldHash, SWeldEqual> weld;
};
} // namespace NWorld
