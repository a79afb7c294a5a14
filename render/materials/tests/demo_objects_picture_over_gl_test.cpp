// Objects made by a game view from the demo records drawn with their
// records' materials headless on EGL (llvmpipe) into a 320 x 240 frame,
// compared with the stored reference PNG: rocks of the demo model (its
// material record names the grass texture), ground drawn with the
// terrain-textured material (3759) and a pool with the shores' animated
// water (5603). Skips where no EGL context can be made. With
// DEMO_OBJECTS_PICTURE_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/generic_material.h"
#include "render/materials/material_setup.h"
#include "scene/records/model_records.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"

LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/render/materials/tests/data/demo_objects_picture.png";
constexpr int32_t ROCK_MODEL = 4401;
constexpr int32_t TERRAIN_TEXTURED = 3759;
constexpr int32_t SHORE_WATER = 5603;

uint32_t FixedTicks() { return 600; }

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.5f, 0.75f, -0.45f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(-1, -5, 9), dir);
	request.fovDegrees = 70;
	request.nearZ = 0.5f;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF406080u;
	return request;
}

void Shape(CGameView *view, const CVec3 &size, const CVec3 &at, IMaterial *material)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, at);
	view->CreateShape(CShapeGeometry::BOX, size, placement, 0xFFFFFFFFu)->SetMaterial(material);
}
} // namespace

TEST(DemoObjectsPictureOverGl, RecordMadePartsDrawWithTheirMaterials)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
	ASSERT_NE(NDb::Get<NDb::SModel>(ROCK_MODEL), nullptr) << "demo.gdb was not loaded";
	NDb::PostLoadAll();
	const TTickSource previous = SetMaterialTickSource(&FixedTicks);

	std::vector<uint32_t> frame;
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.45f, 0.3f, -0.85f));
		CObj<IMaterial> ground = view->GetMaterial(NDb::Get<NDb::SMaterial>(TERRAIN_TEXTURED));
		CObj<IMaterial> water = view->GetMaterial(NDb::Get<NDb::SMaterial>(SHORE_WATER));
		ASSERT_TRUE(IsValid(ground));
		ASSERT_TRUE(IsValid(water));
		for (int y = 0; y < 3; ++y)
			for (int x = 0; x < 3; ++x)
				Shape(view, CVec3(2, 2, 0.25f), CVec3(2.0f + 4.0f * x, 2.0f + 4.0f * y, -0.25f), ground);
		Shape(view, CVec3(2, 1.5f, 0.05f), CVec3(8.5f, 9, 0.05f), water);

		// Rocks of the demo model: their parts carry the record's material.
		nstl::vector<SGeometryPart> parts;
		view->CreateGeometryParts(NDb::Get<NDb::SModel>(ROCK_MODEL), &parts, 0, 0);
		ASSERT_FALSE(parts.empty());
		for (const SGeometryPart &part : parts)
			EXPECT_NE(dynamic_cast<CGenericMaterial *>(part.material.GetPtr()), nullptr);
		std::vector<CObj<CObjectBase>> rocks;
		const CVec3 places[] = {CVec3(4, 5, 0), CVec3(7, 8, 0), CVec3(3, 9, 0), CVec3(10, 4, 0)};
		for (const CVec3 &at : places)
		{
			SFixedPlacement fixed;
			MakeFBTransformPos(&fixed.value, at);
			rocks.push_back(view->CreateAnimatedObject(parts, fixed, SObjectBound(), nullptr, SCreateInfo(), nullptr));
			ASSERT_TRUE(rocks.back());
		}
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	SetMaterialTickSource(previous);
	GetFileTextureShare().Clear();
	NDb::ClearCache();
	NDataStorage::Shutdown();
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "demo_objects_picture_actual.png", "DEMO_OBJECTS_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
