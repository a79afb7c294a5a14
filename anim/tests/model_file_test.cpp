// Our model format: a skinned file written and read back unchanged, and
// damaged or inconsistent files refused with a message naming the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "anim/model_file_format.h"
#include "anim/model_file_reader.h"
#include "anim/model_file_writer.h"
#include "anim/tests/arm_fixture.h"

namespace
{
using namespace NAnimation;

// Builds the arm fixture's file info, writes it to bytes in memory and reads it back, once intact
// and once per row of a damage table. Damage enters at one of two points: in the info before
// writing, where PutFloatAt overwrites a float inside the raw vertex bytes, or in the finished
// bytes, where PatchU32 overwrites a header field, count or length. A refused read must return
// false, name the fault and leave no meshes or skeletons in the output.
void PutFloatAt(nstl::vector<uint8_t> *bytes, size_t offset, float value) { std::memcpy(bytes->data() + offset, &value, 4); }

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
	// The byte comparison alone would also pass if the writer left a field out both times, so
	// these checks look at the values themselves. This one is an ASSERT because the next lines
	// index element 0.
	ASSERT_EQ(read.skeletons.size(), 1u);
	EXPECT_STREQ(read.skeletons[0].bones[1].name.c_str(), "lower");
	EXPECT_EQ(read.skeletons[0].bones[1].parent, 0);
	EXPECT_EQ(read.meshes[0].vertexData.vertices, original.meshes[0].vertexData.vertices);
	EXPECT_STREQ(read.animations[0].trackGroups[0].textTracks[0].keys[0].text.c_str(), "action");
	// Orientation keys hold four floats, so index 4 is the first float of the second key.
	EXPECT_FLOAT_EQ(read.animations[0].trackGroups[0].transformTracks[0].orientation.values[4], 0.70710677f);
}

TEST(ModelFile, EmptyFileInfoRoundTrips)
{
	const nstl::vector<uint8_t> bytes = Write(SFileInfo());
	SFileInfo read;
	nstl::string error;
	EXPECT_TRUE(ReadModelFile(bytes.data(), bytes.size(), &read, &error)) << error.c_str();
	// With nothing to store, each section shrinks to its 32-bit count of zero, which gives four
	// bytes per section after the header.
	EXPECT_EQ(bytes.size(), MODEL_FILE_HEADER_SIZE + 4u * MODEL_FILE_SECTION_COUNT);
}

// Overwrites four bytes in place, lowest byte first whatever the host's byte order: 0x1000 becomes
// 00 10 00 00. The vector is not grown, so at + 3 must lie inside it.
void PatchU32(nstl::vector<uint8_t> *bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		(*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const nstl::vector<uint8_t> &bytes, size_t at)
{
	// The top byte is cast before its shift because a byte promotes to signed int, and 0x80 or
	// more shifted by 24 would reach the sign bit.
	return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
// Header: 16 bytes, then id, offset, size per section.
size_t SectionOffset(const nstl::vector<uint8_t> &bytes, int section) { return GetU32(bytes, 16 + 12 * section + 4); }

// Each row sets one of the two damage functions and passes nullptr for the other, which the loop
// skips.
struct SDamageCase
{
	const char *name;
	// Runs on the written file, for faults of layout: header fields, counts, lengths.
	std::function<void(nstl::vector<uint8_t> *)> damageBytes;
	// Runs before writing, so the layout stays correct and only the contents contradict each
	// other.
	std::function<void(SFileInfo *)> damageInfo;
	// A fragment that must occur somewhere in the reader's message, not the whole text.
	const char *message;
};

TEST(ModelFile, DamagedFilesAreRefusedWithAMessage)
{
	// Offsets follow the layout. Section 0 starts with the skeleton count, then the first name's
	// length at +4, its three characters at +8 and the bone count at +11. The section size
	// 0xFFFFFFF0 is chosen so that offset plus size wraps in 32 bits: 0x100 + 0xFFFFFFF0 gives
	// 0xF0, which would look as if it fitted. In the skin row, byte 12 + 4 is vertex 0's first
	// bone number, after 12 bytes of position and 4 of weights.
	const SDamageCase cases[] = {
		{"truncated", [](nstl::vector<uint8_t> *b) { b->pop_back(); }, nullptr, "truncated"},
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
				// Two keys of three floats make six values, so the value count still agrees with
				// the key times and only the dimension is wrong.
				c.values.resize(6);
			},
			"keys of 3 floats where 4"},
		{"text keys out of order", nullptr, [](SFileInfo *f) { f->animations[0].trackGroups[0].textTracks[0].keys.push_back(STextKey{0.25f, "x"}); },
			"out of time order"},
		// Vertex 1's z (vertices of 20 bytes: position, weights, bone numbers).
		{"vertex height not a number", nullptr, [](SFileInfo *f) { PutFloatAt(&f->meshes[0].vertexData.vertices, 20 + 8, std::nanf("")); },
			"vertex 1 holds a number that is not finite"},
		{"vertex position infinite", nullptr, [](SFileInfo *f) { PutFloatAt(&f->meshes[0].vertexData.vertices, 0, HUGE_VALF); },
			"vertex 0 holds a number that is not finite"},
		{"bone rest place infinite", nullptr, [](SFileInfo *f) { f->skeletons[0].bones[1].local.position.z = -HUGE_VALF; },
			"bone 1 has a transform that is not finite"},
		{"bind matrix not a number", nullptr, [](SFileInfo *f) { f->skeletons[0].bones[0].inverseWorld.m[3][2] = std::nanf(""); },
			"bone 0 has a transform that is not finite"},
		{"key not a number", nullptr, [](SFileInfo *f) { f->animations[0].trackGroups[0].transformTracks[0].orientation.values[5] = std::nanf(""); },
			"key 1 holds a number that is not finite"},
	};
	for (const SDamageCase &c : cases)
	{
		// A fresh info for each row keeps one row's damage out of the next.
		SFileInfo info = MakeArmFile();
		if (c.damageInfo)
			c.damageInfo(&info);
		// This relies on the writer storing inconsistent info as it stands; the refusal has to
		// come from the reader.
		nstl::vector<uint8_t> bytes = Write(info);
		if (c.damageBytes)
			c.damageBytes(&bytes);
		// Filled beforehand, so that the emptiness check below proves the reader cleared old
		// contents on failure; a default object would pass it untouched.
		SFileInfo read = MakeArmFile();
		nstl::string error;
		EXPECT_FALSE(ReadModelFile(bytes.data(), bytes.size(), &read, &error)) << c.name;
		EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << c.name << ": " << error.c_str();
		EXPECT_TRUE(read.meshes.empty() && read.skeletons.empty()) << c.name;
	}
}
} // namespace
