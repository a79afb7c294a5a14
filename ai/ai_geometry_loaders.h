#pragma once
// The value nodes that produce AI geometry and skin points, and the caches
// that share them by the record number of an AI geometry record. Two roads
// read the file "AIGeometries/<n>": as one of our model files (the caches
// make these loaders) or as the exporter's own chunk stream (loaders that
// come into being when a saved game holds them). A third node turns an
// in-memory mesh into an AI geometry.
#include <cstdint>

#include "ai/geometry_info.h"
#include "fileio/value_nodes.h"
#include "scene/resource_loaders.h"
#include "world/view/mem_mesh.h"

namespace NAI
{
constexpr int32_t AI_GEOMETRY_SHARE_CHUNK_ID = 107;
constexpr int32_t SKIN_POINTS_SHARE_CHUNK_ID = 108;
constexpr const char *AI_GEOMETRY_FOLDER = "AIGeometries";

// One part per mesh of the model file, in mesh order.
class CLoadAIGeometryFromGranny : public NGScene::CResourceLoader<int32_t, CGeometryInfo>
{
	RESOURCE_LOADER_METHODS(CLoadAIGeometryFromGranny);

public:
	static constexpr uint32_t CLASS_ID = 0x70493110;
	void Recalc() override;
};

class CLoadAIGeometryFromM6Exporter : public NGScene::CResourceLoader<int32_t, CGeometryInfo>
{
	RESOURCE_LOADER_METHODS(CLoadAIGeometryFromM6Exporter);

public:
	static constexpr uint32_t CLASS_ID = 0x12C1160;
	void Recalc() override;
};

// One skin part per mesh, weighted against the skeleton of the first model that binds the mesh.
class CFileSkinPointsLoadFromGranny : public NGScene::CResourceLoader<int32_t, CFileSkinPoints>
{
	RESOURCE_LOADER_METHODS(CFileSkinPointsLoadFromGranny);

public:
	static constexpr uint32_t CLASS_ID = 0x70493111;
	void Recalc() override;
};

class CFileSkinPointsLoadFromM6Exporter : public NGScene::CResourceLoader<int32_t, CFileSkinPoints>
{
	RESOURCE_LOADER_METHODS(CFileSkinPointsLoadFromM6Exporter);

public:
	static constexpr uint32_t CLASS_ID = 0x14C1110;
	void Recalc() override;
};

// Part -1 over the mesh's welded positions.
class CMemGeometryInfo : public CPtrFuncBase<CGeometryInfo>
{
	OBJECT_NOCOPY_METHODS(CMemGeometryInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x12C1161;
	CMemGeometryInfo() = default;
	explicit CMemGeometryInfo(NWorld::CMemObject *mesh) : pMesh(mesh) {}

	void Recalc() override;
	// Chunk 2 the mesh.
	int Serialize(IBinSaver &saver) override;

private:
	// Owning: the visual objects hand over meshes they do not keep, and the
	// geometry must be rebuilt from the mesh after a game is loaded.
	CObj<NWorld::CMemObject> pMesh;
};

// The AI geometry built from the mesh now (the in-memory road without a node).
void BuildGeometryFromMesh(const NWorld::CMemObject &mesh, CGeometryInfo *geometry);

NGScene::CResourceShare<int32_t, CLoadAIGeometryFromGranny> &GetAIGeometryShare();
NGScene::CResourceShare<int32_t, CFileSkinPointsLoadFromGranny> &GetSkinPointsShare();
} // namespace NAI
