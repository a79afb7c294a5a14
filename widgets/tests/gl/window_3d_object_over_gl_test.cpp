// Models shown in windows: demo models placed on the window plane of a game
// view by virtual-screen points and drawn headless on EGL (llvmpipe) into a
// 320 x 240 frame, compared with a stored reference PNG. The camera looks
// at the plane from far away with a narrow angle, close to the screens'
// orthographic view: a rock fixed at the left quarter, a rock on a node that
// is then turned (lower, as turned models stand), and a rock on a node at the
// right quarter, high; the demo banner pole skinned by its animator is made
// (its mesh comes at the loader's second asking, after the one frame drawn
// here); a view-less creation draws nothing. Skips where no EGL context can
// be made. With WINDOW_3D_OBJECT_WRITE=1 in the environment the
// reference is written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "gfx/frame.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/records/animation_records.h"
#include "scene/records/model_records.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"
#include "widgets/window_3d_object.h"

LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/widgets/tests/data/window_3d_objects.png";
constexpr int32_t ROCK_MODEL = 4401;
constexpr int32_t FIGURE_MODEL = 4402;
constexpr int32_t FIGURE_ANIMATION = 17101;
constexpr int32_t TEST_ANIMATION_SET = 7301;
constexpr float CAMERA_DISTANCE = 1000;

// From +z towards the plane, the plane's y up on the screen, the plane's
// width across the frame.
NGScene::SDrawRequest Request()
{
	NGScene::SDrawRequest request;
	SHMatrix &m = request.camera;
	m = SHMatrix::Identity();
	m.m[0][0] = 1;
	m.m[1][0] = 0;
	m.m[2][0] = 0;
	m.m[0][1] = 0;
	m.m[1][1] = 0;
	m.m[2][1] = -1;
	m.m[0][2] = 0;
	m.m[1][2] = 1;
	m.m[2][2] = 0;
	m.m[2][3] = CAMERA_DISTANCE;
	request.fovDegrees = float(2 * std::atan(NWidgets::GetWin3DPlaneWidth() * 0.5 / CAMERA_DISTANCE) * 180 / 3.14159265358979323846);
	request.nearZ = CAMERA_DISTANCE - 200;
	request.farZ = CAMERA_DISTANCE + 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF304060u;
	return request;
}
} // namespace

TEST(Window3DObjectOverGl, ModelsStandAtTheirWindowPoints)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
	NDb::PostLoadAll();
	const NDb::SModel *rock = NDb::Get<NDb::SModel>(ROCK_MODEL);
	const NDb::SModel *figure = NDb::Get<NDb::SModel>(FIGURE_MODEL);
	ASSERT_TRUE(rock && figure) << "the demo data is not built";
	std::vector<uint32_t> frame;
	{
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.3f, -0.4f, -0.85f));
		CObj<CObjectBase> fixed = NWidgets::CreateWin3DObj(view, rock, 256, 384, 0);
		ASSERT_TRUE(fixed);
		CObj<NGScene::CCFBTransform> node;
		CObj<CObjectBase> turned = NWidgets::CreateWin3DObjTransform(view, &node, rock, 512, 500, 0);
		ASSERT_TRUE(turned && node);
		// The owner turns the node before the first draw.
		node->SetValue(NWidgets::MakeWin3DObjRotation(512, 500, 90, 45));

		CObj<CCTime> clock = new CCTime(0);
		CObj<NGScene::CCFBTransform> figureNode;
		CObj<NAnimation::CSkeletonAnimator> animator;
		CObj<CObjectBase> skinned = NWidgets::MakeWin3DObjView(view, &figureNode, figure, &animator, clock, 768, 384, 0);
		ASSERT_TRUE(animator);
		ASSERT_TRUE(figureNode);
		ASSERT_TRUE(skinned);
		// The skinned part waits for the first frame to place it.
		EXPECT_EQ(view->GetScene()->GetPendingSkinnedCount() + view->GetScene()->GetAnimatedPartCount(), 1);
		// A model without a skeleton gets no animator and follows the node.
		CObj<NGScene::CCFBTransform> rockNode;
		CObj<NAnimation::CSkeletonAnimator> none;
		CObj<CObjectBase> placed = NWidgets::MakeWin3DObjView(view, &rockNode, rock, &none, clock, 768, 192, 0);
		ASSERT_TRUE(placed && rockNode);
		EXPECT_FALSE(none);
		NDb::SAnimSet *set = NDb::GetOrCreate<NDb::SAnimSet>(TEST_ANIMATION_SET);
		set->animations.resize(1);
		set->animations[0].name = "idle00";
		set->animations[0].animation = NDb::CRecordRef<NDb::SBasicSkelAnim>(NDb::Get<NDb::SBasicSkelAnim>(FIGURE_ANIMATION));
		EXPECT_GT(NWidgets::PlayWin3DObjAnimation(animator, set, 0, 1), 0);
		// An entry the set does not have plays nothing.
		EXPECT_EQ(NWidgets::PlayWin3DObjAnimation(animator, set, 1, 1), 0);
		EXPECT_EQ(NWidgets::PlayWin3DObjAnimation(animator, set, -1, 1), 0);

		// No view: nothing is made, so nothing is drawn.
		CObj<NGScene::CCFBTransform> unused;
		EXPECT_EQ(NWidgets::CreateWin3DObjTransform(nullptr, &unused, rock, 100, 100, 0), nullptr);
		EXPECT_EQ(NWidgets::CreateWin3DObj(nullptr, rock, 100, 100, 0), nullptr);

		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	NGScene::GetFileTextureShare().Clear();
	NDb::ClearCache();
	NDataStorage::Shutdown();
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "window_3d_objects_actual.png", "WINDOW_3D_OBJECT_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}

// The screens draw the window objects after the windows: an orthographic view
// of the plane that keeps the colour already in the frame, so what the
// windows drew stays where no model stands.
TEST(Window3DObjectOverGl, OrthographicDrawKeepsTheWindowsAround)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
	NDb::PostLoadAll();
	const NDb::SModel *rock = NDb::Get<NDb::SModel>(ROCK_MODEL);
	ASSERT_TRUE(rock) << "the demo data is not built";
	constexpr uint32_t WINDOWS = 0xFF804020u;
	std::vector<uint32_t> frame;
	{
		CObj<NGScene::CGameView> view = new NGScene::CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.3f, -0.4f, -0.85f));
		CObj<CObjectBase> fixed = NWidgets::CreateWin3DObj(view, rock, 512, 384, 0);
		ASSERT_TRUE(fixed);
		{
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, WINDOWS);
		}
		NWidgets::DrawWin3DObjects(view, CVec2(WIDTH, HEIGHT));
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	NGScene::GetFileTextureShare().Clear();
	NDb::ClearCache();
	NDataStorage::Shutdown();
	NGfxTest::CloseHeadlessGlDevice();
	const auto rgb = [](uint32_t pixel) { return pixel & 0xFFFFFFu; };
	int kept = 0, drawn = 0;
	for (uint32_t pixel : frame)
		(rgb(pixel) == rgb(WINDOWS) ? kept : drawn) += 1;
	EXPECT_EQ(rgb(frame[0]), rgb(WINDOWS));
	EXPECT_EQ(rgb(frame[WIDTH * HEIGHT - 1]), rgb(WINDOWS));
	EXPECT_GT(kept, WIDTH * HEIGHT / 2) << "the windows' colour is kept around the model";
	EXPECT_GT(drawn, 50) << "the model is drawn at the middle of the plane";
	EXPECT_NE(rgb(frame[HEIGHT / 2 * WIDTH + WIDTH / 2]), rgb(WINDOWS)) << "the middle point shows the model";
}
