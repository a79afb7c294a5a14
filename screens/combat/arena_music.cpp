/*
 * Narrows a general record to a music record by dynamic cast, then has the sound scene play it.
 */
#include "screens/combat/arena_music.h"

#include "sound/sound_scene.h"

namespace NUI
{
CObjectBase *PlayArenaMusic(NSound::ISoundScene *sound, NDb::CResource *record, uint32_t time)
{
	NDb::SMusic *music = dynamic_cast<NDb::SMusic *>(record);
	if (sound == nullptr || music == nullptr)
		return nullptr;
	return sound->PlayMusic(music, time);
}
} // namespace NUI
