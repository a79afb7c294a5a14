#pragma once
// A music stream: a file that the mixer decodes as it plays, always on
// channel 0, at the music volume. It follows its owner's clock like a sound:
// it opens when the clock passes its start time, at the position that
// matches the time since then, closes while the clock stands still and opens
// again when it moves.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/nstl/string.h"
#include "platform/sound/sound_mixer.h"

namespace NFMSound
{
class CStream : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CStream);

public:
	// Music starts this much later than its time asks, so it does not clip.
	static constexpr int32_t START_LEAD_MS = 50;

	CStream() = default;
	CStream(const char *fileName, bool loop, uint32_t startTime, CCTime *timeNode);
	// Stops the channel and closes the file.
	~CStream() override;

	// One step; false when the stream has ended or cannot be opened.
	bool Update();
	int GetChannel() const { return nChannel; }
	bool IsOpen() const { return hStream != nullptr; }

private:
	bool Play(int32_t offsetMs);
	void Shut();

	nstl::string szFileName;
	bool bLoop = false;
	NMixer::TStreamHandle hStream = nullptr;
	int32_t nChannel = -1;
	uint32_t nStartTime = 0;
	CNodeWatch<CCTime> time;
};

// The stream's sync callback: sync points mean nothing to the game.
bool OnStreamSync(NMixer::TStreamHandle stream, const char *name, int offset, void *userData);

// A new stream on the stream list (its reference the only one it carries);
// nothing is opened before its first step. Null while the layer is stopped
// or without a name.
CStream *CreateStream(const char *fileName, bool loop, uint32_t startTime, CCTime *timeNode);
} // namespace NFMSound
