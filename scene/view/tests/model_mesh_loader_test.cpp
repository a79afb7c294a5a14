// The mesh loader builds one part of a geometry file with its skin bound to
// the skeleton of the model that binds it, or of a given skeleton file; a
// part outside the file or a skin naming bones the skeleton lacks leaves
// the description empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/model_file_loaders.h"
#include "anim/model_file_writer.h"
#include "anim/tests/arm_fixture.h"
#include "fileio/data_storage.h"
#include "fileio/file_requests.h"
#include "scene/view/model_mesh_loader.h"

namespace
{
using namespace NAnimation;
namespace fs = std::filesystem;

void WriteFile(const fs::path &path, const SFileInfo &info)
{
	nstl::vector<uint8_t> bytes;
	WriteModelFile(info, &bytes);
	fs::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ModelMeshLoaderTest : public ::testing::Test
{
protected:
	fs::path tmp;

	void SetUp() override
	{
		char pattern[] = "/tmp/model_mesh_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		WriteFile(tmp / "bin" / "Geometries" / "3", MakeArmFile());
		// A skeleton file whose bones come in another order: the skin follows the names.
		SFileInfo reordered = MakeArmFile();
		std::swap(reordered.skeletons[0].bones[0].name, reordered.skeletons[0].bones[1].name);
		reordered.meshes.clear();
		reordered.models[0].meshBindings.clear();
		WriteFile(tmp / "bin" / "Skeletons" / "4", reordered);
		// A skeleton without the arm's bones.
		reordered.skeletons[0].bones[0].name = "hip";
		WriteFile(tmp / "bin" / "Skeletons" / "5", reordered);
		// Models that the lightmap baker leaves out by name, and one it does not.
		const char *names[] = {"arm_noLM", "arm_NOLM", "noLM"};
		for (int i = 0; i < 3; ++i)
		{
			SFileInfo named = MakeArmFile();
			named.models[0].name = names[i];
			WriteFile(tmp / "bin" / "Geometries" / std::to_string(10 + i), named);
		}
		// The same triangle with a normal and a tangent frame per vertex.
		SFileInfo framed = MakeArmFile();
		SVertexData &data = framed.meshes[0].vertexData;
		data.members = {SVertexMember{VM_POSITION, VMT_FLOAT32, 3}, SVertexMember{VM_NORMAL, VMT_FLOAT32, 3},
			SVertexMember{VM_TANGENT, VMT_FLOAT32, 3}, SVertexMember{VM_BINORMAL, VMT_FLOAT32, 3}};
		data.vertices.clear();
		for (int v = 0; v < 3; ++v)
		{
			const CVec3 &t = FRAMES[v].tangent;
			const CVec3 &b = FRAMES[v].binormal;
			PutFloats(&data.vertices, {static_cast<float>(v), 0, static_cast<float>(v), 0, 1, 0, t.x, t.y, t.z, b.x, b.y, b.z});
		}
		framed.meshes[0].boneBindings.clear();
		WriteFile(tmp / "bin" / "Geometries" / "20", framed);
		ASSERT_TRUE(NDataStorage::Mount(tmp.string().c_str()));
	}
	// Tangents and binormals of the three vertices of geometry 20.
	static constexpr STangentFrame FRAMES[3] = {
		{CVec3(1, 0, 0), CVec3(0, 0, 1)},
		{CVec3(0.6f, 0, 0.8f), CVec3(-0.8f, 0, 0.6f)},
		{CVec3(-0.2f, 0.3f, -0.93f), CVec3(0.5f, -0.5f, 0.7071f)},
	};
	void TearDown() override
	{
		NGScene::GetModelMeshShare().Clear();
		GetSkeletonFileShare().Clear();
		NGScene::StepPrecaches();
		NDataStorage::Shutdown();
		fs::remove_all(tmp);
	}

	static NGScene::CObjectInfo *Load(const NGScene::SPartAndSkeletonKey &key)
	{
		NGScene::CModelMeshLoader *loader = NGScene::GetModelMeshShare().Get(key);
		// A lazy loader reads its file on the first recalculation and builds on the next.
		loader->GetValue();
		return loader->GetValue();
	}
};

TEST_F(ModelMeshLoaderTest, PartIsBuiltWithItsSkin)
{
	const struct
	{
		const char *name;
		NGScene::SPartAndSkeletonKey key;
		int32_t triangles;
		uint8_t upperBone; // skeleton bone of the binding "upper"
	} cases[] = {
		{"own skeleton", {3, 0, -1, -1, -1}, 1, 0},
		{"one group", {3, 0, 0, -1, -1}, 1, 0},
		{"skeleton file", {3, 0, -1, 4, 0}, 1, 1},
		{"part outside", {3, 1, -1, -1, -1}, 0, 0},
		{"group outside", {3, 0, 1, -1, -1}, 0, 0},
		{"skeleton without the bones", {3, 0, -1, 5, 0}, 0, 0},
		{"missing file", {8, 0, -1, -1, -1}, 0, 0},
	};
	for (const auto &c : cases)
	{
		NGScene::CObjectInfo *object = Load(c.key);
		ASSERT_NE(object, nullptr) << c.name;
		EXPECT_EQ(object->triangleCount, c.triangles) << c.name;
		if (c.triangles == 0)
		{
			EXPECT_TRUE(object->positions.empty()) << c.name;
			continue;
		}
		EXPECT_EQ(object->positions.size(), 3u) << c.name;
		ASSERT_EQ(object->skins.size(), object->positions.size()) << c.name;
		// The first vertex leans wholly on "upper".
		bool found = false;
		for (size_t p = 0; p < object->positions.size(); ++p)
		{
			if (object->positions[p].z != 0)
				continue;
			found = true;
			EXPECT_FLOAT_EQ(object->skins[p].weights[0], 1) << c.name;
			EXPECT_EQ(object->skins[p].bones[0], c.upperBone) << c.name;
		}
		EXPECT_TRUE(found) << c.name;
	}
}

TEST_F(ModelMeshLoaderTest, ModelsNamedNoLMAreNotLightmapped)
{
	const struct
	{
		int32_t geometry;
		bool lightmapped;
	} cases[] = {{3, true}, {10, false}, {11, true}, {12, false}};
	for (const auto &c : cases)
	{
		NGScene::CObjectInfo *object = Load({c.geometry, 0, -1, -1, -1});
		ASSERT_NE(object, nullptr) << c.geometry;
		EXPECT_EQ(object->triangleCount, 1) << c.geometry;
		EXPECT_EQ(object->lightmapped, c.lightmapped) << c.geometry;
	}
}
} // namespace

namespace
{
// A unit vector in four bytes as the bump passes read it, written out plainly:
// blue = z, green = y, red = x, each round(c x 127) + 128, alpha 255.
uint32_t ReferencePack(const CVec3 &d)
{
	auto byte = [](float c) { return static_cast<uint32_t>(std::clamp(static_cast<int>(std::nearbyint(c * 127.0f)) + 128, 0, 255)); };
	return byte(d.z) | (byte(d.y) << 8) | (byte(d.x) << 16) | 0xFF000000u;
}
} // namespace

TEST_F(ModelMeshLoaderTest, VerticesCarryTheFilesTangentFrames)
{
	NGScene::CObjectInfo *framed = Load({20, 0, -1, -1, -1});
	ASSERT_NE(framed, nullptr);
	ASSERT_EQ(framed->packedVertices.size(), 3u);
	for (size_t i = 0; i < 3; ++i)
	{
		// The build renumbers the vertices: the position tells which one it was.
		const size_t source = static_cast<size_t>(framed->positions[framed->positionMap[i]].x);
		ASSERT_LT(source, 3u);
		EXPECT_EQ(framed->packedVertices[i].tangent, ReferencePack(FRAMES[source].tangent)) << source;
		EXPECT_EQ(framed->packedVertices[i].binormal, ReferencePack(FRAMES[source].binormal)) << source;
		EXPECT_FLOAT_EQ(framed->packedVertices[i].normal.y, 1) << source;
	}
	// A file written without tangent members still loads, with none.
	NGScene::CObjectInfo *plain = Load({3, 0, -1, -1, -1});
	ASSERT_NE(plain, nullptr);
	ASSERT_EQ(plain->packedVertices.size(), 3u);
	for (const SPackedVertex &vertex : plain->packedVertices)
	{
		EXPECT_EQ(vertex.tangent, 0u);
		EXPECT_EQ(vertex.binormal, 0u);
	}
}
