#pragma once
// The backdrop's music. The sound records and the world's records both
// define a sound record class, so the music starts in a unit of its own that
// sees only the sound side.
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
// Starts the record as music in the sound scene when it is a music record;
// answers the handle that keeps it playing, else null.
CObjectBase *PlayBackdropMusic(NSound::ISoundScene *sound, NDb::CResource *record);
} // namespace NUI
