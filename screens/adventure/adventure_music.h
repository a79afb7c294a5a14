#pragma once
// The music of the adventure map, kept apart from the scene's records: the
// sound records and the scene's animation records both name the sound
// record, so one unit must not see both.
#include <cstdint>

#include "misc/object_base.h"

namespace NSound
{
class ISoundScene;
}

namespace NUI
{
// The handle of the music record started on the sound scene at the time;
// null without a scene or a record.
CObjectBase *StartMusicRecord(NSound::ISoundScene *scene, int32_t musicRecord, uint32_t startTime);
} // namespace NUI
