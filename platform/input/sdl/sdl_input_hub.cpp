/*
 * Connects SDL's event watch to the registered devices, turning a focus loss into OnFocusLost and
 * passing other events to OnEvent.
 */
#include "platform/input/sdl/sdl_input_hub.h"

#include "platform/input/sdl/sdl_device_base.h"

#include <SDL2/SDL_video.h>
#include <algorithm>

namespace NPlatform
{
CSdlInputHub::CSdlInputHub()
{
	SDL_AddEventWatch(&CSdlInputHub::Watch, this);
}

CSdlInputHub::~CSdlInputHub()
{
	// SDL removes a watch only when both the callback and the pointer match those it was added
	// with.
	SDL_DelEventWatch(&CSdlInputHub::Watch, this);
}

void CSdlInputHub::Register(CSdlDeviceBase *device)
{
	devices.push_back(device);
}

void CSdlInputHub::Unregister(CSdlDeviceBase *device)
{
	devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
}

bool CSdlInputHub::IsWindowInFront(void *window)
{
	if (window == nullptr)
		return true;
	return (SDL_GetWindowFlags(static_cast<SDL_Window *>(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int CSdlInputHub::Watch(void *hub, SDL_Event *event)
{
	static_cast<CSdlInputHub *>(hub)->Dispatch(*event);
	// SDL ignores a watch's result, so this filters nothing.
	return 0;
}

void CSdlInputHub::Dispatch(const SDL_Event &event)
{
	if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
	{
		for (CSdlDeviceBase *device : devices)
			device->OnFocusLost(event.window.windowID);
		return;
	}
	// Devices must not register or unregister from inside OnEvent, which would invalidate this
	// loop.
	for (CSdlDeviceBase *device : devices)
		device->OnEvent(event);
}
} // namespace NPlatform
