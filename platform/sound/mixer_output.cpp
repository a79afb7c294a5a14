// Where the mix goes: an SDL2 audio device whose callback thread mixes under
// the state's lock, or, with no device, nothing at all while Update keeps the
// channels moving in real time.
#include <SDL.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/sound/mixer_state.h"

namespace NMixer
{
namespace
{
constexpr int DEVICE_BUFFER_FRAMES = 1024;
// After a stall the silent output catches up by at most this much.
constexpr int MAX_SILENT_CATCH_UP_SECONDS = 1;

void DeviceCallback(void *, Uint8 *stream, int length)
{
	SMixerState &state = State();
	float *out = reinterpret_cast<float *>(stream);
	const int frames = length / static_cast<int>(2 * sizeof(float));
	std::lock_guard<std::mutex> guard(state.lock);
	if (!state.initialised)
	{
		std::fill(out, out + 2 * frames, 0.0f);
		return;
	}
	MixLocked(out, frames);
}

const char *DriverDeviceName(int driver)
{
	if (driver <= 0 || driver > SDL_GetNumAudioDevices(0))
		return nullptr;
	return SDL_GetAudioDeviceName(driver - 1, 0);
}
} // namespace

bool OpenDevice(std::string *reason)
{
	SMixerState &state = State();
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
	{
		*reason = SDL_GetError();
		return false;
	}
	SDL_AudioSpec wanted{};
	wanted.freq = state.mixRate;
	wanted.format = AUDIO_F32SYS;
	wanted.channels = 2;
	wanted.samples = DEVICE_BUFFER_FRAMES;
	wanted.callback = DeviceCallback;
	SDL_AudioSpec obtained{};
	// SDL converts to whatever the device takes.
	const SDL_AudioDeviceID device = SDL_OpenAudioDevice(DriverDeviceName(state.driver), 0, &wanted, &obtained, 0);
	if (device == 0)
	{
		*reason = SDL_GetError();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return false;
	}
	state.device = device;
	return true;
}

void StartDevice()
{
	const uint32_t device = State().device;
	if (device != 0)
		SDL_PauseAudioDevice(device, 0);
}

void CloseDevice(uint32_t device)
{
	if (device == 0)
		return;
	SDL_CloseAudioDevice(device);
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixSilentOutput()
{
	SMixerState &state = State();
	const int64_t frequency = NPlatform::GetPerformanceFrequency();
	if (frequency <= 0)
		return;
	const int64_t elapsed = std::max<int64_t>(NPlatform::GetPerformanceCounter() - state.silentStart, 0);
	// Whole seconds and the rest apart, so the product cannot overflow.
	const int64_t due = elapsed / frequency * state.mixRate + elapsed % frequency * state.mixRate / frequency;
	int64_t frames = due - state.silentMixed;
	const int64_t limit = static_cast<int64_t>(state.mixRate) * MAX_SILENT_CATCH_UP_SECONDS;
	if (frames > limit)
	{
		state.silentMixed = due - limit;
		frames = limit;
	}
	while (frames > 0)
	{
		const int block = static_cast<int>(std::min<int64_t>(frames, DEVICE_BUFFER_FRAMES));
		state.scratch.resize(2 * static_cast<size_t>(block));
		MixLocked(state.scratch.data(), block);
		state.silentMixed += block;
		frames -= block;
	}
}
} // namespace NMixer
