// The sky of a view drawn headless on EGL (llvmpipe) into a 320 x 240 frame
// and compared with the stored reference PNG: a lit field of boxes under a
// low sun, the demo clouds sliding their shadows over it (a cloud mover over
// the cloud texture, drawn into the sun's shadow map) and the sun flares
// along the line from the sun through the screen centre, with the glow
// around the sun, all from the demo ambient record 4 (its rain is in the
// scene too: its drops begin a second after it starts, but its wide bound
// already takes part in fitting the sun's shadow). Also: the clouds and the flares each change the
// picture, the view saved and loaded draws the same frame, and a box put
// between the camera and the sun fades the flares out. The textures come
// from the demo data folder. With SKY_PICTURE_WRITE=1 the reference is
// written again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(EffectsParticles)

using namespace NGfxDevice;
using namespace NGScene;

namespace NSkyPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/sky_picture.png";
// The demo ambient: a low sun towards TO_SUN, clouds, four flares and the glow.
constexpr int32_t AMBIENT = 4;
constexpr int32_t CLOUD_TEXTURE = 3211;

// The camera looks along the ground towards a low sun a little right of the centre.
const CVec3 CAMERA_POSITION(5, -5, 14);
const CVec3 CAMERA_DIRECTION(0.6f, 0.75f, -0.05f);
const CVec3 TO_SUN(0.7f, 0.6f, 0.36f);

void BuildScene(CGameView *view, CCTime *clock)
{
	SFBTransform placement;
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(3.75f + x * 7.5f, 3.75f + y * 7.5f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(3.75f, 3.75f, 0.25f), placement, 0xFFC0B8A0u);
		}
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 6; ++x)
		{
			MakeFBTransformDegrees(&placement, CVec3(20.0f + x * 14.0f, 25.0f + y * 14.0f, 1.5f), (x * 29 + y * 13) % 90);
			view->CreateShape(CShapeGeometry::BOX, CVec3(1.5f, 1.5f, 1.5f), placement, 0xFF8090B0u);
		}
	// The sun, the sky cube, the clouds (a cloud mover over the cloud
	// texture) and the sun flares of the demo ambient.
	view->SetAmbientLight(NDb::Get<NDb::SAmbientLight>(AMBIENT), clock);
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir = CAMERA_DIRECTION;
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CAMERA_POSITION, dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 400;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF7098C8u;
	return request;
}

void SetTime(CCTime *clock, uint32_t time)
{
	clock->SetValue(time);
	clock->IncrementVersion();
}

std::vector<uint32_t> DrawFrame(CGameView *view)
{
	view->Draw(Request());
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

class SkyPictureOverGl : public ::testing::Test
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
		ASSERT_NE(NDb::FindRecordSlot(NDb::STexture::typeID, CLOUD_TEXTURE), nullptr) << "the demo data is not built";
		NDb::PostLoadAll();
		opened_ = true;
	}
	void TearDown() override
	{
		if (!opened_)
			return;
		GetFileTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		NGfxTest::CloseHeadlessGlDevice();
	}

	TGfxPtr<IGfxSystem> system;
	bool opened_ = false;
};
} // namespace

TEST_F(SkyPictureOverGl, CloudsAndSunFlaresDrawTheReferencePicture)
{
	CObj<CCTime> clock = new CCTime;
	SetTime(clock, 4000);
	CObj<CGameView> view = new CGameView;
	BuildScene(view, clock);
	const std::vector<uint32_t> first = DrawFrame(view);
	ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));
	// A first frame 4 s after the flares' last time sees them at full strength.
	EXPECT_EQ(view->GetScene()->GetDrawnFlares(), 5);
	EXPECT_EQ(view->GetScene()->GetFlareState().visibility, 1.0f);
	// Nothing is said.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	EXPECT_TRUE(NGfxTest::MatchesReference(first, {REFERENCE, "sky_picture_actual.png", "SKY_PICTURE_WRITE", WIDTH, HEIGHT}));

	// Saved and loaded (flares, their state, clouds and clock): the same frame.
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
	const std::vector<uint32_t> again = DrawFrame(loaded);
	EXPECT_LE(NGfxTest::CountDiffering(first, again), WIDTH * HEIGHT / 200);
	loaded = nullptr;

	// The clouds' shadows and the flares each show.
	CGScene *scene = view->GetScene();
	CObj<CDirectionalLight> cloudy = scene->GetSun();
	const auto setSun = [&](CPtrFuncBase<NGfx::CTexture> *cloud, CFuncBase<SHMatrix> *mover) {
		scene->SetSunAndAmbient(cloudy->GetDiffuseNode(), cloudy->GetSunColorNode(), cloudy->GetDirection(), cloudy->GetShadowDirection(),
			cloudy->GetShadowRange(), 0, cloudy->GetAmbientNode(), cloudy->GetBackLightNode(), cloudy->GetSecondDiffuseNode(), cloud, mover);
	};
	CObj<CPtrFuncBase<NGfx::CTexture>> cloud = scene->GetCloudTexture();
	CObj<CFuncBase<SHMatrix>> mover = scene->GetCloudMatrix();
	ASSERT_TRUE(cloud);
	setSun(nullptr, nullptr);
	const std::vector<uint32_t> noClouds = DrawFrame(view);
	EXPECT_GT(NGfxTest::CountDiffering(first, noClouds), 2000);
	setSun(cloud, mover);
	CObj<CSunFlares> flares = scene->GetSunFlares();
	scene->SetSunFlares(nullptr, nullptr);
	const std::vector<uint32_t> noFlares = DrawFrame(view);
	EXPECT_GT(NGfxTest::CountDiffering(first, noFlares), 2000);
	EXPECT_EQ(scene->GetDrawnFlares(), 0);

	// A wall between the camera and the sun hides it: the flares fade over
	// half a second and are gone.
	scene->SetSunFlares(flares, clock);
	CVec3 toSun = TO_SUN;
	Normalize(&toSun);
	SFBTransform wall;
	MakeFBTransformPos(&wall, CAMERA_POSITION + toSun * 12.0f);
	view->CreateShape(CShapeGeometry::BOX, CVec3(3, 3, 3), wall, 0xFF606060u);
	SetTime(clock, 4250);
	DrawFrame(view);
	EXPECT_NEAR(scene->GetFlareState().visibility, 0.5f, 1e-6f);
	SetTime(clock, 4600);
	DrawFrame(view);
	EXPECT_EQ(scene->GetFlareState().visibility, 0.0f);
	EXPECT_EQ(scene->GetDrawnFlares(), 0);
}
} // namespace NSkyPictureOverGlTest
