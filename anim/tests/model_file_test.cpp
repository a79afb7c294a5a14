// Our model format: a skinned file written and read back unchanged, and
// damaged or inconsistent files refused with a message naming the fault.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>

#include "anim/model_file_format.h"
#include "anim/model_file_reader.h"
#include "anim/model_file_writer.h"

namespace
{
using namespace NAnimation;

template <class T> T &AddNew(nstl::vector<T> &items)
{
	items.push_back(T());
	return items.back();
}

void PutFloats(nstl::vector<uint8_t> *bytes, std::initializer_list<float> values)
{
	for (float v : values)
	{
		const uint32_t u = std::bit_cast<uint32_t>(v);
		for (int i = 0; i < 4; ++i)
			bytes->push_back(static_cast<uint8_t>(u >> (8 * i)));
	}
}

// Two bones and a mesh of one triangle whose vertices lean on both bones,
// with one animation: an orientation track, a transparency track and a text track.
SFileInfo MakeArmFile()
{
	SFileInfo info;
	SSkeleton &skeleton = AddNew(info.skeletons);
	skeleton.name = "arm";
	SBone &upper = AddNew(skeleton.bones);
	upper.name = "upper";
	SBone &lower = AddNew(skeleton.bones);
	lower.name = "lower";
	lower.parent = 0;
	lower.local.flags = TF_HAS_POSITION;
	lower.local.position = CVec3(0, 0, 1);
	lower.inverseWorld.m[3][2] = -1;

	SMesh &mesh = AddNew(info.meshes);
	mesh.name = "skin";
	mesh.vertexData.members.push_back(SVertexMember{VM_POSITION, VMT_FLOAT32, 3});
	mesh.vertexData.members.push_back(SVertexMember{VM_BONE_WEIGHTS, VMT_UINT8, 4});
	mesh.vertexData.members.push_back(SVertexMember{VM_BONE_INDICES, VMT_UINT8, 4});
	mesh.vertexData.vertexCount = 3;
	const float z[3] = {0, 1, 2};
	for (int v = 0; v < 3; ++v)
	{
		PutFloats(&mesh.vertexData.vertices, {static_cast<float>(v), 0, z[v]});
		const uint8_t skin[8] = {static_cast<uint8_t>(255 - 100 * v), static_cast<uint8_t>(100 * v), 0, 0, 0, 1, 0, 0};
		for (uint8_t b : skin)
			mesh.vertexData.vertices.push_back(b);
	}
	mesh.topology.indices = {0, 1, 2};
	mesh.topology.groups.push_back(STriangleGroup{0, 0, 1});
	mesh.boneBindings.push_back(SBoneBinding{"upper"});
	mesh.boneBindings.push_back(SBoneBinding{"lower"});

	SModel &model = AddNew(info.models);
	model.name = "arm";
	model.skeleton = 0;
	model.meshBindings.push_back(0);

	SFileAnimation &animation = AddNew(info.animations);
	animation.name = "bend";
	animation.duration = 2;
	STrackGroup &group = AddNew(animation.trackGroups);
	group.name = "arm";
	STransformTrack &track = AddNew(group.transformTracks);
	track.boneName = "lower";
	track.orientation.dimension = 4;
	track.orientation.times = {0, 2};
	track.orientation.values = {0, 0, 0, 1, 0.70710677f, 0, 0, 0.70710677f};
	SVectorTrack &fade = AddNew(group.vectorTracks);
	fade.name = "skin.Transparency";
	fade.curve.dimension = 1;
	fade.curve.interpolation = CI_STEP;
	fade.curve.times = {0, 1};
	fade.curve.values = {0, 0.5f};
	STextTrack &text = AddNew(group.textTracks);
	text.name = "events";
	text.keys.push_back(STextKey{0.5f, "action"});
	return info;
}

nstl::vector<uint8_t> Write(const SFileInfo &info)
{
	nstl::vector<uint8_t> bytes;
	WriteModelFile(info, &bytes);
	return bytes;
}

TEST(ModelFile, WrittenFileReadsBackUnchanged)
{
	const SFileInfo original = MakeArmFile();
	const nstl::vector<uint8_t> bytes = Write(original);
	SFileInfo read;
	nstl::string error;
	ASSERT_TRUE(ReadModelFile(bytes.data(), bytes.size(), &read, &error)) << error.c_str();

	// Written again, the file is byte for byte the same: nothing was lost or changed.
	EXPECT_EQ(Write(read), bytes);
	ASSERT_EQ(read.skeletons.size(), 1u);
	EXPECT_STREQ(read.skeletons[0].bones[1].name.c_str(), "lower");
	EXPECT_EQ(read.skeletons[0].bones[1].parent, 0);
	EXPECT_EQ(read.meshes[0].vertexData.vertices, original.meshes[0].vertexData.vertices);
	EXPECT_STREQ(read.animations[0].trackGroups[0].textTracks[0].keys[0].text.c_str(), "action");
	EXPECT_FLOAT_EQ(read.animations[0].trackGroups[0].transformTracks[0].orientation.values[4], 0.70710677f);
}

TEST(ModelFile, EmptyFileInfoRoundTrips)
{
	const nstl::vector<uint8_t> bytes = Write(SFileInfo());
	SFileInfo read;
	nstl::string error;
	EXPECT_TRUE(ReadModelFile(bytes.data(), bytes.size(), &read, &error)) << error.c_str();
	EXPECT_EQ(bytes.size(), MODEL_FILE_HEADER_SIZE + 4u * MODEL_FILE_SECTION_COUNT);
}

void PatchU32(nstl::vector<uint8_t> *bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		(*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const nstl::vector<uint8_t> &bytes, size_t at)
{
	return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
// Header: 16 bytes, then id, offset, size per section.
size_t SectionOffset(const nstl::vector<uint8_t> &bytes, int section) { return GetU32(bytes, 16 + 12 * section + 4); }

struct SDamageCase
{
	const char *name;
	std::function<void(nstl::vector<uint8_t> *)> damageBytes;
	std::function<void(SFileInfo *)> damageInfo;
	const char *message;
};

TEST(ModelFile, DamagedFilesAreRefusedWithAMessage)
{
	const SDamageCase cases[] = {
		{"truncated", [](nstl::vector<uint8_t> *b) { b->resize(b->size() - 1); }, nullptr, "truncated"},
		{"header only half there", [](nstl::vector<uint8_t> *b) { b->resize(20); }, nullptr, "too short"},
		{"not a model file", [](nstl::vector<uint8_t> *b) { (*b)[0] = 'X'; }, nullptr, "not a model file"},
		{"newer version", [](nstl::vector<uint8_t> *b) { PatchU32(b, 4, 2); }, nullptr, "version 2 not supported"},
		{"bone count too large", [](nstl::vector<uint8_t> *b) { PatchU32(b, SectionOffset(*b, 0) + 4 + 4 + 3, 0x7FFFFFFF); }, nullptr,
			"count is larger"},
		{"skeleton count too large", [](nstl::vector<uint8_t> *b) { PatchU32(b, SectionOffset(*b, 0), 1000); }, nullptr, "count is larger"},
		{"section offset past the end", [](nstl::vector<uint8_t> *b) { PatchU32(b, 16 + 12 * 2 + 4, static_cast<uint32_t>(b->size())); }, nullptr,
			"outside the file"},
		{"section offset inside the header", [](nstl::vector<uint8_t> *b) { PatchU32(b, 16 + 4, 8); }, nullptr, "outside the file"},
		{"section size too large", [](nstl::vector<uint8_t> *b) { PatchU32(b, 16 + 12 * 3 + 8, 0xFFFFFFF0u); }, nullptr, "outside the file"},
		{"string longer than its section", [](nstl::vector<uint8_t> *b) { PatchU32(b, SectionOffset(*b, 0) + 4, 0x1000); }, nullptr, "string length"},
		{"skin bone number outside the bindings", nullptr, [](SFileInfo *f) { f->meshes[0].vertexData.vertices[12 + 4] = 2; }, "outside the mesh's bindings"},
		{"triangle index outside the vertices", nullptr, [](SFileInfo *f) { f->meshes[0].topology.indices[2] = 3; }, "vertex index 3 outside"},
		{"group past the triangles", nullptr, [](SFileInfo *f) { f->meshes[0].topology.groups[0].triangleCount = 2; }, "triangle group"},
		{"parent after its child", nullptr, [](SFileInfo *f) { f->skeletons[0].bones[0].parent = 1; }, "does not come before it"},
		{"vertex bytes short", nullptr, [](SFileInfo *f) { f->meshes[0].vertexData.vertices.pop_back(); }, "vertex bytes"},
		{"model skeleton missing", nullptr, [](SFileInfo *f) { f->models[0].skeleton = 1; }, "skeleton 1 is not in the file"},
		{"model mesh missing", nullptr, [](SFileInfo *f) { f->models[0].meshBindings[0] = -1; }, "mesh -1 is not in the file"},
		{"binding not in the skeleton", nullptr, [](SFileInfo *f) { f->meshes[0].boneBindings[1].boneName = "elbow"; }, "does not have"},
		{"keys out of time order", nullptr, [](SFileInfo *f) { f->animations[0].trackGroups[0].transformTracks[0].orientation.times[1] = -1; },
			"out of time order"},
		{"orientation keys of three floats", nullptr,
			[](SFileInfo *f) {
				SCurve &c = f->animations[0].trackGroups[0].transformTracks[0].orientation;
				c.dimension = 3;
				c.values.resize(6);
			},
			"keys of 3 floats where 4"},
		{"text keys out of order", nullptr, [](SFileInfo *f) { f->animations[0].trackGroups[0].textTracks[0].keys.push_back(STextKey{0.25f, "x"}); },
			"out of time order"},
	};
	for (const SDamageCase &c : cases)
	{
		SFileInfo info = MakeArmFile();
		if (c.damageInfo)
			c.damageInfo(&info);
		nstl::vector<uint8_t> bytes = Write(info);
		if (c.damageBytes)
			c.damageBytes(&bytes);
		SFileInfo read = MakeArmFile();
		nstl::string error;
		EXPECT_FALSE(ReadModelFile(bytes.data(), bytes.size(), &read, &error)) << c.name;
		EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.name << ": " << error.c_str();
		EXPECT_TRUE(read.meshes.empty() && read.skeletons.empty()) << c.name;
	}
}
} // namespace
