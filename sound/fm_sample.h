#pragma once
// A sample of the mixer as the layer holds it: the mixer's sample handle, or
// a stream that stands for one, and whether it loops. An empty sample (no
// handle at all) stands for a sound file that could not be loaded: its
// sounds end at once.
#include <cstdint>

#include "misc/object_base.h"
#include "platform/sound/sound_mixer.h"

namespace NFMSound
{
class CSample : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CSample);

public:
	CSample() = default;
	CSample(NMixer::TSampleHandle sample, NMixer::TStreamHandle stream, bool loop) : hSample(sample), hStream(stream), bLoop(loop) {}
	// Frees the sample and closes the stream.
	~CSample() override;

	// The sample handle; taken from the stream when only the stream is set.
	NMixer::TSampleHandle GetHandle();
	NMixer::TStreamHandle GetStreamHandle() const { return hStream; }
	bool IsEmpty() const { return hSample == nullptr && hStream == nullptr; }
	bool IsLooped() const { return bLoop; }
	// World units; the mixer gets a tenth of them.
	void SetMinMaxDistance(float minDistance, float maxDistance);

private:
	NMixer::TSampleHandle hSample = nullptr;
	NMixer::TStreamHandle hStream = nullptr;
	bool bLoop = false;
};

// What a sample record says about looping.
struct SSampleParams
{
	uint8_t loop = 0;
	int32_t loopEnd = 0;   // frames
	int32_t loopStart = 0; // frames
};

// Samples from a file's bytes, put on the sample list. Null when the layer is
// stopped or the bytes do not decode ("Can't load sample:" and the error's
// text go to the debugger output).
CSample *LoadSample2D(const void *bytes, int byteCount, const SSampleParams &params);
// A 3D sample with a positive loop end is not marked for hardware 3D.
CSample *LoadSample3D(const void *bytes, int byteCount, const SSampleParams &params, float minDistance, float maxDistance, int32_t priority);
// Milliseconds; 0 for a null, destroyed or empty sample or an unknown rate.
int32_t GetSampleLengthMs(CSample *sample);
} // namespace NFMSound
