/*
 * Builds the mesh of one part of a model file. The request names the geometry file,
 * CreateFromRequest parses what it delivered, and BuildModelMesh turns the chosen mesh into
 * vertices, tangent frames, triangles and, given a skeleton, skin weights. A failed read or build
 * ends as one red console line, and the object info keeps what it held before.
 */
#include "scene/view/model_mesh_loader.h"

#include <cstring>

#include "anim/mesh_streams.h"
#include "anim/model_file_loaders.h"
#include "anim/model_file_reader.h"
#include "console/console_stream.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x70883150, NGScene::CModelMeshLoader)

namespace NGScene
{
using namespace NAnimation;

const char GEOMETRIES_FOLDER[] = "Geometries";

namespace
{
// A global, so that it is on the list of saved shares before any save.
TModelMeshShare modelMeshShare(MESH_SHARE_CHUNK);

// A skeleton named by the key wins over the file's own; otherwise the model that owns the mesh
// supplies the index. Null leaves the mesh without skin weights.
const SSkeleton *FindSkinSkeleton(const SFileInfo &info, const SPartAndSkeletonKey &key, int32_t mesh)
{
	if (key.skeleton >= 0)
		return GetModelSkeleton(GetSkeletonFile(key.skeleton), key.model);
	const int32_t model = FindModelOfMesh(info, mesh);
	if (model < 0 || info.models[model].skeleton < 0)
		return nullptr;
	return &info.skeletons[info.models[model].skeleton];
}
} // namespace

TModelMeshShare &GetModelMeshShare() { return modelMeshShare; }

bool BuildModelMesh(const SFileInfo &info, const SPartAndSkeletonKey &key, CMeshData *mesh, nstl::string *error)
{
	if (info.models.empty())
	{
		*error = "the file holds no model";
		return false;
	}
	const SModel &model = info.models[0];
	if (key.part < 0 || key.part >= static_cast<int32_t>(model.meshBindings.size()))
	{
		*error = "no such part";
		return false;
	}
	// The part counts the first model's bindings, not the file's meshes: with bindings {4, 2},
	// part 1 picks mesh 2 and part 2 is refused above.
	const int32_t meshIndex = model.meshBindings[key.part];
	const SMesh &source = info.meshes[meshIndex];

	nstl::vector<SMeshStreamVertex> vertices;
	if (BuildVertexStream(source, &vertices))
	{
		mesh->vertices.resize(vertices.size());
		// Frames run parallel to the vertices: entry v of both describes the same vertex.
		mesh->tangentFrames.resize(vertices.size());
		for (size_t v = 0; v < vertices.size(); ++v)
		{
			SMeshVertex &out = mesh->vertices[v];
			out.position = vertices[v].position;
			out.normal = vertices[v].normal;
			out.u = vertices[v].u;
			out.v = vertices[v].v;
			mesh->tangentFrames[v] = STangentFrame{vertices[v].tangent, vertices[v].binormal};
		}
	}
	nstl::vector<SMeshTriangle> triangles;
	if (!BuildTriangles(source, key.piece, &triangles, error))
		return false;
	mesh->triangles.resize(triangles.size());
	for (size_t t = 0; t < triangles.size(); ++t)
		mesh->triangles[t] = STriangle(triangles[t].i1, triangles[t].i2, triangles[t].i3);

	const SSkeleton *skeleton = FindSkinSkeleton(info, key, meshIndex);
	if (skeleton != nullptr && !source.boneBindings.empty())
	{
		nstl::vector<SSkinVertex> skin;
		// The skin builder is given the vertex count, so the vertices must be filled before this
		// step.
		if (!BuildSkinStreams(*skeleton, source, &skin, static_cast<int32_t>(mesh->vertices.size()), error))
			return false;
		mesh->skinWeights.resize(skin.size());
		for (size_t v = 0; v < skin.size(); ++v)
		{
			// The sizes come from the source arrays, so the mesh's weight and bone arrays must be
			// at least as large.
			std::memcpy(mesh->skinWeights[v].weights, skin[v].weights, sizeof(skin[v].weights));
			std::memcpy(mesh->skinWeights[v].bones, skin[v].bones, sizeof(skin[v].bones));
		}
	}
	return true;
}

CFileRequest *CModelMeshLoader::CreateRequest() { return CreateFileRequest(GEOMETRIES_FOLDER, key.geometry); }

void CModelMeshLoader::CreateFromRequest(CFileRequest *request)
{
	// A valid object is refilled, not replaced, so pointers to it held elsewhere see the new mesh.
	if (!IsValid(pValue))
		pValue = new CObjectInfo();
	CMemoryStream &stream = request->GetStream();
	SFileInfo info;
	nstl::string error;
	// Built locally first, so that a build failing halfway never reaches pValue.
	CMeshData mesh;
	if (ReadModelFile(reinterpret_cast<const uint8_t *>(stream.GetBuffer()), static_cast<size_t>(stream.GetSize()), &info, &error) &&
		BuildModelMesh(info, key, &mesh, &error))
	{
		mesh.BuildFrom(pValue, true);
		pValue->lightmapped = !EndsWith("noLM", info.models[0].name.c_str());
		return;
	}
	GetConsoleOut() << EConsoleColor::Red << "Can't load mesh: geometry " << static_cast<int>(key.geometry) << " part " << static_cast<int>(key.part)
					<< ": " << error.c_str() << CConsoleStream::EndLine;
}
} // namespace NGScene
