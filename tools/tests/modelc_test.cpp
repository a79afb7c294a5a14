// The model compiler: a skinned glTF file written here is imported with the
// same bones, inverse bind matrices, weights, key frames, text keys and
// scalar tracks; the demo models come out readable with the bones and
// animations the demo data names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "anim/mesh_streams.h"
#include "anim/model_file_reader.h"

namespace
{
namespace fs = std::filesystem;
using namespace NAnimation;
const std::string BIN = std::string(ENGINE_BINARY_DIR) + "/bin/";

std::string Base64(const std::vector<uint8_t> &bytes)
{
	static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	for (size_t i = 0; i < bytes.size(); i += 3)
	{
		const uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
		out += digits[n >> 18 & 63];
		out += digits[n >> 12 & 63];
		out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
		out += i + 2 < bytes.size() ? digits[n & 63] : '=';
	}
	return out;
}

// The glTF buffer, built block by block; each block starts 4-aligned.
struct SBuffer
{
	std::vector<uint8_t> bytes;

	size_t Begin()
	{
		while (bytes.size() % 4)
			bytes.push_back(0);
		return bytes.size();
	}
	void Floats(std::initializer_list<float> values)
	{
		for (float v : values)
		{
			uint8_t b[4];
			std::memcpy(b, &v, 4);
			bytes.insert(bytes.end(), b, b + 4);
		}
	}
};

// Vertices 0 and 1 lean on "root", 2 on "tip", 3 on both; the skin lists
// "tip" before its parent "root". "tip" turns 90 degrees about X over 2 s,
// "root" steps up by 1 at 1 s.
const float TIP_KEY[4] = {0.70710677f, 0, 0, 0.70710677f};
const float WEIGHTS[4][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0.25f, 0.75f, 0, 0}};
const uint8_t JOINTS[4][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}};

std::string MakeSkinnedGltf()
{
	SBuffer b;
	const size_t positions = b.Begin();
	b.Floats({0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 2});
	const size_t joints = b.Begin();
	for (const auto &j : JOINTS)
		b.bytes.insert(b.bytes.end(), j, j + 4);
	const size_t weights = b.Begin();
	for (const auto &w : WEIGHTS)
		b.Floats({w[0], w[1], w[2], w[3]});
	const size_t indices = b.Begin();
	for (uint16_t i : {0, 1, 2, 1, 3, 2})
	{
		b.bytes.push_back(static_cast<uint8_t>(i));
		b.bytes.push_back(0);
	}
	const size_t inverseBinds = b.Begin();
	b.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1}); // tip at z = 1
	b.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); // root at the origin
	const size_t times = b.Begin();
	b.Floats({0, 2});
	const size_t rotations = b.Begin();
	b.Floats({0, 0, 0, 1, TIP_KEY[0], TIP_KEY[1], TIP_KEY[2], TIP_KEY[3]});
	const size_t stepTimes = b.Begin();
	b.Floats({0, 1});
	const size_t steps = b.Begin();
	b.Floats({0, 0, 0, 0, 0, 1});
	const size_t end = b.Begin();

	auto view = [](size_t from, size_t to) { return "{\"buffer\":0,\"byteOffset\":" + std::to_string(from) + ",\"byteLength\":" + std::to_string(to - from) + "}"; };
	return std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,2]}],
"nodes":[{"name":"root","children":[1]},{"name":"tip","translation":[0,0,1]},{"name":"body","mesh":0,"skin":0}],
"skins":[{"joints":[1,0],"inverseBindMatrices":4}],
"meshes":[{"name":"body","primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2},"indices":3}]}],
"accessors":[
{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,0,2]},
{"bufferView":1,"componentType":5121,"count":4,"type":"VEC4"},
{"bufferView":2,"componentType":5126,"count":4,"type":"VEC4"},
{"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"},
{"bufferView":4,"componentType":5126,"count":2,"type":"MAT4"},
{"bufferView":5,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[2]},
{"bufferView":6,"componentType":5126,"count":2,"type":"VEC4"},
{"bufferView":7,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},
{"bufferView":8,"componentType":5126,"count":2,"type":"VEC3"}],
"bufferViews":[)") + view(positions, joints) + "," + view(joints, weights) + "," + view(weights, indices) + "," + view(indices, inverseBinds) + "," +
		view(inverseBinds, times) + "," + view(times, rotations) + "," + view(rotations, stepTimes) + "," + view(stepTimes, steps) + "," + view(steps, end) +
		R"(],
"animations":[{"name":"idle00","channels":[{"sampler":0,"target":{"node":1,"path":"rotation"}},{"sampler":1,"target":{"node":0,"path":"translation"}}],
"samplers":[{"input":5,"output":6,"interpolation":"LINEAR"},{"input":7,"output":8,"interpolation":"STEP"}],
"extras":{"textKeys":[{"time":1.5,"text":"E_cut"},{"time":0.5,"text":"action"}],
"scalarTracks":[{"name":"body.Transparency","times":[0,2.5],"values":[0,1]}]}}],
"buffers":[{"byteLength":)" + std::to_string(b.bytes.size()) + R"(,"uri":"data:application/octet-stream;base64,)" + Base64(b.bytes) + R"("}]})";
}

class CModelcTest : public ::testing::Test
{
protected:
	fs::path tmp;
	void SetUp() override
	{
		char pattern[] = "/tmp/modelc_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
	}
	void TearDown() override { fs::remove_all(tmp); }

	int Run(const std::string &args, std::string *err) const
	{
		const std::string command = "cd '" + tmp.string() + "' && timeout 60 '" + BIN + "modelc' " + args + " 2>err.txt >/dev/null";
		const int raw = std::system(command.c_str());
		std::ifstream in(tmp / "err.txt");
		err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	}
	// The vertex positions of a description line's one flat mesh, which has
	// no collision shapes (model number 9).
	void FlatMeshPositions(const std::string &line, nstl::vector<CVec3> *positions) const
	{
		std::ofstream(tmp / "flat.txt") << line;
		std::string err;
		ASSERT_EQ(Run("demo flat.txt -o out", &err), 0) << err;
		SFileInfo info;
		ASSERT_TRUE(ReadModel(tmp / "out" / "Geometries" / "9", &info, &err)) << err;
		ASSERT_EQ(info.meshes.size(), 1u);
		EXPECT_FALSE(fs::exists(tmp / "out" / "AIGeometries" / "9"));
		ASSERT_TRUE(BuildPositionStream(info.meshes[0], positions));
	}
	static bool ReadModel(const fs::path &path, SFileInfo *info, std::string *error)
	{
		std::ifstream in(path, std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		nstl::string reason;
		const bool read = ReadModelFile(bytes.data(), bytes.size(), info, &reason);
		*error = reason.c_str();
		return read;
	}
};

const uint8_t *Vertex(const SMesh &mesh, int v, const char *member)
{
	return mesh.vertexData.vertices.data() + v * GetVertexStride(mesh.vertexData) + GetMemberOffset(mesh.vertexData, member);
}

TEST_F(CModelcTest, SkinnedGltfImportsWithItsBonesWeightsAndKeys)
{
	std::ofstream(tmp / "arm.gltf") << MakeSkinnedGltf();
	std::string err;
	ASSERT_EQ(Run("gltf arm.gltf -o arm.model", &err), 0) << err;
	SFileInfo info;
	ASSERT_TRUE(ReadModel(tmp / "arm.model", &info, &err)) << err;

	// Bones: parents first, whatever order the skin lists them in.
	ASSERT_EQ(info.skeletons.size(), 1u);
	const SSkeleton &skeleton = info.skeletons[0];
	ASSERT_EQ(skeleton.bones.size(), 2u);
	EXPECT_STREQ(skeleton.bones[0].name.c_str(), "root");
	EXPECT_EQ(skeleton.bones[0].parent, -1);
	EXPECT_STREQ(skeleton.bones[1].name.c_str(), "tip");
	EXPECT_EQ(skeleton.bones[1].parent, 0);
	EXPECT_FLOAT_EQ(skeleton.bones[1].local.position.z, 1);
	EXPECT_FLOAT_EQ(skeleton.bones[1].inverseWorld.m[3][2], -1); // row-vector: translation in the fourth row
	EXPECT_FLOAT_EQ(skeleton.bones[0].inverseWorld.m[3][2], 0);

	// The mesh binds the skin's joints in the skin's order, by name.
	ASSERT_EQ(info.models.size(), 1u);
	EXPECT_EQ(info.models[0].skeleton, 0);
	ASSERT_EQ(info.models[0].meshBindings.size(), 1u);
	const SMesh &mesh = info.meshes[0];
	ASSERT_EQ(mesh.boneBindings.size(), 2u);
	EXPECT_STREQ(mesh.boneBindings[0].boneName.c_str(), "tip");
	EXPECT_STREQ(mesh.boneBindings[1].boneName.c_str(), "root");
	ASSERT_EQ(mesh.vertexData.vertexCount, 4);
	EXPECT_EQ(mesh.topology.indices.size(), 6u);
	for (int v = 0; v < 4; ++v)
	{
		const uint8_t *weights = Vertex(mesh, v, VM_BONE_WEIGHTS);
		const uint8_t *bones = Vertex(mesh, v, VM_BONE_INDICES);
		for (int k = 0; k < 4; ++k)
		{
			EXPECT_EQ(weights[k], std::lround(WEIGHTS[v][k] * 255)) << v << ":" << k;
			EXPECT_EQ(bones[k], JOINTS[v][k]) << v << ":" << k;
		}
		float position[3];
		std::memcpy(position, Vertex(mesh, v, VM_POSITION), sizeof(position));
		EXPECT_FLOAT_EQ(position[2], v < 2 ? 0.0f : 2.0f);
	}

	// The animation: its two tracks, its text keys in time order, its scalar track.
	ASSERT_EQ(info.animations.size(), 1u);
	const SFileAnimation &animation = info.animations[0];
	EXPECT_STREQ(animation.name.c_str(), "idle00");
	EXPECT_FLOAT_EQ(animation.duration, 2.5f);
	const STrackGroup &group = animation.trackGroups[0];
	ASSERT_EQ(group.transformTracks.size(), 2u);
	const STransformTrack &tip = group.transformTracks[0];
	EXPECT_STREQ(tip.boneName.c_str(), "tip");
	ASSERT_EQ(tip.orientation.GetKeyCount(), 2);
	EXPECT_FLOAT_EQ(tip.orientation.times[1], 2);
	for (int c = 0; c < 4; ++c)
		EXPECT_FLOAT_EQ(tip.orientation.GetKey(1)[c], TIP_KEY[c]);
	EXPECT_EQ(tip.position.GetKeyCount(), 0);
	const STransformTrack &root = group.transformTracks[1];
	EXPECT_STREQ(root.boneName.c_str(), "root");
	EXPECT_EQ(root.position.interpolation, CI_STEP);
	EXPECT_FLOAT_EQ(root.position.GetKey(1)[2], 1);
	ASSERT_EQ(group.textTracks.size(), 1u);
	ASSERT_EQ(group.textTracks[0].keys.size(), 2u);
	EXPECT_STREQ(group.textTracks[0].keys[0].text.c_str(), "action");
	EXPECT_FLOAT_EQ(group.textTracks[0].keys[1].time, 1.5f);
	ASSERT_EQ(group.vectorTracks.size(), 1u);
	EXPECT_STREQ(group.vectorTracks[0].name.c_str(), "body.Transparency");
	EXPECT_FLOAT_EQ(group.vectorTracks[0].curve.values[1], 1);
}

TEST_F(CModelcTest, GltfThatTheFormatCannotCarryIsRefused)
{
	const struct
	{
		const char *name;
		const char *from;
		const char *to;
		const char *said;
	} cases[] = {
		{"index accessor past its buffer", "\"count\":6,\"type\":\"SCALAR\"", "\"count\":600,\"type\":\"SCALAR\"", "reaches outside its buffer"},
		{"lines instead of triangles", "\"indices\":3}", "\"indices\":3,\"mode\":1}", "only triangle primitives"},
		{"a cycle in the joints' nodes", "\"children\":[1]},{\"name\":\"tip\"", "\"children\":[1]},{\"name\":\"tip\",\"children\":[0]", "not a tree"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string gltf = MakeSkinnedGltf();
		const size_t at = gltf.find(c.from);
		ASSERT_NE(at, std::string::npos);
		gltf.replace(at, strlen(c.from), c.to);
		std::ofstream(tmp / "bad.gltf") << gltf;
		std::string err;
		EXPECT_EQ(Run("gltf bad.gltf -o bad.model", &err), 1);
		EXPECT_NE(err.find(c.said), std::string::npos) << err;
		EXPECT_FALSE(fs::exists(tmp / "bad.model"));
	}
}

TEST_F(CModelcTest, DemoModelsCarryTheNamedBonesAndAnimations)
{
	const fs::path bin = fs::path(ENGINE_BINARY_DIR) / "data" / "bin";
	SFileInfo figure;
	std::string err;
	ASSERT_TRUE(ReadModel(bin / "Skeletons" / "15001", &figure, &err)) << err;
	ASSERT_EQ(figure.skeletons.size(), 1u);
	std::vector<std::string> names;
	for (const SBone &bone : figure.skeletons[0].bones)
		names.push_back(bone.name.c_str());
	for (const char *wanted : {"Bm_J_1", "Bm_J_2", "Bm_J_3", "Bm_J_4", "Bm_J_5", "Bm_J_6", "Bm_J_7", "camera", "Effect1"})
		EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;

	SFileInfo idle;
	ASSERT_TRUE(ReadModel(bin / "Animations" / "15101", &idle, &err)) << err;
	ASSERT_EQ(idle.animations.size(), 1u);
	EXPECT_STREQ(idle.animations[0].name.c_str(), "idle00");
	EXPECT_FLOAT_EQ(idle.animations[0].duration, 2.0f);

	// Every line of the description made a file that reads back.
	std::ifstream description(std::string(ENGINE_SOURCE_DIR) + "/data/models/demo_models.txt");
	std::string command;
	int files = 0;
	for (std::string line; std::getline(description, line);)
	{
		std::istringstream in(line.substr(0, line.find('#')));
		std::string number;
		if (!(in >> command >> number))
			continue;
		const char *folder = command == "animation" ? "Animations" : "Geometries";
		SFileInfo info;
		EXPECT_TRUE(ReadModel(bin / folder / number, &info, &err)) << line << ": " << err;
		++files;
	}
	EXPECT_GT(files, 30);
}

// The spell book: 26 parts each leaning on one bone (the turning leaf's
// labels and sheet on "leaf", the bookmarks on "Bm_J_1" ... "Bm_J_7"), and a
// forward turn that carries the leaf's free edge up over the spine to the
// left page. The hero's figure stands at its place, one part per body bone.
TEST_F(CModelcTest, TheDemoBookHangsItsPartsOnItsBonesAndTurnsItsLeaf)
{
	const fs::path bin = fs::path(ENGINE_BINARY_DIR) / "data" / "bin";
	SFileInfo book;
	std::string err;
	ASSERT_TRUE(ReadModel(bin / "Geometries" / "62001", &book, &err)) << err;
	ASSERT_EQ(book.models.size(), 1u);
	ASSERT_EQ(book.models[0].meshBindings.size(), 26u);
	ASSERT_EQ(book.skeletons.size(), 1u);
	const SSkeleton &skeleton = book.skeletons[0];
	auto boneOf = [&](int part) {
		const SMesh &mesh = book.meshes[static_cast<size_t>(book.models[0].meshBindings[static_cast<size_t>(part)])];
		nstl::vector<SSkinVertex> streams;
		nstl::string nerror;
		EXPECT_TRUE(BuildSkinStreams(skeleton, mesh, &streams, mesh.vertexData.vertexCount, &nerror)) << nerror.c_str();
		std::set<int> bones;
		for (const SSkinVertex &v : streams)
			bones.insert(v.bones[0]);
		EXPECT_EQ(bones.size(), 1u) << part;
		return bones.empty() ? std::string() : std::string(skeleton.bones[static_cast<size_t>(*bones.begin())].name.c_str());
	};
	for (int part : {1, 2, 3, 4, 5, 6, 14})
		EXPECT_EQ(boneOf(part), "leaf") << part;
	for (int part : {0, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18})
		EXPECT_EQ(boneOf(part), "book") << part;
	for (int tab = 0; tab < 7; ++tab)
		EXPECT_EQ(boneOf(25 - tab), "Bm_J_" + std::to_string(7 - tab)) << tab;

	SFileInfo forward;
	ASSERT_TRUE(ReadModel(bin / "Animations" / "62103", &forward, &err)) << err;
	ASSERT_EQ(forward.animations.size(), 1u);
	EXPECT_NEAR(forward.animations[0].duration, 1.466f, 1e-4f);
	ASSERT_EQ(forward.animations[0].trackGroups[0].transformTracks.size(), 1u);
	const STransformTrack &leaf = forward.animations[0].trackGroups[0].transformTracks[0];
	EXPECT_STREQ(leaf.boneName.c_str(), "leaf");
	// Halfway the leaf stands up: a point toward the free edge is lifted straight above the spine.
	const size_t middle = leaf.orientation.times.size() / 2;
	const CQuat q(leaf.orientation.values[middle * 4], leaf.orientation.values[middle * 4 + 1], leaf.orientation.values[middle * 4 + 2],
		leaf.orientation.values[middle * 4 + 3]);
	SHMatrix turn = SHMatrix::Identity();
	QuatToMatrix(q, &turn);
	const CVec3 edge = turn.RotateVector(CVec3(1, 0, 0));
	EXPECT_NEAR(edge.x, 0, 1e-3f);
	EXPECT_NEAR(edge.z, 1, 1e-3f);

	SFileInfo figure;
	ASSERT_TRUE(ReadModel(bin / "Geometries" / "62002", &figure, &err)) << err;
	ASSERT_EQ(figure.models.size(), 1u);
	EXPECT_EQ(figure.models[0].meshBindings.size(), 7u);
	const SBone &pelvis = figure.skeletons[0].bones[0];
	EXPECT_FLOAT_EQ(pelvis.local.position.x, 304.5f);
	EXPECT_FLOAT_EQ(pelvis.local.position.y, 279.0f);
	EXPECT_FLOAT_EQ(pelvis.local.position.z, 10.5f + 0.9f);
}

// Cliff pieces: every vertex is a finite point, and the far edges of the
// tile (x or y at 2, where the piece meets its neighbours) lie on the line
// between their corner heights, as the near ones do.
TEST_F(CModelcTest, CliffPiecesAreFiniteUpToTheirFarEdges)
{
	struct SCrag
	{
		int number;
		float heights[4];
		int variant;
	};
	const SCrag crags[] = {{1, {0, 0, 2, 2}, 0}, {2, {0, 2, 2, 2}, 1}, {3, {2, 0, 0, 0}, 2}, {4, {0, 0, 1, 2}, 0}, {5, {0, 0, 2, 2}, 4}};
	{
		std::ofstream out(tmp / "crags.txt");
		for (const SCrag &c : crags)
			out << "crag " << c.number << " " << c.heights[0] << " " << c.heights[1] << " " << c.heights[2] << " " << c.heights[3] << " " << c.variant << "\n";
	}
	std::string err;
	ASSERT_EQ(Run("demo crags.txt -o out", &err), 0) << err;
	for (const SCrag &c : crags)
	{
		SFileInfo info;
		ASSERT_TRUE(ReadModel(tmp / "out" / "Geometries" / std::to_string(c.number), &info, &err)) << c.number << ": " << err;
		ASSERT_EQ(info.meshes.size(), 1u);
		const SVertexData &data = info.meshes[0].vertexData;
		int farEdge = 0;
		for (int v = 0; v < data.vertexCount; ++v)
		{
			float p[3];
			std::memcpy(p, Vertex(info.meshes[0], v, VM_POSITION), sizeof(p));
			ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) << "crag " << c.number << " vertex " << v;
			const float fx = p[0] * 0.5f;
			const float fy = p[1] * 0.5f;
			if (fx < 1 - 1e-6f && fy < 1 - 1e-6f)
				continue;
			const float straight = c.heights[0] * (1 - fx) * (1 - fy) + c.heights[1] * fx * (1 - fy) + c.heights[2] * fx * fy + c.heights[3] * (1 - fx) * fy;
			EXPECT_NEAR(p[2], straight, 1e-4f) << "crag " << c.number << " at " << p[0] << ", " << p[1];
			++farEdge;
		}
		EXPECT_GE(farEdge, 17) << "crag " << c.number;
	}
}

// A model of parts: one mesh per shape, each where its offset puts it, the
// cone's apex at its height; lines the description cannot use are refused.
TEST_F(CModelcTest, APartsModelHasOneMeshPerShapeAtItsOffset)
{
	{
		std::ofstream out(tmp / "parts.txt");
		out << "parts 7 box 2 1 0.5 3 0 0 cone 0.5 2 4 0 0 0.5 sphere 0.25 4 4 -1 -1 0  # three parts\n";
	}
	std::string err;
	ASSERT_EQ(Run("demo parts.txt -o out", &err), 0) << err;
	SFileInfo info;
	ASSERT_TRUE(ReadModel(tmp / "out" / "Geometries" / "7", &info, &err)) << err;
	ASSERT_EQ(info.meshes.size(), 3u);
	ASSERT_EQ(info.models.size(), 1u);
	EXPECT_EQ(info.models[0].meshBindings.size(), 3u);
	EXPECT_TRUE(fs::exists(tmp / "out" / "AIGeometries" / "7"));
	struct SCase
	{
		const char *name;
		CVec3 low, high;
	};
	const SCase cases[] = {
		{"part1", CVec3(2, -0.5f, 0), CVec3(4, 0.5f, 0.5f)},
		{"part2", CVec3(-0.5f, -0.5f, 0.5f), CVec3(0.5f, 0.5f, 2.5f)},
		{"part3", CVec3(-1.25f, -1.25f, 0), CVec3(-0.75f, -0.75f, 0.5f)},
	};
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_STREQ(info.meshes[i].name.c_str(), cases[i].name);
		nstl::vector<CVec3> positions;
		ASSERT_TRUE(BuildPositionStream(info.meshes[i], &positions));
		CVec3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
		for (const CVec3 &p : positions)
		{
			low = CVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
			high = CVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
		}
		for (int a = 0; a < 3; ++a)
		{
			EXPECT_NEAR((&low.x)[a], (&cases[i].low.x)[a], 1e-4f) << cases[i].name << " axis " << a;
			EXPECT_NEAR((&high.x)[a], (&cases[i].high.x)[a], 1e-4f) << cases[i].name << " axis " << a;
		}
	}

	struct SBad
	{
		const char *line;
		const char *said;
	};
	for (const SBad &bad : {SBad{"parts 8\n", "at least one shape"}, SBad{"parts 8 pyramid 1 1 1 0 0 0\n", "unknown shape"},
			 SBad{"parts 8 box 1 1 1 0 0\n", "needs an offset"}, SBad{"parts 8 cone 1 0 4 0 0 0\n", "positive sizes"}})
	{
		std::ofstream(tmp / "bad.txt") << bad.line;
		EXPECT_EQ(Run("demo bad.txt -o bad", &err), 1) << bad.line;
		EXPECT_NE(err.find(bad.said), std::string::npos) << err;
	}
}

// A grid: the flat lines around its cells in one mesh, centred on the cells'
// edges from its outer corner, without collision shapes.
TEST_F(CModelcTest, AGridLaysItsLinesFlatAroundItsCells)
{
	nstl::vector<CVec3> positions;
	ASSERT_NO_FATAL_FAILURE(FlatMeshPositions("grid 9 2 1 2 0.1 10 20 5  # two cells\n", &positions));
	std::string err;
	// Three lines across x and two across y, a quad each.
	EXPECT_EQ(positions.size(), 20u);
	CVec3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
	for (const CVec3 &p : positions)
	{
		low = CVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
		high = CVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
	}
	EXPECT_NEAR(low.x, 9.95f, 1e-4f);
	EXPECT_NEAR(high.x, 14.05f, 1e-4f);
	EXPECT_NEAR(low.y, 19.95f, 1e-4f);
	EXPECT_NEAR(high.y, 22.05f, 1e-4f);
	EXPECT_NEAR(low.z, 5, 1e-4f);
	EXPECT_NEAR(high.z, 5, 1e-4f);
	for (const char *bad : {"grid 10 0 1 2 0.1 0 0 0\n", "grid 10 2 1 2 2 0 0 0\n", "grid 10 2 1 2 0.1 0 0\n"})
	{
		std::ofstream(tmp / "bad.txt") << bad;
		EXPECT_EQ(Run("demo bad.txt -o bad", &err), 1) << bad;
		EXPECT_NE(err.find("grid needs"), std::string::npos) << err;
	}
}

// A hexagonal grid: one line along each edge of its cells, an edge two cells
// share laid once; every corner of every cell, where the combat puts the
// cells (rows 2 * sqrt(3) apart, odd rows shifted half a cell), lies on the
// lines, and the cells' centres lie clear of them.
TEST_F(CModelcTest, AHexagonalGridLaysOneLineAlongEachEdgeOfItsCells)
{
	nstl::vector<CVec3> positions;
	ASSERT_NO_FATAL_FAILURE(FlatMeshPositions("hexgrid 9 2 2 4 0.1 10 20 5  # two rows of two cells\n", &positions));
	std::string err;
	// 24 sides, of which the two cells of a row share one each and the rows
	// three: 19 lines, a quad each.
	ASSERT_EQ(positions.size(), 19u * 4);
	// Each line's middle: the middle of its quad.
	std::vector<CVec3> middles;
	for (size_t i = 0; i < positions.size(); i += 4)
		middles.push_back((positions[i] + positions[i + 1] + positions[i + 2] + positions[i + 3]) * 0.25f);
	const float radius = 4 / std::sqrt(3.0f);
	const float rowStep = 2 * std::sqrt(3.0f);
	for (int row = 0; row < 2; ++row)
		for (int column = 0; column < 2; ++column)
		{
			const CVec3 centre(10 + 4 * (column + 0.5f * (row & 1)), 20 + rowStep * row, 5);
			for (int side = 0; side < 6; ++side)
			{
				const float a = 3.14159265f / 6 + 3.14159265f / 3 * side, b = a + 3.14159265f / 3;
				const CVec3 edgeMiddle = centre + CVec3(std::cos(a) + std::cos(b), std::sin(a) + std::sin(b), 0) * (radius * 0.5f);
				int found = 0;
				for (const CVec3 &middle : middles)
					found += Length(middle - edgeMiddle) < 1e-3f ? 1 : 0;
				EXPECT_EQ(found, 1) << row << " " << column << " side " << side;
			}
			for (const CVec3 &p : positions)
				EXPECT_GT(Length(p - centre), radius * 0.8f) << row << " " << column;
		}
	for (const CVec3 &p : positions)
		EXPECT_NEAR(p.z, 5, 1e-4f);
	for (const char *bad : {"hexgrid 10 0 1 4 0.1 0 0 0\n", "hexgrid 10 2 1 4 2 0 0 0\n", "hexgrid 10 2 1 4 0.1 0 0\n"})
	{
		std::ofstream(tmp / "bad.txt") << bad;
		EXPECT_EQ(Run("demo bad.txt -o bad", &err), 1) << bad;
		EXPECT_NE(err.find("hexgrid needs"), std::string::npos) << err;
	}
}
} // namespace

namespace
{
// The names of a file's text marks, in order.
std::vector<std::string> MarkNames(const SFileAnimation &animation)
{
	std::vector<std::string> names;
	for (const STextTrack &track : animation.trackGroups[0].textTracks)
		for (const STextKey &key : track.keys)
			names.push_back(key.text.c_str());
	return names;
}

// The lowest point of a file's meshes at rest.
float LowestPoint(const SFileInfo &info)
{
	float low = 1e9f;
	for (const SMesh &mesh : info.meshes)
	{
		nstl::vector<CVec3> positions;
		if (BuildPositionStream(mesh, &positions))
			for (const CVec3 &p : positions)
				low = std::min(low, p.z);
	}
	return low;
}
} // namespace

// Every creature kind carries the bones the screens and the combat look for,
// a body and a trim mesh, stands on (or, a flier, hovers over) the ground,
// and has every motion the combat plays: the blows with their marks, the
// death fading both meshes out. A kind or motion it does not know is refused.
TEST_F(CModelcTest, CreatureFiguresHaveTheirBonesTrimAndMotions)
{
	struct SKind
	{
		const char *name;
		bool flies;
	};
	const SKind kinds[] = {{"humanoid", false}, {"sprite", false}, {"golem", false}, {"beast", false}, {"wyrm", true},
		{"leviathan", true}, {"engine", false}};
	const char *motions[] = {"idle00", "move", "attack", "rangeattack", "cast", "hit", "death"};
	{
		std::ofstream out(tmp / "creatures.txt");
		int number = 1;
		for (const SKind &kind : kinds)
		{
			out << "figure " << number << " " << kind.name << "\n";
			for (size_t m = 0; m < std::size(motions); ++m)
				out << "animation " << number * 100 + int(m) << " " << kind.name << " " << motions[m] << " 1.5\n";
			++number;
		}
	}
	std::string err;
	ASSERT_EQ(Run("demo creatures.txt -o out", &err), 0) << err;
	for (size_t k = 0; k < std::size(kinds); ++k)
	{
		const SKind &kind = kinds[k];
		SCOPED_TRACE(kind.name);
		const int number = int(k) + 1;
		SFileInfo figure;
		ASSERT_TRUE(ReadModel(tmp / "out" / "Skeletons" / std::to_string(number), &figure, &err)) << err;
		std::vector<std::string> bones;
		for (const SBone &bone : figure.skeletons[0].bones)
			bones.push_back(bone.name.c_str());
		for (const char *wanted : {"Bm_J_1", "Bm_J_2", "Bm_J_3", "Bm_J_4", "Bm_J_5", "Bm_J_6", "Bm_J_7", "Effect1", "camera"})
			EXPECT_NE(std::find(bones.begin(), bones.end(), wanted), bones.end()) << wanted;
		ASSERT_EQ(figure.meshes.size(), 2u);
		EXPECT_EQ(std::string(figure.meshes[0].name.c_str()), kind.name);
		EXPECT_EQ(std::string(figure.meshes[1].name.c_str()), std::string(kind.name) + "_trim");
		EXPECT_EQ(figure.models[0].meshBindings.size(), 2u);
		if (kind.flies)
		{
			EXPECT_GT(LowestPoint(figure), 0.4f);
		}
		else
		{
			EXPECT_NEAR(LowestPoint(figure), 0.0f, 1e-4f);
		}
		EXPECT_TRUE(fs::exists(tmp / "out" / "AIGeometries" / std::to_string(number)));

		for (size_t m = 0; m < std::size(motions); ++m)
		{
			SCOPED_TRACE(motions[m]);
			SFileInfo info;
			ASSERT_TRUE(ReadModel(tmp / "out" / "Animations" / std::to_string(number * 100 + int(m)), &info, &err)) << err;
			ASSERT_EQ(info.animations.size(), 1u);
			const SFileAnimation &animation = info.animations[0];
			EXPECT_STREQ(animation.name.c_str(), motions[m]);
			EXPECT_FLOAT_EQ(animation.duration, 1.5f);
			ASSERT_EQ(animation.trackGroups.size(), 1u);
			EXPECT_FALSE(animation.trackGroups[0].transformTracks.empty());
			for (const STransformTrack &track : animation.trackGroups[0].transformTracks)
				EXPECT_NE(std::find(bones.begin(), bones.end(), track.boneName.c_str()), bones.end()) << track.boneName.c_str();
			const std::string motion = motions[m];
			if (motion == "attack" || motion == "rangeattack" || motion == "cast")
			{
				EXPECT_EQ(MarkNames(animation), (std::vector<std::string>{"B_cut", "action", "E_cut"}));
			}
			if (motion == "death")
			{
				std::vector<std::string> fades;
				for (const SVectorTrack &track : animation.trackGroups[0].vectorTracks)
					fades.push_back(track.name.c_str());
				EXPECT_EQ(fades, (std::vector<std::string>{std::string(kind.name) + ".Transparency", std::string(kind.name) + "_trim.Transparency"}));
			}
		}
	}
	struct SRefused
	{
		const char *line;
		const char *said;
	};
	for (const SRefused &c : {SRefused{"figure 1 dragonfly", "unknown figure"}, SRefused{"animation 2 beast fly 1", "has no motion"},
			 SRefused{"animation 3 engine attack 0", "positive duration"}})
	{
		std::ofstream(tmp / "bad.txt") << c.line << "\n";
		EXPECT_EQ(Run("demo bad.txt -o bad", &err), 1) << c.line;
		EXPECT_NE(err.find(c.said), std::string::npos) << err;
	}
}
