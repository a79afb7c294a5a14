// Back faces in a view's frame, headless on EGL (llvmpipe), compared with a
// stored PNG: the camera stands inside two boxes, a small one-sided red one
// inside a large two-sided green one. The red box is seen only from behind
// its faces, so none of it is drawn; the green box's two-sided material
// shows its faces from behind, so its walls fill the frame around a blue
// one-sided box beyond the red one, seen from outside. Skips where no
// EGL context can be made. With TWO_SIDED_WRITE=1 in the environment the
// reference is written again (and the test fails, so it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"
#include "scene/view/shape_material.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace NTwoSidedPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/two_sided_inside.png";

// The scene's shape material, drawn from both sides.
class CTwoSidedShapeMaterial : public CShapeMaterial
{
	OBJECT_NOCOPY_METHODS(CTwoSidedShapeMaterial);

public:
	bool GetFlagB() const override { return true; }
};

// The scene keeps a plain reference: the caller holds the part.
CObj<CStaticPart> AddBox(CGameView *view, const CVec3 &centre, const CVec3 &halfSize, uint32_t colour, IMaterial *material)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, centre);
	CObj<CStaticPart> part = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, halfSize), new CCFBTransform(placement), colour);
	part->SetMaterial(material);
	view->GetScene()->AddStaticPart(part);
	return part;
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.6f, 0.8f, -0.35f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0, 0, 0.5f), dir);
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF304050u;
	return request;
}

// Pixels whose colour leans clearly to one channel (16: red, 8: green, 0: blue).
int CountLeaning(const std::vector<uint32_t> &frame, int shift)
{
	int count = 0;
	for (uint32_t pixel : frame)
	{
		const int channel = int((pixel >> shift) & 0xFF);
		bool leans = channel > 24;
		for (int other : {0, 8, 16})
			if (other != shift && int((pixel >> other) & 0xFF) + 16 > channel)
				leans = false;
		count += leans ? 1 : 0;
	}
	return count;
}
} // namespace

TEST(TwoSidedPictureOverGl, ATwoSidedMaterialShowsItsBackAndAOneSidedOneDoesNot)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	InitSceneEngine();
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.3f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.3f, 0.5f, -0.8f));
		const CObj<CStaticPart> outer = AddBox(view, CVec3(0, 0, 0), CVec3(6, 6, 3), 0xFF30C040u, new CTwoSidedShapeMaterial);
		const CObj<CStaticPart> inner = AddBox(view, CVec3(0, 0, 0), CVec3(2, 2, 2), 0xFFD03020u, new CShapeMaterial);
		// Beyond the red box, seen from outside: a one-sided box shows its front.
		const CObj<CStaticPart> beyond = AddBox(view, CVec3(3, 4, -1), CVec3(0.6f, 0.6f, 0.6f), 0xFF3050E0u, new CShapeMaterial);
		view->Draw(Request());
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
		EXPECT_EQ(CountLeaning(frame, 16), 0) << "the one-sided box's faces are turned away";
		EXPECT_GT(CountLeaning(frame, 8), WIDTH * HEIGHT * 3 / 4) << "the two-sided box's walls fill the frame";
		EXPECT_GT(CountLeaning(frame, 0), 400) << "the box beyond shows its front";
		EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "two_sided_inside_actual.png", "TWO_SIDED_WRITE", WIDTH, HEIGHT}));
	}
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NTwoSidedPictureOverGlTest
