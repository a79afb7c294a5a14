// A game view told which rectangles of the screen something opaque will
// cover draws no scene pixel there, and everything else exactly as without
// them. Headless on EGL (llvmpipe), a 320 x 240 frame of a lit field of
// shapes under the sun's shadow map; each case draws the same view with its
// covered rectangles and compares pixel by pixel with the uncovered frame.
// The shadow map is drawn only where what is shown reads it, and parts
// wholly under a cover along a side are not drawn. A view with
// nothing in sight (the models over a screen's windows when there are none)
// leaves the frame as it was and draws and clears nothing,
// not even its shadow map; a view without particles leaves the particle
// light target alone. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/device_objects.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_target_sets.h"
#include "gfx/texture.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr uint32_t CLEAR_COLOUR = 0xFF406080u;

void BuildScene(CGameView *view)
{
	view->SetAmbient(CVec3(0.22f, 0.22f, 0.28f), CVec3(0.85f, 0.8f, 0.7f), CVec3(0.4f, 0.3f, -0.85f));
	SFBTransform placement;
	// Ground tiles under the whole frame, shapes standing on them.
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(7.5f + x * 15.0f, 7.5f + y * 15.0f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(7.5f, 7.5f, 0.25f), placement, 0xFFB0A890u);
			MakeFBTransformDegrees(&placement, CVec3(7.5f + x * 15.0f, 7.5f + y * 15.0f, 2.0f), (x * 37 + y * 11) % 90);
			const uint32_t colour = 0xFF000000u | (uint32_t(80 + x * 20) << 16) | (uint32_t(80 + y * 20) << 8) | uint32_t(200 - x * 10);
			if ((x + y) % 2)
				view->CreateShape(CShapeGeometry::SPHERE, CVec3(2, 2, 2), placement, colour);
			else
				view->CreateShape(CShapeGeometry::BOX, CVec3(2, 2, 2), placement, colour);
		}
}

SDrawRequest Request(const CVec2 &screen)
{
	SDrawRequest request;
	CVec3 dir(0.6f, 0.75f, -0.55f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(5, -5, 55), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 400;
	request.screen = screen;
	request.clearColour = CLEAR_COLOUR;
	return request;
}

std::vector<uint32_t> DrawFrame(CGameView *view, const SDrawRequest &request)
{
	view->Draw(request);
	if (NGfx::EndFrame() != GFX_OK)
		return {};
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

struct SCoverCase
{
	const char *name;
	// The request's screen size and its covered rectangles in its units.
	CVec2 screen;
	std::vector<CTRect<float>> covered;
	// The target pixels the scene must leave alone (whole pixels inside).
	std::vector<CTRect<int>> hidden;
};

bool Inside(const std::vector<CTRect<int>> &rects, int x, int y)
{
	for (const CTRect<int> &r : rects)
		if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
			return true;
	return false;
}

// The frame's device and the view of the field of shapes.
class CoveredPixelsOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		open = true;
		view = new CGameView;
		BuildScene(view);
	}

	void TearDown() override
	{
		view = nullptr;
		if (open)
			NGfxTest::CloseHeadlessGlDevice();
	}

	// The draws and clears of the view's second frame with these covered
	// rectangles (the first makes what the view keeps between frames).
	NGfxDevice::SGlDrawCounts CountFrame(const std::vector<CTRect<float>> &covered)
	{
		SDrawRequest request = Request(CVec2(WIDTH, HEIGHT));
		request.covered = covered;
		view->Draw(request);
		NGfx::EndFrame();
		NGfxDevice::ResetGlDrawCounts();
		NGfxDevice::SetGlDrawCounting(true);
		view->Draw(request);
		const NGfxDevice::SGlDrawCounts counts = NGfxDevice::GetGlDrawCounts();
		NGfxDevice::SetGlDrawCounting(false);
		NGfx::EndFrame();
		return counts;
	}

	TGfxPtr<IGfxSystem> system;
	bool open = false;
	CObj<CGameView> view;
};
} // namespace

TEST_F(CoveredPixelsOverGl, TheSceneLeavesCoveredRectanglesAloneAndDrawsTheRestUnchanged)
{
	const std::vector<uint32_t> whole = DrawFrame(view, Request(CVec2(WIDTH, HEIGHT)));
	ASSERT_EQ(whole.size(), size_t(WIDTH * HEIGHT));

	const SCoverCase cases[] = {
		{"a panel along the right edge", CVec2(WIDTH, HEIGHT), {{240, 0, 320, 240}}, {{240, 0, 320, 240}}},
		{"a box in the middle and a bar along the bottom", CVec2(WIDTH, HEIGHT), {{100, 80, 180, 150}, {0, 220, 320, 240}},
			{{100, 80, 180, 150}, {0, 220, 320, 240}}},
		// A screen of other units scales to the target; part pixels stay drawn.
		{"a virtual screen twice the frame", CVec2(2 * WIDTH, 2 * HEIGHT), {{481, 281, 640, 480.5f}}, {{241, 141, 320, 240}}},
		{"an empty and an off-screen rectangle", CVec2(WIDTH, HEIGHT), {{50, 50, 50, 90}, {400, 300, 500, 400}}, {}},
	};
	for (const SCoverCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		SDrawRequest request = Request(c.screen);
		request.covered = c.covered;
		const std::vector<uint32_t> frame = DrawFrame(view, request);
		ASSERT_EQ(frame.size(), whole.size());
		int outsideDiffering = 0, insideDrawn = 0, inside = 0, drawnBefore = 0;
		for (int y = 0; y < HEIGHT; ++y)
			for (int x = 0; x < WIDTH; ++x)
			{
				const uint32_t pixel = frame[size_t(y) * WIDTH + x];
				if (Inside(c.hidden, x, y))
				{
					++inside;
					insideDrawn += pixel != CLEAR_COLOUR ? 1 : 0;
					drawnBefore += whole[size_t(y) * WIDTH + x] != CLEAR_COLOUR ? 1 : 0;
				}
				else
					outsideDiffering += pixel != whole[size_t(y) * WIDTH + x] ? 1 : 0;
			}
		EXPECT_EQ(outsideDiffering, 0);
		EXPECT_EQ(insideDrawn, 0) << "of " << inside;
		// The scene did draw there without the cover.
		EXPECT_GE(drawnBefore, inside / 2);

		// After the view the covered rectangles hold the far depth again: a
		// view drawn over it without a clear (as the models in windows are)
		// is not hidden there.
		view->Draw(request);
		SDrawRequest over = Request(CVec2(WIDTH, HEIGHT));
		over.clearMode = 0;
		const std::vector<uint32_t> overFrame = DrawFrame(view, over);
		ASSERT_EQ(overFrame.size(), whole.size());
		int overDrawn = 0;
		for (int y = 0; y < HEIGHT; ++y)
			for (int x = 0; x < WIDTH; ++x)
				if (Inside(c.hidden, x, y))
					overDrawn += overFrame[size_t(y) * WIDTH + x] == whole[size_t(y) * WIDTH + x] ? 1 : 0;
		EXPECT_EQ(overDrawn, inside);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
}

namespace
{
// The pixels a frame of the view shades by program pair (pixel, vertex).
std::vector<NGfxDevice::SGlProgramTime> ShadedByProgram(CGameView *view, const std::vector<CTRect<float>> &covered)
{
	SDrawRequest request = Request(CVec2(WIDTH, HEIGHT));
	request.covered = covered;
	view->Draw(request);
	NGfx::EndFrame();
	NGfxDevice::ResetGlDrawTimes();
	NGfxDevice::SetGlDrawTiming(true);
	view->Draw(request);
	NGfxDevice::SetGlDrawTiming(false);
	NGfx::EndFrame();
	return NGfxDevice::GetGlDrawTimes();
}

bool IsShadowCasters(const NGfxDevice::SGlProgramTime &row) { return row.pixelProgram == 24 && row.vertexProgram == 9; }
} // namespace

// Covered rectangles that cut a side off the screen leave no pixel there to
// shade at all, even for programs that discard (whose pixels a masked depth
// does not keep from the shading): a bar along one side takes its share off
// the pixels the scene shades on the screen; a box in the middle alone takes
// nothing off them.
TEST_F(CoveredPixelsOverGl, RectanglesThatCutASideOffAreNotShaded)
{
	// The shadow map's casters apart: the next test follows them.
	const auto shaded = [&](const std::vector<CTRect<float>> &covered) {
		double pixels = 0;
		for (const NGfxDevice::SGlProgramTime &row : ShadedByProgram(view, covered))
			pixels += IsShadowCasters(row) ? 0.0 : double(row.pixels);
		return pixels;
	};
	// Covering the whole screen leaves only what is not drawn on it.
	const double offScreen = shaded({{0, 0, float(WIDTH), float(HEIGHT)}});
	const double scene = shaded({}) - offScreen;
	// The ground alone fills the screen once.
	ASSERT_GT(scene, double(WIDTH * HEIGHT));
	struct SCase
	{
		const char *name;
		std::vector<CTRect<float>> covered;
		// The share of the screen left to shade.
		double left;
	};
	const SCase cases[] = {
		{"a panel along the right edge", {{240, 0, 320, 240}}, 0.75},
		{"a bar along the left", {{0, 0, 80, 240}}, 0.75},
		{"a bar along the bottom, then one along the left above it", {{0, 0, 80, 180}, {0, 180, 320, 240}}, 0.5625},
		{"a box in the middle", {{100, 80, 180, 150}}, 1.0},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		// The shapes stand unevenly over the screen: its share within a margin.
		EXPECT_NEAR(shaded(c.covered) - offScreen, scene * c.left, 0.15 * scene);
	}
}

// The shadow map's casters shade only the texels what the shown part of the
// view reads (the frames stay as they were: the first test): a panel over
// half the screen takes a share off them, a cover of the whole screen all.
TEST_F(CoveredPixelsOverGl, TheShadowMapIsDrawnOnlyWhereTheShownPartReadsIt)
{
	const auto casterPixels = [&](const std::vector<CTRect<float>> &covered) {
		uint64_t pixels = 0;
		for (const NGfxDevice::SGlProgramTime &row : ShadedByProgram(view, covered))
			pixels += IsShadowCasters(row) ? row.pixels : 0;
		return pixels;
	};
	const uint64_t whole = casterPixels({});
	ASSERT_GT(whole, 0u);
	const uint64_t half = casterPixels({{160, 0, 320, 240}});
	EXPECT_LT(half, whole * 3 / 4);
	EXPECT_GT(half, 0u);
	EXPECT_EQ(casterPixels({{0, 0, float(WIDTH), float(HEIGHT)}}), 0u);
}

// The parts a cover along a side hides whole are not drawn at all (the
// frames stay as they were: the first test): a panel along the right edge
// takes the shapes under it off the triangles the view draws, a wider one
// more, a box in the middle none.
TEST_F(CoveredPixelsOverGl, PartsWhollyUnderACutSideAreNotDrawn)
{
	const auto triangles = [&](const std::vector<CTRect<float>> &covered) {
		SDrawRequest request = Request(CVec2(WIDTH, HEIGHT));
		request.covered = covered;
		view->Draw(request);
		NGfx::EndFrame();
		view->Draw(request);
		const int32_t drawn = NGfx::GetDrawnTriangleCount();
		NGfx::EndFrame();
		return drawn;
	};
	const int32_t plain = triangles({});
	ASSERT_GT(plain, 0);
	const int32_t quarter = triangles({{240, 0, 320, 240}});
	EXPECT_LT(quarter, plain);
	EXPECT_LT(triangles({{160, 0, 320, 240}}), quarter);
	EXPECT_EQ(triangles({{100, 80, 180, 150}}), plain);
}

// The depth of a covered rectangle is masked (and made far again after the
// view) only where the scene's draws can reach: the part of it that a bar
// along a side cuts off the screen gets no clears beyond the frame's own.
TEST_F(CoveredPixelsOverGl, OnlyRectanglesTheSceneReachesHaveTheirDepthMasked)
{
	const NGfxDevice::SGlDrawCounts plain = CountFrame({});
	struct SCase
	{
		const char *name;
		std::vector<CTRect<float>> covered;
		// Pixels the mask and the far depth after the view each clear.
		uint64_t masked;
	};
	const SCase cases[] = {
		{"a panel along the right edge", {{240, 0, 320, 240}}, 0},
		{"a bar along the bottom, then one along the left above it", {{0, 0, 80, 180}, {0, 180, 320, 240}}, 0},
		{"a box in the middle", {{100, 80, 180, 150}}, 80 * 70},
		// The box reaches into the panel: only its part left of it is masked.
		{"a panel and a box across its edge", {{240, 0, 320, 240}, {200, 100, 260, 140}}, 40 * 40},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const NGfxDevice::SGlDrawCounts counts = CountFrame(c.covered);
		EXPECT_EQ(counts.clears, plain.clears + (c.masked != 0 ? 2u : 0u));
		EXPECT_EQ(counts.clearedPixels, plain.clearedPixels + 2 * c.masked);
	}
}

// Only the particles' quads read the particle light target (and its cache
// display shows it): the field of shapes, with no particle system, clears
// the frame and the shadow map and leaves the target alone until the
// display asks for it.
TEST_F(CoveredPixelsOverGl, AFrameWithoutParticlesLeavesTheParticleLightTargetAlone)
{
	NGfx::CTexture *target = NGfx::FindNamedTexture("ParticleLight");
	ASSERT_NE(target, nullptr);
	const uint64_t frame = uint64_t(WIDTH) * HEIGHT, map = uint64_t(NGfx::GetDepthTextureSize()) * NGfx::GetDepthTextureSize();
	const uint64_t particleLight = uint64_t(target->GetWidth()) * target->GetHeight();
	const NGfxDevice::SGlDrawCounts plain = CountFrame({});
	EXPECT_EQ(plain.clears, 2u);
	EXPECT_EQ(plain.clearedPixels, frame + map);

	NGlobal::SetVar("gfx_showcache_transplm", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	const NGfxDevice::SGlDrawCounts shown = CountFrame({});
	NGlobal::SetVar("gfx_showcache_transplm", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	EXPECT_EQ(shown.clears, 3u);
	EXPECT_EQ(shown.clearedPixels, frame + map + particleLight);
}

TEST_F(CoveredPixelsOverGl, AViewWithNothingInSightDrawsAndClearsNothing)
{
	CObj<CGameView> empty = new CGameView;
	empty->SetAmbient(CVec3(0.2f, 0.2f, 0.2f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.4f, 0.3f, -0.85f));
	// One shape far behind the camera: a scene with parts, none in sight.
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(-500, -500, 50));
	empty->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), placement, 0xFFFFFFFFu);

	const std::vector<uint32_t> alone = DrawFrame(view, Request(CVec2(WIDTH, HEIGHT)));
	ASSERT_EQ(alone.size(), size_t(WIDTH * HEIGHT));
	view->Draw(Request(CVec2(WIDTH, HEIGHT)));
	SDrawRequest over = Request(CVec2(WIDTH, HEIGHT));
	over.clearMode = 0;
	NGfxDevice::ResetGlDrawCounts();
	NGfxDevice::SetGlDrawCounting(true);
	empty->Draw(over);
	const NGfxDevice::SGlDrawCounts counts = NGfxDevice::GetGlDrawCounts();
	NGfxDevice::SetGlDrawCounting(false);
	EXPECT_EQ(counts.draws, 0u);
	EXPECT_EQ(counts.clears, 0u);
	ASSERT_EQ(NGfx::EndFrame(), GFX_OK);
	EXPECT_TRUE(NGfxTest::CaptureFrame(WIDTH, HEIGHT) == alone);

	// With a clear of its own it clears the frame and nothing else.
	NGfxDevice::ResetGlDrawCounts();
	NGfxDevice::SetGlDrawCounting(true);
	const std::vector<uint32_t> cleared = DrawFrame(empty, Request(CVec2(WIDTH, HEIGHT)));
	const NGfxDevice::SGlDrawCounts clearCounts = NGfxDevice::GetGlDrawCounts();
	NGfxDevice::SetGlDrawCounting(false);
	EXPECT_EQ(clearCounts.draws, 0u);
	EXPECT_EQ(clearCounts.clears, 1u);
	ASSERT_EQ(cleared.size(), alone.size());
	for (uint32_t pixel : cleared)
		ASSERT_EQ(pixel, CLEAR_COLOUR);
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
}
