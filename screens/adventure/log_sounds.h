#pragma once
// The sounds of the world log's entries. The world names a sound with a
// record type of its own, so the screens hand the sound layer the record
// number (as the render world does).
#include <cstdint>

namespace NSound
{
class ISoundScene;
}

namespace NUI
{
// Plays the sound record once from the time on, a 2D sound that ends by
// itself; nothing without a scene or a record of that number.
void PlayLogSound(NSound::ISoundScene *scene, int32_t soundRecord, uint32_t time);
} // namespace NUI
