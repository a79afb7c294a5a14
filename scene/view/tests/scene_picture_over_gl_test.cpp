// A scene of 512 boxes and spheres (256 ground tiles and a 16 x 16 field of
// shapes) with a sun, its ambient and three point lights, drawn through a
// game view (the light pass: the sun's shadow map, then the parts lit per
// vertex under it) headless on EGL (llvmpipe) into a 320 x 240 frame,
// compared with the stored reference PNG; the same view
// saved and loaded draws the same picture. Skips where no EGL context can be
// made. With SCENE_PICTURE_WRITE=1 in the environment the reference is
// written again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace NScenePictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/scene_picture.png";

// The lights are the caller's: the scene lists them plainly.
void BuildScene(CGameView *view, std::vector<CObj<CPointLight>> *lights)
{
	view->SetAmbient(CVec3(0.22f, 0.22f, 0.28f), CVec3(0.85f, 0.8f, 0.7f), CVec3(0.4f, 0.3f, -0.85f));
	CGScene *scene = view->GetScene();
	lights->push_back(scene->AddPointLight(CVec3(35, 40, 5), 26, CVec3(1, 0.4f, 0.1f)));
	lights->push_back(scene->AddPointLight(CVec3(80, 50, 5), 24, CVec3(0.2f, 0.5f, 1)));
	lights->push_back(scene->AddPointLight(CVec3(55, 90, 5), 26, CVec3(0.3f, 1, 0.3f)));
	// The ground: 16 x 16 flat tiles, so the point lights show on it per vertex.
	SFBTransform placement;
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(3.75f + x * 7.5f, 3.75f + y * 7.5f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(3.75f, 3.75f, 0.25f), placement, 0xFFB0A890u);
		}
	// A 16 x 16 field of boxes and spheres.
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
		{
			const float size = 0.8f + 0.6f * float((x * 7 + y * 3) % 5) / 4.0f;
			MakeFBTransformDegrees(&placement, CVec3(15.0f + x * 6.0f, 15.0f + y * 6.0f, size), (x * 37 + y * 11) % 90);
			const uint32_t colour = 0xFF000000u | (uint32_t(80 + x * 10) << 16) | (uint32_t(80 + y * 10) << 8) | uint32_t(200 - x * 5);
			if ((x + y) % 2)
				view->CreateShape(CShapeGeometry::SPHERE, CVec3(size, size, size), placement, colour);
			else
				view->CreateShape(CShapeGeometry::BOX, CVec3(size, size, size), placement, colour);
		}
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.6f, 0.75f, -0.55f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(5, -5, 55), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 400;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF406080u;
	return request;
}

} // namespace

TEST(ScenePictureOverGl, GameViewDrawsTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_FALSE(NGfx::IsFixedFunctionOnly());
	ASSERT_TRUE(NGfx::HasVertexShader(VERTEX_PROGRAM_SHADOWED_LIT));

	CObj<CGameView> view = new CGameView;
	std::vector<CObj<CPointLight>> lights;
	BuildScene(view, &lights);
	EXPECT_EQ(view->GetScene()->GetPartCount(), 512);
	view->Draw(Request());
	EXPECT_GT(view->GetScene()->GetDrawnCombinedParts(), 10);
	// Every part in view is solid and casts into the sun's shadow map.
	EXPECT_GE(view->GetScene()->GetShadowCasterParts(), view->GetScene()->GetDrawnParts());
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> first = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));

	// The shadows are there: without them the ground behind the shapes is lit.
	{
		NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(1), NGlobal::STORE_KEEP);
		view->Draw(Request());
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> unshadowed = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		ASSERT_EQ(unshadowed.size(), first.size());
		EXPECT_GT(NGfxTest::CountDiffering(first, unshadowed), 300);
	}
	// Saved and loaded: the same picture.
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &view);
	}
	stream.Seek(0);
	CObj<CGameView> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	view = nullptr;
	loaded->Draw(Request());
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> again = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(again.size(), first.size());
	EXPECT_EQ(NGfxTest::CountDiffering(first, again), 0);

	EXPECT_TRUE(NGfxTest::MatchesReference(first, {REFERENCE, "scene_picture_actual.png", "SCENE_PICTURE_WRITE", WIDTH, HEIGHT}));

	// A vertex program number without a shader says so on the console, once.
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
	{
	}
	NGfx::SetVertexProgram(13, NGfx::VERTEX_FORMAT_FULL);
	const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL);
	ASSERT_NE(line, nullptr);
	EXPECT_NE(std::string(line).find("vertex program 13"), std::string::npos) << line;
	NGfx::SetVertexProgram(VERTEX_PROGRAM_SHADOWED_LIT, NGfx::VERTEX_FORMAT_FULL);
	NGfx::SetVertexProgram(13, NGfx::VERTEX_FORMAT_FULL);
	EXPECT_EQ(GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL), nullptr);

	loaded = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NScenePictureOverGlTest
