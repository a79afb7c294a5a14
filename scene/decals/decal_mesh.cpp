/*
 * Flattens a decal mesh into a newly allocated drawable description, splitting each vertex over
 * parallel arrays that share one index.
 */
#include "scene/decals/decal_mesh.h"

#include <algorithm>
#include <cmath>

namespace NGScene
{
namespace
{
int16_t TextureCoordinate(float value)
{
	// At 2048 steps per unit 0.5 becomes 1024, while 16.0 would be 32768 and stops at 32767.
	return static_cast<int16_t>(std::clamp(static_cast<int>(std::lround(value * 2048.0f)), -32768, 32767));
}
} // namespace

CObjectInfo *MakeDecalObjectInfo(const SDecalMesh &mesh)
{
	CObjectInfo *info = new CObjectInfo;
	SKeyedVertexArray tangentU, tangentV;
	tangentU.key = DECAL_TANGENT_U_ARRAY_KEY;
	tangentV.key = DECAL_TANGENT_V_ARRAY_KEY;
	for (size_t i = 0; i < mesh.vertices.size(); ++i)
	{
		const SDecalVertex &vertex = mesh.vertices[i];
		info->positions.push_back(vertex.position);
		SPackedVertex packed;
		packed.u = TextureCoordinate(vertex.u);
		packed.v = TextureCoordinate(vertex.v);
		packed.normal = vertex.normal;
		info->packedVertices.push_back(packed);
		info->positionMap.push_back(static_cast<uint16_t>(i));
		tangentU.values.push_back(vertex.tangentU);
		tangentV.values.push_back(vertex.tangentV);
	}
	// A skin list whose length differs from the vertex count is not copied, so a skin can't end up
	// paired with the wrong vertex.
	if (mesh.skins.size() == mesh.vertices.size())
		info->skins = mesh.skins;
	info->keyedArrays.push_back(std::move(tangentU));
	info->keyedArrays.push_back(std::move(tangentV));
	for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
		info->triangles.push_back(STriangle(mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]));
	info->triangleCount = static_cast<int32_t>(info->triangles.size());
	return info;
}
} // namespace NGScene
