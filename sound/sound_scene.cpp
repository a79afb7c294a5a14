/*
 * Keeps requested sounds and music going over a layer that may stop, restart or drop them. A sound
 * request finds or makes the handle of its key and starts a new one at once, while music waits for
 * the next Update. Update ticks the shared clock, removes handles that are released or finished,
 * restarts sounds that vanished, then serves the music and the listener.
 */
#include "sound/sound_scene.h"

#include <cstring>

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "sound/fm_layer.h"
#include "sound/music_path.h"
#include "sound/sample_loaders.h"

REGISTER_CLASS(0x02881171, NSound::CSoundScene)
REGISTER_CLASS(0x20138AC3, NSound::CSoundHandle)
REGISTER_CLASS(0xB4423150, NSound::CMusicHandle)

namespace NSound
{
namespace
{
// Folds the high half of a 64-bit address into the low one: 0x0000000212345678 gives 0x1234567A.
uint32_t FoldAddress(const void *p)
{
	const uint64_t v = reinterpret_cast<uintptr_t>(p);
	return static_cast<uint32_t>(v ^ (v >> 32));
}
} // namespace

// ---- Music handle ---------------------------------------------------------------

bool CMusicHandle::Update(CCTime *clock)
{
	if (IsValid(pStream))
		return true;
	if (!pRecord)
		return false;
	nstl::string path;
	if (!ResolveMusicPath(pRecord->FileName, &path))
	{
		GetConsoleOut() << EConsoleColor::Red << "Music file outside the data folder refused: " << pRecord->FileName
						<< CConsoleStream::EndLine;
		return false;
	}
	pStream = NFMSound::CreateStream(path.c_str(), true, nStartTime, clock);
	// False makes UpdateMusic take the handle off its list, so the scene does not try it again.
	return IsValid(pStream);
}

int CMusicHandle::Serialize(IBinSaver &saver)
{
	// The stream is not stored: after loading, the first Update makes a new one from these two
	// values.
	saver.AddRecordRef(2, &pRecord);
	saver.Add(3, &nStartTime);
	return 0;
}

// ---- Keys ---------------------------------------------------------------------------

int SSoundKey::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pPosition);
	saver.AddRecordRef(3, &pSound);
	saver.Add(4, &nStartTime);
	return 0;
}

uint32_t SSoundHandleHash::operator()(const SSoundKey &key) const
{
	// Equal keys give equal hashes, as the same pointers and time go in. A null position
	// contributes 0, so a 2D key depends on record and time alone.
	return key.nStartTime ^ FoldAddress(key.pSound.GetPtr()) ^ FoldAddress(key.pPosition.GetPtr());
}

// ---- Scene ----------------------------------------------------------------------------

CSoundScene::CSoundScene() : pListener(new CCSHMatrix(SHMatrix::Identity())), pClock(new CCTime(0))
{
	pListener->IncrementVersion();
	pClock->IncrementVersion();
}

CMusicHandle *CSoundScene::PlayMusic(NDb::SMusic *record, uint32_t startTime)
{
	CMusicHandle *handle = new CMusicHandle(record, startTime);
	// The list does not own the handle; if the caller has let it go by the next Update, it is
	// dropped there.
	music.push_back(handle);
	return handle;
}

CSoundHandle *CSoundScene::GetSound3D(NDb::SSound *record, NFMSound::TPositionNode *position, uint32_t startTime)
{
	SSoundKey key;
	key.pPosition = position;
	key.pSound = record;
	key.nStartTime = startTime;
	return GetKeyedSound(key);
}

CSoundHandle *CSoundScene::GetSound2D(NDb::SSound *record, uint32_t startTime)
{
	SSoundKey key;
	// The position stays null, which makes StartSound choose the 2D sample.
	key.pSound = record;
	key.nStartTime = startTime;
	return GetKeyedSound(key);
}

CSoundHandle *CSoundScene::GetKeyedSound(const SSoundKey &key)
{
	// The lookup inserts an empty entry for a new key. An entry whose handle has died is filled
	// again in place.
	CPtr<CSoundHandle> &entry = handles[key];
	if (IsValid(entry))
		return entry.GetPtr();
	CSoundHandle *handle = new CSoundHandle;
	entry = handle;
	StartSound(handle, key);
	return handle;
}

void CSoundScene::StartSound(CSoundHandle *handle, const SSoundKey &key)
{
	if (!key.pSound)
		return;
	NFMSound::SPlayParams params;
	params.startTime = key.nStartTime;
	const int32_t record = key.pSound->GetRecordNumber();
	if (key.pPosition)
	{
		// The local reference owns the new node during the call, so the node goes away if no sound
		// takes it.
		const CObj<CPositionTransform> position = new CPositionTransform(key.pPosition, pListener);
		handle->SetSound(NFMSound::CreateSound3D(GetSample3DShare().Get(record), params, pClock, position));
	}
	else
		handle->SetSound(NFMSound::CreateSound2D(GetSample2DShare().Get(record), params, pClock));
}

NFMSound::CSound2D *CSoundScene::PlaySound2D(NDb::SSound *record, uint32_t startTime)
{
	if (record == nullptr)
		return nullptr;
	NFMSound::SPlayParams params;
	params.startTime = startTime;
	return NFMSound::CreateSound2D(GetSample2DShare().Get(record->GetRecordNumber()), params, pClock);
}

void CSoundScene::Update(uint32_t time, const CTransformStack *view)
{
	// Every update is a tick, even at an unchanged time: the layer stops the
	// sounds of a clock that stands still.
	pClock->IncrementVersion();
	pClock->SetValue(time);

	// Handles that nobody else holds go here, and their sounds stop.
	liveHandles.clear();
	// The map does not own its handles, while liveHandles owns them from one update to the next. A
	// handle released by its caller therefore lasts until the clear above and is found dead here.
	for (auto it = handles.begin(); it != handles.end();)
	{
		CSoundHandle *handle = it->second.GetPtr();
		if (!IsValid(handle))
		{
			it = handles.erase(it);
			continue;
		}
		NFMSound::CChannel *sound = handle->GetSound();
		if (!IsValid(sound))
		{
			// A finished sound loses its entry. One that vanished unfinished starts again with its
			// old start time and joins in late: with start 1000 and clock 1500 it begins 500 ms
			// in.
			if (NFMSound::CChannel::IsFinished(sound))
			{
				it = handles.erase(it);
				continue;
			}
			StartSound(handle, it->first);
		}
		liveHandles.push_back(handle);
		++it;
	}
	UpdateMusic();
	if (NFMSound::IsRunning() && view != nullptr)
		UpdateListener(*view);
}

void CSoundScene::UpdateMusic()
{
	for (auto it = music.begin(); it != music.end();)
	{
		CMusicHandle *handle = it->GetPtr();
		// A handle leaves the list when its owner released it or when it cannot get a stream.
		if (IsValid(handle) && handle->Update(pClock))
			++it;
		else
			it = music.erase(it);
	}
}

// The comparison is by bytes, so 0.0 against -0.0 counts as a change and merely costs one
// recalculation.
void CSoundScene::UpdateListener(const CTransformStack &view)
{
	const SHMatrix &matrix = view.Get();
	pListener->Refresh();
	// Only a real change moves the version, so 3D positions are recalculated
	// only when the camera moved.
	if (std::memcmp(&pListener->GetValue().m[0][0], &matrix.m[0][0], sizeof(matrix.m)) != 0)
	{
		pListener->SetValue(matrix);
		pListener->IncrementVersion();
	}
}

int CSoundScene::Serialize(IBinSaver &saver)
{
	// Handles are stored without their sounds, which the next Update makes again. The owning
	// liveHandles is stored too, since the map alone would not keep the handles alive.
	saver.AddHashMap(2, &handles);
	saver.AddVector(3, &liveHandles);
	saver.AddObj(4, &pListener);
	saver.AddObj(5, &pClock);
	saver.AddList(6, &music);
	if (saver.IsReading())
	{
		// A damaged save must not leave the scene without its nodes.
		if (!IsValid(pListener))
		{
			pListener = new CCSHMatrix(SHMatrix::Identity());
			pListener->IncrementVersion();
		}
		if (!IsValid(pClock))
		{
			pClock = new CCTime(0);
			pClock->IncrementVersion();
		}
	}
	return 0;
}

CSoundScene *CreateSoundScene() { return new CSoundScene; }
} // namespace NSound
