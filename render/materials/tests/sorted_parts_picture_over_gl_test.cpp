// Parts whose lighting the part kinds switch, drawn headless on EGL
// (llvmpipe) through a game view and compared with the stored reference
// PNG: a sheet of translucent sorted "foliage" in front of an opaque post
// (the transparent renderer blends it after the opaque pass), an unlit box
// beside a lit one of the same material colour, and a sphere whose back,
// away from the sun (behind the spheres), takes its material's specular colour. With
// SORTED_PARTS_PICTURE_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "render/materials/material_setup.h"
#include "scene/textures/color_texture.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace NSortedPartsPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/render/materials/tests/data/sorted_parts_picture.png";
constexpr uint32_t SOLID = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;

uint32_t FixedTicks() { return 1500; }

CPtrFuncBase<NGfx::CTexture> *Colour(float r, float g, float b, float a = 1.0f) { return new CColorTexture(CVec4(r, g, b, a)); }

// blend 0x30: sorted; byteG: unlit; specular: the back term's colour.
IMaterial *Generic(uint8_t blend, CPtrFuncBase<NGfx::CTexture> *diffuse, bool unlit = false, const CVec3 &specular = CVec3(0, 0, 0))
{
	SMaterialParams params;
	params.flags = blend;
	params.textures[0] = diffuse;
	params.byteG = unlit ? 1 : 0;
	params.secondColor = specular;
	return params.CreateMaterial();
}

CStaticPart *Place(CGScene *scene, int32_t kind, const CVec3 &size, const CVec3 &at, float degrees, IMaterial *material)
{
	SFBTransform placement;
	MakeFBTransformDegrees(&placement, at, degrees);
	SPartInfo info;
	info.flags = SOLID;
	return scene->CreateSimplePart(new CShapeGeometry(kind, size), material, placement, info);
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.3f, 0.8f, -0.5f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(8, -4, 9), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF406080u;
	return request;
}
} // namespace

TEST(SortedPartsPictureOverGl, FoliageUnlitAndSpecularPartsDrawTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	const TTickSource previous = SetMaterialTickSource(&FixedTicks);

	std::vector<uint32_t> frame;
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.2f, 0.2f, 0.25f), CVec3(0.9f, 0.85f, 0.75f), CVec3(-0.4f, -0.6f, -0.7f));
		CGScene *scene = view->GetScene();
		std::vector<CObj<CStaticPart>> parts;
		CObj<IMaterial> grass = new CTerrainMaterial(Colour(0.35f, 0.55f, 0.25f), nullptr, 0);
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 4; ++x)
				parts.push_back(Place(scene, CShapeGeometry::BOX, CVec3(2.5f, 2.5f, 0.25f), CVec3(2.5f + x * 5.0f, 2.5f + y * 5.0f, -0.25f), 0, grass));
		// The post behind the foliage, the foliage sheet in front of it.
		parts.push_back(Place(scene, CShapeGeometry::BOX, CVec3(0.6f, 0.6f, 3), CVec3(8, 12, 3), 0, Generic(0x00, Colour(0.6f, 0.35f, 0.2f))));
		parts.push_back(Place(scene, CShapeGeometry::BOX, CVec3(2.2f, 0.1f, 2), CVec3(8, 9, 2.5f), 0, Generic(0x30, Colour(0.2f, 0.7f, 0.2f, 0.5f))));
		// A lit and an unlit box of one colour.
		parts.push_back(Place(scene, CShapeGeometry::BOX, CVec3(1.2f, 1.2f, 1.2f), CVec3(4, 5, 1.2f), 30, Generic(0x00, Colour(0.8f, 0.8f, 0.8f))));
		parts.push_back(Place(scene, CShapeGeometry::BOX, CVec3(1.2f, 1.2f, 1.2f), CVec3(18, 7, 1.2f), 30, Generic(0x00, Colour(0.8f, 0.8f, 0.8f), true)));
		// Spheres without and with a red specular colour.
		parts.push_back(Place(scene, CShapeGeometry::SPHERE, CVec3(1.6f, 1.6f, 1.6f), CVec3(13, 9, 1.6f), 0, Generic(0x00, Colour(0.7f, 0.7f, 0.7f))));
		parts.push_back(
			Place(scene, CShapeGeometry::SPHERE, CVec3(1.6f, 1.6f, 1.6f), CVec3(13, 14, 1.6f), 0, Generic(0x00, Colour(0.7f, 0.7f, 0.7f), false, CVec3(1, 0.2f, 0.2f))));
		for (const CObj<CStaticPart> &part : parts)
			ASSERT_TRUE(part);
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	SetMaterialTickSource(previous);
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "sorted_parts_picture_actual.png", "SORTED_PARTS_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NSortedPartsPictureOverGlTest
