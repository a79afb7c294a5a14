// The demo data's jointed figure (model 15001, its skeleton and "attack")
// made through the game view as an animated object and drawn by the scene
// with its part skinned, headless on EGL (llvmpipe): at the start of the
// attack the figure stands with its arms down, at 0.6 s its right arm is
// raised. Each frame is compared with a stored reference PNG. Skips where no
// EGL context can be made. With SCENE_PICTURE_WRITE=1 in the environment the
// references are written again (and the test fails, so they are looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "gfx/frame.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/records/model_records.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"

// The material classes the model's material record is made with.
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr uint32_t BACKGROUND = 0xFF304050u;
// The figure's records in data/models/demo_models.txt.
constexpr int32_t FIGURE_MODEL = 15001;
constexpr int32_t FIGURE_SKELETON = 15001;
constexpr int32_t FIGURE_ATTACK = 15103;

std::string Reference(uint32_t ms)
{
	return std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/skinned_figure_" + std::to_string(ms) + ".png";
}

// From in front of the figure (it faces -y), a little above its middle.
SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0, 1, -0.15f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0, -5, 1.8f), dir);
	request.fovDegrees = 60;
	request.nearZ = 0.5f;
	request.farZ = 50;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = BACKGROUND;
	return request;
}

int CountDiffering(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
	int count = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		count += a[i] != b[i] ? 1 : 0;
	return count;
}
} // namespace

TEST(SkinnedFigurePictureOverGl, TheAttackRaisesTheArmOfTheDrawnFigure)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	InitSceneEngine();
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
	NDb::PostLoadAll();

	std::vector<std::vector<uint32_t>> frames;
	{
		const NDb::SModel *model = NDb::Get<NDb::SModel>(FIGURE_MODEL);
		ASSERT_NE(model, nullptr);
		CObj<CCTime> clock = new CCTime(0);
		CObj<NAnimation::CSkeletonAnimator> animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{FIGURE_SKELETON, 0}, clock);
		ASSERT_TRUE(animator);
		ASSERT_EQ(animator->PlayAnimation(0, NAnimation::SAnimationKey{FIGURE_ATTACK, 0}, false, 1, 1, -1), 0);

		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.3f, 0.6f, -0.75f));
		SFBTransform ground;
		MakeFBTransformPos(&ground, CVec3(0, 0, -0.1f));
		view->CreateShape(CShapeGeometry::BOX, CVec3(3, 3, 0.1f), ground, 0xFF909880u);
		nstl::vector<SGeometryPart> parts;
		view->CreateGeometryParts(model, &parts, 1, 0);
		ASSERT_EQ(parts.size(), 1u);
		SAnimatedModel animated;
		animated.model = model;
		animated.animator = animator;
		CObj<CObjectBase> figure = view->CreateAnimatedObject(parts, SFixedPlacement(), SObjectBound(), &animated, SCreateInfo(), nullptr);
		ASSERT_TRUE(figure);
		ASSERT_EQ(view->GetScene()->GetAnimatedPartCount(), 1);
		// The part is drawn nowhere until its mesh is there, which the loader
		// gives at its second asking.
		for (int warmUp = 0; warmUp < 3; ++warmUp)
		{
			AdvanceFrameRing();
			view->Draw(Request());
			ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		}

		for (uint32_t ms : {0u, 600u})
		{
			clock->SetValue(ms);
			clock->IncrementVersion();
			AdvanceFrameRing();
			view->Draw(Request());
			while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
				ADD_FAILURE() << line;
			ASSERT_EQ(GFX_OK, NGfx::EndFrame());
			frames.push_back(NGfxTest::CaptureFrame(WIDTH, HEIGHT));
			ASSERT_EQ(frames.back().size(), size_t(WIDTH * HEIGHT));
			const std::string actual = "skinned_figure_" + std::to_string(ms) + "_actual.png";
			EXPECT_TRUE(NGfxTest::MatchesReference(frames.back(), {Reference(ms), actual, "SCENE_PICTURE_WRITE", WIDTH, HEIGHT})) << "at " << ms << " ms";
		}
	}
	// The raised arm moves a good share of the picture.
	EXPECT_GT(CountDiffering(frames[0], frames[1]), 400);
	NDb::ClearCache();
	NDataStorage::Shutdown();
	NGfxTest::CloseHeadlessGlDevice();
}
