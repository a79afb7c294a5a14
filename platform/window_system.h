#pragma once
// The game window and the system that makes it and delivers its messages.
// The shell sees only these interfaces; the SDL backend (platform/window/)
// serves the program and a recording fake (window_fake.h) serves tests.
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/window_messages.h"

namespace NPlatform
{
struct SWindowRect
{
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
};

struct SWindowDesc
{
	const char *className = "";
	const char *title = "";
	int32_t iconId = 0;
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};

class IGameWindow
{
public:
	virtual ~IGameWindow() = default;
	// The backend's own handle, handed to the graphics, sound and input layers.
	virtual void *GetHandle() const = 0;
	virtual void Show() = 0;
	virtual void Minimise() = 0;
	// The window's rectangle in screen coordinates; false when it cannot be read.
	virtual bool GetWindowRect(SWindowRect *rect) const = 0;
	// The window is the foreground one, its caption drawn active.
	virtual bool IsCaptionActive() const = 0;
	// Confines the cursor to the rectangle (screen coordinates); null releases it.
	virtual void ClipCursor(const SWindowRect *rect) = 0;
	// Screen coordinates.
	virtual bool GetCursorPosition(int32_t *x, int32_t *y) const = 0;
	virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
	// The window shows no cursor of the system's own while the pointer is over it.
	virtual void HideSystemCursor() = 0;
	virtual void SetMinimumTrackingSize(int32_t width, int32_t height) = 0;
};

// Messages come out in the order the backend produced them, messages posted
// by the program after those already fetched; a posted quit comes out only
// when nothing else is waiting, once per post.
class IWindowSystem
{
public:
	virtual ~IWindowSystem() = default;
	// Null when the window cannot be created (the reason goes to the debugger output).
	virtual std::unique_ptr<IGameWindow> CreateGameWindow(const SWindowDesc &desc) = 0;
	// Takes the next message into *message; false when none is waiting.
	virtual bool TakeMessage(SWindowMessage *message) = 0;
	// Whether a message is waiting, without taking it.
	virtual bool HasMessage() = 0;
	virtual void PostMessage(const SWindowMessage &message) = 0;
	virtual void PostQuitMessage(int32_t exitCode) = 0;
};

// The queue both backends share: posted messages, the quit request, and the
// backend's events fetched on demand.
class CWindowSystemBase : public IWindowSystem
{
public:
	bool TakeMessage(SWindowMessage *message) override;
	bool HasMessage() override;
	void PostMessage(const SWindowMessage &message) override;
	void PostQuitMessage(int32_t exitCode) override;
	int32_t GetQuitCode() const { return quitCode; }

protected:
	// Appends the backend's waiting events to the queue.
	virtual void FetchEvents() = 0;
	void Enqueue(const SWindowMessage &message) { queue.push_back(message); }

private:
	std::deque<SWindowMessage> queue;
	bool quitPosted = false;
	int32_t quitCode = 0;
};
} // namespace NPlatform
