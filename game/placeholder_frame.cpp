#include "game/placeholder_frame.h"

#include <chrono>
#include <thread>

#include "gfx/frame.h"
#include "gfx/gfx_device.h"

namespace NGame
{
namespace
{
constexpr auto FRAME_INTERVAL = std::chrono::milliseconds(16);
// A dark slate blue.
constexpr uint32_t CLEAR_COLOUR = 0xFF203058u;

std::chrono::steady_clock::time_point lastFrame;
} // namespace

void DrawPlaceholderFrame()
{
	NGfxDevice::IGfxDevice *device = NGfx::GetDevice();
	if (device == nullptr || !NGfx::IsDeviceReady())
		return;
	device->Clear(0, nullptr, NGfxDevice::CLEAR_TARGET, CLEAR_COLOUR, 1.0f, 0);
	NGfx::EndFrame();
	// Presents do not wait for the display's refresh (gfx_vsync 0): this does.
	const auto now = std::chrono::steady_clock::now();
	if (now - lastFrame < FRAME_INTERVAL)
		std::this_thread::sleep_for(FRAME_INTERVAL - (now - lastFrame));
	lastFrame = std::chrono::steady_clock::now();
}
} // namespace NGame
