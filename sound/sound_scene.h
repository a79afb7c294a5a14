#pragma once
// The sound scene: what the rest of the game asks for sounds. It owns a
// clock, a listener and the sounds its users asked for, keyed by (sound
// record, position node, start time): asking again with the same key gives
// the same handle, so callers may repeat their requests every frame. The
// scene makes a sound again by itself whenever it disappeared without having
// ended (the layer restarted, a saved game was loaded) and lets it go when it
// has ended or nobody holds its handle any more.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "misc/transform_stack.h"
#include "sound/fm_channel.h"
#include "sound/fm_stream.h"
#include "sound/sound_nodes.h"
#include "sound/sound_records.h"

namespace NSound
{
// A keyed sound: holds the sound that plays it while there is one.
class CSoundHandle : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CSoundHandle);

public:
	NFMSound::CChannel *GetSound() const { return pSound.GetPtr(); }
	void SetSound(NFMSound::CChannel *sound) { pSound = sound; }

private:
	CObj<NFMSound::CChannel> pSound;
};

// A music: its record and start time; its stream is made by the scene.
class CMusicHandle : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CMusicHandle);

public:
	CMusicHandle() = default;
	CMusicHandle(NDb::SMusic *record, uint32_t startTime) : pRecord(record), nStartTime(startTime) {}

	// True while a live stream is held; makes one (looping, from the start
	// time) when there is none. False while the layer is stopped, and for a
	// file name that leads outside the data folder.
	bool Update(CCTime *clock);
	int Serialize(IBinSaver &saver) override;

	NFMSound::CStream *GetStream() const { return pStream.GetPtr(); }
	uint32_t GetStartTime() const { return nStartTime; }

private:
	NDb::CRecordRef<NDb::SMusic> pRecord;
	uint32_t nStartTime = 0;
	CObj<NFMSound::CStream> pStream;
};

// The key of a sound handle. The position node is null for a 2D sound.
struct SSoundKey
{
	CObj<NFMSound::TPositionNode> pPosition;
	int32_t nPositionSeen = 0; // always 0
	NDb::CRecordRef<NDb::SSound> pSound;
	uint32_t nStartTime = 0;

	bool operator==(const SSoundKey &other) const
	{
		return pPosition.GetPtr() == other.pPosition.GetPtr() && nPositionSeen == other.nPositionSeen &&
			pSound.GetPtr() == other.pSound.GetPtr() && nStartTime == other.nStartTime;
	}
	int Serialize(IBinSaver &saver);
};

struct SSoundHandleHash
{
	uint32_t operator()(const SSoundKey &key) const;
};

class ISoundScene : public CObjectBase
{
public:
	// A new music handle, playing from the next Update; the caller owns it
	// and releasing it stops the music.
	virtual CMusicHandle *PlayMusic(NDb::SMusic *record, uint32_t startTime) = 0;
	// The keyed sounds; the record must not be null. The caller keeps the
	// handle with an owning reference for as long as the sound may play.
	virtual CSoundHandle *GetSound3D(NDb::SSound *record, NFMSound::TPositionNode *position, uint32_t startTime) = 0;
	virtual CSoundHandle *GetSound2D(NDb::SSound *record, uint32_t startTime) = 0;
	// A sound nobody controls; it ends by itself. Null while the layer is stopped.
	virtual NFMSound::CSound2D *PlaySound2D(NDb::SSound *record, uint32_t startTime) = 0;
	// Once per frame, before the layer's step: the user's time and its view
	// (null leaves the listener as it is).
	virtual void Update(uint32_t time, const CTransformStack *view) = 0;
};

class CSoundScene : public ISoundScene
{
	OBJECT_BASIC_METHODS(CSoundScene);

public:
	CSoundScene();

	CMusicHandle *PlayMusic(NDb::SMusic *record, uint32_t startTime) override;
	CSoundHandle *GetSound3D(NDb::SSound *record, NFMSound::TPositionNode *position, uint32_t startTime) override;
	CSoundHandle *GetSound2D(NDb::SSound *record, uint32_t startTime) override;
	NFMSound::CSound2D *PlaySound2D(NDb::SSound *record, uint32_t startTime) override;
	void Update(uint32_t time, const CTransformStack *view) override;
	int Serialize(IBinSaver &saver) override;

	CCTime *GetClock() const { return pClock.GetPtr(); }
	CCSHMatrix *GetListener() const { return pListener.GetPtr(); }
	int GetHandleCount() const { return static_cast<int>(handles.size()); }
	int GetMusicCount() const { return static_cast<int>(music.size()); }

private:
	using THandleMap = nstl::hash_map<SSoundKey, CPtr<CSoundHandle>, SSoundHandleHash>;

	CSoundHandle *GetKeyedSound(const SSoundKey &key);
	void StartSound(CSoundHandle *handle, const SSoundKey &key);
	void UpdateMusic();
	void UpdateListener(const CTransformStack &view);

	THandleMap handles{10};
	nstl::vector<CObj<CSoundHandle>> liveHandles;
	CObj<CCSHMatrix> pListener;
	CObj<CCTime> pClock;
	nstl::list<CPtr<CMusicHandle>> music;
};

CSoundScene *CreateSoundScene();
} // namespace NSound
