#include "scene/resource_loaders.h"

#include "fileio/animation_file_share.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"

// Saves can hold the precache of an animation file.
REGISTER_CLASS(0x028B2122, NGScene::CResourcePrecache<NAnimation::CAnimFileLoader>)
DEFINE_REGISTRATION_UNIT(SceneResourcePrecaches)

namespace NGScene
{
CFileRequest *CreateFileRequest(const char *folder, int32_t number) { return new CFileRequest(folder, number); }

void SerializeSaverRegistrants(IBinSaver &saver) { SerializeShares(saver); }

} // namespace NGScene
