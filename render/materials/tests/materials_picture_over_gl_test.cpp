// Shapes drawn with materials of several classes through a game view
// headless on EGL (llvmpipe) into a 320 x 240 frame under the sun's shadow
// map, compared with the stored reference PNG: a terrain-layer ground,
// opaque, alpha-tested, blended and glossy generic shapes, a water pool, a
// darkening track and a scrolling cloud sheet. Skips where no EGL context
// can be made. The same shapes under an unexplored fog of war keep half of
// their light, each pixel darkened once. A second picture holds sorted,
// unlit and specular parts. With MATERIALS_PICTURE_WRITE=1 in the environment the
// reference is written again (and the test fails, so a new reference is
// looked at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/generic_material.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "render/materials/material_setup.h"
#include "render/materials/water_materials.h"
#include "scene/textures/color_texture.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace NMaterialsPictureOverGlTest
{
namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/render/materials/tests/data/materials_picture.png";
const std::string SORTED_REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/render/materials/tests/data/sorted_parts_picture.png";
constexpr uint32_t SOLID = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;

uint32_t FixedTicks() { return 1500; }

CPtrFuncBase<NGfx::CTexture> *Colour(float r, float g, float b, float a = 1.0f) { return new CColorTexture(CVec4(r, g, b, a)); }

IMaterial *Generic(uint8_t blend, CPtrFuncBase<NGfx::CTexture> *diffuse, CPtrFuncBase<NGfx::CTexture> *specular = nullptr)
{
	SMaterialParams params;
	params.flags = blend;
	params.textures[0] = diffuse;
	params.textures[3] = specular;
	params.specularPower = 16;
	return params.CreateMaterial();
}

// blend 0x30: sorted; unlit: flag C; specular: the back term's colour.
IMaterial *Lit(uint8_t blend, CPtrFuncBase<NGfx::CTexture> *diffuse, bool unlit = false, const CVec3 &specular = CVec3(0, 0, 0))
{
	SMaterialParams params;
	params.flags = blend;
	params.textures[0] = diffuse;
	params.byteG = unlit ? 1 : 0;
	params.secondColor = specular;
	return params.CreateMaterial();
}

// A part made by the scene with its material (its holder chosen by it).
CStaticPart *PlacePart(CGScene *scene, int32_t kind, const CVec3 &size, const CVec3 &at, float degrees, IMaterial *material)
{
	SFBTransform placement;
	MakeFBTransformDegrees(&placement, at, degrees);
	SPartInfo info;
	info.flags = SOLID;
	return scene->CreateSimplePart(new CShapeGeometry(kind, size), material, placement, info);
}

void Place(CGameView *view, int32_t kind, const CVec3 &size, const CVec3 &at, float degrees, IMaterial *material)
{
	SFBTransform placement;
	MakeFBTransformDegrees(&placement, at, degrees);
	CStaticPart *part = view->CreateShape(kind, size, placement, 0xFFFFFFFFu);
	part->SetMaterial(material);
}

// The cloud sheet is left out where the fog of war is looked at: clouds
// float above the map and are not darkened by it.
void BuildScene(CGameView *view, bool clouds = true)
{
	view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.45f, 0.3f, -0.85f));
	// The ground: terrain layers in two greens.
	CObj<IMaterial> grass = new CTerrainMaterial(Colour(0.35f, 0.6f, 0.25f), nullptr, 0);
	CObj<IMaterial> moss = new CTerrainMaterial(Colour(0.3f, 0.45f, 0.2f), nullptr, 1);
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 8; ++x)
			Place(view, CShapeGeometry::BOX, CVec3(2.5f, 2.5f, 0.25f), CVec3(2.5f + x * 5.0f, 2.5f + y * 5.0f, -0.25f), 0, (x + y) % 2 ? grass : moss);
	// Opaque, alpha-tested (its texture's alpha cuts nothing at 1), glossy and blended shapes.
	Place(view, CShapeGeometry::BOX, CVec3(1.5f, 1.5f, 1.5f), CVec3(10, 12, 1.5f), 20, Generic(0x00, Colour(0.8f, 0.2f, 0.15f)));
	Place(view, CShapeGeometry::SPHERE, CVec3(1.6f, 1.6f, 1.6f), CVec3(16, 10, 1.6f), 0, Generic(0x40, Colour(0.9f, 0.8f, 0.3f)));
	Place(view, CShapeGeometry::SPHERE, CVec3(1.8f, 1.8f, 1.8f), CVec3(22, 14, 1.8f), 0, Generic(0x00, Colour(0.3f, 0.35f, 0.8f), Colour(1, 1, 1)));
	Place(view, CShapeGeometry::BOX, CVec3(1.2f, 2.5f, 2.0f), CVec3(14, 18, 2.0f), 35, Generic(0x10, Colour(0.1f, 0.3f, 0.1f, 0.5f)));
	// A water pool, a dark track and a cloud sheet above a corner.
	Place(view, CShapeGeometry::BOX, CVec3(4, 3, 0.05f), CVec3(28, 20, 0.1f), 0, new CWaterMaterial(Colour(0.2f, 0.4f, 0.7f, 0.8f), nullptr, 0));
	Place(view, CShapeGeometry::BOX, CVec3(6, 0.6f, 0.02f), CVec3(20, 5, 0.03f), 0, new CTracksMaterial(Colour(0.4f, 0.35f, 0.3f), 0));
	if (clouds)
		Place(view, CShapeGeometry::BOX, CVec3(5, 4, 0.05f), CVec3(30, 8, 6.0f), 0, new CCloudsR7Material(Colour(0.5f, 0.5f, 0.5f, 0.5f), 2, 1.0f));
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.55f, 0.7f, -0.5f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(2, -6, 16), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF406080u;
	return request;
}
SDrawRequest SortedRequest()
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

TEST(MaterialsPictureOverGl, ShapesOfSeveralMaterialClassesDrawTheReferencePicture)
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
		BuildScene(view);
		view->Draw(Request());
		// No program is missing and no pass falls back to red.
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	SetMaterialTickSource(previous);
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "materials_picture_actual.png", "MATERIALS_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}

// Under a wholly unexplored grid of strength 0.5 every pixel the shapes
// cover keeps half of its light: the ground, the opaque, alpha-tested and
// glossy shapes, and where the blended shape, the water and the track lie
// over the ground darkened already, the blend as a whole (darkening the
// water again would leave the ground under it at a quarter).
TEST(MaterialsPictureOverGl, TheFogOfWarDarkensEveryPixelOnceUnderWaterAndBlendedShapesToo)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	const TTickSource previous = SetMaterialTickSource(&FixedTicks);
	auto draw = [](bool fogged) {
		CObj<CGameView> view = new CGameView;
		BuildScene(view, false);
		view->SetFogSwitch(1);
		if (fogged)
		{
			CArray2D<uint8_t> unexplored(24, 24);
			unexplored.FillEvery(0);
			view->SetFogMask(unexplored, 0.5f);
			view->SetFogBlend(1);
		}
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	};
	const std::vector<uint32_t> clear = draw(false);
	const std::vector<uint32_t> fogged = draw(true);
	SetMaterialTickSource(previous);
	ASSERT_EQ(clear.size(), size_t(WIDTH * HEIGHT));
	ASSERT_EQ(fogged.size(), clear.size());
	const uint32_t sky = 0xFF406080u;
	int covered = 0, wrong = 0;
	for (size_t i = 0; i < clear.size(); ++i)
	{
		if ((clear[i] & 0xFFFFFFu) == (sky & 0xFFFFFFu))
		{
			wrong += (fogged[i] & 0xFFFFFFu) != (sky & 0xFFFFFFu);
			continue;
		}
		++covered;
		for (int shift : {0, 8, 16})
		{
			const int lit = int((clear[i] >> shift) & 0xFF), darkened = int((fogged[i] >> shift) & 0xFF);
			if (std::abs(2 * darkened - lit) > 3)
			{
				++wrong;
				break;
			}
		}
	}
	EXPECT_GT(covered, WIDTH * HEIGHT / 2);
	EXPECT_EQ(wrong, 0) << "of " << covered << " covered pixels";
	NGfxTest::CloseHeadlessGlDevice();
}
// A sheet of translucent sorted "foliage" in front of an opaque post (the
// transparent renderer blends it after the opaque pass), an unlit box
// beside a lit one of the same colour, and a sphere whose back, away from
// the sun, takes its material's red specular colour.
TEST(MaterialsPictureOverGl, SortedUnlitAndSpecularPartsDrawTheirReferencePicture)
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
				parts.push_back(PlacePart(scene, CShapeGeometry::BOX, CVec3(2.5f, 2.5f, 0.25f), CVec3(2.5f + x * 5.0f, 2.5f + y * 5.0f, -0.25f), 0, grass));
		// The post behind the foliage, the foliage sheet in front of it.
		parts.push_back(PlacePart(scene, CShapeGeometry::BOX, CVec3(0.6f, 0.6f, 3), CVec3(8, 12, 3), 0, Lit(0x00, Colour(0.6f, 0.35f, 0.2f))));
		parts.push_back(PlacePart(scene, CShapeGeometry::BOX, CVec3(2.2f, 0.1f, 2), CVec3(8, 9, 2.5f), 0, Lit(0x30, Colour(0.2f, 0.7f, 0.2f, 0.5f))));
		// A lit and an unlit box of one colour.
		parts.push_back(PlacePart(scene, CShapeGeometry::BOX, CVec3(1.2f, 1.2f, 1.2f), CVec3(4, 5, 1.2f), 30, Lit(0x00, Colour(0.8f, 0.8f, 0.8f))));
		parts.push_back(PlacePart(scene, CShapeGeometry::BOX, CVec3(1.2f, 1.2f, 1.2f), CVec3(18, 7, 1.2f), 30, Lit(0x00, Colour(0.8f, 0.8f, 0.8f), true)));
		// Spheres without and with a red specular colour.
		parts.push_back(PlacePart(scene, CShapeGeometry::SPHERE, CVec3(1.6f, 1.6f, 1.6f), CVec3(13, 9, 1.6f), 0, Lit(0x00, Colour(0.7f, 0.7f, 0.7f))));
		parts.push_back(
			PlacePart(scene, CShapeGeometry::SPHERE, CVec3(1.6f, 1.6f, 1.6f), CVec3(13, 14, 1.6f), 0, Lit(0x00, Colour(0.7f, 0.7f, 0.7f), false, CVec3(1, 0.2f, 0.2f))));
		for (const CObj<CStaticPart> &part : parts)
			ASSERT_TRUE(part);
		view->Draw(SortedRequest());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	SetMaterialTickSource(previous);
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {SORTED_REFERENCE, "sorted_parts_picture_actual.png", "MATERIALS_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NMaterialsPictureOverGlTest
