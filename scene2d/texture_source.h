#pragma once
// Where the 2D code gets the texture node of a texture key (a texture record
// number and a second word, 0 on every 2D path). The program's texture cache
// installs itself here (scene2d/texture_records_source.cpp, pulled in with
// LINK_REGISTRATION_UNIT(TextureRecordSource2D)); until it does, a loader of
// our own reads the texture file "bin\Textures\<record>" (an uncompressed
// 32-bit DDS) into a managed device texture.
#include <cstdint>

#include "scene/resource_loaders.h"
#include "scene2d/layout_view.h"

namespace NGScene
{
using TTextureNodeSource = CTextureNode *(*)(const STextureKey &key);

// The node of the key; null for record 0. No reference is taken for the
// caller: the source keeps its nodes for the whole run.
CTextureNode *GetTextureNode(const STextureKey &key);
// Installs a source (null: our own loader again); returns the previous one.
TTextureNodeSource SetTextureNodeSource(TTextureNodeSource source);
// The record number of a node a source gave out, 0 when none.
int32_t FindTextureRecord(const CTextureNode *node);

// Our own loader: one managed 32-bit texture with the file's levels.
class C2DFileTexture : public CResourceLoader<STextureKey, NGfx::CTexture>
{
	RESOURCE_LOADER_METHODS(C2DFileTexture);

public:
	void Recalc() override;
};
} // namespace NGScene
