// The in-memory mesh: spheres and flat-shaded meshes with their vertex and
// triangle counts, the refusal of builds that 16-bit indices cannot hold,
// its chunk layout in a save and a damaged save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fileio/bin_saver.h"
#include "fileio/chunkless_serializer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/view/mem_mesh.h"

namespace
{
using NWorld::CMemObject;
using NWorld::SMeshTriangle;

// Shared sample mesh. Its edges (2, 0, 0.5) and (0, 2, 1) give a normal along (-1, -2, 4), so no
// normal component is zero. A function that returns a value can't use the ASSERT macros, so a
// failed build is only reported and the mesh is still returned.
CObj<CMemObject> OneTriangle()
{
	CObj<CMemObject> mesh = new CMemObject;
	EXPECT_TRUE(mesh->BuildFlatMesh({CVec3(0, 0, 0), CVec3(2, 0, 0.5f), CVec3(0, 2, 1)}, {SMeshTriangle{0, 1, 2}}));
	return mesh;
}

// The fields in order without chunk marks: the bytes each chunk holds.
std::string FieldBytes(CMemObject *mesh)
{
	CMemoryStream stream;
	{
		// The inner scope lets go of the saver before the stream's buffer is read.
		CObj<CChunklessSerializer> saver = new CChunklessSerializer(nullptr, &stream, CHUNKLESS_WRITE);
		mesh->Serialize(*saver);
	}
	// The length is passed explicitly because the data is full of zero bytes, and a string made
	// from the pointer alone would stop at the first one.
	return std::string(stream.GetBuffer(), size_t(stream.GetSize()));
}

TEST(MemMesh, OneTriangleWritesItsPointsNormalsAndIndices)
{
	CObj<CMemObject> mesh = OneTriangle();
	const std::string bytes = FieldBytes(mesh);
	// Each list is a 4-byte count and its elements: 3 points of 12 bytes, 3 normals of 12 bytes,
	// one triangle of three 16-bit indices, then one flag byte, 91 in all. The assertion also
	// keeps the fixed offsets below inside the string.
	ASSERT_EQ(bytes.size(), 4u + 36 + 4 + 36 + 4 + 6 + 1);
	int32_t count = 0;
	std::memcpy(&count, bytes.data(), 4);
	EXPECT_EQ(count, 3);
	// Flat building adds the corners last to first: (0, 2, 1), (2, 0, 0.5), (0, 0, 0).
	float z = 0;
	// Skips the count (4), the first point (12) and x and y of the second (8). The three z values
	// are 1, 0.5 and 0, so reading 0.5 here proves the order.
	std::memcpy(&z, bytes.data() + 4 + 12 + 8, 4);
	EXPECT_EQ(z, 0.5f);
	// The triangle count 1 as a little-endian 32-bit number, then the 16-bit indices 2, 1, 0.
	// Input corner 0 is stored last, at index 2, so the reversed indices keep the winding.
	const unsigned char indices[] = {1, 0, 0, 0, 2, 0, 1, 0, 0, 0};
	EXPECT_EQ(std::memcmp(bytes.data() + 4 + 36 + 4 + 36, indices, sizeof(indices)), 0);
	EXPECT_EQ(bytes.back(), 0);

	CObj<CMemObject> empty = new CMemObject;
	EXPECT_EQ(FieldBytes(empty), std::string(13, '\0')) << "three zero counts and the flag";
}

TEST(MemMesh, AMeshComesBackThroughASaveAndAMissingChunkLeavesItsField)
{
	// The pointer to load into starts out null, so the loader has to make the object itself, and
	// it needs the class registered for that.
	EXPECT_TRUE(NClassRegistry::IsClassRegistered(CMemObject::CLASS_ID));
	CMemoryStream stream;
	CObj<CMemObject> written = OneTriangle();
	{
		// The saver writes when it goes, while the mesh is still alive.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &written);
	}
	stream.Seek(0);
	CObj<CMemObject> loaded;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetPoints().size(), 3u);
	// Compared without a tolerance: the floats have to come back exactly.
	EXPECT_EQ(loaded->GetNormals(), written->GetNormals());
	EXPECT_EQ(loaded->GetTriangles().size(), 1u);
	EXPECT_EQ(loaded->GetTriangles()[0], (SMeshTriangle{2, 1, 0}));

	// A save written without the normals: they stay as they were.
	CMemoryStream partial;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&partial, SAVER_WRITE);
		// Writes by hand the chunk that AddStruct(1, ...) reads below: points in 2, triangles in 4
		// and the flag in 5, with the normals' chunk 3 left out.
		if (saver->StartChunk(1, 1))
		{
			nstl::vector<CVec3> points = {CVec3(1, 1, 1)};
			saver->AddRawVector(2, &points);
			nstl::vector<uint16_t> none;
			// An empty list that is present differs from an absent chunk: it replaces the mesh's
			// one triangle with none.
			saver->AddRawVector(4, &none);
			uint8_t flag = 0;
			saver->Add(5, &flag);
			saver->FinishChunk();
		}
	}
	partial.Seek(0);
	// The target already holds three points, three normals and a triangle, so a field left alone
	// can be told from one that was cleared.
	CObj<CMemObject> mesh = OneTriangle();
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&partial, SAVER_READ);
		loader->AddStruct(1, mesh.GetPtr());
	}
	EXPECT_EQ(mesh->GetPoints().size(), 1u);
	EXPECT_EQ(mesh->GetNormals().size(), 3u) << "chunk 3 absent";
	EXPECT_TRUE(mesh->GetTriangles().empty());
}

TEST(MemMesh, LoadedTrianglesThatNameMissingPointsAreDropped)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		if (saver->StartChunk(1, 1))
		{
			nstl::vector<CVec3> points = {CVec3(1, 1, 1), CVec3(2, 1, 1), CVec3(1, 2, 1)};
			saver->AddRawVector(2, &points);
			// With three points the valid indices are 0 to 2. The first triangle is sound and the
			// second names point 7, yet the whole list is dropped while the points stay.
			nstl::vector<SMeshTriangle> triangles = {SMeshTriangle{0, 1, 2}, SMeshTriangle{0, 1, 7}};
			saver->AddRawVector(4, &triangles);
			saver->FinishChunk();
		}
	}
	stream.Seek(0);
	CObj<CMemObject> mesh = new CMemObject;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddStruct(1, mesh.GetPtr());
	}
	EXPECT_EQ(mesh->GetPoints().size(), 3u);
	EXPECT_TRUE(mesh->GetTriangles().empty());
}

TEST(MemMesh, SpheresHaveTheirTriangleAndVertexCountsOnTheirRadius)
{
	// Each subdivision splits a triangle into four, starting from a tetrahedron: 4 * 4^n
	// triangles. A closed mesh with shared corners has half as many vertices plus two, so n = 2
	// gives 64 and 34, and n = 7 gives 65536 and 32770, which 16-bit indices still hold.
	const struct
	{
		int32_t n;
		size_t vertices, triangles;
	} cases[] = {{0, 4, 4}, {1, 10, 16}, {2, 34, 64}, {4, 514, 1024}, {7, 32770, 65536}};
	for (const auto &c : cases)
	{
		CObj<CMemObject> sphere = new CMemObject;
		ASSERT_TRUE(sphere->BuildSphere(CVec3(1, 1, 1), 2, c.n)) << c.n;
		EXPECT_EQ(sphere->GetPoints().size(), c.vertices) << c.n;
		EXPECT_EQ(sphere->GetTriangles().size(), c.triangles) << c.n;
		// Samples every 97th vertex to keep the large spheres quick. Spheres of up to 97 vertices
		// have only their first one checked.
		for (size_t i = 0; i < sphere->GetPoints().size(); i += 97)
		{
			EXPECT_NEAR(Length(sphere->GetPoints()[i] - CVec3(1, 1, 1)), 2.0f, 1e-5f);
			EXPECT_NEAR(Length(sphere->GetNormals()[i]), 1.0f, 1e-5f);
		}
	}
	CObj<CMemObject> first = new CMemObject;
	ASSERT_TRUE(first->BuildSphere(CVec3(0, 0, 0), 1, 0));
	EXPECT_EQ(first->GetTriangles()[0], (SMeshTriangle{0, 1, 2}));
	// The corner is (1, 0, 0.707) up to the sign of z, scaled to unit length: x = 0.816538. An
	// exact 1/sqrt(2) would give 0.816497, which the tolerance tells apart. The signs of y below
	// fix the order of the other two corners.
	EXPECT_NEAR(first->GetPoints()[0].x, 1 / std::sqrt(1 + 0.707f * 0.707f), 1e-6f) << "corner A first, then C and B";
	EXPECT_GT(first->GetPoints()[1].y, 0);
	EXPECT_LT(first->GetPoints()[2].y, 0);
}

TEST(MemMesh, SpheresBeyondSevenSubdivisionsAreRefused)
{
	// Eight is the first depth that doesn't fit: 262144 triangles on 131074 vertices. At 30 the
	// triangle count would be 2^62, beyond 32 bits, and -1 lies below the range.
	for (int32_t n : {-1, 8, 9, 30})
	{
		CObj<CMemObject> sphere = new CMemObject;
		// Filled first, so that the empty lists below show that a refused build clears the old
		// mesh.
		EXPECT_TRUE(sphere->BuildFlatMesh({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)}, {SMeshTriangle{0, 1, 2}}));
		EXPECT_FALSE(sphere->BuildSphere(CVec3(0, 0, 0), 1, n)) << n;
		EXPECT_TRUE(sphere->GetPoints().empty());
		EXPECT_TRUE(sphere->GetTriangles().empty());
	}
}

TEST(MemMesh, FlatMeshesShareCornersOnlyBetweenFacesOfOneNormal)
{
	// The first four points lie in the plane z = 0 and the last is raised above it, so the second
	// triangle of a pair can be flat or folded.
	const nstl::vector<CVec3> points = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(1, 1, 0), CVec3(1, 1, 1)};
	const struct
	{
		nstl::vector<SMeshTriangle> triangles;
		size_t vertices;
	} cases[] = {
		{{SMeshTriangle{0, 1, 2}, SMeshTriangle{2, 1, 3}}, 4}, // one plane
		{{SMeshTriangle{0, 1, 2}, SMeshTriangle{2, 1, 4}}, 6}, // folded along the shared edge
		{{SMeshTriangle{0, 0, 1}}, 2}, // degenerate: a zero normal, corners welded by position
	};
	for (const auto &c : cases)
	{
		CObj<CMemObject> mesh = new CMemObject;
		ASSERT_TRUE(mesh->BuildFlatMesh(points, c.triangles));
		EXPECT_EQ(mesh->GetPoints().size(), c.vertices);
		// A degenerate triangle is kept, not dropped. Equal counts also make the indexing below
		// valid.
		ASSERT_EQ(mesh->GetTriangles().size(), c.triangles.size());
		// Goes through the stored index to the position, so the check holds whatever order the
		// vertices are stored in.
		for (size_t i = 0; i < c.triangles.size(); ++i)
			EXPECT_EQ(mesh->GetPoints()[mesh->GetTriangles()[i].a], points[c.triangles[i].a]) << "winding kept";
	}
	CObj<CMemObject> mesh = new CMemObject;
	// Five points allow indices 0 to 4, so 5 is the first one out of range.
	EXPECT_FALSE(mesh->BuildFlatMesh(points, {SMeshTriangle{0, 1, 5}})) << "a corner beyond the points";
	EXPECT_TRUE(mesh->GetTriangles().empty());
}

TEST(MemMesh, FlatMeshesOfMoreThanSixtyFiveThousandVerticesAreRefused)
{
	// 21,846 separate triangles of different normals need 65,538 vertices.
	nstl::vector<CVec3> points;
	nstl::vector<SMeshTriangle> triangles;
	// Triangle i lies in the plane x = i, so no two triangles share a corner position and each
	// needs three vertices of its own.
	for (int i = 0; i < 21846; ++i)
	{
		const float f = float(i);
		points.push_back(CVec3(f, 0, 0));
		points.push_back(CVec3(f, 1, 0));
		points.push_back(CVec3(f, 0, 1 + f));
	}
	for (int i = 0; i < 21846; ++i)
	{
		const uint16_t base = uint16_t(3 * i % 65536);
		// Stops before an index would overflow 16 bits. The last triangle added is i = 21844 with
		// corners 65532 to 65534, which makes 21845 triangles and 65535 vertices.
		if (3 * i + 2 >= 65536)
			break;
		triangles.push_back(SMeshTriangle{base, uint16_t(base + 1), uint16_t(base + 2)});
	}
	CObj<CMemObject> mesh = new CMemObject;
	EXPECT_TRUE(mesh->BuildFlatMesh(points, triangles)) << triangles.size() << " triangles fit";
	EXPECT_EQ(mesh->GetPoints().size(), 3 * triangles.size());
	// These reuse existing points with the winding reversed. The flipped normal prevents sharing,
	// so the two need six more vertices, 65541 in all. The indices themselves are valid, so only
	// the vertex count can cause the refusal.
	triangles.push_back(SMeshTriangle{0, 2, 1});
	triangles.push_back(SMeshTriangle{3, 5, 4});
	EXPECT_FALSE(mesh->BuildFlatMesh(points, triangles));
	EXPECT_TRUE(mesh->GetPoints().empty());
}
} // namespace
