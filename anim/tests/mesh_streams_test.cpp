// The streams the scene's loaders take out of a mesh: triangles of one
// group or of all (16-bit indices only), vertices with their texture
// coordinate fall-back, and skins mapped to skeleton bones by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/mesh_streams.h"

namespace
{
using namespace NAnimation;

// A skeleton of bones "b0", "b1", ... "b<n-1>".
SSkeleton MakeSkeleton(int bones)
{
	SSkeleton skeleton;
	for (int b = 0; b < bones; ++b)
	{
		SBone bone;
		bone.name = ("b" + std::to_string(b)).c_str();
		// A chain, each bone hanging from the one before. Bone 0 gets -1, which is no parent.
		bone.parent = b - 1;
		skeleton.bones.push_back(bone);
	}
	return skeleton;
}

// A mesh of vertexCount vertices: a position (x = vertex number), the given
// texture member with (u, v) = (vertex, 0.5) and, with skinBytes, weight
// and index members of that many bytes filled from the given bytes.
SMesh MakeMesh(int vertexCount, const char *texture, int skinBytes = 0, const std::vector<uint8_t> &weights = {}, const std::vector<uint8_t> &indices = {})
{
	SMesh mesh;
	mesh.name = "test";
	SVertexData &data = mesh.vertexData;
	data.members.push_back(SVertexMember{VM_POSITION, VMT_FLOAT32, 3});
	// A null texture leaves the member out, and the vertex loop below leaves out its two floats to
	// match.
	if (texture)
		data.members.push_back(SVertexMember{texture, VMT_FLOAT32, 2});
	if (skinBytes)
	{
		data.members.push_back(SVertexMember{VM_BONE_WEIGHTS, VMT_UINT8, skinBytes});
		data.members.push_back(SVertexMember{VM_BONE_INDICES, VMT_UINT8, skinBytes});
	}
	data.vertexCount = vertexCount;
	for (int v = 0; v < vertexCount; ++v)
	{
		// The bytes of a vertex must follow the order of the members declared above: position,
		// texture, weights, indices. With a texture and four skin bytes a vertex takes 12 + 8 + 4
		// + 4 = 28 bytes.
		std::vector<float> floats = {static_cast<float>(v), 0, 0};
		if (texture)
			floats.insert(floats.end(), {static_cast<float>(v), 0.5f});
		for (float f : floats)
		{
			uint8_t bytes[4];
			std::memcpy(bytes, &f, 4);
			for (uint8_t b : bytes)
				data.vertices.push_back(b);
		}
		// Both lists need vertexCount * skinBytes entries, as the access is unchecked. With four
		// skin bytes, vertex 1 reads entries 4 to 7.
		for (int k = 0; k < skinBytes; ++k)
			data.vertices.push_back(weights[v * skinBytes + k]);
		for (int k = 0; k < skinBytes; ++k)
			data.vertices.push_back(indices[v * skinBytes + k]);
	}
	return mesh;
}

TEST(MeshStreams, TrianglesOfOneGroupOrOfAll)
{
	SMesh mesh = MakeMesh(3, nullptr);
	// Each triangle starts one corner further on, so its first index, t % 3, tells which triangle
	// it was: number 10 starts with 10 % 3 = 1.
	for (int t = 0; t < 30; ++t)
		for (uint32_t corner : {0u, 1u, 2u})
			mesh.topology.indices.push_back((corner + static_cast<uint32_t>(t)) % 3);
	// Material, first triangle and triangle count: the groups cover triangles 0 to 9 and 10 to 29.
	mesh.topology.groups.push_back(STriangleGroup{0, 0, 10});
	mesh.topology.groups.push_back(STriangleGroup{1, 10, 20});
	// Piece -1 asks for all triangles. 2 lies just past the last group, and -2 shows that not
	// every negative number means all.
	const struct
	{
		int32_t piece;
		bool built;
		size_t count;
		uint16_t firstCorner;
	} cases[] = {{-1, true, 30, 0}, {0, true, 10, 0}, {1, true, 20, 1}, {2, false, 0, 0}, {-2, false, 0, 0}};
	for (const auto &c : cases)
	{
		// Fresh outputs for each case, so a refused piece can be seen to add nothing.
		nstl::vector<SMeshTriangle> triangles;
		nstl::string error;
		EXPECT_EQ(BuildTriangles(mesh, c.piece, &triangles, &error), c.built) << c.piece;
		EXPECT_EQ(triangles.size(), c.count) << c.piece;
		if (c.built)
			EXPECT_EQ(triangles[0].i1, c.firstCorner) << c.piece; // group 1 starts at triangle 10
		else
			EXPECT_NE(std::string(error.c_str()).find("no triangle group"), std::string::npos) << error.c_str();
	}
}

TEST(MeshStreams, IndicesBeyondSixteenBitsAreRefusedNotCut)
{
	const int vertices = 70000;
	SMesh mesh = MakeMesh(vertices, nullptr);
	// 65535 is the largest index that fits. 69999 cut to 16 bits would silently become 69999 -
	// 65536 = 4463, another vertex of the same mesh.
	mesh.topology.indices = {0, 1, 2, 0, 65535, 69999};
	mesh.topology.groups.push_back(STriangleGroup{0, 0, 2});
	nstl::vector<SMeshTriangle> triangles;
	nstl::string error;
	EXPECT_FALSE(BuildTriangles(mesh, -1, &triangles, &error));
	EXPECT_TRUE(triangles.empty());
	EXPECT_NE(std::string(error.c_str()).find("do not fit 16 bits"), std::string::npos) << error.c_str();
	// The first group alone fits.
	mesh.topology.groups.push_back(STriangleGroup{0, 0, 1});
	// Piece 1 is the group just added, which covers only triangle 0. The large index elsewhere in
	// the mesh must not matter to it, and the vector from the refused call is used again.
	EXPECT_TRUE(BuildTriangles(mesh, 1, &triangles, &error));
	EXPECT_EQ(triangles.size(), 1u);
}

TEST(MeshStreams, TextureCoordinatesFallBackToTheNumberedMember)
{
	// MakeMesh stores v = 0.5 under whichever name it is given, so 0 shows that the member was not
	// picked up. A member numbered 1 is no substitute, and having none is not an error.
	const struct
	{
		const char *member;
		float v;
	} cases[] = {{VM_TEXCOORDS, 0.5f}, {VM_TEXCOORDS0, 0.5f}, {"TextureCoordinates1", 0}, {nullptr, 0}};
	for (const auto &c : cases)
	{
		nstl::vector<SMeshStreamVertex> vertices;
		ASSERT_TRUE(BuildVertexStream(MakeMesh(2, c.member), &vertices));
		ASSERT_EQ(vertices.size(), 2u);
		// The position's x is the vertex number, so this also checks the step from one vertex to
		// the next.
		EXPECT_FLOAT_EQ(vertices[1].position.x, 1);
		EXPECT_FLOAT_EQ(vertices[1].v, c.v) << (c.member ? c.member : "none");
	}
	SMesh noPosition;
	// Three elements put in beforehand show that a refused mesh leaves the caller's vector alone.
	nstl::vector<SMeshStreamVertex> vertices(3);
	EXPECT_FALSE(BuildVertexStream(noPosition, &vertices));
	EXPECT_EQ(vertices.size(), 3u);
}

TEST(MeshStreams, SkinMapsBindingsToSkeletonBonesByName)
{
	// Larger than any bone number used below, so each binding finds its bone.
	const SSkeleton skeleton = MakeSkeleton(10);
	struct SCase
	{
		const char *name;
		SMesh mesh;
		std::vector<const char *> bindings;
		float weights[4];
		uint8_t bones[4];
	};
	// Index bytes number the mesh's bindings, not the skeleton's bones: 2 picks the third binding,
	// "b9", hence bone 9. Zero indices map to the first binding's bone even at zero weight. Weight
	// bytes are divided by 255, so 51 and 204 become 0.2 and 0.8.
	const SCase cases[] = {
		// Weight bytes 255, 0, 0, 0 and binding numbers 2, 0, 0, 0 over bindings of bones 7, 3, 9.
		{"four bytes", MakeMesh(1, nullptr, 4, {255, 0, 0, 0}, {2, 0, 0, 0}), {"b7", "b3", "b9"}, {1, 0, 0, 0}, {9, 7, 7, 7}},
		// Two bytes each: the third and fourth stay zero.
		{"two bytes", MakeMesh(1, nullptr, 2, {51, 204}, {1, 0}), {"b7", "b3"}, {0.2f, 0.8f, 0, 0}, {3, 7, 0, 0}},
		// A rigid mesh leans on its first binding.
		{"rigid", MakeMesh(1, nullptr), {"b5", "b1"}, {1, 0, 0, 0}, {5, 0, 0, 0}},
	};
	for (const SCase &c : cases)
	{
		// The cases are const, so the bindings are added to a copy.
		SMesh mesh = c.mesh;
		for (const char *bone : c.bindings)
			mesh.boneBindings.push_back(SBoneBinding{bone});
		nstl::vector<SSkinVertex> skin;
		nstl::string error;
		ASSERT_TRUE(BuildSkinStreams(skeleton, mesh, &skin, 1, &error)) << c.name << ": " << error.c_str();
		ASSERT_EQ(skin.size(), 1u);
		for (int k = 0; k < 4; ++k)
		{
			EXPECT_FLOAT_EQ(skin[0].weights[k], c.weights[k]) << c.name << " " << k;
			EXPECT_EQ(skin[0].bones[k], c.bones[k]) << c.name << " " << k;
		}
	}
}

TEST(MeshStreams, SkinThatCannotBeBuiltIsRefusedOrAbsent)
{
	const SSkeleton skeleton = MakeSkeleton(4);
	// Shared by the calls below, in order; after each of the first two it must be empty.
	nstl::vector<SSkinVertex> skin;
	nstl::string error;
	// No bindings: no skin, nothing to refuse.
	EXPECT_TRUE(BuildSkinStreams(skeleton, MakeMesh(2, nullptr, 4, {255, 0, 0, 0, 255, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}), &skin, 2, &error));
	EXPECT_TRUE(skin.empty());

	// A single binding whose name no bone carries. The message must quote it, so that the culprit
	// can be found in the data.
	SMesh foreign = MakeMesh(1, nullptr, 4, {255, 0, 0, 0}, {0, 0, 0, 0});
	foreign.boneBindings.push_back(SBoneBinding{"elbow"});
	EXPECT_FALSE(BuildSkinStreams(skeleton, foreign, &skin, 1, &error));
	EXPECT_TRUE(skin.empty());
	EXPECT_NE(std::string(error.c_str()).find("\"elbow\", which the skeleton does not have"), std::string::npos) << error.c_str();

	// A bone number is stored in one byte. 299 cut to 8 bits would become 299 - 256 = 43, a bone
	// that exists, so the mesh must be refused instead.
	const SSkeleton large = MakeSkeleton(300);
	SMesh far = MakeMesh(1, nullptr, 4, {255, 0, 0, 0}, {0, 0, 0, 0});
	far.boneBindings.push_back(SBoneBinding{"b299"});
	EXPECT_FALSE(BuildSkinStreams(large, far, &skin, 1, &error));
	EXPECT_NE(std::string(error.c_str()).find("beyond the 256"), std::string::npos) << error.c_str();
}

TEST(MeshStreams, ModelOfMeshAndNameEndings)
{
	SFileInfo info;
	// The meshes stay blank, as the search goes by mesh number through the models' bindings.
	info.meshes.resize(3);
	SModel first;
	first.meshBindings.push_back(1);
	SModel second;
	second.meshBindings.push_back(2);
	// Mesh 1 is bound by both models, and the first one is expected. Mesh 0 is bound by none and
	// gives -1.
	second.meshBindings.push_back(1);
	info.models.push_back(first);
	info.models.push_back(second);
	EXPECT_EQ(FindModelOfMesh(info, 1), 0);
	EXPECT_EQ(FindModelOfMesh(info, 2), 1);
	EXPECT_EQ(FindModelOfMesh(info, 0), -1);

	// The ending comes first, then the text.
	EXPECT_TRUE(EndsWith("noLM", "rock_noLM"));
	EXPECT_FALSE(EndsWith("noLM", "rock_NOLM"));
	// An ending longer than the text must give false rather than compare from before its start.
	EXPECT_FALSE(EndsWith("noLM", "LM"));
	EXPECT_TRUE(EndsWith("", "x"));
}
} // namespace
