#pragma once
// Cube textures by record: the loader of one cube texture record, which
// assembles the cube from the DDS files of its six face records, shared
// through one program-wide cache keyed by the record number.
//
//     CObj<NGScene::CFileCubeTexture> node = NGScene::GetCubeTextureLoader(number);
//     NGfx::CCubeTexture *cube = node->GetValue();
//
// Every face must name a file; the faces must be square, of one size, mip
// count and format. Anything else (a missing record, an empty face name, a
// missing, short or damaged face file, faces that differ) gives the
// missing-texture pattern on all six faces and a red console line.
#include <cstdint>

#include "gfx/texture.h"
#include "scene/records/surface_records.h"
#include "scene/resource_loaders.h"

namespace NGScene
{
class CFileCubeTexture : public CResourceLoader<int32_t, NGfx::CCubeTexture>
{
	RESOURCE_LOADER_METHODS(CFileCubeTexture);

public:
	void Recalc() override;
	void SetMissingTexture();

private:
	void Refuse(const char *what, const nstl::string &name);
};

using TFileCubeTextureShare = CResourceShare<int32_t, CFileCubeTexture>;
TFileCubeTextureShare &GetFileCubeTextureShare();

// The shared loader of a cube texture record number (never null).
CFileCubeTexture *GetCubeTextureLoader(int32_t record);
} // namespace NGScene
