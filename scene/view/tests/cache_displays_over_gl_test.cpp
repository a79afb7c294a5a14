// The debug displays over a view's frame, headless on EGL (llvmpipe):
// "gfx_showcache_linear" lays the picture of a linear geometry buffer over
// the scene (1: the dynamic buffer, which the device has; another value: the
// still geometry's buffer, which it has not, so nothing), and a screen
// texture found by its number shows over its rectangle as it is or its alpha
// as grey. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <vector>

#include "console/console_registry.h"
#include "gfx/render_context.h"
#include "gfx/screen_textures.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/particles/screen_texture_display.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace NCacheDisplaysOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr uint32_t CLEAR = 0xFF304050u;

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0, 0.8f, -0.6f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0, -6, 5), dir);
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = CLEAR;
	return request;
}

bool Near(uint32_t pixel, uint32_t wanted)
{
	for (int shift = 0; shift < 24; shift += 8)
	{
		const int a = int((pixel >> shift) & 0xFF), b = int((wanted >> shift) & 0xFF);
		if (a - b > 8 || b - a > 8)
			return false;
	}
	return true;
}

int CountNear(const std::vector<uint32_t> &frame, uint32_t wanted)
{
	int count = 0;
	for (uint32_t pixel : frame)
		count += Near(pixel, wanted) ? 1 : 0;
	return count;
}

void SetLinearDisplay(float value)
{
	NGlobal::SetVar("gfx_showcache_linear", NGlobal::CValue(value), NGlobal::STORE_KEEP);
}

class CacheDisplaysOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		InitSceneEngine();
		opened_ = true;
	}
	void TearDown() override
	{
		if (!opened_)
			return;
		SetLinearDisplay(0);
		NGfxTest::CloseHeadlessGlDevice();
	}
	std::vector<uint32_t> DrawFrame(CGameView *view)
	{
		view->Draw(Request());
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	}

	TGfxPtr<IGfxSystem> system;
	bool opened_ = false;
};
} // namespace

TEST_F(CacheDisplaysOverGl, TheLinearBufferShowsOverTheFrameOnlyWhileAsked)
{
	CObj<CGameView> view = new CGameView;
	view->SetAmbientLight(nullptr, nullptr);
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(0, 0, 0.5f));
	view->CreateShape(CShapeGeometry::BOX, CVec3(0.5f, 0.5f, 0.5f), at, 0xFFC08040u);
	const std::vector<uint32_t> plain = DrawFrame(view);
	ASSERT_EQ(plain.size(), size_t(WIDTH * HEIGHT));
	EXPECT_GT(CountNear(plain, CLEAR), WIDTH * HEIGHT / 2);

	// The dynamic buffer: its free blocks red, its used ones blue, over the
	// whole frame (1024 x 1024 texels on a 1024 x 768 screen).
	SetLinearDisplay(1);
	const std::vector<uint32_t> shown = DrawFrame(view);
	EXPECT_EQ(CountNear(shown, CLEAR), 0);
	EXPECT_GT(CountNear(shown, 0xFFFF0000u) + CountNear(shown, 0xFFFF1E00u), WIDTH * HEIGHT / 2);

	// The still geometry has no linear buffer: nothing is laid over.
	SetLinearDisplay(0.5f);
	EXPECT_EQ(NGfxTest::CountDiffering(DrawFrame(view), plain), 0);
	SetLinearDisplay(0);
	EXPECT_EQ(NGfxTest::CountDiffering(DrawFrame(view), plain), 0);
}

TEST_F(CacheDisplaysOverGl, AScreenTextureShowsByItsNumber)
{
	NGfx::CTexture *texture = NGfx::GetScreenTexture(1);
	ASSERT_TRUE(IsValid(texture));
	EXPECT_EQ(texture->GetWidth(), WIDTH);
	EXPECT_EQ(texture->GetHeight(), HEIGHT);
	{
		NGfx::SRenderContext target;
		target.SetTargetTexture(texture, 0);
		NGfx::ClearTarget(target, 0x8020C040u);
	}
	CObj<CGameView> view = new CGameView;
	view->SetAmbientLight(nullptr, nullptr);
	const CTRect<float> rect(0, 0, WIDTH / 2, HEIGHT / 2);
	for (const int32_t mode : {SCREEN_TEXTURE_OPAQUE, SCREEN_TEXTURE_ALPHA})
	{
		view->Draw(Request());
		ShowScreenTexture(rect, mode, 1);
		ShowScreenTexture(rect, mode, NGfx::SCREEN_TEXTURE_COUNT);
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
		const uint32_t inside = mode == SCREEN_TEXTURE_OPAQUE ? 0xFF20C040u : 0xFF808080u;
		EXPECT_EQ(CountNear(frame, inside), WIDTH * HEIGHT / 4) << mode;
		EXPECT_EQ(CountNear(frame, CLEAR), WIDTH * HEIGHT * 3 / 4) << mode;
	}
}
} // namespace NCacheDisplaysOverGlTest
