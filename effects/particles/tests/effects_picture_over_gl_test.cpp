// The particle effects drawn through a game view headless on EGL (llvmpipe)
// into 240 x 180 frames over a field of grey tiles and a few boxes, each
// compared with its stored reference PNG: the surf's waves and foam (the
// demo's particle files, written by particlec), the rain a second after it
// started, a point glow (the spark texture) faded in beside one hidden
// behind a box, a sprite beam rising from the ground, and the default glow
// with the demo sparks, both added to the frame (the sparks' effect light
// warming the ground under them). Everything comes from the
// demo data folder. Skips where no EGL context can be made. With
// EFFECTS_PICTURE_WRITE=1 the references are written again (and the test
// fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/particles/particle_set.h"
#include "scene/records/effect_records.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(EffectsParticles)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 240;
constexpr int HEIGHT = 180;
constexpr int32_t RAIN = 4413;
constexpr int32_t SPRAY_TEXTURE = 3223;
constexpr int32_t SPARK_TEXTURE = 3221;
const std::string DATA = std::string(ENGINE_SOURCE_DIR) + "/effects/particles/tests/data/";

void BuildGround(CGameView *view)
{
	view->SetAmbient(CVec3(0.3f, 0.3f, 0.34f), CVec3(0.75f, 0.72f, 0.66f), CVec3(0.35f, 0.45f, -0.82f));
	SFBTransform placement;
	for (int y = -4; y < 4; ++y)
		for (int x = -4; x < 4; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(2.0f + x * 4.0f, 2.0f + y * 4.0f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(2, 2, 0.25f), placement, (x + y) % 2 ? 0xFF4A5868u : 0xFF3E4A58u);
		}
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.55f, 0.7f, -0.45f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(-7, -9, 6.5f), dir);
	request.fovDegrees = 60;
	request.nearZ = 0.5f;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF182028u;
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

class EffectsPictureOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "240x180", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::Get<NDb::SEffect>(241), nullptr) << "the demo data is not built";
		NDb::PostLoadAll();
		opened_ = true;
		clock = new CCTime;
		view = new CGameView;
		BuildGround(view);
	}
	void TearDown() override
	{
		if (!opened_)
			return;
		view = nullptr;
		GetParticlesShare().Clear();
		GetFileTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		NGfxTest::CloseHeadlessGlDevice();
	}
	// The frame after the given steps of the clock, compared with its reference.
	void ExpectPicture(const char *name, const std::vector<uint32_t> &times, int32_t leastQuads)
	{
		std::vector<uint32_t> frame;
		for (uint32_t t : times)
		{
			SetTime(clock, t);
			frame = DrawFrame(view);
		}
		EXPECT_GE(view->GetScene()->GetParticleQuads(), leastQuads) << name;
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		const std::string stem = std::string("effects_") + name;
		EXPECT_TRUE(NGfxTest::MatchesReference(frame, {(DATA + stem + ".png").c_str(), (stem + "_actual.png").c_str(), "EFFECTS_PICTURE_WRITE", WIDTH, HEIGHT}));
		// And the effect is what made the picture: the bare ground differs.
		for (CObj<CObjectBase> &made : objects)
			made = nullptr;
		const std::vector<uint32_t> bare = DrawFrame(view);
		EXPECT_GT(NGfxTest::CountDiffering(frame, bare), 300) << name;
	}

	TGfxPtr<IGfxSystem> system;
	bool opened_ = false;
	CObj<CCTime> clock;
	CObj<CGameView> view;
	std::vector<CObj<CObjectBase>> objects;
};
} // namespace

TEST_F(EffectsPictureOverGl, SurfWavesAndFoam)
{
	SCreateInfo info;
	const struct
	{
		int32_t effect;
		CVec3 at;
		uint32_t start;
	} placed[] = {{241, CVec3(1, 2, 0), 1000}, {243, CVec3(-2, 4, 0), 800}, {242, CVec3(3, 6, 0), 0}, {242, CVec3(-1, 0, 0), 400}, {241, CVec3(5, 3, 0), 1200}};
	for (const auto &p : placed)
	{
		SFBTransform at;
		MakeFBTransformPos(&at, p.at);
		objects.push_back(view->CreatePlacedObject(NDb::Get<NDb::SEffect>(p.effect), int32_t(p.start), clock, at, info, nullptr, nullptr));
		ASSERT_TRUE(objects.back());
	}
	ExpectPicture("particles", {1000, 1500}, 20);
}

TEST_F(EffectsPictureOverGl, RainASecondAfterItStarted)
{
	SCreateInfo info;
	objects.push_back(view->CreateRain(NDb::Get<NDb::SParticleInstance>(RAIN), clock, nullptr, info));
	ASSERT_TRUE(objects.back());
	ExpectPicture("rain", {5000, 5500, 6100}, 1000);
}

TEST_F(EffectsPictureOverGl, AGlowFadedInAndOneHiddenBehindABox)
{
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(2, 2, 1));
	view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), at, 0xFF8A6040u);
	// One in the open above the ground, one right behind the box from the camera.
	objects.push_back(view->CreatePointGlow(new CCVec3(CVec3(-1, 4, 2.5f)), clock, 0, 1.5f, NDb::Get<NDb::STexture>(SPARK_TEXTURE), 0.3f, 0.3f));
	objects.push_back(view->CreatePointGlow(new CCVec3(CVec3(3.2f, 3.5f, 1)), clock, 0, 1.5f, NDb::Get<NDb::STexture>(SPARK_TEXTURE), 0.3f, 0.3f));
	ASSERT_TRUE(objects[0] && objects[1]);
	// The hidden glow faded to nothing: one quad.
	ExpectPicture("glow", {2000, 2300, 2700, 3200, 4000}, 1);
}

TEST_F(EffectsPictureOverGl, ASpriteBeamFacesTheCamera)
{
	const CVec2 size(5, 0.35f);
	objects.push_back(view->CreateSprite(new CCVec3(CVec3(1, 3, 0)), new CCVec3(CVec3(0.15f, 0, 1)), &size, NDb::Get<NDb::STexture>(SPRAY_TEXTURE), 0));
	ASSERT_TRUE(objects.back());
	ExpectPicture("sprite", {1000}, 1);
}

// The glow's default texture (4282) and the sparks' flare textures (of
// particle instance 4412) carry no alpha: they are added to the frame. Drawn
// smaller than their size they sample lower levels of the transparent page:
// the flares' files bring one level (the page makes the rest) and the
// glow's levels are plain means, not the black that a shrink weighing
// colour by alpha leaves.
TEST_F(EffectsPictureOverGl, TheDefaultGlowAndTheDemoSparksShow)
{
	constexpr int32_t SPARKS_EFFECT = 4441;
	// The glow alone first: the bare frame differs where it shines.
	const std::vector<uint32_t> bare = DrawFrame(view);
	objects.push_back(view->CreatePointGlow(new CCVec3(CVec3(-1, 4, 2.5f)), clock, 0, 2.0f, nullptr, 0.3f, 0.3f));
	ASSERT_TRUE(objects.back());
	std::vector<uint32_t> frame;
	for (uint32_t t : {2000u, 2400u, 2900u, 3600u})
	{
		SetTime(clock, t);
		frame = DrawFrame(view);
	}
	EXPECT_EQ(view->GetScene()->GetParticleQuads(), 1);
	EXPECT_GT(NGfxTest::CountDiffering(frame, bare), 300) << "the glow of texture 4282";
	const std::vector<uint32_t> glowOnly = frame;

	SCreateInfo info;
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(0, -1, 0));
	objects.push_back(view->CreatePlacedObject(NDb::Get<NDb::SEffect>(SPARKS_EFFECT), 3600, clock, at, info, nullptr, nullptr));
	ASSERT_TRUE(objects.back());
	for (uint32_t t : {4000u, 4500u})
	{
		SetTime(clock, t);
		frame = DrawFrame(view);
	}
	EXPECT_GT(view->GetScene()->GetParticleQuads(), 4);
	// Small sparks: a few discs and a ring the size of a few pixels each.
	EXPECT_GT(NGfxTest::CountDiffering(frame, glowOnly), 100) << "the sparks of instance 4412";
	// The effect's light and model instances say what the view cannot make yet.
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL) != nullptr)
	{
	}
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {(DATA + "effects_glow_and_sparks.png").c_str(), "effects_glow_and_sparks_actual.png", "EFFECTS_PICTURE_WRITE", WIDTH, HEIGHT}));
}
