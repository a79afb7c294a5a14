/*
 * Converts a glTF or GLB file into one model with at most one skeleton, a mesh for each node that
 * carries one, and the animations of the joints. ImportGltf loads the file with tinygltf and hands
 * it to CImporter, whose Run checks the node tree, then imports skeleton, meshes and animations in
 * that order. The skeleton must come before the animations because it fills boneOfNode, which
 * decides the channels that are kept. Buffer data is read through CGltfReader, which also keeps
 * the first error message for the caller.
 */
#include "tools/modelc/gltf_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "tools/modelc/mesh_building.h"

namespace NModelc
{
using namespace NAnimation;

namespace
{
// Column-vector 4x4 matrix, m[row][col], as glTF means its matrices.
struct SMat
{
	// Starts as the identity, so FromTrs can fill the upper three rows and rely on the last one
	// being 0 0 0 1.
	double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// The product applies b first and then a. The sum goes into a matrix of its own, so the result may
// be assigned to one of the inputs, as GetWorld does.
SMat Multiply(const SMat &a, const SMat &b)
{
	SMat r;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
		{
			double sum = 0;
			for (int k = 0; k < 4; ++k)
				sum += a.m[i][k] * b.m[k][j];
			r.m[i][j] = sum;
		}
	return r;
}

// A node's placement in parts, the rotation as a quaternion x, y, z, w. The starting values are
// those glTF gives to parts a node leaves out.
struct STrs
{
	double t[3] = {0, 0, 0};
	double r[4] = {0, 0, 0, 1};
	double s[3] = {1, 1, 1};
};

// Builds translation * rotation * scale; the quaternion has to be of unit length for the rotation
// to be one.
SMat FromTrs(const STrs &trs)
{
	const double x = trs.r[0], y = trs.r[1], z = trs.r[2], w = trs.r[3];
	const double rot[3][3] = {
		{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
		{2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
		{2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
	};
	SMat m;
	for (int i = 0; i < 3; ++i)
	{
		// Scale acts before rotation, so it multiplies whole columns: a scale of (2, 1, 1) doubles
		// column 0 only.
		for (int j = 0; j < 3; ++j)
			m.m[i][j] = rot[i][j] * trs.s[j];
		m.m[i][3] = trs.t[i];
	}
	return m;
}

// Translation, rotation and scale of a matrix without shear.
STrs ToTrs(const SMat &m)
{
	STrs trs;
	double rot[3][3];
	for (int i = 0; i < 3; ++i)
		trs.t[i] = m.m[i][3];
	for (int j = 0; j < 3; ++j)
	{
		// The length of column j is the scale along axis j: a column (0, 2, 0) gives scale 2 and
		// the unit column (0, 1, 0). A column of zero length takes the identity's column instead
		// of dividing by zero.
		trs.s[j] = std::sqrt(m.m[0][j] * m.m[0][j] + m.m[1][j] * m.m[1][j] + m.m[2][j] * m.m[2][j]);
		for (int i = 0; i < 3; ++i)
			rot[i][j] = trs.s[j] > 0 ? m.m[i][j] / trs.s[j] : (i == j ? 1 : 0);
	}
	// The branches pick a quaternion component that is well away from zero, because the other
	// three are divided by it. The identity has trace 3, so s is 4 and w is 1.
	const double trace = rot[0][0] + rot[1][1] + rot[2][2];
	double q[4];
	if (trace > 0)
	{
		const double s = std::sqrt(trace + 1.0) * 2;
		q[3] = 0.25 * s;
		q[0] = (rot[2][1] - rot[1][2]) / s;
		q[1] = (rot[0][2] - rot[2][0]) / s;
		q[2] = (rot[1][0] - rot[0][1]) / s;
	}
	else if (rot[0][0] > rot[1][1] && rot[0][0] > rot[2][2])
	{
		// A half turn about x has the diagonal 1, -1, -1 and trace -1, where w is 0 and could not
		// be the divisor; here s is 4 and x becomes 1.
		const double s = std::sqrt(1.0 + rot[0][0] - rot[1][1] - rot[2][2]) * 2;
		q[3] = (rot[2][1] - rot[1][2]) / s;
		q[0] = 0.25 * s;
		q[1] = (rot[0][1] + rot[1][0]) / s;
		q[2] = (rot[0][2] + rot[2][0]) / s;
	}
	else if (rot[1][1] > rot[2][2])
	{
		const double s = std::sqrt(1.0 + rot[1][1] - rot[0][0] - rot[2][2]) * 2;
		q[3] = (rot[0][2] - rot[2][0]) / s;
		q[0] = (rot[0][1] + rot[1][0]) / s;
		q[1] = 0.25 * s;
		q[2] = (rot[1][2] + rot[2][1]) / s;
	}
	else
	{
		const double s = std::sqrt(1.0 + rot[2][2] - rot[0][0] - rot[1][1]) * 2;
		q[3] = (rot[1][0] - rot[0][1]) / s;
		q[0] = (rot[0][2] + rot[2][0]) / s;
		q[1] = (rot[1][2] + rot[2][1]) / s;
		q[2] = 0.25 * s;
	}
	std::copy(q, q + 4, trs.r);
	return trs;
}

// A full matrix wins over separate parts. A part that is absent or of the wrong length keeps its
// default.
STrs GetNodeTrs(const tinygltf::Node &node)
{
	if (node.matrix.size() == 16)
	{
		SMat m;
		// glTF stores the matrix column by column, so the translation is in elements 12, 13 and
		// 14.
		for (int col = 0; col < 4; ++col)
			for (int row = 0; row < 4; ++row)
				m.m[row][col] = node.matrix[static_cast<size_t>(col * 4 + row)];
		return ToTrs(m);
	}
	STrs trs;
	if (node.translation.size() == 3)
		std::copy(node.translation.begin(), node.translation.end(), trs.t);
	if (node.rotation.size() == 4)
		std::copy(node.rotation.begin(), node.rotation.end(), trs.r);
	if (node.scale.size() == 3)
		std::copy(node.scale.begin(), node.scale.end(), trs.s);
	return trs;
}

// Narrows to float and sets a flag just for the parts that differ from the identity. The
// comparisons are exact, which suits defaults that were never computed.
STransform ToTransform(const STrs &trs)
{
	STransform t;
	t.position = CVec3(static_cast<float>(trs.t[0]), static_cast<float>(trs.t[1]), static_cast<float>(trs.t[2]));
	t.orientation = CQuat(static_cast<float>(trs.r[0]), static_cast<float>(trs.r[1]), static_cast<float>(trs.r[2]), static_cast<float>(trs.r[3]));
	for (int i = 0; i < 3; ++i)
		t.scaleShear[i][i] = static_cast<float>(trs.s[i]);
	if (trs.t[0] != 0 || trs.t[1] != 0 || trs.t[2] != 0)
		t.flags |= TF_HAS_POSITION;
	if (trs.r[0] != 0 || trs.r[1] != 0 || trs.r[2] != 0 || trs.r[3] != 1)
		t.flags |= TF_HAS_ORIENTATION;
	if (trs.s[0] != 1 || trs.s[1] != 1 || trs.s[2] != 1)
		t.flags |= TF_HAS_SCALE_SHEAR;
	return t;
}

// Reads the glTF file's data through its accessors with every range checked.
class CGltfReader
{
	// Held by reference: the loaded model must outlive the reader.
	const tinygltf::Model &model;

public:
	// Empty until something fails.
	std::string error;

	explicit CGltfReader(const tinygltf::Model &_model) : model(_model) {}

	// Keeps the first message, which is nearest to the cause, and returns false so that callers
	// can write return Fail(...).
	bool Fail(const std::string &what)
	{
		if (error.empty())
			error = what;
		return false;
	}

	// The accessor's elements as doubles, components per element; normalised
	// integers are scaled to 0..1 as glTF defines them.
	bool Read(int accessorIndex, int wantComponents, std::vector<double> *out)
	{
		// Cleared before any check, so after a failure the caller never sees values of an earlier
		// read.
		out->clear();
		if (accessorIndex < 0 || accessorIndex >= static_cast<int>(model.accessors.size()))
			return Fail("an accessor index is outside the file");
		const tinygltf::Accessor &accessor = model.accessors[static_cast<size_t>(accessorIndex)];
		// A sparse accessor keeps replacements for some elements elsewhere; reading just its base
		// data would give wrong values without a word.
		if (accessor.sparse.isSparse)
			return Fail("sparse accessors are not supported");
		const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
		const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
		if (components <= 0 || componentSize <= 0 || (wantComponents > 0 && components != wantComponents))
			return Fail("accessor " + std::to_string(accessorIndex) + " has an unexpected type");
		if (accessor.bufferView < 0 || accessor.bufferView >= static_cast<int>(model.bufferViews.size()))
			return Fail("accessor " + std::to_string(accessorIndex) + " has no buffer view");
		const tinygltf::BufferView &view = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
		if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size()))
			return Fail("a buffer view names no buffer");
		const std::vector<unsigned char> &buffer = model.buffers[static_cast<size_t>(view.buffer)].data;
		const uint64_t elementSize = static_cast<uint64_t>(components) * static_cast<uint64_t>(componentSize);
		// A stride of 0 means the elements are packed without gaps.
		const uint64_t stride = view.byteStride ? view.byteStride : elementSize;
		const uint64_t count = accessor.count;
		// The last element needs only its own size, not a full stride: three elements of 12 bytes
		// at stride 16 take 16 * 2 + 12 = 44 bytes. The test for count > 0 keeps count - 1 from
		// wrapping around.
		if (static_cast<uint64_t>(view.byteOffset) + view.byteLength > buffer.size() ||
			(count > 0 && static_cast<uint64_t>(accessor.byteOffset) + stride * (count - 1) + elementSize > view.byteLength))
			return Fail("accessor " + std::to_string(accessorIndex) + " reaches outside its buffer");
		out->resize(count * static_cast<uint64_t>(components));
		const unsigned char *base = buffer.data() + view.byteOffset + accessor.byteOffset;
		for (uint64_t e = 0; e < count; ++e)
		{
			for (int c = 0; c < components; ++c)
			{
				const unsigned char *p = base + e * stride + static_cast<uint64_t>(c * componentSize);
				(*out)[e * static_cast<uint64_t>(components) + static_cast<uint64_t>(c)] = ReadComponent(p, accessor.componentType, accessor.normalized);
			}
		}
		return true;
	}

private:
	static double ReadComponent(const unsigned char *p, int type, bool normalized)
	{
		switch (type)
		{
		case TINYGLTF_COMPONENT_TYPE_FLOAT:
		{
			float f;
			// Copied rather than read through a float pointer, because the bytes need not be
			// aligned for a float.
			std::memcpy(&f, p, 4);
			return f;
		}
		case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
		// Signed normalised values run from -1 to 1. The byte -128 would give slightly less than
		// -1 and is clamped.
		case TINYGLTF_COMPONENT_TYPE_BYTE: return normalized ? std::max(static_cast<int8_t>(p[0]) / 127.0, -1.0) : static_cast<int8_t>(p[0]);
		case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
		{
			// glTF data is little-endian; putting the bytes together by hand gives the same number
			// on any host.
			const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
			return normalized ? v / 65535.0 : v;
		}
		case TINYGLTF_COMPONENT_TYPE_SHORT:
		{
			const int16_t v = static_cast<int16_t>(p[0] | p[1] << 8);
			return normalized ? std::max(v / 32767.0, -1.0) : v;
		}
		case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
			// The top byte is made unsigned before the shift, since a byte of 128 or more would
			// otherwise reach the sign bit of an int.
			return static_cast<double>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24));
		default: return 0;
		}
	}
};

// An unnamed node is called by its index, such as "node7". Bones, mesh bindings and animation
// tracks all take their names from here, which is what makes them match.
std::string NodeName(const tinygltf::Model &model, int node)
{
	const std::string &name = model.nodes[static_cast<size_t>(node)].name;
	return name.empty() ? "node" + std::to_string(node) : name;
}

// Four weights as bytes summing to 255 (the largest takes the rounding).
void QuantizeWeights(const double *weights, uint8_t *bytes)
{
	double sum = 0;
	for (int k = 0; k < 4; ++k)
		sum += std::max(weights[k], 0.0);
	// With no positive weight the vertex leans wholly on its first joint, so the bytes still sum
	// to 255.
	if (sum <= 0)
	{
		bytes[0] = 255;
		bytes[1] = bytes[2] = bytes[3] = 0;
		return;
	}
	int total = 0;
	int largest = 0;
	for (int k = 0; k < 4; ++k)
	{
		// Weights 0.5 and 0.5 both round from 127.5 to 128, a sum of 256; the correction below
		// takes 1 from the first, giving 127 and 128.
		bytes[k] = static_cast<uint8_t>(std::lround(std::max(weights[k], 0.0) / sum * 255.0));
		total += bytes[k];
		if (weights[k] > weights[largest])
			largest = k;
	}
	bytes[largest] = static_cast<uint8_t>(bytes[largest] + (255 - total));
}

// Carries one import from the loaded model into the output file. The node maps it fills are not
// reset, so use one importer per file.
class CImporter
{
	const tinygltf::Model &model;
	CGltfReader reader;
	SFileInfo &file;
	std::vector<int> parents; // node -> parent node, -1 for roots
	// Filled by AddBone. It stays empty when the file has no skin, and then no animation channel
	// is kept.
	std::map<int, int> boneOfNode; // joint node -> bone index

public:
	CImporter(const tinygltf::Model &_model, SFileInfo &_file) : model(_model), reader(_model), file(_file) {}

	const std::string &GetError() const { return reader.error; }

	// Returns false at the first failure, with the reason in GetError; what was imported before
	// that remains in the file.
	bool Run(const std::string &modelName)
	{
		parents.assign(model.nodes.size(), -1);
		for (size_t n = 0; n < model.nodes.size(); ++n)
		{
			for (int child : model.nodes[n].children)
			{
				// A child that already has a parent is refused, since parents can hold only one
				// for each node.
				if (child < 0 || child >= static_cast<int>(model.nodes.size()) || parents[static_cast<size_t>(child)] != -1)
					return reader.Fail("the node hierarchy is not a tree");
				parents[static_cast<size_t>(child)] = static_cast<int>(n);
			}
		}
		// A loop of children would walk forever further on.
		for (size_t n = 0; n < model.nodes.size(); ++n)
		{
			size_t steps = 0;
			for (int p = parents[n]; p >= 0; p = parents[static_cast<size_t>(p)])
			{
				// Two nodes that name each other as child pass the check above, as each has one
				// parent. A walk up a real tree takes fewer steps than there are nodes, so going
				// past that number proves a loop.
				if (++steps > model.nodes.size())
					return reader.Fail("the node hierarchy is not a tree");
			}
		}
		if (model.skins.size() > 1)
			return reader.Fail("the file has " + std::to_string(model.skins.size()) + " skins; a model file carries one skeleton");
		SModel result;
		result.name = modelName.c_str();
		if (model.skins.size() == 1)
		{
			if (!ImportSkeleton(model.skins[0]))
				return false;
			result.skeleton = 0;
		}
		// Goes by nodes, not meshes: a mesh used by two nodes is imported twice, each time with
		// the placement of its node.
		for (size_t n = 0; n < model.nodes.size(); ++n)
		{
			const tinygltf::Node &node = model.nodes[n];
			if (node.mesh < 0)
				continue;
			if (node.mesh >= static_cast<int>(model.meshes.size()) || node.skin >= static_cast<int>(model.skins.size()))
				return reader.Fail("node " + std::to_string(n) + " names a missing mesh or skin");
			if (!ImportMesh(static_cast<int>(n)))
				return false;
			// ImportMesh appends exactly one mesh when it succeeds, so the last index is the new
			// one.
			result.meshBindings.push_back(static_cast<int32_t>(file.meshes.size() - 1));
		}
		file.models.push_back(result);
		for (const tinygltf::Animation &animation : model.animations)
		{
			if (!ImportAnimation(animation, modelName))
				return false;
		}
		return true;
	}

private:
	// Multiplies each ancestor on from the left, up to the root. It ends only because Run has
	// ruled out loops.
	SMat GetWorld(int node) const
	{
		SMat world = FromTrs(GetNodeTrs(model.nodes[static_cast<size_t>(node)]));
		for (int p = parents[static_cast<size_t>(node)]; p >= 0; p = parents[static_cast<size_t>(p)])
			world = Multiply(FromTrs(GetNodeTrs(model.nodes[static_cast<size_t>(p)])), world);
		return world;
	}

	// Finds the nearest ancestor that already is a bone, so it gives the right answer only when
	// parents are added before their children.
	int FindJointParent(int node) const
	{
		for (int p = parents[static_cast<size_t>(node)]; p >= 0; p = parents[static_cast<size_t>(p)])
		{
			if (boneOfNode.count(p))
				return p;
		}
		return -1;
	}

	void AddBone(SSkeleton *skeleton, int node, const std::map<int, SRowMatrix> &inverseBinds)
	{
		const int parentNode = FindJointParent(node);
		SBone bone;
		bone.name = NodeName(model, node).c_str();
		bone.parent = parentNode >= 0 ? boneOfNode[parentNode] : -1;
		// A root joint carries the placement of the nodes above it.
		bone.local = ToTransform(parentNode >= 0 ? GetNodeTrs(model.nodes[static_cast<size_t>(node)]) : ToTrs(GetWorld(node)));
		bone.inverseWorld = inverseBinds.at(node);
		// Taken before the push, so it is the index the bone is about to get.
		boneOfNode[node] = static_cast<int>(skeleton->bones.size());
		skeleton->bones.push_back(bone);
	}

	// Collects the joints with their inverse bind matrices, then adds them to the skeleton parents
	// first.
	bool ImportSkeleton(const tinygltf::Skin &skin)
	{
		std::map<int, SRowMatrix> inverseBinds;
		std::vector<double> matrices;
		if (skin.inverseBindMatrices >= 0)
		{
			if (!reader.Read(skin.inverseBindMatrices, 16, &matrices))
				return false;
			if (matrices.size() != skin.joints.size() * 16)
				return reader.Fail("the skin's inverse bind matrices do not match its joints");
		}
		for (size_t j = 0; j < skin.joints.size(); ++j)
		{
			const int node = skin.joints[j];
			// The map of matrices also serves as the set of joints. A repeated joint is refused
			// because a node can stand for only one bone.
			if (node < 0 || node >= static_cast<int>(model.nodes.size()) || inverseBinds.count(node))
				return reader.Fail("the skin names a missing or repeated joint");
			// glTF stores column-major for column vectors: read row by row,
			// the same numbers are the row-vector matrix.
			SRowMatrix m;
			// Elements 12 to 14, the translation, land in m[3][0] to m[3][2]. Without matrices in
			// the skin, each joint keeps the default of SRowMatrix.
			if (!matrices.empty())
				for (int i = 0; i < 16; ++i)
					m.m[i / 4][i % 4] = static_cast<float>(matrices[j * 16 + static_cast<size_t>(i)]);
			inverseBinds[node] = m;
		}
		// Parents before children: walk the joints from the top of the hierarchy down.
		SSkeleton skeleton;
		skeleton.name = skin.name.empty() ? "skeleton" : skin.name.c_str();
		std::vector<int> pending(skin.joints.begin(), skin.joints.end());
		// Each pass adds the first joint whose nearest joint ancestor is already a bone, then
		// starts again. With the joints listed as child, parent, the child waits, the parent
		// becomes bone 0 and the child bone 1, so bone order can differ from the skin's order.
		while (!pending.empty())
		{
			bool added = false;
			for (size_t i = 0; i < pending.size(); ++i)
			{
				const int node = pending[i];
				int parent = -1;
				for (int p = parents[static_cast<size_t>(node)]; p >= 0 && parent < 0; p = parents[static_cast<size_t>(p)])
					if (inverseBinds.count(p))
						parent = p;
				if (parent >= 0 && !boneOfNode.count(parent))
					continue;
				AddBone(&skeleton, node, inverseBinds);
				pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
				added = true;
				break;
			}
			// A pass that adds nothing would repeat forever.
			if (!added)
				return reader.Fail("the skin's joints do not form a hierarchy");
		}
		file.skeletons.push_back(skeleton);
		return true;
	}

	// Merges all primitives of the node's mesh into one vertex and index list and remembers each
	// primitive's triangles as a group with its material.
	bool ImportMesh(int nodeIndex)
	{
		const tinygltf::Node &node = model.nodes[static_cast<size_t>(nodeIndex)];
		const tinygltf::Mesh &source = model.meshes[static_cast<size_t>(node.mesh)];
		const bool skinned = node.skin >= 0;
		// Used for unskinned meshes only. Skinned vertices stay as stored, because their joints
		// place them and glTF ignores the transform of a skinned mesh's own node.
		const SMat world = GetWorld(nodeIndex);
		SBuildMesh build;
		std::vector<STriangleGroup> groups;
		for (const tinygltf::Primitive &primitive : source.primitives)
		{
			if (primitive.mode != TINYGLTF_MODE_TRIANGLES)
				return reader.Fail("mesh \"" + source.name + "\": only triangle primitives are supported");
			if (!primitive.attributes.count("POSITION"))
				return reader.Fail("mesh \"" + source.name + "\": a primitive has no positions");
			std::vector<double> positions, normals, tangents, uvs, joints, weights, indices;
			if (!reader.Read(primitive.attributes.at("POSITION"), 3, &positions))
				return false;
			const size_t count = positions.size() / 3;
			// An absent attribute counts as success and leaves its vector empty, which the vertex
			// loop tests; one that is present must have an entry for every position.
			auto readOptional = [&](const char *name, int components, std::vector<double> *out) {
				if (!primitive.attributes.count(name))
					return true;
				if (!reader.Read(primitive.attributes.at(name), components, out))
					return false;
				if (out->size() != count * static_cast<size_t>(components))
					return reader.Fail(std::string("mesh \"") + source.name + "\": " + name + " does not match the positions");
				return true;
			};
			if (!readOptional("NORMAL", 3, &normals) || !readOptional("TANGENT", 4, &tangents) || !readOptional("TEXCOORD_0", 2, &uvs))
				return false;
			if (skinned && (!readOptional("JOINTS_0", 4, &joints) || !readOptional("WEIGHTS_0", 4, &weights)))
				return false;
			// Refused rather than cut to four, which would change how the mesh bends.
			if (primitive.attributes.count("JOINTS_1"))
				return reader.Fail("mesh \"" + source.name + "\": more than four joints per vertex are not supported");

			// Indices count from the primitive's own first vertex. If 24 vertices are already in
			// the build, index 0 of the next primitive becomes 24.
			const uint32_t base = static_cast<uint32_t>(build.vertices.size());
			for (size_t v = 0; v < count; ++v)
			{
				SBuildVertex vertex;
				double p[3] = {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]};
				// Stands in when the primitive has no normals; likewise the tangent below, along x
				// with positive handedness.
				double n[3] = {0, 0, 1};
				if (!normals.empty())
					std::copy(&normals[v * 3], &normals[v * 3] + 3, n);
				double t[4] = {1, 0, 0, 1};
				if (!tangents.empty())
					std::copy(&tangents[v * 4], &tangents[v * 4] + 4, t);
				if (!skinned)
					PlaceByNode(world, p, n, t);
				vertex.position = CVec3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
				vertex.normal = CVec3(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
				vertex.tangent = CVec3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
				// The fourth tangent component holds only a sign, which tells the side the
				// binormal points to; mirrored texture coordinates need the negative one.
				vertex.binormal = Cross(vertex.normal, vertex.tangent) * static_cast<float>(t[3] < 0 ? -1 : 1);
				if (!uvs.empty())
				{
					vertex.u = static_cast<float>(uvs[v * 2]);
					vertex.v = static_cast<float>(uvs[v * 2 + 1]);
				}
				if (skinned && !joints.empty())
				{
					// The numbers count in the skin's joint list, not in the skeleton's bones. All
					// four are checked, even those with no weight, and must fit in a byte.
					const size_t jointCount = model.skins[static_cast<size_t>(node.skin)].joints.size();
					for (int k = 0; k < 4; ++k)
					{
						const double j = joints[v * 4 + static_cast<size_t>(k)];
						if (j < 0 || j >= static_cast<double>(jointCount) || j > 255)
							return reader.Fail("mesh \"" + source.name + "\": a vertex names joint " + std::to_string(static_cast<long long>(j)) +
								", outside its skin");
						vertex.bones[k] = static_cast<uint8_t>(j);
					}
					if (!weights.empty())
						QuantizeWeights(&weights[v * 4], vertex.weights);
				}
				build.vertices.push_back(vertex);
			}
			const size_t firstIndex = build.indices.size();
			if (primitive.indices >= 0)
			{
				if (!reader.Read(primitive.indices, 1, &indices))
					return false;
				for (double index : indices)
				{
					// Checked before base is added; afterwards an index that is too large could
					// land on a vertex of another primitive.
					if (index < 0 || index >= static_cast<double>(count))
						return reader.Fail("mesh \"" + source.name + "\": an index is outside its vertices");
					build.indices.push_back(base + static_cast<uint32_t>(index));
				}
			}
			else
				for (size_t v = 0; v < count; ++v)
					build.indices.push_back(base + static_cast<uint32_t>(v));
			if ((build.indices.size() - firstIndex) % 3 != 0)
				return reader.Fail("mesh \"" + source.name + "\": indices do not make whole triangles");
			// Groups count triangles, not indices: 12 indices after the first 36 make a group of 4
			// triangles starting at triangle 12. A primitive without a material has -1, which
			// becomes 0.
			groups.push_back(STriangleGroup{std::max(primitive.material, 0), static_cast<int32_t>(firstIndex / 3),
				static_cast<int32_t>((build.indices.size() - firstIndex) / 3)});
		}
		SMesh mesh = MakeMesh(source.name.empty() ? "mesh" + std::to_string(node.mesh) : source.name, build, skinned);
		// The groups of the primitives replace whatever MakeMesh has set.
		mesh.topology.groups.clear();
		for (const STriangleGroup &group : groups)
			mesh.topology.groups.push_back(group);
		// The bindings follow the skin's joint order because the vertices' joint numbers do. They
		// name the bones, so the skeleton's own order does not matter here.
		if (skinned)
			for (int joint : model.skins[static_cast<size_t>(node.skin)].joints)
				mesh.boneBindings.push_back(SBoneBinding{NodeName(model, joint).c_str()});
		file.meshes.push_back(mesh);
		return true;
	}

	// Moves a point and its two directions into the space of the whole file. The results are
	// gathered in out first, since every row needs all three old components.
	static void PlaceByNode(const SMat &world, double *p, double *n, double *t)
	{
		double out[3][3] = {};
		for (int i = 0; i < 3; ++i)
		{
			out[0][i] = world.m[i][0] * p[0] + world.m[i][1] * p[1] + world.m[i][2] * p[2] + world.m[i][3];
			// Directions leave out the translation in column 3, which would bend them towards the
			// node's position.
			out[1][i] = world.m[i][0] * n[0] + world.m[i][1] * n[1] + world.m[i][2] * n[2];
			out[2][i] = world.m[i][0] * t[0] + world.m[i][1] * t[1] + world.m[i][2] * t[2];
		}
		// Starts at 1 to leave the position alone; the normal and tangent return to unit length
		// after a scaling, and a zero vector stays zero.
		for (int k = 1; k < 3; ++k)
		{
			const double length = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1] + out[k][2] * out[k][2]);
			if (length > 0)
				for (double &c : out[k])
					c /= length;
		}
		std::copy(out[0], out[0] + 3, p);
		std::copy(out[1], out[1] + 3, n);
		std::copy(out[2], out[2] + 3, t);
	}

	// Fills the curve from a sampler and raises duration to its latest key. The caller passes the
	// same duration for every curve, so it ends as the animation's length.
	bool ReadCurve(const tinygltf::AnimationSampler &sampler, int dimension, SCurve *curve, float *duration)
	{
		std::vector<double> times, values;
		if (!reader.Read(sampler.input, 1, &times) || !reader.Read(sampler.output, dimension, &values))
			return false;
		const bool cubic = sampler.interpolation == "CUBICSPLINE";
		const size_t perKey = cubic ? 3 : 1;
		// A cubic sampler stores three entries per key, so 5 rotation keys need 5 * 3 * 4 = 60
		// numbers.
		if (values.size() != times.size() * perKey * static_cast<size_t>(dimension))
			return reader.Fail("an animation sampler's output does not match its input");
		curve->dimension = dimension;
		// Cubic curves become linear ones between their kept values.
		curve->interpolation = sampler.interpolation == "STEP" ? CI_STEP : CI_LINEAR;
		curve->times.clear();
		curve->values.clear();
		for (size_t k = 0; k < times.size(); ++k)
		{
			curve->times.push_back(static_cast<float>(times[k]));
			*duration = std::max(*duration, static_cast<float>(times[k]));
			// A cubic key is (in-tangent, value, out-tangent): the value is kept.
			const size_t at = (k * perKey + (cubic ? 1 : 0)) * static_cast<size_t>(dimension);
			// For key 2 of a cubic rotation, at is (2 * 3 + 1) * 4 = 28, so values 28 to 31 are
			// copied.
			for (int c = 0; c < dimension; ++c)
				curve->values.push_back(static_cast<float>(values[at + static_cast<size_t>(c)]));
		}
		return true;
	}

	// Reads what glTF has no channels for out of the animation's extras: marks in "textKeys" and
	// single-number curves in "scalarTracks". Both are optional, and both can lengthen the
	// animation.
	bool ImportExtras(const tinygltf::Value &extras, STrackGroup *group, float *duration)
	{
		if (!extras.IsObject())
			return true;
		if (extras.Has("textKeys"))
		{
			const tinygltf::Value &keys = extras.Get("textKeys");
			STextTrack track;
			track.name = "events";
			for (size_t i = 0; keys.IsArray() && i < keys.ArrayLen(); ++i)
			{
				const tinygltf::Value &key = keys.Get(static_cast<int>(i));
				// A missing member comes back as a null value, so the type tests catch it as well.
				// The object test has to come first, since only objects have members.
				if (!key.IsObject() || !key.Get("time").IsNumber() || !key.Get("text").IsString())
					return reader.Fail("a text key needs a number \"time\" and a string \"text\"");
				const float time = static_cast<float>(key.Get("time").GetNumberAsDouble());
				track.keys.push_back(STextKey{time, key.Get("text").Get<std::string>().c_str()});
				*duration = std::max(*duration, time);
			}
			// The file may list the marks in any order; marks with the same time keep the order
			// they have there.
			std::stable_sort(track.keys.begin(), track.keys.end(), [](const STextKey &a, const STextKey &b) { return a.time < b.time; });
			group->textTracks.push_back(track);
		}
		if (extras.Has("scalarTracks"))
		{
			const tinygltf::Value &tracks = extras.Get("scalarTracks");
			for (size_t i = 0; tracks.IsArray() && i < tracks.ArrayLen(); ++i)
			{
				const tinygltf::Value &source = tracks.Get(static_cast<int>(i));
				const tinygltf::Value &times = source.Get("times");
				const tinygltf::Value &values = source.Get("values");
				if (!source.Get("name").IsString() || !times.IsArray() || !values.IsArray() || times.ArrayLen() != values.ArrayLen())
					return reader.Fail("a scalar track needs a \"name\" and as many \"values\" as \"times\"");
				SVectorTrack track;
				track.name = source.Get("name").Get<std::string>().c_str();
				track.curve.dimension = 1;
				const tinygltf::Value &interpolation = source.Get("interpolation");
				// Anything but "STEP", including no entry at all, means linear.
				track.curve.interpolation = interpolation.IsString() && interpolation.Get<std::string>() == "STEP" ? CI_STEP : CI_LINEAR;
				for (size_t k = 0; k < times.ArrayLen(); ++k)
				{
					if (!times.Get(static_cast<int>(k)).IsNumber() || !values.Get(static_cast<int>(k)).IsNumber())
						return reader.Fail("scalar track \"" + std::string(track.name.c_str()) + "\": times and values must be numbers");
					const float time = static_cast<float>(times.Get(static_cast<int>(k)).GetNumberAsDouble());
					track.curve.times.push_back(time);
					track.curve.values.push_back(static_cast<float>(values.Get(static_cast<int>(k)).GetNumberAsDouble()));
					*duration = std::max(*duration, time);
				}
				group->vectorTracks.push_back(track);
			}
		}
		return true;
	}

	// Gathers the channels of one animation into a single track group named after the model.
	bool ImportAnimation(const tinygltf::Animation &source, const std::string &modelName)
	{
		SFileAnimation animation;
		animation.name = (source.name.empty() ? "animation" + std::to_string(file.animations.size()) : source.name).c_str();
		STrackGroup group;
		group.name = modelName.c_str();
		// glTF gives a joint's translation, rotation and scale as separate channels; this brings
		// them together in one track. It stores indices, because the vector of tracks moves as it
		// grows.
		std::map<int, size_t> trackOfNode;
		for (const tinygltf::AnimationChannel &channel : source.channels)
		{
			if (channel.sampler < 0 || channel.sampler >= static_cast<int>(source.samplers.size()))
				return reader.Fail("animation \"" + source.name + "\": a channel names a missing sampler");
			// Only joints move in our files; morph weights and other nodes are left out.
			if (!boneOfNode.count(channel.target_node) || channel.target_path == "weights")
				continue;
			if (!trackOfNode.count(channel.target_node))
			{
				trackOfNode[channel.target_node] = group.transformTracks.size();
				group.transformTracks.push_back(STransformTrack());
				group.transformTracks.back().boneName = NodeName(model, channel.target_node).c_str();
			}
			STransformTrack &track = group.transformTracks[trackOfNode[channel.target_node]];
			const tinygltf::AnimationSampler &sampler = source.samplers[static_cast<size_t>(channel.sampler)];
			// A channel with some other path reads nothing and is not an error.
			bool read = true;
			if (channel.target_path == "translation")
				read = ReadCurve(sampler, 3, &track.position, &animation.duration);
			else if (channel.target_path == "rotation")
				read = ReadCurve(sampler, 4, &track.orientation, &animation.duration);
			else if (channel.target_path == "scale")
				read = ReadCurve(sampler, 3, &track.scale, &animation.duration);
			if (!read)
				return false;
		}
		// Comes after the channels but shares their duration, so a mark later than the last key
		// still lies within the animation.
		if (!ImportExtras(source.extras, &group, &animation.duration))
			return false;
		animation.trackGroups.push_back(group);
		file.animations.push_back(animation);
		return true;
	}
};

// Reports success without decoding, so that a file with textures still loads; the import uses no
// pixels.
bool IgnoreImage(tinygltf::Image *, const int, std::string *, std::string *, int, int, const unsigned char *, int, void *) { return true; }
} // namespace

// If loading fails, the file is left untouched; if the import fails, it may hold a part of the
// result.
bool ImportGltf(const std::string &path, SFileInfo *file, std::string *error)
{
	tinygltf::TinyGLTF loader;
	loader.SetImageLoader(&IgnoreImage, nullptr);
	tinygltf::Model model;
	std::string warnings;
	// The ending is compared exactly, in lower case; every other name is read as the text form.
	const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
	const bool loaded = binary ? loader.LoadBinaryFromFile(&model, error, &warnings, path) : loader.LoadASCIIFromFile(&model, error, &warnings, path);
	if (!loaded)
	{
		if (error->empty())
			*error = "cannot read the glTF file";
		return false;
	}
	// The loader writes to the same string, so it is emptied before the import begins.
	error->clear();
	*file = SFileInfo();
	// Without a slash find_last_of gives npos, and adding 1 wraps it to 0, which takes the whole
	// path. Only the last dot is cut at: "data/orc.v2.glb" gives "orc.v2", the name of the model
	// and of its track groups.
	std::string stem = path.substr(path.find_last_of('/') + 1);
	stem = stem.substr(0, stem.find_last_of('.'));
	CImporter importer(model, *file);
	if (!importer.Run(stem))
	{
		*error = importer.GetError();
		return false;
	}
	return true;
}
} // namespace NModelc
