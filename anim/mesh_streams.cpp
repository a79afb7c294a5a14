/*
 * Turns a mesh's interleaved vertex bytes, index list and bone bindings into separate arrays of
 * positions, full vertices, 16-bit triangles and skin weights. Each vertex builder looks up the
 * members it needs by name, sizes the caller's vector and fills it in vertex order, so equal
 * indices in these arrays mean the same vertex. Member offsets and binding numbers are used on the
 * strength of the checks made when the file was read. The triangle and skin builders explain a
 * failure in a message, while the position and vertex builders just return false.
 */
#include "anim/mesh_streams.h"

#include <cstdio>
#include <cstring>

#include "anim/model_file_object.h"

namespace NAnimation
{
namespace
{
constexpr uint32_t MAX_16BIT_INDEX = 0xFFFF;
constexpr int32_t MAX_BYTE_BONE = 0xFF;

// Floats of a member at a vertex; the reader checked that members lie inside their vertex.
void ReadFloats(const SVertexData &data, int32_t vertex, int32_t offset, float *out, int count)
{
	const uint8_t *at = data.vertices.data() + static_cast<size_t>(vertex) * static_cast<size_t>(GetVertexStride(data)) + static_cast<size_t>(offset);
	// Copied rather than read through a float pointer, because one-byte members can leave floats
	// at unaligned addresses.
	std::memcpy(out, at, static_cast<size_t>(count) * sizeof(float));
}

bool Fail(nstl::string *error, const char *format, const char *name, long long value)
{
	char line[300];
	// format must take a string and then a long long, in that order; text beyond 299 characters is
	// cut off.
	snprintf(line, sizeof(line), format, name, value);
	*error = line;
	return false;
}
} // namespace

bool BuildPositionStream(const SMesh &mesh, nstl::vector<CVec3> *positions)
{
	const SVertexData &data = mesh.vertexData;
	const int32_t offset = GetMemberOffset(data, VM_POSITION);
	// A mesh without positions fails before the output is touched.
	if (offset < 0)
		return false;
	positions->resize(static_cast<size_t>(data.vertexCount));
	// Writes three floats from x onward, which relies on x, y and z lying next to each other in
	// CVec3.
	for (int32_t v = 0; v < data.vertexCount; ++v)
		ReadFloats(data, v, offset, &(*positions)[v].x, 3);
	return true;
}

bool BuildVertexStream(const SMesh &mesh, nstl::vector<SMeshStreamVertex> *vertices)
{
	const SVertexData &data = mesh.vertexData;
	const int32_t position = GetMemberOffset(data, VM_POSITION);
	if (position < 0)
		return false;
	const int32_t normal = GetMemberOffset(data, VM_NORMAL);
	const int32_t tangent = GetMemberOffset(data, VM_TANGENT);
	const int32_t binormal = GetMemberOffset(data, VM_BINORMAL);
	int32_t texture = GetMemberOffset(data, VM_TEXCOORDS);
	if (texture < 0)
		texture = GetMemberOffset(data, VM_TEXCOORDS0);
	// Clearing first makes every vertex anew, so members the mesh lacks hold their defaults and
	// not values from an earlier call.
	vertices->clear();
	vertices->resize(static_cast<size_t>(data.vertexCount));
	for (int32_t v = 0; v < data.vertexCount; ++v)
	{
		SMeshStreamVertex &out = (*vertices)[v];
		ReadFloats(data, v, position, &out.position.x, 3);
		if (normal >= 0)
			ReadFloats(data, v, normal, &out.normal.x, 3);
		if (tangent >= 0)
			ReadFloats(data, v, tangent, &out.tangent.x, 3);
		if (binormal >= 0)
			ReadFloats(data, v, binormal, &out.binormal.x, 3);
		if (texture >= 0)
			ReadFloats(data, v, texture, &out.u, 2);
	}
	return true;
}

bool BuildTriangles(const SMesh &mesh, int32_t piece, nstl::vector<SMeshTriangle> *triangles, nstl::string *error)
{
	const STopology &topology = mesh.topology;
	// 64 bits wide so that the summed counts and the later multiplication by three do not
	// overflow.
	int64_t first = 0;
	int64_t count = 0;
	if (piece == -1)
	{
		// Piece -1 adds up all groups and leaves first at 0, so the triangles come from the front
		// of the index list in its own order.
		for (const STriangleGroup &group : topology.groups)
			count += group.triangleCount;
	}
	else if (piece >= 0 && piece < static_cast<int32_t>(topology.groups.size()))
	{
		// A group with firstTriangle 10 and triangleCount 4 reads indices 30 to 41.
		first = topology.groups[piece].firstTriangle;
		count = topology.groups[piece].triangleCount;
	}
	else
		return Fail(error, "mesh \"%s\": no triangle group %lld", mesh.name.c_str(), piece);
	// Groups lie inside the index list (the reader checked each); their sum may not.
	if ((first + count) * 3 > static_cast<int64_t>(topology.indices.size()))
		return Fail(error, "mesh \"%s\": the groups hold more than the %lld triangles", mesh.name.c_str(), static_cast<long long>(topology.indices.size() / 3));
	// The failures above leave the caller's triangles as they were; the one in the loop below
	// empties them.
	triangles->clear();
	triangles->resize(static_cast<size_t>(count));
	for (int64_t t = 0; t < count; ++t)
	{
		const uint32_t *corners = topology.indices.data() + (first + t) * 3;
		// Tested before narrowing: index 65536 would otherwise turn into 0 and join the triangle
		// to the wrong vertex.
		if (corners[0] > MAX_16BIT_INDEX || corners[1] > MAX_16BIT_INDEX || corners[2] > MAX_16BIT_INDEX)
		{
			triangles->clear();
			return Fail(error, "mesh \"%s\": vertex indices above 65535 do not fit 16 bits (triangle %lld); split the mesh", mesh.name.c_str(), first + t);
		}
		(*triangles)[t] = SMeshTriangle{static_cast<uint16_t>(corners[0]), static_cast<uint16_t>(corners[1]), static_cast<uint16_t>(corners[2])};
	}
	return true;
}

bool BuildSkinStreams(const SSkeleton &skeleton, const SMesh &mesh, nstl::vector<SSkinVertex> *skin, int32_t vertexCount, nstl::string *error)
{
	// A mesh without bindings counts as success and leaves skin as the caller passed it.
	if (mesh.boneBindings.empty())
		return true;
	const SVertexData &data = mesh.vertexData;
	// Binding number -> skeleton bone.
	nstl::vector<uint8_t> remap;
	// If the bindings name skeleton bones 4 and 7, remap is {4, 7} and a vertex index of 1 comes
	// out as bone 7. One binding that cannot be mapped fails the whole mesh, even if no vertex
	// uses it.
	for (const SBoneBinding &binding : mesh.boneBindings)
	{
		const int32_t bone = FindBone(skeleton, binding.boneName.c_str());
		if (bone < 0 || bone > MAX_BYTE_BONE)
		{
			skin->clear();
			return Fail(error, bone < 0 ? "mesh skinned to bone \"%s\", which the skeleton does not have (%lld)"
										 : "mesh skinned to bone \"%s\", number %lld, beyond the 256 a vertex can name",
				binding.boneName.c_str(), bone);
		}
		remap.push_back(static_cast<uint8_t>(bone));
	}
	skin->clear();
	skin->resize(static_cast<size_t>(vertexCount));
	if (IsMeshRigid(mesh))
	{
		for (SSkinVertex &vertex : *skin)
		{
			// Full weight on the first binding, which exists because an empty list has already
			// returned.
			vertex.weights[0] = 1;
			vertex.bones[0] = remap[0];
		}
		return true;
	}
	const int32_t weightOffset = GetMemberOffset(data, VM_BONE_WEIGHTS);
	const int32_t indexOffset = GetMemberOffset(data, VM_BONE_INDICES);
	const int32_t weightBytes = GetMemberSize(data, VM_BONE_WEIGHTS);
	const int32_t indexBytes = GetMemberSize(data, VM_BONE_INDICES);
	// Weight k belongs to index k, so both members need the same number of bytes.
	if (weightOffset < 0 || weightBytes == 0 || weightBytes != indexBytes)
	{
		skin->clear();
		return Fail(error, "mesh \"%s\": bone weights and indices differ in size (%lld bytes of weights)", mesh.name.c_str(), weightBytes);
	}
	// Influences after the fourth are dropped, and the remaining weights are not rescaled.
	const int32_t used = weightBytes < 4 ? weightBytes : 4;
	const size_t stride = static_cast<size_t>(GetVertexStride(data));
	// vertexCount may exceed the mesh's own count; the extra entries keep the value resize gave
	// them.
	for (int32_t v = 0; v < vertexCount && v < data.vertexCount; ++v)
	{
		const uint8_t *weights = data.vertices.data() + static_cast<size_t>(v) * stride + static_cast<size_t>(weightOffset);
		const uint8_t *indices = data.vertices.data() + static_cast<size_t>(v) * stride + static_cast<size_t>(indexOffset);
		SSkinVertex &out = (*skin)[v];
		for (int32_t k = 0; k < used; ++k)
		{
			// A byte of 51 becomes 0.2 and 255 becomes exactly 1.
			out.weights[k] = static_cast<float>(weights[k]) / 255.0f;
			// The reader refused binding numbers outside the bindings.
			out.bones[k] = remap[indices[k]];
		}
	}
	return true;
}

int32_t FindModelOfMesh(const SFileInfo &info, int32_t mesh)
{
	// A mesh bound by several models is reported for the lowest-numbered one.
	for (size_t m = 0; m < info.models.size(); ++m)
	{
		for (int32_t bound : info.models[m].meshBindings)
		{
			if (bound == mesh)
				return static_cast<int32_t>(m);
		}
	}
	return -1;
}

bool EndsWith(const char *suffix, const char *text)
{
	const size_t suffixLength = strlen(suffix);
	const size_t textLength = strlen(text);
	// The length test has to come first, as the unsigned subtraction would wrap for a text shorter
	// than the suffix. An empty suffix matches every text.
	return textLength >= suffixLength && memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}
} // namespace NAnimation
