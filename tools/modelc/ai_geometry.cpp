/*
 * Turns the meshes of a model into collision pieces, one output mesh for each connected piece.
 * MakeAIGeometryFile hands each mesh to SplitMesh, which welds its vertices, joins triangles that
 * share corners and fills SPiece records. IsClosed then tests each piece, and MakePieceMesh makes
 * a position-only mesh of it. One mesh that cannot be split, or one piece that is not closed,
 * fails the whole file.
 */
#include "tools/modelc/ai_geometry.h"

#include <cstring>
#include <map>
#include <vector>

#include "ai/convex_model.h"
#include "anim/mesh_streams.h"

namespace NModelc
{
using namespace NAnimation;

namespace
{
struct SPiece
{
	std::vector<CVec3> positions;
	std::vector<uint32_t> indices;
	std::string bone; // empty for a static piece
};

// Returns the root of i's set; corners with equal roots belong to one piece. Each step also hangs
// the node under its grandparent: in a chain 3, 2, 1 the search from 3 leaves 3 directly under 1.
int Find(std::vector<int> &parent, int i)
{
	while (parent[size_t(i)] != i)
		i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
	return i;
}

// The binding name of a vertex: its first bone number, or the first binding of a rigid mesh.
std::string VertexBone(const SMesh &mesh, int vertex)
{
	if (mesh.boneBindings.empty())
		return std::string();
	if (IsMeshRigid(mesh))
		return mesh.boneBindings[0].boneName.c_str();
	const int32_t offset = GetMemberOffset(mesh.vertexData, VM_BONE_INDICES);
	const int32_t stride = GetVertexStride(mesh.vertexData);
	// Bone numbers are bytes inside the vertex data: with a stride of 32 and an offset of 12,
	// vertex 3 has its first one at byte 108. A number past the bindings gives an empty name, and
	// so a static piece.
	const uint8_t number = mesh.vertexData.vertices[size_t(vertex * stride + offset)];
	return number < mesh.boneBindings.size() ? mesh.boneBindings[number].boneName.c_str() : std::string();
}

// The pieces list must be empty on entry, because local grows beside it from zero and both are
// read with the same index.
bool SplitMesh(const SMesh &mesh, std::vector<SPiece> *pieces, std::string *error)
{
	nstl::vector<CVec3> positions;
	nstl::vector<SMeshTriangle> triangles;
	nstl::string reason;
	if (!BuildPositionStream(mesh, &positions) || !BuildTriangles(mesh, -1, &triangles, &reason))
	{
		*error = "mesh " + std::string(mesh.name.c_str()) + ": no positions or triangles " + reason.c_str();
		return false;
	}
	// Weld positions closer than a hundred-thousandth (a ring's seam is
	// computed twice and may differ in the last bit), then join the corners
	// of every triangle.
	std::vector<int> weldOf(positions.size());
	std::vector<CVec3> unique;
	// The mesh vertex that first had each welded position, kept so that a piece can still look up
	// its bone.
	std::vector<int> firstVertex;
	for (size_t i = 0; i < positions.size(); ++i)
	{
		weldOf[i] = -1;
		for (size_t u = 0; u < unique.size() && weldOf[i] < 0; ++u)
			if (Length2(unique[u] - positions[i]) < 1e-10f)
				weldOf[i] = int(u);
		if (weldOf[i] < 0)
		{
			weldOf[i] = int(unique.size());
			unique.push_back(positions[i]);
			firstVertex.push_back(int(i));
		}
	}
	std::vector<int> parent(unique.size());
	for (size_t i = 0; i < parent.size(); ++i)
		parent[i] = int(i);
	for (const SMeshTriangle &t : triangles)
	{
		const int a = Find(parent, weldOf[t.i1]), b = Find(parent, weldOf[t.i2]), c = Find(parent, weldOf[t.i3]);
		parent[size_t(b)] = a;
		// Both roots are searched again because c may have hung under b, which has just moved
		// under a.
		parent[size_t(Find(parent, c))] = Find(parent, a);
	}
	std::map<int, size_t> pieceOf;
	std::vector<std::map<int, uint32_t>> local;
	for (const SMeshTriangle &t : triangles)
	{
		const int corners[3] = {weldOf[t.i1], weldOf[t.i2], weldOf[t.i3]};
		// Corners welded into one leave a triangle without area, which has no place in a closed
		// surface. The loop above has still joined its corners.
		if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2])
			continue;
		const int root = Find(parent, corners[0]);
		auto found = pieceOf.find(root);
		if (found == pieceOf.end())
		{
			found = pieceOf.emplace(root, pieces->size()).first;
			pieces->push_back(SPiece{});
			pieces->back().bone = VertexBone(mesh, firstVertex[size_t(corners[0])]);
			local.emplace_back();
		}
		SPiece &piece = (*pieces)[found->second];
		std::map<int, uint32_t> &indexOf = local[found->second];
		for (int corner : corners)
		{
			// A position is stored once per piece, so that neighbouring triangles share indices
			// and their edges can be matched.
			const auto known = indexOf.find(corner);
			if (known != indexOf.end())
			{
				piece.indices.push_back(known->second);
				continue;
			}
			const uint32_t index = uint32_t(piece.positions.size());
			indexOf[corner] = index;
			piece.positions.push_back(unique[size_t(corner)]);
			piece.indices.push_back(index);
		}
	}
	return true;
}

bool IsClosed(const SPiece &piece)
{
	// Tested before the indices are narrowed to 16 bits below.
	if (piece.positions.size() > size_t(NAI::MAX_MODEL_VERTICES))
		return false;
	nstl::vector<CVec3> vertices;
	for (const CVec3 &p : piece.positions)
		vertices.push_back(p);
	nstl::vector<STriangle> triangles;
	for (size_t i = 0; i + 2 < piece.indices.size(); i += 3)
		triangles.push_back(STriangle(uint16_t(piece.indices[i]), uint16_t(piece.indices[i + 1]), uint16_t(piece.indices[i + 2])));
	NAI::SConvexModel model;
	return NAI::BuildConvexModel(&model, triangles, vertices) && NAI::IsModelClosed(model);
}

SMesh MakePieceMesh(const std::string &name, const SPiece &piece)
{
	SMesh mesh;
	mesh.name = name.c_str();
	mesh.vertexData.members.push_back(SVertexMember{VM_POSITION, VMT_FLOAT32, 3});
	mesh.vertexData.vertexCount = int32_t(piece.positions.size());
	for (const CVec3 &p : piece.positions)
	{
		const float xyz[3] = {p.x, p.y, p.z};
		const uint8_t *bytes = reinterpret_cast<const uint8_t *>(xyz);
		for (size_t i = 0; i < sizeof(xyz); ++i)
			mesh.vertexData.vertices.push_back(bytes[i]);
	}
	for (uint32_t index : piece.indices)
		mesh.topology.indices.push_back(index);
	mesh.topology.groups.push_back(STriangleGroup{0, 0, int32_t(piece.indices.size() / 3)});
	if (!piece.bone.empty())
		mesh.boneBindings.push_back(SBoneBinding{piece.bone.c_str()});
	return mesh;
}
} // namespace

// On failure ai may already hold pieces of earlier meshes, so use it only when the result is true.
bool MakeAIGeometryFile(const SFileInfo &model, SFileInfo *ai, std::string *error)
{
	*ai = SFileInfo();
	ai->skeletons = model.skeletons;
	SModel binding;
	binding.name = model.models.empty() ? "ai" : model.models[0].name;
	binding.skeleton = model.models.empty() ? -1 : model.models[0].skeleton;
	for (const SMesh &mesh : model.meshes)
	{
		std::vector<SPiece> pieces;
		if (!SplitMesh(mesh, &pieces, error))
			return false;
		for (size_t i = 0; i < pieces.size(); ++i)
		{
			const std::string name = std::string(mesh.name.c_str()) + "." + std::to_string(i);
			if (!IsClosed(pieces[i]))
			{
				*error = "AI geometry piece " + name + " is not closed";
				return false;
			}
			// Taken before the mesh is appended, so it is the index that mesh is about to get.
			binding.meshBindings.push_back(int32_t(ai->meshes.size()));
			ai->meshes.push_back(MakePieceMesh(name, pieces[i]));
		}
	}
	ai->models.push_back(binding);
	return true;
}
} // namespace NModelc
