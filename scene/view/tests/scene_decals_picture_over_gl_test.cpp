// Decals and a post process drawn through a game view headless on EGL
// (llvmpipe) into a 320 x 240 frame, compared with the stored reference PNG:
// a target thrown down onto a box's top and onto the ground, an explosion
// mark on the box's side, and a second box lit again by a colour filter bound
// to it (the scene's colour filter). Without the decals and the post process the same view differs
// where they are. Skips where no EGL context can be made. With
// DECALS_PICTURE_WRITE=1 in the environment the reference is written again
// (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/device_effects.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/decals/post_colorer.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace NSceneDecalsPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/decals_picture.png";

// A 32 x 32 target: a dark red disc and ring on white (white leaves the
// surface as it is under the decal's multiplying blend).
class CTargetTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CTargetTexture);

public:
	static constexpr int SIZE = 32;
	void Recalc() override
	{
		pValue = NGfx::MakeTexture(SIZE, SIZE, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
		if (!pValue)
			return;
		std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
		uint8_t *data = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
		if (!data)
			return;
		for (int row = 0; row < SIZE; ++row)
		{
			uint32_t *texels = reinterpret_cast<uint32_t *>(data + size_t(row) * size_t(lock->GetPitch()));
			for (int column = 0; column < SIZE; ++column)
			{
				const float x = (column + 0.5f) / SIZE - 0.5f, y = (row + 0.5f) / SIZE - 0.5f;
				const float r = std::sqrt(x * x + y * y);
				const bool mark = r < 0.12f || (r > 0.3f && r < 0.42f);
				texels[column] = mark ? 0xFF901010u : 0xFFFFFFFFu;
			}
		}
	}
};

class COwner : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COwner);
};

struct SDecalScene
{
	CObj<CGameView> view = new CGameView;
	CObj<COwner> ground = new COwner, box = new COwner;
	CObj<CDecalMaterial> material = new CDecalMaterial(new CTargetTexture);
	CObj<CPostColorer> filter = new CPostColorer(new CCVec4(CVec4(0.45f, 0.35f, 0.0f, 0.5f)));
	std::vector<CObj<CObjectBase>> held;

	SDecalScene()
	{
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.8f, 0.75f, 0.7f), CVec3(0.3f, 0.5f, -0.8f));
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(0, 0, -0.25f));
		view->CreateShape(CShapeGeometry::BOX, CVec3(12, 12, 0.25f), placement, 0xFFB0B0A0u)->SetDecalKey(ground, 0);
		MakeFBTransformPos(&placement, CVec3(0, 0, 2));
		view->CreateShape(CShapeGeometry::BOX, CVec3(3, 3, 2), placement, 0xFF7090D0u)->SetDecalKey(box, 0);
		MakeFBTransformPos(&placement, CVec3(6.5f, 3, 1.5f));
		held.push_back(view->GetScene()->CreatePostProcess(
			view->CreateShape(CShapeGeometry::BOX, CVec3(1.5f, 1.5f, 1.5f), placement, 0xFF60A060u), filter));
	}
	void AddDecals()
	{
		CGScene *scene = view->GetScene();
		SDecalDesc top;
		top.position = CVec3(0.5f, -0.5f, 4);
		top.direction = CVec3(0, 0, -1);
		top.size = 4.5f;
		SDecalDesc floor = top;
		floor.position = CVec3(-6, -5, 0);
		floor.size = 6;
		SDecalDesc blast;
		blast.position = CVec3(1, -3.2f, 1.6f);
		blast.size = 1.4f;
		for (const SDecalDesc &desc : {top, floor, blast})
		{
			CObj<CDecalTarget> target = scene->CreateDecalTarget({ground.GetPtr(), box.GetPtr()}, desc);
			held.push_back(scene->CreateDecal(target, material));
		}
	}
};

SDrawRequest Request()
{
	SDrawRequest request;
	MakeMatrixLookDir(&request.camera, CVec3(-9, -16, 12), CVec3(9.5f, 16, -11));
	request.fovDegrees = 60;
	request.nearZ = 1;
	request.farZ = 200;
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
} // namespace

TEST(DecalsPictureOverGl, DecalsAndAPostProcessDrawTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_TRUE(NGfx::HasVertexShader(VERTEX_PROGRAM_DECAL));
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
	{
	}
	{
		SDecalScene plain;
		const std::vector<uint32_t> without = DrawFrame(plain.view);
		SDecalScene scene;
		scene.AddDecals();
		const std::vector<uint32_t> with = DrawFrame(scene.view);
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		// The filter read its colour node while drawing.
		EXPECT_GT(scene.filter->GetColour()->GetUpdateStamp(), 0);
		ASSERT_EQ(with.size(), size_t(WIDTH * HEIGHT));
		EXPECT_GT(NGfxTest::CountDiffering(with, without), 2000);
		EXPECT_TRUE(NGfxTest::MatchesReference(with, {REFERENCE, "decals_picture_actual.png", "DECALS_PICTURE_WRITE", WIDTH, HEIGHT}));
	}
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NSceneDecalsPictureOverGlTest
