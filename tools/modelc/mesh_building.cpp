/*
 * Joins, moves and binds meshes held as plain vertex and index lists, then packs them into the
 * byte layout of the model file. The edits work in place on an SBuildMesh, and MakeMesh comes
 * last, since it copies the vertices out as raw bytes. GetExtent measures the positions as they
 * stand when it is called, so a later Translate makes its centre stale.
 */
#include "tools/modelc/mesh_building.h"

#include <algorithm>
#include <bit>

namespace NModelc
{
using namespace NAnimation;

void SBuildMesh::Append(const SBuildMesh &other)
{
	// Taken before the insert, because the other mesh's indices count from its own first vertex:
	// with 4 vertices here, its index 2 becomes 6.
	const uint32_t base = static_cast<uint32_t>(vertices.size());
	vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
	for (uint32_t index : other.indices)
		indices.push_back(base + index);
}

void SBuildMesh::Translate(const CVec3 &offset)
{
	for (SBuildVertex &vertex : vertices)
		vertex.position += offset;
}

void SBuildMesh::BindRigidly(uint8_t binding)
{
	for (SBuildVertex &vertex : vertices)
	{
		// Clears all four slots first, so no old influence survives and the weights still add up
		// to 255, which stands for the whole.
		std::fill(std::begin(vertex.weights), std::end(vertex.weights), 0);
		std::fill(std::begin(vertex.bones), std::end(vertex.bones), 0);
		vertex.weights[0] = 255;
		vertex.bones[0] = binding;
	}
}

namespace
{
void PutFloat(nstl::vector<uint8_t> *bytes, float value)
{
	// Shifting the bits out writes the lowest byte first whatever the host's byte order: 1.0f,
	// 0x3F800000, becomes 00 00 80 3F.
	const uint32_t bits = std::bit_cast<uint32_t>(value);
	for (int i = 0; i < 4; ++i)
		bytes->push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
void PutVec3(nstl::vector<uint8_t> *bytes, const CVec3 &v)
{
	PutFloat(bytes, v.x);
	PutFloat(bytes, v.y);
	PutFloat(bytes, v.z);
}
} // namespace

SMesh MakeMesh(const std::string &name, const SBuildMesh &build, bool skinned)
{
	SMesh mesh;
	mesh.name = name.c_str();
	SVertexData &data = mesh.vertexData;
	// The members must be listed in the order and sizes the loop below writes them: 14 floats make
	// 56 bytes a vertex, and skinning adds 8 for 64.
	data.members.push_back(SVertexMember{VM_POSITION, VMT_FLOAT32, 3});
	data.members.push_back(SVertexMember{VM_NORMAL, VMT_FLOAT32, 3});
	data.members.push_back(SVertexMember{VM_TANGENT, VMT_FLOAT32, 3});
	data.members.push_back(SVertexMember{VM_BINORMAL, VMT_FLOAT32, 3});
	data.members.push_back(SVertexMember{VM_TEXCOORDS0, VMT_FLOAT32, 2});
	if (skinned)
	{
		data.members.push_back(SVertexMember{VM_BONE_WEIGHTS, VMT_UINT8, 4});
		data.members.push_back(SVertexMember{VM_BONE_INDICES, VMT_UINT8, 4});
	}
	data.vertexCount = static_cast<int32_t>(build.vertices.size());
	for (const SBuildVertex &vertex : build.vertices)
	{
		PutVec3(&data.vertices, vertex.position);
		PutVec3(&data.vertices, vertex.normal);
		PutVec3(&data.vertices, vertex.tangent);
		PutVec3(&data.vertices, vertex.binormal);
		PutFloat(&data.vertices, vertex.u);
		PutFloat(&data.vertices, vertex.v);
		if (skinned)
		{
			for (uint8_t weight : vertex.weights)
				data.vertices.push_back(weight);
			for (uint8_t bone : vertex.bones)
				data.vertices.push_back(bone);
		}
	}
	for (uint32_t index : build.indices)
		mesh.topology.indices.push_back(index);
	// The group counts triangles, not indices: 36 indices give 12.
	mesh.topology.groups.push_back(STriangleGroup{0, 0, static_cast<int32_t>(build.indices.size() / 3)});
	return mesh;
}

void GetExtent(const SBuildMesh &mesh, CVec3 *size, CVec3 *center)
{
	// An empty mesh has no first vertex to start the box from, so it reports a zero box at the
	// origin.
	if (mesh.vertices.empty())
	{
		*size = *center = CVec3(0, 0, 0);
		return;
	}
	CVec3 low = mesh.vertices[0].position;
	CVec3 high = low;
	for (const SBuildVertex &vertex : mesh.vertices)
	{
		const CVec3 &p = vertex.position;
		low = CVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
		high = CVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
	}
	*size = CVec3(high.x - low.x, high.y - low.y, high.z - low.z);
	*center = CVec3((high.x + low.x) * 0.5f, (high.y + low.y) * 0.5f, (high.z + low.z) * 0.5f);
}
} // namespace NModelc
