#include "scene/resource_loaders.h"

#include "misc/singletons.h"

namespace NGScene
{
CFileRequest *CreateFileRequest(const char *folder, int32_t number) { return new CFileRequest(folder, number); }

void SerializeSaverRegistrants(IBinSaver &saver)
{
	for (CBasicShareBase *share = CBasicShareBase::GetFirstShare(); share; share = share->GetNextShare())
		share->Serialize(saver);
}

} // namespace NGScene
