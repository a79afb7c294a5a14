// Hands the 2D code the program's texture cache when this unit is linked:
// fonts and 2D pictures then load through their texture records (file name,
// address mode, the missing-texture pattern for a damaged or absent file)
// and share their loaders with the 3D scene.
#include "misc/class_registry.h"
#include "scene/textures/file_texture.h"
#include "scene2d/texture_source.h"

namespace
{
NGScene::CTextureNode *GetCachedTextureNode(const NGScene::STextureKey &key) { return NGScene::GetTextureLoader(key); }

struct SInstallTextureCache
{
	SInstallTextureCache() { NGScene::SetTextureNodeSource(&GetCachedTextureNode); }
};
const SInstallTextureCache installTextureCache;
} // namespace

DEFINE_REGISTRATION_UNIT(TextureRecordSource2D)
