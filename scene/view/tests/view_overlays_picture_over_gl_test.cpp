// What a view draws over its scene, headless on EGL (llvmpipe), compared
// with stored PNGs: the boxes in wireframe while the screens' wireframe
// switch is on (the interface after the scene drawn solid again), and the
// post-process texture an ambient record names laid over the whole frame.
// Skips where no EGL context can be made. With VIEW_OVERLAYS_WRITE=1 in the
// environment the references are written again (and the test fails, so a
// new reference is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/device_state.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/records/light_records.h"
#include "scene/textures/file_texture.h"
#include "scene/view/frame_statistics.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(SceneRecords)

using namespace NGfxDevice;
using namespace NGScene;

namespace NViewOverlaysPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string WIREFRAME_REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/view_wireframe.png";
const std::string OVERLAY_REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/view_post_process.png";
// The demo's flare disc (data/records/textures.xml).
constexpr int32_t OVERLAY_TEXTURE = 3212;
// A record of our own for the test.
constexpr int32_t OVERLAY_AMBIENT = 7811;

void BuildBoxes(CGameView *view)
{
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x)
		{
			SFBTransform placement;
			MakeFBTransformDegrees(&placement, CVec3(float(x) * 3 - 3, float(y) * 3, 0.75f), float((x * 29 + y * 13) % 90));
			view->CreateShape(CShapeGeometry::BOX, CVec3(0.75f, 0.75f, 0.75f), placement, 0xFFC08040u);
		}
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0, 0.8f, -0.6f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0, -8, 7), dir);
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF304050u;
	return request;
}

std::vector<uint32_t> DrawFrame(CGameView *view)
{
	view->Draw(Request());
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

class ViewOverlaysPictureOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::FindRecordSlot(NDb::STexture::typeID, OVERLAY_TEXTURE), nullptr) << "the demo data is not built";
		NDb::PostLoadAll();
		opened_ = true;
	}
	void TearDown() override
	{
		if (!opened_)
			return;
		SetWireframeMode(false);
		GetFileTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		NGfxTest::CloseHeadlessGlDevice();
	}

	TGfxPtr<IGfxSystem> system;
	bool opened_ = false;
};
} // namespace

TEST_F(ViewOverlaysPictureOverGl, WireframeBoxesAndThePostProcessTexture)
{
	CObj<CGameView> view = new CGameView;
	view->SetAmbientLight(nullptr, nullptr);
	BuildBoxes(view);
	const std::vector<uint32_t> solid = DrawFrame(view);

	SetWireframeMode(true);
	const std::vector<uint32_t> wireframe = DrawFrame(view);
	// What is drawn after the scene is filled again.
	EXPECT_EQ(NGfx::GetShadowRenderState(NGfxDevice::RS_FILLMODE), uint32_t(NGfxDevice::FILL_SOLID));
	SetWireframeMode(false);
	ASSERT_EQ(wireframe.size(), size_t(WIDTH * HEIGHT));
	EXPECT_GT(NGfxTest::CountDiffering(solid, wireframe), 2000);
	EXPECT_TRUE(NGfxTest::MatchesReference(wireframe, {WIREFRAME_REFERENCE, "view_wireframe_actual.png", "VIEW_OVERLAYS_WRITE", WIDTH, HEIGHT}));

	NDb::SAmbientLight *record = NDb::GetOrCreate<NDb::SAmbientLight>(OVERLAY_AMBIENT);
	record->PostProcessTexture = NDb::Get<NDb::STexture>(OVERLAY_TEXTURE);
	record->SunColor = CVec3(0.9f, 0.85f, 0.75f);
	record->Color41 = CVec3(0.25f, 0.25f, 0.3f);
	record->Color51 = CVec3(0.9f, 0.85f, 0.75f);
	record->SunAngleA = 35;
	record->SunAngleB = 60;
	view->SetAmbientLight(record, nullptr);
	DrawFrame(view); // the texture's file is read at its first use
	const std::vector<uint32_t> overlaid = DrawFrame(view);
	view->SetAmbientLight(nullptr, nullptr);
	const std::vector<uint32_t> plain = DrawFrame(view);
	EXPECT_GT(NGfxTest::CountDiffering(overlaid, plain), 2000);
	EXPECT_TRUE(NGfxTest::MatchesReference(overlaid, {OVERLAY_REFERENCE, "view_post_process_actual.png", "VIEW_OVERLAYS_WRITE", WIDTH, HEIGHT}));
}
} // namespace NViewOverlaysPictureOverGlTest
