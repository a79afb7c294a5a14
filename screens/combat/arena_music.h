#pragma once
// The arena's music: kept apart because the sound layer's records and the
// scene's records name one record type each.
#include <cstdint>

#include "misc/object_base.h"

namespace NDb
{
class CResource;
}
namespace NSound
{
class ISoundScene;
}

namespace NUI
{
// The handle of the music started from the record, null when the record is
// no music or there is no sound scene.
CObjectBase *PlayArenaMusic(NSound::ISoundScene *sound, NDb::CResource *record, uint32_t time);
} // namespace NUI
