#pragma once
// Hands every SDL input event, as SDL queues it, to the devices that are
// alive, so the program's own event loop keeps consuming the queue as usual.
// Holds the sequence counter that orders the items of all devices.
#include "platform/input/input_data_buffer.h"

#include <SDL2/SDL_events.h>
#include <memory>
#include <vector>

namespace NPlatform
{
class CSdlDeviceBase;

class CSdlInputHub
{
public:
	CSdlInputHub();
	~CSdlInputHub();
	CSdlInputHub(const CSdlInputHub &) = delete;
	CSdlInputHub &operator=(const CSdlInputHub &) = delete;

	void Register(CSdlDeviceBase *device);
	void Unregister(CSdlDeviceBase *device);
	uint32_t NextSequence() { return sequence.Next(); }
	// True when the window has the keyboard focus; a null window always does.
	static bool IsWindowInFront(void *window);

private:
	static int Watch(void *hub, SDL_Event *event);
	void Dispatch(const SDL_Event &event);

	CInputSequence sequence;
	std::vector<CSdlDeviceBase *> devices;
};
} // namespace NPlatform
