/*
 * Turns the bytes of a sound file into a mixer sample wrapped in a CSample, and releases the
 * mixer's handles when that object goes. Both loaders take the same path: LoadHandle decodes the
 * bytes and reports a failure, then Register lists the object and sets up its loop. The 3D loader
 * adds priority and distances in between. A null handle ends the path before any object is made,
 * so nothing is listed for a failed load.
 */
#include "sound/fm_sample.h"

#include "platform/debug_output.h"
#include "sound/fm_layer.h"

namespace NFMSound
{
namespace
{
// World units to the mixer's.
constexpr float DISTANCE_SCALE = 0.1f;

constexpr uint32_t MODE_2D_SAMPLE = NMixer::MODE_LOAD_MEMORY | NMixer::MODE_2D;
constexpr uint32_t MODE_3D_SAMPLE = NMixer::MODE_LOAD_MEMORY | NMixer::MODE_HW3D;
constexpr uint32_t MODE_3D_SOFTWARE_SAMPLE = NMixer::MODE_LOAD_MEMORY;

NMixer::TSampleHandle LoadHandle(const void *bytes, int byteCount, uint32_t mode)
{
	if (!IsRunning())
		return nullptr;
	NMixer::TSampleHandle handle = NMixer::LoadSample(-2, bytes, mode, byteCount);
	if (handle == nullptr)
	{
		NPlatform::OutputDebugText("Can't load sample:");
		// The error is fetched before any other mixer call can replace it.
		NPlatform::OutputDebugText(GetErrorText(NMixer::GetError()));
		NPlatform::OutputDebugText("\n");
	}
	return handle;
}

// Puts the sample on the list and applies its loop.
CSample *Register(NMixer::TSampleHandle handle, const SSampleParams &params, CSample *sample)
{
	RegisterSample(sample);
	if (params.loop != 0)
	{
		NMixer::SetSampleMode(handle, NMixer::MODE_LOOP_NORMAL);
		// With both points at 0 the mixer's own loop range stays. For a sample that does not loop,
		// the points are ignored.
		if (params.loopStart > 0 || params.loopEnd > 0)
			NMixer::SetSampleLoopPoints(handle, params.loopStart, params.loopEnd);
	}
	return sample;
}
} // namespace

CSample::~CSample()
{
	if (hSample != nullptr)
		NMixer::FreeSample(hSample); // refused for a stream's own sample, which goes with the stream
	if (hStream != nullptr)
	{
		// The stream is stopped before its handle is closed, and both happen after the sample
		// handle was dealt with.
		NMixer::StopStream(hStream);
		NMixer::CloseStream(hStream);
	}
}

NMixer::TSampleHandle CSample::GetHandle()
{
	if (hSample == nullptr && hStream != nullptr)
		hSample = NMixer::GetStreamSample(hStream);
	// The stream's sample is remembered in hSample, so both handles can be set by the time the
	// destructor runs.
	return hSample;
}

void CSample::SetMinMaxDistance(float minDistance, float maxDistance)
{
	NMixer::SetSampleMinMaxDistance(GetHandle(), minDistance * DISTANCE_SCALE, maxDistance * DISTANCE_SCALE);
}

CSample *LoadSample2D(const void *bytes, int byteCount, const SSampleParams &params)
{
	NMixer::TSampleHandle handle = LoadHandle(bytes, byteCount, MODE_2D_SAMPLE);
	if (handle == nullptr)
		return nullptr;
	return Register(handle, params, new CSample(handle, nullptr, params.loop != 0));
}

CSample *LoadSample3D(const void *bytes, int byteCount, const SSampleParams &params, float minDistance, float maxDistance, int32_t priority)
{
	// Only the loop end decides, not the loop flag, and it must do so before loading because the
	// mode is an argument of the load.
	const uint32_t mode = params.loopEnd > 0 ? MODE_3D_SOFTWARE_SAMPLE : MODE_3D_SAMPLE;
	NMixer::TSampleHandle handle = LoadHandle(bytes, byteCount, mode);
	if (handle == nullptr)
		return nullptr;
	// Only the priority is set; -1 leaves frequency, volume and pan as they are.
	NMixer::SetSampleDefaults(handle, -1, -1, -1, priority);
	CSample *sample = new CSample(handle, nullptr, params.loop != 0);
	sample->SetMinMaxDistance(minDistance, maxDistance);
	return Register(handle, params, sample);
}

int32_t GetSampleLengthMs(CSample *sample)
{
	if (!IsValid(sample) || sample->IsEmpty())
		return 0;
	NMixer::TSampleHandle handle = sample->GetHandle();
	int frequency = 0;
	if (!NMixer::GetSampleDefaults(handle, &frequency, nullptr, nullptr, nullptr) || frequency == 0)
		return 0;
	// In whole numbers: a division by frequency * 0.001 in floating point
	// makes a one-second sample 999 ms long.
	return static_cast<int32_t>(static_cast<int64_t>(NMixer::GetSampleLength(handle)) * 1000 / frequency);
}
} // namespace NFMSound
