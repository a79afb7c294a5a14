// The compact vertex forms: texture coordinates in units of 1/2048 and skin
// weights as sorted floats with byte copies, alone and through a mesh build.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/attribute_packing.h"
#include "gfx/tests/mesh_test_support.h"

namespace
{
using namespace NMeshPacking;

// The loop stays just inside the representable range, which ends at 32767 / 2048, about 15.9995,
// because saturated values would miss by more. Its step is no multiple of 1/2048, so varied
// fractions get tested; the extra 1e-6 allows for float error.
TEST(MeshPacking, TexCoordsRoundTripWithinHalfAStep)
{
	// Every value the packing can hold comes back within half of 1/2048.
	for (float u = -15.99f; u < 15.99f; u += 0.01234f)
		EXPECT_NEAR(UnpackTexCoord(PackTexCoord(u)), u, 0.5f / 2048 + 1e-6f) << u;
}

TEST(MeshPacking, TexCoordEdges)
{
	// The packed value is the coordinate times 2048, rounded and then limited to int16. So -16 is
	// exactly the lowest value, -32768, while 16 would be 32768, one too many, and becomes 32767.
	// NaN has no nearest value and gives 0.
	const struct
	{
		float coord;
		int16_t packed;
	} CASES[] = {
		{0.0f, 0},
		{-0.0f, 0},
		{1.0f, 2048},
		{-1.0f, -2048},
		{1.0f / 2048, 1},
		{0.4f / 2048, 0},
		{0.6f / 2048, 1},
		{-0.6f / 2048, -1},
		// Halves go to the even neighbour.
		{0.5f / 2048, 0},
		{1.5f / 2048, 2},
		{2.5f / 2048, 2},
		{-1.5f / 2048, -2},
		// The ends of the int16 range, and beyond it saturated.
		{32767.0f / 2048, 32767},
		{-16.0f, -32768},
		{16.0f, 32767},
		{100.0f, 32767},
		{-100.0f, -32768},
		{std::numeric_limits<float>::infinity(), 32767},
		{std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const auto &c : CASES)
		EXPECT_EQ(PackTexCoord(c.coord), c.packed) << c.coord;
}

TEST(MeshPacking, WeightBytes)
{
	// The byte is the weight times 256, rounded and limited to 0..255: 0.25 gives 64, 254.4 / 256
	// gives 254, and 1.0 would give 256 and is cut to 255. Negative weights and NaN give 0.
	const struct
	{
		float weight;
		uint8_t packed;
	} CASES[] = {
		{0.0f, 0},
		{1.0f, 255},
		{0.5f, 128},
		{0.25f, 64},
		{1.0f / 256, 1},
		{254.4f / 256, 254},
		{254.6f / 256, 255},
		{-0.1f, 0},
		{-1.0f, 0},
		{2.0f, 255},
		{std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const auto &c : CASES)
		EXPECT_EQ(PackWeightByte(c.weight), c.packed) << c.weight;
}

// The sort has to be stable: bones 7 and 9 both weigh 0.2 and must come out in that order, behind
// bone 3 with 0.5 and ahead of bone 1 with 0.1.
TEST(MeshPacking, SkinSortsHeaviestFirstAndKeepsTiesInOrder)
{
	SSkinWeights skin;
	const float weights[4] = {0.2f, 0.5f, 0.2f, 0.1f};
	const uint8_t bones[4] = {7, 3, 9, 1};
	for (int i = 0; i < 4; ++i)
	{
		skin.weights[i] = weights[i];
		skin.bones[i] = bones[i];
	}
	const SPackedSkin packed = PackSkin(skin);
	const float sortedWeights[4] = {0.5f, 0.2f, 0.2f, 0.1f};
	// The bone of the first 0.2 stays ahead of the second's.
	const uint8_t sortedBones[4] = {3, 7, 9, 1};
	for (int i = 0; i < 4; ++i)
	{
		// Compared exactly, since sorting only moves the floats and must not rescale them.
		EXPECT_EQ(packed.weights[i], sortedWeights[i]) << i;
		EXPECT_EQ(packed.bones[i], sortedBones[i]) << i;
		EXPECT_EQ(packed.byteWeights[i], PackWeightByte(sortedWeights[i])) << i;
	}
}

// Weights outside the usual range show that nothing is normalised: these add up to 1.5 and come
// out unchanged. The negative weight keeps its float value and sorts last, while its byte is
// limited to 0.
TEST(MeshPacking, SkinByteWeightsMoveWithTheirWeights)
{
	SSkinWeights skin;
	const float weights[4] = {-0.25f, 0.0f, 1.0f, 0.75f};
	for (int i = 0; i < 4; ++i)
	{
		skin.weights[i] = weights[i];
		skin.bones[i] = uint8_t(10 + i);
	}
	const SPackedSkin packed = PackSkin(skin);
	const float sortedWeights[4] = {1.0f, 0.75f, 0.0f, -0.25f};
	// 0.75 * 256 = 192; 1.0 is cut to 255.
	const uint8_t sortedBytes[4] = {255, 192, 0, 0};
	const uint8_t sortedBones[4] = {12, 13, 11, 10};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(packed.weights[i], sortedWeights[i]) << i;
		EXPECT_EQ(packed.byteWeights[i], sortedBytes[i]) << i;
		EXPECT_EQ(packed.bones[i], sortedBones[i]) << i;
	}
}

// Three vertices, one triangle; the second coordinates of the first two only.
CMeshData MakeTriangleWithShortSecondCoords()
{
	CMeshData mesh;
	for (int i = 0; i < 3; ++i)
	{
		SMeshVertex vertex;
		// Gives (0, 0), (1, 1) and (2, 4): three different points, so none weld, and not on one
		// line, so the triangle has an area.
		vertex.position = CVec3(float(i), float(i * i), 0);
		vertex.normal = CVec3(0.25f * float(i), -1, 0.5f);
		vertex.u = 0.5f * float(i);
		vertex.v = -0.25f * float(i);
		mesh.vertices.push_back(vertex);
	}
	mesh.triangles.push_back(STriangle(0, 1, 2));
	// Fewer entries than vertices are allowed here, unlike skin weights and tangent frames, where
	// a wrong count makes the build refuse the mesh.
	mesh.secondTexCoords.push_back(CVec2(0.125f, 2.0f));
	mesh.secondTexCoords.push_back(CVec2(-3.0f, 0.75f));
	return mesh;
}

TEST(MeshPacking, BuildPacksEveryVertexAndOnlyTheGivenSecondCoords)
{
	const CMeshData mesh = MakeTriangleWithShortSecondCoords();
	for (bool reorder : {false, true})
	{
		NGScene::CObjectInfo info;
		ASSERT_TRUE(mesh.Build(&info, reorder, 10));
		ASSERT_EQ(info.packedVertices.size(), 3u);
		// 0.125 and -3 times 2048 give 256 and -6144, 2 and 0.75 give 4096 and 1536. The third
		// vertex has no second coordinates and gets zeros.
		const int16_t expectU2[3] = {256, -6144, 0};
		const int16_t expectV2[3] = {4096, 1536, 0};
		for (int i = 0; i < 3; ++i)
		{
			const SPackedVertex &p = info.packedVertices[size_t(i)];
			// Indexing by i in both passes relies on reordering leaving the vertices of this
			// single triangle in their input order.
			EXPECT_EQ(p.u, 1024 * i) << i;
			EXPECT_EQ(p.v, -512 * i) << i;
			EXPECT_EQ(p.u2, expectU2[i]) << i;
			EXPECT_EQ(p.v2, expectV2[i]) << i;
			EXPECT_EQ(p.normal, mesh.vertices[size_t(i)].normal) << i;
		}
	}
}

TEST(MeshPacking, BuildWithoutSecondCoordsOrSkinLeavesThemZeroAndEmpty)
{
	CMeshData mesh = MakeTriangleWithShortSecondCoords();
	mesh.secondTexCoords.clear();
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	for (const SPackedVertex &p : info.packedVertices)
	{
		EXPECT_EQ(p.u2, 0);
		EXPECT_EQ(p.v2, 0);
	}
	EXPECT_TRUE(info.skins.empty());
}

// Each vertex lists its lighter bone first, so the swap shows that the build sorts the records:
// bone i + 1 with 0.75 moves ahead of bone i with 0.25. The three positions differ, hence three
// records.
TEST(MeshPacking, BuildPacksOneSkinRecordPerWeldedPosition)
{
	CMeshData mesh = MakeTriangleWithShortSecondCoords();
	for (int i = 0; i < 3; ++i)
	{
		SSkinWeights skin;
		skin.weights[0] = 0.25f;
		skin.weights[1] = 0.75f;
		skin.bones[0] = uint8_t(i);
		skin.bones[1] = uint8_t(i + 1);
		mesh.skinWeights.push_back(skin);
	}
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false, 10));
	ASSERT_EQ(info.skins.size(), 3u);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(info.skins[size_t(i)].weights[0], 0.75f);
		EXPECT_EQ(info.skins[size_t(i)].byteWeights[0], 192);
		EXPECT_EQ(info.skins[size_t(i)].bones[0], i + 1);
		EXPECT_EQ(info.skins[size_t(i)].bones[1], i);
	}
}
} // namespace
