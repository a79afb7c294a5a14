/*
 * Looks up a music record by its number and starts it on a sound scene, returning the handle.
 */
#include "screens/adventure/adventure_music.h"

#include "sound/sound_scene.h"

namespace NUI
{
CObjectBase *StartMusicRecord(NSound::ISoundScene *scene, int32_t musicRecord, uint32_t startTime)
{
	NDb::SMusic *track = NDb::Get<NDb::SMusic>(musicRecord);
	if (scene == nullptr || track == nullptr)
		return nullptr;
	return scene->PlayMusic(track, startTime);
}
} // namespace NUI
