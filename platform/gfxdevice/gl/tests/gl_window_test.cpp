// The OpenGL backend on a real window (an X11 display such as Xvfb): the
// device draws on an EGL surface of SDL's window and Present shows it.
// Skips where there is no display.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/gfxdevice/gl/gl_backend.h"

using namespace NGfxDevice;

#ifdef ENGINE_SANITIZE
// SDL's video start on X11 opens a D-Bus connection whose library keeps one
// block past SDL_Quit; that block is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}
#endif

TEST(GlWindow, DeviceDrawsOnTheWindowAndTakesItsClientSize)
{
	setenv("LP_NUM_THREADS", "2", 0);
	if (std::getenv("DISPLAY") == nullptr || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		GTEST_SKIP() << "No display for a window (run under xvfb-run to include this test)";
	SDL_Window *window = SDL_CreateWindow("gl window test", 0, 0, 160, 120, SDL_WINDOW_BORDERLESS);
	if (window == nullptr)
	{
		SDL_Quit();
		GTEST_SKIP() << "SDL cannot open a window: " << SDL_GetError();
	}
	{
		TGfxPtr<IGfxSystem> system;
		system.Attach(CreateGlSystem());
		ASSERT_TRUE(system);
		SGfxRect client;
		ASSERT_TRUE(system->GetWindowClientRect(window, &client));
		EXPECT_EQ(160, client.right);
		EXPECT_TRUE(system->IsWindowVisible(window));
		SPresentParameters parameters;
		parameters.windowed = 1;
		parameters.swapEffect = SWAPEFFECT_DISCARD;
		parameters.presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
		TGfxPtr<IGfxDevice> device;
		ASSERT_EQ(GFX_OK, system->CreateDevice(0, DEVTYPE_HAL, window, CREATE_SOFTWARE_VERTEXPROCESSING, &parameters, device.GetAddressForWrite()));
		// A zero size took the window's client area.
		EXPECT_EQ(160u, parameters.backBufferWidth);
		EXPECT_EQ(120u, parameters.backBufferHeight);
		for (int frame = 0; frame < 3; ++frame)
		{
			ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff10a040u, 1.0f, 0));
			ASSERT_EQ(GFX_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
		}
		std::vector<uint32_t> shown;
		uint32_t width = 0;
		uint32_t height = 0;
		ASSERT_TRUE(ReadPresentedImage(device.Get(), &shown, &width, &height));
		EXPECT_EQ(160u, width);
		EXPECT_EQ(0xff10a040u, shown[width * height / 2]);
		EXPECT_TRUE(system->SetWindowPosition(window, WINDOW_NOTOPMOST, 0, 0, 200, 150, WINDOWPOS_SHOWWINDOW));
		ASSERT_TRUE(system->GetWindowClientRect(window, &client));
		EXPECT_EQ(200, client.right);

		// Full screen at 800x600 covers the desktop whatever modes the display has.
		SPresentParameters full = parameters;
		full.windowed = 0;
		full.backBufferWidth = 800;
		full.backBufferHeight = 600;
		ASSERT_EQ(GFX_OK, device->Reset(&full));
		ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET, 0xff4080c0u, 1.0f, 0));
		ASSERT_EQ(GFX_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
		EXPECT_NE(0u, SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
		ASSERT_TRUE(ReadPresentedImage(device.Get(), &shown, &width, &height));
		EXPECT_EQ(800u, width);
		EXPECT_EQ(0xff4080c0u, shown[width * 300 + 400]);
	}
	SDL_DestroyWindow(window);
	// All of SDL, so that its D-Bus connection is closed too.
	SDL_Quit();
}
