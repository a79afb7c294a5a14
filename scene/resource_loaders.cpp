#include "scene/resource_loaders.h"

namespace NGScene
{
CFileRequest *CreateFileRequest(const char *folder, int32_t number) { return new CFileRequest(folder, number); }
} // namespace NGScene
