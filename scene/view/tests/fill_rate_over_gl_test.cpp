// The fill-rate view headless on EGL (llvmpipe): the overdraw pass counts
// the elements drawn on every pixel into the stencil and the overlay paints
// each pixel in the colour of its count: the background in the colour of 0,
// one box in the colour of its layers, 25 boxes on one place in the colour
// of 19 or more. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/view/fill_rate_overlay.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 64;
constexpr int HEIGHT = 64;

// The frame of a scene of `count` boxes at one place, in the fill-rate view.
std::vector<uint32_t> DrawCounts(int count)
{
	CObj<CGameView> view = new CGameView;
	view->SetAmbient(CVec3(0.3f, 0.3f, 0.3f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.3f, 0.4f, -1));
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(0, 0, 0));
	for (int i = 0; i < count; ++i)
		view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), placement, 0xFFFFFFFFu);
	CTransformStack stack;
	stack.SetPerspectiveForScreen(CVec2(WIDTH, HEIGHT), 60, 1, 100, CVec2(0, 0));
	SHMatrix camera;
	MakeMatrixLookDir(&camera, CVec3(0, -6, 0), CVec3(0, 1, 0));
	stack.SetCamera(camera);
	stack.BuildClipPlanes();
	NGfx::SRenderContext context;
	context.SetCullMode(0);
	SSceneDraw draw;
	draw.camera = &stack;
	draw.clip = &stack;
	draw.context = &context;
	draw.passType = PASS_OVERDRAW;
	draw.clear.mode = 2;
	draw.clear.colour = 0xFF808080u;
	view->GetScene()->Draw(draw);
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

uint32_t Packed(int count) { return NGfx::PackColor(GetFillRateColour(count)) | 0xFF000000u; }
uint32_t Opaque(uint32_t pixel) { return pixel | 0xFF000000u; }
} // namespace

TEST(FillRateOverlay, ColoursByCount)
{
	EXPECT_EQ(Packed(0), 0xFF000055u);
	EXPECT_EQ(Packed(13), 0xFFFF7F00u);
	EXPECT_EQ(Packed(16), 0xFFFF002Au);
	EXPECT_EQ(Packed(19), 0xFFFF00FFu);
	EXPECT_EQ(Packed(25), 0xFFFF00FFu);
}

TEST(FillRateOverGl, EachPixelShowsTheColourOfItsCount)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "64x64", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	{
		const std::vector<uint32_t> one = DrawCounts(1);
		ASSERT_EQ(one.size(), size_t(WIDTH * HEIGHT));
		const uint32_t corner = Opaque(one[0]), centre = Opaque(one[HEIGHT / 2 * WIDTH + WIDTH / 2]);
		EXPECT_EQ(corner, Packed(0));
		// A box covers the centre once or twice (front and back faces), as the pass culls.
		EXPECT_TRUE(centre == Packed(1) || centre == Packed(2)) << std::hex << centre;
		const std::vector<uint32_t> many = DrawCounts(25);
		EXPECT_EQ(Opaque(many[HEIGHT / 2 * WIDTH + WIDTH / 2]), Packed(25));
		EXPECT_EQ(Opaque(many[0]), Packed(0));
	}
	NGfxTest::CloseHeadlessGlDevice();
}
