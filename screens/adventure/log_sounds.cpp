/*
 * Looks up a sound record for numbers above 0 and hands it to the scene when both are there.
 */
#include "screens/adventure/log_sounds.h"

#include "sound/sound_scene.h"

namespace NUI
{
void PlayLogSound(NSound::ISoundScene *scene, int32_t soundRecord, uint32_t time)
{
	NDb::SSound *record = soundRecord > 0 ? NDb::Get<NDb::SSound>(soundRecord) : nullptr;
	if (IsValidObject(scene) && record != nullptr)
		scene->PlaySound2D(record, time);
}
} // namespace NUI
