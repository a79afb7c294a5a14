// Feeds the bytes as a sound file to the sound layer's wrapper over the
// decoder, the way the game loads sounds: as a sample from memory (the sample
// loaders hand over a record's file bytes), once 2D and once 3D with a loop,
// and as a music stream opened by path, played and moved through while the
// mixer renders offline (a short render per input). The layer runs on the
// offline mixer, started once. Every sample and stream is let go after the
// input, and the layer's lists are emptied by its step.
// Seeds: small WAV and AU files of a ramp (mono and stereo, 8 and 16 bits)
// written with Python's standard modules, and WAV files whose headers claim
// 2^30 and 2^31 - 1 bytes of data.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "fuzz/console_fuzz_support.h"
#include "platform/debug_output.h"
#include "platform/sound/sound_mixer.h"
#include "sound/fm_layer.h"
#include "sound/fm_sample.h"
#include "sound/fm_stream.h"

namespace
{
constexpr size_t MAX_INPUT = FUZZ_MAX_LEN;
constexpr int RENDER_FRAMES = 256;

NConsoleFuzz::CMemoryFile &SoundFile()
{
	static NConsoleFuzz::CMemoryFile file("sound_decode");
	return file;
}

void StartOnce()
{
	static const bool started = []() {
		// Samples that do not decode are reported on the debugger output; not wanted per input.
		NPlatform::SetDebugSink([](const char *) {});
		NMixer::SetOutput(NMixer::OUTPUT_OFFLINE);
		return NFMSound::Start(NFMSound::SStartParams());
	}();
	if (!started)
		abort();
}

void Frame()
{
	AdvanceFrameRing();
	NFMSound::Update();
	float out[2 * RENDER_FRAMES];
	NMixer::Render(out, RENDER_FRAMES);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	StartOnce();
	if (size > MAX_INPUT)
		return 0;
	{
		NFMSound::SSampleParams plain;
		CObj<NFMSound::CSample> flat = NFMSound::LoadSample2D(data, static_cast<int>(size), plain);
		(void)NFMSound::GetSampleLengthMs(flat);
		NFMSound::SSampleParams looped;
		looped.loop = 1;
		looped.loopStart = 1;
		looped.loopEnd = 1000;
		CObj<NFMSound::CSample> spatial = NFMSound::LoadSample3D(data, static_cast<int>(size), looped, 1.0f, 100.0f, 128);
		(void)NFMSound::GetSampleLengthMs(spatial);
	}
	SoundFile().Fill(data, size);
	{
		CObj<CCTime> clock = new CCTime(0);
		CObj<NFMSound::CStream> music = NFMSound::CreateStream(SoundFile().GetPath(), true, 0, clock);
		for (uint32_t time : {100u, 5000u, 60000u})
		{
			clock->SetValue(time);
			clock->IncrementVersion();
			Frame();
		}
	}
	Frame();
	Frame();
	return 0;
}
