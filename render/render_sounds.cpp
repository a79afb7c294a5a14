/*
 * Connects the render world to the sound scene, which is passed around as a plain CObjectBase and
 * cast back where it is used. Sounds are asked for by record number, and a missing scene or record
 * gives null. Time and listener reach the scene through a separate update.
 */
#include "render/render_sounds.h"

#include "misc/transform_stack.h"
#include "sound/sound_scene.h"

namespace NRender
{
CObjectBase *CreateSoundScene() { return NSound::CreateSoundScene(); }

NSound::ISoundScene *AsSoundScene(CObjectBase *scene) { return dynamic_cast<NSound::ISoundScene *>(scene); }

CObjectBase *CreateSound3D(CObjectBase *scene, int32_t soundRecord, CFuncBase<CVec3> *position, uint32_t time)
{
	NSound::ISoundScene *sounds = AsSoundScene(scene);
	// A number of zero or below means no sound and skips the database lookup.
	NDb::SSound *record = soundRecord > 0 ? NDb::Get<NDb::SSound>(soundRecord) : nullptr;
	if (!IsValidObject(sounds) || record == nullptr)
		return nullptr;
	return sounds->GetSound3D(record, position, time);
}

CObjectBase *CreateSound2D(CObjectBase *scene, int32_t soundRecord, uint32_t time)
{
	NSound::ISoundScene *sounds = AsSoundScene(scene);
	NDb::SSound *record = soundRecord > 0 ? NDb::Get<NDb::SSound>(soundRecord) : nullptr;
	if (!IsValidObject(sounds) || record == nullptr)
		return nullptr;
	return sounds->GetSound2D(record, time);
}

int GetSoundCount(CObjectBase *scene)
{
	const NSound::CSoundScene *sounds = dynamic_cast<NSound::CSoundScene *>(scene);
	return sounds != nullptr ? sounds->GetHandleCount() : 0;
}

void UpdateSoundScene(CObjectBase *scene, uint32_t time, const SHMatrix *camera)
{
	NSound::ISoundScene *sounds = AsSoundScene(scene);
	if (!IsValidObject(sounds))
		return;
	if (camera == nullptr)
	{
		sounds->Update(time, nullptr);
		return;
	}
	// The listener lives on this stack frame, so its address is good only during the call to
	// Update.
	CTransformStack listener;
	listener.SetCamera(*camera);
	sounds->Update(time, &listener);
}
} // namespace NRender
