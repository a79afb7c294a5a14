/*
 * Plays a music file in step with its owner's clock. Update opens the stream through Play when the
 * time comes and closes it through Shut when the clock stands still, so hStream and nChannel exist
 * only while music is open. A false result makes the layer drop the stream.
 */
#include "sound/fm_stream.h"

#include <algorithm>

#include "sound/fm_layer.h"

namespace NFMSound
{
CStream::CStream(const char *fileName, bool loop, uint32_t startTime, CCTime *timeNode)
	: szFileName(fileName), bLoop(loop), nStartTime(startTime)
{
	time.SetNode(timeNode);
}

CStream::~CStream() { Shut(); }

// Resetting both members makes repeated calls harmless, which matters as Update calls this on
// every step without clock movement.
void CStream::Shut()
{
	if (nChannel != -1)
		NMixer::StopSound(nChannel);
	if (hStream != nullptr)
		NMixer::CloseStream(hStream);
	nChannel = -1;
	hStream = nullptr;
}

bool CStream::Update()
{
	if (time.GetNode() == nullptr || !time.Refresh())
	{
		Shut();
		return true;
	}
	const uint32_t now = time.GetNode()->GetValue();
	if (now < nStartTime)
		return true;
	if (nChannel == -1)
	{
		// A lateness of 30 ms gives -20, which becomes 0; 1050 ms gives 1000.
		const int32_t late = static_cast<int32_t>(now - nStartTime) - START_LEAD_MS;
		return Play(std::max(late, 0));
	}
	return NMixer::IsPlaying(nChannel);
}

bool CStream::Play(int32_t offsetMs)
{
	// A handle left open by an earlier attempt is not leaked.
	Shut();
	hStream = NMixer::OpenStream(szFileName.c_str(), bLoop ? NMixer::MODE_LOOP_NORMAL : 0, 0, 0);
	if (hStream == nullptr)
		return false;
	const int32_t length = NMixer::GetStreamLengthMs(hStream);
	// A 60000 ms loop entered at 130000 starts at 10000. The zero test avoids a division by zero.
	if (bLoop && length != 0)
		offsetMs %= length;
	if (offsetMs > length)
		return false;
	NMixer::SetStreamSyncCallback(hStream, OnStreamSync, this);
	// Music always plays on channel 0.
	nChannel = NMixer::PlayStream(0, hStream);
	NMixer::SetStreamTime(hStream, offsetMs);
	NMixer::SetPan(nChannel, NMixer::STEREO_PAN);
	NMixer::SetSurround(nChannel, true);
	if (nChannel != -1)
		NMixer::SetVolumeAbsolute(nChannel, GetMusicVolume());
	return true;
}

bool OnStreamSync(NMixer::TStreamHandle, const char *, int, void *) { return false; }

CStream *CreateStream(const char *fileName, bool loop, uint32_t startTime, CCTime *timeNode)
{
	// The name is tested first because the constructor copies it into a string.
	if (!IsRunning() || fileName == nullptr || !IsValid(timeNode))
		return nullptr;
	CStream *stream = new CStream(fileName, loop, startTime, timeNode);
	RegisterStream(stream);
	return stream;
}
} // namespace NFMSound
