// The mesh build without the cache order: welding by position and by
// position and skin, the position and first-vertex maps, triangle count and
// average area, bounds, keyed arrays, the Build/BuildFrom difference and the
// refusal of damaged meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/tests/mesh_test_support.h"

namespace
{
using NMeshTest::NumberedVertex;

// Empties the general console channel and returns what was in it, oldest call first. Reading
// consumes the lines, so a test can call this once to discard earlier output and again later to
// see only what came after.
std::vector<std::string> TakeConsoleLines()
{
	std::vector<std::string> lines;
	// ReadA gives a null pointer once nothing is left, and that ends the loop. Each line is copied
	// into a std::string, so the result does not depend on the pointer it was read through.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

// Fills the first two of the weight and bone slots. The other slots keep whatever SSkinWeights
// starts with, so two results built from the same arguments compare equal only if that start is
// the same every time.
SSkinWeights Skin(float w0, uint8_t bone0, float w1 = 0, uint8_t bone1 = 0)
{
	SSkinWeights skin;
	skin.weights[0] = w0;
	skin.bones[0] = bone0;
	skin.weights[1] = w1;
	skin.bones[1] = bone1;
	return skin;
}

// Widens the 16-bit map entries to int, so that a map can be compared with a plain braced list of
// ints and a failure prints numbers.
std::vector<int> Map(const nstl::vector<uint16_t> &map)
{
	return std::vector<int>(map.begin(), map.end());
}

// Vertex 0 and its copies: what differs decides whether they weld.
TEST(MeshWelding, WhatWeldsAndWhatDoesNot)
{
	const CVec3 P(1, 2, 3);
	struct SCase
	{
		const char *name;
		CVec3 second;
		bool skinned;
		// Read only when skinned is set; the unskinned cases leave both empty and the mesh then
		// gets no skin entries at all.
		SSkinWeights skinFirst, skinSecond;
		bool welds;
	} CASES[] = {
		{"same position", P, false, {}, {}, true},
		{"other position", CVec3(1, 2, 3.0001f), false, {}, {}, false},
		{"zero and minus zero", CVec3(0, 0, 0), false, {}, {}, true},
		{"same position and skin", P, true, Skin(0.5f, 2, 0.5f, 3), Skin(0.5f, 2, 0.5f, 3), true},
		{"same position, other weights", P, true, Skin(0.5f, 2, 0.5f, 3), Skin(0.6f, 2, 0.4f, 3), false},
		{"same position, other bones", P, true, Skin(0.5f, 2, 0.5f, 3), Skin(0.5f, 2, 0.5f, 4), false},
		{"other position, same skin", CVec3(1, 2, 4), true, Skin(1, 1), Skin(1, 1), false},
	};
	for (const SCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		CMeshData mesh;
		// -0 alone on one axis: its bit pattern, and so its plain hash, differs from 0.
		const CVec3 first = c.second == CVec3(0, 0, 0) ? CVec3(-0.0f, 0.0f, 0.0f) : P;
		// Vertex 0 is the reference, vertex 1 the candidate for welding, and vertex 2 lies far
		// from both so that it always forms an entry of its own.
		mesh.vertices.push_back(NumberedVertex(0, first));
		// Other normal and coordinates: never a reason to keep vertices apart.
		SMeshVertex copy = NumberedVertex(1, c.second);
		copy.normal = CVec3(1, 0, 0);
		mesh.vertices.push_back(copy);
		mesh.vertices.push_back(NumberedVertex(2, CVec3(9, 9, 9)));
		// Skin entries come for all vertices or for none, because a build refuses a count that
		// differs from the vertex count. That is why the third vertex gets one too.
		if (c.skinned)
		{
			mesh.skinWeights.push_back(c.skinFirst);
			mesh.skinWeights.push_back(c.skinSecond);
			mesh.skinWeights.push_back(Skin(1, 0));
		}
		mesh.triangles.push_back(STriangle(0, 1, 2));
		NGScene::CObjectInfo info;
		// Without reordering the packed vertices keep the input order, so index 1 below is still
		// the candidate.
		ASSERT_TRUE(mesh.Build(&info, false, 10));
		// Packed vertices are never welded.
		ASSERT_EQ(info.packedVertices.size(), 3u);
		EXPECT_EQ(info.packedVertices[1].normal, CVec3(1, 0, 0));
		if (c.welds)
		{
			// The two maps number different things. positionMap gives the entry in positions, so
			// vertex 2 becomes entry 1 after a weld; firstVertexMap gives the first input vertex
			// with that entry, which for vertex 2 is vertex 2 itself.
			EXPECT_EQ(Map(info.positionMap), (std::vector<int>{0, 0, 1}));
			EXPECT_EQ(Map(info.firstVertexMap), (std::vector<int>{0, 0, 2}));
			EXPECT_EQ(info.positions.size(), 2u);
		}
		else
		{
			EXPECT_EQ(Map(info.positionMap), (std::vector<int>{0, 1, 2}));
			EXPECT_EQ(Map(info.firstVertexMap), (std::vector<int>{0, 1, 2}));
			EXPECT_EQ(info.positions.size(), 3u);
		}
		// Skins run parallel to positions, one per welded entry, and stay empty for an unskinned
		// mesh.
		EXPECT_EQ(info.skins.size(), c.skinned ? info.positions.size() : 0u);
	}
}

// Entries are numbered as they are met, not sorted by position or bone. Vertices 0 and 2 share
// entry 0, vertex 1 makes entry 1, vertices 3 and 5 share entry 2, and vertex 4 makes entry 3.
TEST(MeshWelding, UniqueEntriesComeInOrderOfFirstAppearance)
{
	CMeshData mesh;
	const CVec3 spots[] = {CVec3(5, 0, 0), CVec3(1, 0, 0), CVec3(5, 0, 0), CVec3(2, 0, 0), CVec3(1, 0, 0), CVec3(2, 0, 0)};
	const SSkinWeights skins[] = {Skin(1, 5), Skin(1, 1), Skin(1, 5), Skin(1, 2), Skin(1, 7), Skin(1, 2)};
	for (int i = 0; i < 6; ++i)
	{
		mesh.vertices.push_back(NumberedVertex(i, spots[i]));
		mesh.skinWeights.push_back(skins[i]);
	}
	mesh.triangles.push_back(STriangle(0, 1, 3));
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	// Vertex 4 shares vertex 1's position but not its bone.
	EXPECT_EQ(Map(info.positionMap), (std::vector<int>{0, 1, 0, 2, 3, 2}));
	EXPECT_EQ(Map(info.firstVertexMap), (std::vector<int>{0, 1, 0, 3, 4, 3}));
	ASSERT_EQ(info.positions.size(), 4u);
	// The position of entry 1 is stored a second time here: an entry stands for a position and
	// skin pair, so one point may occur more than once in positions.
	EXPECT_EQ(info.positions[3], CVec3(1, 0, 0));
	ASSERT_EQ(info.skins.size(), 4u);
	// The bones of vertices 0, 1, 3 and 4, the first users of the four entries.
	const int bones[] = {5, 1, 2, 7};
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(info.skins[size_t(i)].bones[0], bones[i]) << i;
}

// Uses 40 * 40 = 1600 points and 6400 vertices, enough entries that lookups must go on working
// while the set of known positions grows.
TEST(MeshWelding, ManyVerticesWeldThroughAGrowingMap)
{
	// Four copies of each grid point, shuffled: every copy finds its first one.
	CMeshData mesh;
	const int SIDE = 40;
	for (int copy = 0; copy < 4; ++copy)
		for (int i = 0; i < SIDE * SIDE; ++i)
			mesh.vertices.push_back(NumberedVertex(copy * SIDE * SIDE + i, CVec3(float(i % SIDE) * 0.1f, float(i / SIDE) * 0.3f, -1)));
	// The seed is fixed, so the order is the same in every run and a failing index can be
	// reproduced.
	NMeshTest::Shuffle(&mesh.vertices, 7);
	mesh.triangles.push_back(STriangle(0, 1, 2));
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	ASSERT_EQ(info.positions.size(), size_t(SIDE * SIDE));
	for (size_t i = 0; i < mesh.vertices.size(); ++i)
	{
		// Copies of a point are computed from the same i, so their coordinates are bit for bit
		// equal and an exact comparison is right.
		ASSERT_EQ(info.positions[info.positionMap[i]], mesh.vertices[i].position) << i;
		// Three conditions together prove that this is the first copy: it does not come after
		// vertex i, it has the same entry, and no vertex before it has that entry.
		const int first = info.firstVertexMap[i];
		ASSERT_LE(size_t(first), i);
		ASSERT_EQ(info.positionMap[size_t(first)], info.positionMap[i]);
		for (int j = 0; j < first; ++j)
			ASSERT_NE(info.positionMap[size_t(j)], info.positionMap[i]);
	}
}

// Two proper triangles of area 0.5 and 2 give the average (0.5 + 2) / 2 = 1.25. Dividing by all
// four triangles instead would give 0.625, so the test tells the two divisors apart.
TEST(MeshBuild, TriangleCountAndAverageArea)
{
	CMeshData mesh;
	mesh.vertices.push_back(NumberedVertex(0, CVec3(0, 0, 0)));
	mesh.vertices.push_back(NumberedVertex(1, CVec3(1, 0, 0)));
	mesh.vertices.push_back(NumberedVertex(2, CVec3(0, 1, 0)));
	mesh.vertices.push_back(NumberedVertex(3, CVec3(0, 0, 2)));
	mesh.vertices.push_back(NumberedVertex(4, CVec3(0, 2, 0)));
	// A seam copy of vertex 1: welded, its triangle has no area.
	mesh.vertices.push_back(NumberedVertex(5, CVec3(1, 0, 0)));
	mesh.triangles.push_back(STriangle(0, 1, 2)); // area 0.5
	mesh.triangles.push_back(STriangle(0, 3, 4)); // area 2
	mesh.triangles.push_back(STriangle(1, 5, 2)); // degenerate after welding
	mesh.triangles.push_back(STriangle(2, 2, 4)); // names a vertex twice
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	// Without reordering every triangle stays and is counted...
	EXPECT_EQ(info.triangleCount, 4);
	EXPECT_EQ(info.triangles.size(), 4u);
	// ...but only the proper ones count for the area.
	EXPECT_FLOAT_EQ(info.averageTriangleArea, 1.25f);
	// Welding merges positions only, so the seam copy, vertex 5, still has its own packed vertex.
	EXPECT_EQ(info.packedVertices.size(), 6u);

	// With reordering the one naming a vertex twice goes; the welded one stays.
	ASSERT_TRUE(mesh.Build(&info, true, 10));
	// Reordering judges a triangle by its vertex numbers: (2, 2, 4) is dropped, while (1, 5, 2)
	// has three different numbers and stays although two of its corners coincide.
	EXPECT_EQ(info.triangleCount, 3);
	EXPECT_FLOAT_EQ(info.averageTriangleArea, 1.25f);
}

// The only triangle has three different vertex numbers but two equal positions, so it is counted
// and yet gives no area. With no proper triangle to divide by, the average must be 0; a NaN from 0
// / 0 would fail the comparison.
TEST(MeshBuild, AverageAreaIsZeroWithoutProperTriangles)
{
	CMeshData mesh;
	mesh.vertices.push_back(NumberedVertex(0, CVec3(0, 0, 0)));
	mesh.vertices.push_back(NumberedVertex(1, CVec3(0, 0, 0)));
	mesh.vertices.push_back(NumberedVertex(2, CVec3(0, 1, 0)));
	mesh.triangles.push_back(STriangle(0, 1, 2));
	for (bool reorder : {false, true})
	{
		NGScene::CObjectInfo info;
		ASSERT_TRUE(mesh.Build(&info, reorder, 10));
		EXPECT_EQ(info.triangleCount, 1);
		EXPECT_EQ(info.averageTriangleArea, 0.0f);
	}
}

TEST(MeshBuild, EmptyMeshes)
{
	CMeshData mesh;
	mesh.vertices.push_back(NumberedVertex(0, CVec3(1, 1, 1)));
	mesh.vertices.push_back(NumberedVertex(1, CVec3(2, 2, 2)));
	// One value per vertex, as a keyed array must have, so that neither build is refused for its
	// length.
	mesh.keyedArrays.push_back(SKeyedVertexArray{13, {0xff0000ffu, 0xff00ff00u}});
	NGScene::CObjectInfo info;
	// Reordering keeps only what triangles name: nothing at all.
	ASSERT_TRUE(mesh.Build(&info, true, 10));
	EXPECT_TRUE(info.packedVertices.empty());
	EXPECT_TRUE(info.positions.empty());
	EXPECT_TRUE(info.positionMap.empty());
	// The keyed array disappears as a whole when no vertex is left, rather than staying as an
	// entry with no values.
	EXPECT_TRUE(info.keyedArrays.empty());
	EXPECT_EQ(info.triangleCount, 0);
	EXPECT_EQ(info.averageTriangleArea, 0.0f);
	EXPECT_EQ(info.GetBound().radius, 0.0f);
	// Without reordering every vertex stays.
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	EXPECT_EQ(info.packedVertices.size(), 2u);
	EXPECT_EQ(info.positions.size(), 2u);
	EXPECT_EQ(info.triangleCount, 0);
	EXPECT_EQ(info.averageTriangleArea, 0.0f);
	// The same object is built again, and the array that the reordered build left out is back with
	// both of its values.
	EXPECT_EQ(NGScene::FindEntryByKey16(info, 13).size(), 2u);
	// A mesh of nothing at all.
	ASSERT_TRUE(CMeshData().Build(&info, false, 10));
	EXPECT_TRUE(info.packedVertices.empty());
}

// The bound is that of the axis-aligned box. The corners (-1, 0, 2) and (3, 4, 2) give the centre
// (1, 2, 2) and the half size (2, 2, 0); the radius is the length of the half size, sqrt(4 + 4 +
// 0).
TEST(MeshBuild, BoundOfThePositions)
{
	NGScene::CObjectInfo info;
	// An object that was never built answers with a zero bound at the origin.
	SBound bound = info.GetBound();
	EXPECT_EQ(bound.radius, 0.0f);
	EXPECT_EQ(bound.centre, CVec3(0, 0, 0));
	CMeshData mesh;
	mesh.vertices.push_back(NumberedVertex(0, CVec3(-1, 0, 2)));
	mesh.vertices.push_back(NumberedVertex(1, CVec3(3, 4, 2)));
	mesh.vertices.push_back(NumberedVertex(2, CVec3(0, 1, 2)));
	mesh.triangles.push_back(STriangle(0, 1, 2));
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	bound = info.GetBound();
	EXPECT_EQ(bound.centre, CVec3(1, 2, 2));
	EXPECT_EQ(bound.halfSize, CVec3(2, 2, 0));
	EXPECT_FLOAT_EQ(bound.radius, std::sqrt(8.0f));
}

// Two arrays carry the key 13. The search returns the one added first, {1, 2, 3}, and a key that
// no array has gives an empty result instead of a failure.
TEST(MeshBuild, KeyedArraysAreFoundByTheirFirstKey)
{
	CMeshData mesh;
	for (int i = 0; i < 3; ++i)
		mesh.vertices.push_back(NumberedVertex(i, CVec3(float(i), 0, float(i % 2))));
	mesh.triangles.push_back(STriangle(0, 1, 2));
	mesh.keyedArrays.push_back(SKeyedVertexArray{13, {1, 2, 3}});
	mesh.keyedArrays.push_back(SKeyedVertexArray{4, {4, 5, 6}});
	mesh.keyedArrays.push_back(SKeyedVertexArray{13, {7, 8, 9}});
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	EXPECT_EQ(NGScene::FindEntryByKey16(info, 13), (nstl::vector<uint32_t>{1, 2, 3}));
	EXPECT_EQ(NGScene::FindEntryByKey16(info, 4), (nstl::vector<uint32_t>{4, 5, 6}));
	EXPECT_TRUE(NGScene::FindEntryByKey16(info, 5).empty());
}

TEST(MeshBuild, BuildKeepsTheMeshAndBuildFromTakesItsTriangles)
{
	CMeshData mesh = NMeshTest::MakeGrid(3);
	// A copy, needed because the last build below empties the mesh's own list.
	const nstl::vector<STriangle> before = mesh.triangles;
	NGScene::CObjectInfo built, moved;
	ASSERT_TRUE(mesh.Build(&built, false, 10));
	EXPECT_EQ(mesh.triangles, before);
	// Reordering works on a copy in both.
	ASSERT_TRUE(mesh.BuildFrom(&moved, true, 10));
	EXPECT_EQ(mesh.triangles, before);
	// Only without reordering are the triangles handed over to the object, which leaves the mesh
	// with none. A caller that still needs them must use Build.
	ASSERT_TRUE(mesh.BuildFrom(&moved, false, 10));
	EXPECT_TRUE(mesh.triangles.empty());
	EXPECT_EQ(moved.triangles, before);
	EXPECT_EQ(moved.positions, built.positions);
}

// The first mesh has 25 vertices and 32 triangles. Had the second build appended to the arrays or
// kept old totals, the sizes and the average area of the single small triangle would be off.
TEST(MeshBuild, ARebuildReplacesWhatTheObjectHeld)
{
	NGScene::CObjectInfo info;
	ASSERT_TRUE(NMeshTest::MakeGrid(4).Build(&info, true, 10));
	CMeshData small;
	for (int i = 0; i < 3; ++i)
		small.vertices.push_back(NumberedVertex(i, CVec3(float(i), float(i == 2), 0)));
	small.triangles.push_back(STriangle(0, 1, 2));
	ASSERT_TRUE(small.Build(&info, false, 10));
	EXPECT_EQ(info.packedVertices.size(), 3u);
	EXPECT_EQ(info.positions.size(), 3u);
	EXPECT_EQ(info.firstVertexMap.size(), 3u);
	EXPECT_EQ(info.triangleCount, 1);
	EXPECT_FLOAT_EQ(info.averageTriangleArea, 0.5f);
}

TEST(MeshBuild, CloneCopiesEverything)
{
	CObj<NGScene::CObjectInfo> info = new NGScene::CObjectInfo;
	ASSERT_TRUE(NMeshTest::MakeGrid(2).Build(info.GetPtr(), true, 10));
	// Clone's result is cast down, which relies on the clone being of the same class as its
	// source; holding it in a CObj keeps it alive for the comparisons.
	CObj<NGScene::CObjectInfo> copy = static_cast<NGScene::CObjectInfo *>(info->Clone());
	EXPECT_EQ(copy->positions, info->positions);
	EXPECT_EQ(copy->triangles, info->triangles);
	EXPECT_EQ(copy->positionMap, info->positionMap);
	EXPECT_EQ(copy->triangleCount, info->triangleCount);
	EXPECT_EQ(copy->averageTriangleArea, info->averageTriangleArea);
}

// Each case damages a grid of 4 vertices and 2 triangles in one way. Numbers in the messages count
// from 0, so the triangle appended to the two existing ones is reported as triangle 2.
TEST(MeshBuild, DamagedMeshesAreRefused)
{
	struct SCase
	{
		const char *name;
		// The lambdas in the table capture nothing, which is what lets them convert to this plain
		// function pointer.
		void (*damage)(CMeshData *mesh);
		bool reorder;
		const char *message;
	} CASES[] = {
		{"vertex out of range", [](CMeshData *m) { m->triangles.push_back(STriangle(0, 1, 9)); }, false,
			"ERROR: Mesh refused: triangle 2 names vertex 9 of 4."},
		{"vertex out of range, reordering", [](CMeshData *m) { m->triangles[0] = STriangle(4, 1, 2); }, true,
			"ERROR: Mesh refused: triangle 0 names vertex 4 of 4."},
		{"skin of some vertices", [](CMeshData *m) { m->skinWeights.resize(3); }, true,
			"ERROR: Mesh refused: 3 skin entries for 4 vertices."},
		{"tangent frames of some vertices", [](CMeshData *m) { m->tangentFrames.resize(2); }, true,
			"ERROR: Mesh refused: 2 tangent frames for 4 vertices."},
		{"short keyed array", [](CMeshData *m) { m->keyedArrays.push_back(SKeyedVertexArray{13, {1, 2}}); }, false,
			"ERROR: Mesh refused: keyed array 13 has 2 values for 4 vertices."},
		{"too many vertices to index", [](CMeshData *m) { m->vertices.resize(65537); }, false,
			"ERROR: Mesh refused: 65537 vertices, more than 65536 cannot be indexed."},
	};
	for (const SCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		CMeshData mesh = NMeshTest::MakeGrid(1);
		c.damage(&mesh);
		NGScene::CObjectInfo info;
		// The object is filled by a good build first, so that the empty arrays checked below show
		// that a refusal clears it and does not just leave it untouched.
		ASSERT_TRUE(NMeshTest::MakeGrid(2).Build(&info, false, 10));
		// Discards earlier output, so the next call returns the lines of this refusal alone;
		// exactly one is expected.
		TakeConsoleLines();
		EXPECT_FALSE(mesh.Build(&info, c.reorder, 10));
		EXPECT_EQ(TakeConsoleLines(), std::vector<std::string>{c.message});
		EXPECT_TRUE(info.packedVertices.empty());
		EXPECT_TRUE(info.positions.empty());
		EXPECT_TRUE(info.triangles.empty());
		EXPECT_EQ(info.triangleCount, 0);
		// BuildFrom refuses the same way and leaves the mesh its triangles.
		const size_t triangles = mesh.triangles.size();
		EXPECT_FALSE(mesh.BuildFrom(&info, c.reorder, 10));
		// Even without reordering, where a successful BuildFrom would have taken them, the
		// triangles stay.
		EXPECT_EQ(mesh.triangles.size(), triangles);
		TakeConsoleLines();
	}
}

// The limit of 65536 applies to the vertices that are kept. Here 70000 go in, the two triangles
// name 4 of them, and the build succeeds, whereas without reordering 65537 vertices are refused.
TEST(MeshBuild, ReorderingReachesPastTheIndexRangeForUnusedVertices)
{
	// Vertices that no triangle names are dropped, so there may be any number.
	CMeshData mesh = NMeshTest::MakeGrid(1);
	mesh.vertices.resize(70000);
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, true, 10));
	EXPECT_EQ(info.packedVertices.size(), 4u);
}
} // namespace
