/*
 * Starts a music record on a sound scene, and returns null when either object is of another type.
 */
#include "screens/town/town_music.h"

#include "sound/sound_scene.h"

namespace NUI
{
CObjectBase *PlayTownMusic(CObjectBase *soundScene, CObjectBase *record, uint32_t startTime)
{
	auto *sound = dynamic_cast<NSound::ISoundScene *>(soundScene);
	auto *music = dynamic_cast<NDb::SMusic *>(record);
	if (sound == nullptr || music == nullptr)
		return nullptr;
	return sound->PlayMusic(music, startTime);
}
} // namespace NUI
