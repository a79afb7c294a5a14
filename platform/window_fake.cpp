/*
 * Stands in for a real window system by keeping everything in a plain state record. The system and
 * the window share ownership of that record, so a test can change what the window reports and can
 * still read what was done to it after the window is gone.
 */
#include "platform/window_fake.h"

namespace NPlatform
{
namespace
{
class CFakeWindow : public IGameWindow
{
public:
	explicit CFakeWindow(std::shared_ptr<SFakeWindowState> windowState) : state(std::move(windowState)) {}
	~CFakeWindow() override { state->destroyed = true; }

	void *GetHandle() const override { return state.get(); }
	void Show() override { state->shown = true; }
	void Minimise() override { ++state->minimiseCount; }
	bool GetWindowRect(SWindowRect *rect) const override
	{
		if (!state->rectReadable)
			return false;
		*rect = state->rect;
		return true;
	}
	bool IsCaptionActive() const override { return state->captionActive; }
	void ClipCursor(const SWindowRect *rect) override
	{
		// A null rectangle releases the cursor and also clears the stored one, so no old limits
		// remain.
		state->clipped = rect != nullptr;
		state->clipRect = rect != nullptr ? *rect : SWindowRect{};
	}
	bool GetCursorPosition(int32_t *x, int32_t *y) const override
	{
		*x = state->cursorX;
		*y = state->cursorY;
		return true;
	}
	void SetCursorPosition(int32_t x, int32_t y) override
	{
		state->cursorX = x;
		state->cursorY = y;
		++state->cursorMoves;
	}
	void HideSystemCursor() override { state->systemCursorHidden = true; }
	void SetMinimumTrackingSize(int32_t width, int32_t height) override
	{
		state->minimumWidth = width;
		state->minimumHeight = height;
	}

private:
	std::shared_ptr<SFakeWindowState> state;
};
} // namespace

std::unique_ptr<IGameWindow> CFakeWindowSystem::CreateGameWindow(const SWindowDesc &desc)
{
	if (!canCreate)
		return nullptr;
	// A fresh record per window keeps an earlier window's state from being overwritten.
	window = std::make_shared<SFakeWindowState>();
	window->desc = desc;
	return std::make_unique<CFakeWindow>(window);
}

void CFakeWindowSystem::FetchEvents()
{
	for (const SWindowMessage &message : pending)
		Enqueue(message);
	// Without this, the next fetch would deliver the same events again.
	pending.clear();
}
} // namespace NPlatform
