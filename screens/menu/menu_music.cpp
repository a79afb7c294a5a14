/*
 * Checks by dynamic cast that the record is music, a null record failing alike, before playing it.
 */
#include "screens/menu/menu_music.h"

#include "sound/sound_scene.h"

namespace NUI
{
CObjectBase *PlayBackdropMusic(NSound::ISoundScene *sound, NDb::CResource *record)
{
	NDb::SMusic *music = dynamic_cast<NDb::SMusic *>(record);
	if (sound == nullptr || music == nullptr)
		return nullptr;
	return sound->PlayMusic(music, 0);
}
} // namespace NUI
