#pragma once
// A recording window system for tests: messages are queued by hand, and the
// window remembers what was done to it.
#include <vector>

#include "platform/window_system.h"

namespace NPlatform
{
struct SFakeWindowState
{
	SWindowDesc desc;
	bool shown = false;
	int minimiseCount = 0;
	bool captionActive = true;
	bool rectReadable = true;
	SWindowRect rect{0, 0, 800, 600};
	bool clipped = false;
	SWindowRect clipRect;
	int32_t cursorX = 0;
	int32_t cursorY = 0;
	int cursorMoves = 0;
	bool systemCursorHidden = false;
	int32_t minimumWidth = 0;
	int32_t minimumHeight = 0;
	bool destroyed = false;
};

class CFakeWindowSystem : public CWindowSystemBase
{
public:
	// false: CreateGameWindow fails.
	bool canCreate = true;
	// The state of the last window created; it outlives the window.
	std::shared_ptr<SFakeWindowState> window;

	std::unique_ptr<IGameWindow> CreateGameWindow(const SWindowDesc &desc) override;
	// Delivered the next time the queue is read empty, as backend events are.
	void QueueEvent(const SWindowMessage &message) { pending.push_back(message); }

protected:
	void FetchEvents() override;

private:
	std::vector<SWindowMessage> pending;
};
} // namespace NPlatform
