// The graphics device code over the OpenGL backend, headless: start-up and
// a mode, a frame ended and presented, and screen captures with and without
// the gamma ramp agreeing with what the backend showed. Skips where no EGL
// context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_system.h"
#include "platform/gfxdevice/gl/gl_backend.h"

using namespace NGfxDevice;

namespace
{
int ChannelDistance(uint32_t a, uint32_t b)
{
	int most = 0;
	for (int shift = 0; shift < 32; shift += 8)
		most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
	return most;
}
} // namespace

TEST(GfxOverGl, FrameIsPresentedAndCapturedWithTheGammaRamp)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("640x480");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	NGlobal::SetVar("gfx_gamma", NGlobal::CValue(2.0f), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	ASSERT_TRUE(NGfx::IsDeviceReady());
	// Start-up ran without a failed device call.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NGfx::UpdateGamma(true);
	IGfxDevice *device = NGfx::GetDevice();
	ASSERT_NE(nullptr, device);
	const uint32_t color = 0xff336699u;
	ASSERT_EQ(GFX_OK, device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, color, 1.0f, 0));
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());

	CArray2D<uint32_t> plain;
	CArray2D<uint32_t> ramped;
	NGfx::CaptureFrontBuffer(&plain, false);
	NGfx::CaptureScreen(&ramped, true);
	ASSERT_EQ(640, plain.GetSizeX());
	ASSERT_EQ(480, plain.GetSizeY());
	EXPECT_EQ(color, plain[479][639]);
	const uint8_t *table = NGfx::GetGammaByteTable();
	const uint32_t expected = 0xff000000u | uint32_t(table[0x33]) << 16 | uint32_t(table[0x66]) << 8 | table[0x99];
	EXPECT_EQ(expected, ramped[240][320]);
	// The backend's final pass shows the same ramp on the screen.
	std::vector<uint32_t> shown;
	uint32_t width = 0;
	uint32_t height = 0;
	ASSERT_TRUE(ReadPresentedImage(device, &shown, &width, &height));
	EXPECT_LE(ChannelDistance(expected, shown[240 * width + 320]), 1);

	NGfx::Shutdown();
	NGfx::SetSystemOverride(nullptr);
}
