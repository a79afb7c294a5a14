#pragma once
// The sound scene as the render world reaches it. Sound records are looked
// up here by number: the scene's animation records name sounds with a record
// type of their own, so the render world hands on numbers, not records.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/vectors.h"

namespace NSound
{
class ISoundScene;
}

namespace NRender
{
CObjectBase *CreateSoundScene();
NSound::ISoundScene *AsSoundScene(CObjectBase *scene);
// A positioned sound of the record from the time on (null without the record or scene).
CObjectBase *CreateSound3D(CObjectBase *scene, int32_t soundRecord, CFuncBase<CVec3> *position, uint32_t time);
CObjectBase *CreateSound2D(CObjectBase *scene, int32_t soundRecord, uint32_t time);
// Once per frame: the scene's time and listener (null camera leaves it).
// How many sounds the scene keeps (0 for no scene).
int GetSoundCount(CObjectBase *scene);
void UpdateSoundScene(CObjectBase *scene, uint32_t time, const SHMatrix *camera);
} // namespace NRender
