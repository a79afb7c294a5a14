// The 2D quads renderer drawing through the OpenGL backend, headless: a
// magnified two-colour texture and a plain coloured rectangle land on the
// right pixels of the presented frame. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"

using namespace NGfxDevice;

namespace
{
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BACKGROUND = 0xFF202020u;

bool IsNear(uint32_t a, uint32_t b)
{
	for (int shift = 0; shift < 32; shift += 8)
	{
		if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2)
			return false;
	}
	return true;
}

// A 4 x 4 texture: the left two columns red, the right two blue.
CObj<NGfx::CTexture> MakeTwoColourTexture()
{
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(4, 4, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_WRITE));
	if (lock == nullptr || lock->GetData() == nullptr)
		return nullptr;
	for (int y = 0; y < 4; ++y)
	{
		uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(lock->GetData()) + y * lock->GetPitch());
		for (int x = 0; x < 4; ++x)
			row[x] = x < 2 ? RED : BLUE;
	}
	return texture;
}
} // namespace

TEST(QuadsOverGl, RectanglesLandOnTheirPixels)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("320x240");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	// The fixed-function path (the programs have their own test over the backend).
	NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	// Until the device's reset runs them itself: the resources layer and the
	// drawing state of the new device.
	NGfx::RestoreLayerResources();
	NGfx::InitRenderStates();
	NGfx::ReapplyRenderStates();
	ASSERT_TRUE(NGfx::IsFixedFunctionOnly());

	CObj<NGfx::CTexture> texture = MakeTwoColourTexture();
	ASSERT_TRUE(IsValid(texture));
	const CVec2 screen(320, 240);
	{
		NGfx::SRenderContext context;
		context.SetCullMode(NGfx::CULLING_CW);
		NGfx::ClearTarget(context, BACKGROUND);
		{
			NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_TEXTURE);
			renderer.AddRect(CTRect<float>(40, 40, 120, 120), texture, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
		}
		{
			NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_TEXTURE_COLOR);
			renderer.AddRect(CTRect<float>(200, 40, 280, 120), nullptr, CTRect<float>(), GREEN, 0);
		}
	}
	// Nothing failed on the way.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());

	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	ASSERT_EQ(320, image.GetSizeX());
	ASSERT_EQ(240, image.GetSizeY());
	// 80 pixels show texels 0.5 to 3.5 (texel centre to texel centre),
	// filtered bilinearly: red up to the second texel's centre, blue from the
	// third's, an even mix halfway.
	EXPECT_PRED2(IsNear, image[80][41], RED);
	EXPECT_PRED2(IsNear, image[80][60], RED);
	EXPECT_PRED2(IsNear, image[80][100], BLUE);
	EXPECT_PRED2(IsNear, image[44][118], BLUE);
	const uint32_t middle = image[80][80];
	EXPECT_NEAR(int((middle >> 16) & 0xff), int(middle & 0xff), 16) << std::hex << middle;
	EXPECT_GT(int(middle & 0xff), 0x60) << std::hex << middle;
	EXPECT_PRED2(IsNear, image[80][240], GREEN);
	EXPECT_PRED2(IsNear, image[41][201], GREEN);
	// The rectangles end where they should.
	EXPECT_PRED2(IsNear, image[80][38], BACKGROUND);
	EXPECT_PRED2(IsNear, image[38][80], BACKGROUND);
	EXPECT_PRED2(IsNear, image[80][121], BACKGROUND);
	EXPECT_PRED2(IsNear, image[121][240], BACKGROUND);
	EXPECT_PRED2(IsNear, image[200][160], BACKGROUND);

	texture = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}
