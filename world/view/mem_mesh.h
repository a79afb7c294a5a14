#pragma once
// A mesh built in memory from points and index triangles: the height mesh a
// terrain region gives the AI map for picking and visibility, and the
// procedural meshes of the effects code. Registered by class id, so a save
// can hold one.
//
// Seam: stands for the effects library's procedural mesh object (its
// BuildFlatMesh); the AI map builds its hulls from whichever it is given.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NWorld
{
// Three indices into the mesh's points.
struct SMeshTriangle
{
	int32_t a = 0;
	int32_t b = 0;
	int32_t c = 0;

	bool operator==(const SMeshTriangle &other) const = default;
};

class CMemMesh : public CObjectBase
{
	OBJECT_BASIC_METHODS(CMemMesh);

public:
	static constexpr uint32_t CLASS_ID = 0x2012CD00;
	// Saved indices are 16-bit: a mesh of more points saves no triangles.
	static constexpr int32_t MAX_SAVED_INDEX = 0xFFFF;

	CMemMesh() = default;

	// Replaces the mesh by the points and triangles; the normals are cleared.
	void BuildFlatMesh(const nstl::vector<CVec3> &points, const nstl::vector<SMeshTriangle> &triangles);
	// One normal per point.
	void SetNormals(const nstl::vector<CVec3> &meshNormals) { normals = meshNormals; }

	const nstl::vector<CVec3> &GetPoints() const { return points; }
	const nstl::vector<CVec3> &GetNormals() const { return normals; }
	const nstl::vector<SMeshTriangle> &GetTriangles() const { return triangles; }
	uint8_t GetFlag() const { return nFlag; }

	// Chunk 2 the points and 3 the normals (raw vectors of 12-byte x, y, z),
	// 4 the triangles (raw vector of three uint16 each), 5 the flag (a byte).
	// An absent chunk leaves its field as it was.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CVec3> points;
	nstl::vector<CVec3> normals;
	nstl::vector<SMeshTriangle> triangles;
	uint8_t nFlag = 0;
};
} // namespace NWorld
