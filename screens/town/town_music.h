#pragma once
// The town scene's music, played on a sound scene. Kept in a unit of its own:
// the sound library's records and the scene's records both name a sound record.
#include <cstdint>

#include "misc/object_base.h"

namespace NUI
{
// The music handle; null without a sound scene (an NSound::ISoundScene) or
// when the record is no music.
CObjectBase *PlayTownMusic(CObjectBase *soundScene, CObjectBase *record, uint32_t startTime);
} // namespace NUI
