#include "scene/resource_loaders.h"

#include "misc/singletons.h"

namespace NGScene
{
CFileRequest *CreateFileRequest(const char *folder, int32_t number) { return new CFileRequest(folder, number); }

void SerializeSaverRegistrants(IBinSaver &saver) { SerializeShares(saver); }

} // namespace NGScene
