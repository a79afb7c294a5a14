/*
 * Turns copies of a mesh's vectors into a CObjectInfo. Recalc works from those copies alone, and
 * Serialize stores the same three vectors, so the description can be built again after loading
 * without the source mesh.
 */
#include "ai/mem_object_info.h"

#include "fileio/bin_saver.h"
#include "gfx/mesh_data.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NGScene::CMemObjectInfo::CLASS_ID, NGScene::CMemObjectInfo)

namespace NGScene
{
CMemObjectInfo::CMemObjectInfo(const NWorld::CMemObject &mesh)
	: positions(mesh.GetPoints()), normals(mesh.GetNormals()), triangles(mesh.GetTriangles())
{
}

void CMemObjectInfo::Recalc()
{
	pValue = new CObjectInfo;
	CMeshData input;
	input.vertices.resize(positions.size());
	for (size_t i = 0; i < positions.size(); ++i)
	{
		input.vertices[i].position = positions[i];
		// When there are fewer normals than positions, the remaining vertices keep the normal they
		// were constructed with.
		if (i < normals.size())
			input.vertices[i].normal = normals[i];
	}
	for (const NWorld::SMeshTriangle &t : triangles)
		input.triangles.push_back(STriangle(t.a, t.b, t.c));
	input.Build(pValue, false);
}

int CMemObjectInfo::Serialize(IBinSaver &saver)
{
	saver.AddRawVector(2, &positions);
	saver.AddRawVector(3, &normals);
	saver.AddRawVector(4, &triangles);
	return 0;
}

CMemObjectInfo *CreateObjectInfo(const NWorld::CMemObject *mesh) { return mesh != nullptr ? new CMemObjectInfo(*mesh) : nullptr; }
} // namespace NGScene
