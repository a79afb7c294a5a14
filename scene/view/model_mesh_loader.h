#pragma once
// The mesh loader: one part (a mesh of the first model) of a geometry file
// "bin\Geometries\<record>", or one triangle group of it, built into the
// geometry description the scene draws, with its skin bound to a skeleton.
// The skeleton is the given skeleton file's model, or without one the
// skeleton of the model of the same file that binds the mesh.
//
// A file that is missing or refused, a part or piece outside the file, and a
// mesh that cannot be built (indices beyond 16 bits, a skin naming bones
// the skeleton lacks) leave the object empty, with a red console line.
#include "gfx/mesh_data.h"
#include "gfx/object_info.h"
#include "scene/resource_loaders.h"

namespace NAnimation
{
struct SFileInfo;
}

namespace NGScene
{
extern const char GEOMETRIES_FOLDER[]; // "Geometries"

class CModelMeshLoader : public CLazyResourceLoader<SPartAndSkeletonKey, CObjectInfo>
{
	RESOURCE_LOADER_METHODS(CModelMeshLoader);

protected:
	CFileRequest *CreateRequest() override;
	void CreateFromRequest(CFileRequest *request) override;
};

using TModelMeshShare = CResourceShare<SPartAndSkeletonKey, CModelMeshLoader>;
TModelMeshShare &GetModelMeshShare();

// Fills mesh with the part of the loaded file the key names; false with a
// message when it cannot.
bool BuildModelMesh(const NAnimation::SFileInfo &info, const SPartAndSkeletonKey &key, CMeshData *mesh, nstl::string *error);
} // namespace NGScene
