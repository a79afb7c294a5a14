// What a scene's draw adds to the frame statistics, headless on EGL
// (llvmpipe): a box under a point light gives its 12 triangles and its light,
// the vertices are the ones the device counted, a second draw in the same
// frame adds to them, and the frame's end starts them again from 0. Skips
// where no EGL context can be made.
#include <gtest/gtest.h>

#include "gfx/device_objects.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "scene/scene_registration.h"
#include "scene/view/frame_statistics.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0, 0.8f, -0.6f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0, -6, 5), dir);
	request.screen = CVec2(320, 240);
	return request;
}

SFrameStats Stats()
{
	SFrameStats stats;
	GetFrameStats(&stats);
	return stats;
}
} // namespace

TEST(FrameStatisticsOverGl, AScenesDrawAddsItsTrianglesVerticesAndPointLights)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	InitSceneEngine();
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.3f, 0.5f, -0.8f));
		SFBTransform at;
		MakeFBTransformPos(&at, CVec3(0, 0, 0.5f));
		view->CreateShape(CShapeGeometry::BOX, CVec3(0.5f, 0.5f, 0.5f), at, 0xFFC08040u);
		CObj<CPointLight> light = view->GetScene()->AddPointLight(CVec3(0.5f, -1, 1.5f), 4, CVec3(1, 0.6f, 0.2f));
		ASSERT_EQ(GFX_OK, EndFrame());

		view->Draw(Request());
		SFrameStats stats = Stats();
		EXPECT_EQ(stats.triangles, 12);
		EXPECT_EQ(stats.pointLights, 1);
		EXPECT_EQ(stats.vertices, NGfx::GetDrawnVertexCount());
		EXPECT_GE(stats.vertices, 24) << "the box's 24 vertices at least";
		const int32_t vertices = stats.vertices;

		view->Draw(Request());
		stats = Stats();
		EXPECT_EQ(stats.triangles, 24);
		EXPECT_EQ(stats.pointLights, 2);
		EXPECT_GT(stats.vertices, vertices);

		ASSERT_EQ(GFX_OK, EndFrame());
		stats = Stats();
		EXPECT_EQ(stats.triangles, 0);
		EXPECT_EQ(stats.pointLights, 0);
		EXPECT_EQ(stats.vertices, 0);
		EXPECT_GT(stats.frameTime, 0.0f);
	}
	NGfxTest::CloseHeadlessGlDevice();
}
