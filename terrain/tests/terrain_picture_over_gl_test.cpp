// A synthetic 16 x 16 terrain (grass, a sand bay, a raised plateau with a
// cliff step and rolling hills) built by a terrain tracker and drawn through
// a game view headless on EGL (llvmpipe) into a 320 x 240 frame, lit per
// vertex by the ground's own normals under the sun's shadow map; compared
// with the stored reference PNG. Each layer's ground is drawn with its
// terrain material (the layer's passes in its layer order), whose texture
// stands in a colour chosen by its tile record, a little above the layer
// before it. Skips where no EGL context can be made.
// With TERRAIN_PICTURE_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "scene/textures/color_texture.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/terrain_tracker.h"
#include "terrain/tests/terrain_test_support.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/terrain/tests/data/terrain_picture.png";

// The layer materials of the picture: the factory's terrain materials of
// the tiles' parameters, with a colour of the tile record for the texture
// (the synthetic tiles' texture records have no files).
CObjectBase *MakeColouredLayer(const NRender::STerrainMaterialParams &params)
{
	const CVec4 colour = params.tileRecord == 9501 ? CVec4(0.3f, 0.55f, 0.24f, 1) : (params.tileRecord == 9502 ? CVec4(0.85f, 0.75f, 0.48f, 1) : CVec4(0.54f, 0.5f, 0.45f, 1));
	SMaterialParams material;
	material.flags = static_cast<uint8_t>(params.kind & MATERIAL_KIND_MASK);
	material.valueC = static_cast<uint32_t>(params.layer);
	material.textures[0] = new CColorTexture(colour);
	return MakeMaterial(material);
}

// The drawing side for the picture: every ground mesh becomes a static part
// of the game view drawn with its layer's material, raised a little per
// layer order so that layers over one another do not fight for depth (or
// laid at one place, as the game lays them).
class CGameViewMaker : public NRender::ITerrainObjectMaker
{
public:
	explicit CGameViewMaker(CGameView *view, float raise = 0.02f) : view(view), raise(raise) {}
	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *material, CPtrFuncBase<CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &) override
	{
		const NRender::STerrainMaterialParams &params = material->GetParams();
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(0, 0, raise * float(params.layer)));
		CStaticPart *part = new CStaticPart(geometry, new CCFBTransform(placement), 0xFFFFFFFFu);
		part->SetMaterial(dynamic_cast<IMaterial *>(material->GetMaterial()));
		view->GetScene()->AddStaticPart(part);
		return part;
	}

private:
	CGameView *view;
	float raise;
};

NVisit::STerrainInfo MakeMap()
{
	NVisit::STerrainInfo info;
	info.SetDefault(16, 16);
	info.FindOrAddLayer(NTerrainTest::MakeTile(9501, 0, 1, 9601)); // grass
	info.FindOrAddLayer(NTerrainTest::MakeTile(9502, 1, 2, 9602)); // sand
	info.FindOrAddLayer(NTerrainTest::MakeTile(9503, 4, 3, 9603)); // rock
	for (NVisit::STerrainLayer &layer : info.layers)
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 16; ++x)
			{
				const int record = layer.pTile->GetRecordNumber();
				const bool sand = x + y < 9;
				const bool rock = x >= 10 && y >= 9;
				layer.mask[y][x] = record == 9501 || (record == 9502 && sand) || (record == 9503 && rock) ? 255 : 0;
			}
	for (int y = 0; y <= 16; ++y)
		for (int x = 0; x <= 16; ++x)
		{
			const bool plateau = x >= 11 && y >= 10;
			info.levels[y][x] = plateau ? 32 : 16;
			info.heights[y][x] = float(info.levels[y][x]) * 0.125f + 1.2f * std::sin(float(x) * 0.6f) * std::cos(float(y) * 0.45f);
		}
	return info;
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.5f, 0.62f, -0.6f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(4, 0, 19), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF406080u;
	return request;
}

} // namespace

TEST(TerrainPictureOverGl, ASyntheticMapDrawsTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	// The layers' materials are made as the creators are, through the maker.
	NRender::SetTerrainMaterialMaker(&MakeColouredLayer);
	std::vector<uint32_t> first;
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.5f, 0.35f, -0.8f));
		CGameViewMaker maker(view);
		CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(MakeMap()), &maker);
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 2; ++column)
				tracker->MarkPatchDirty(column, row);
		EXPECT_EQ(tracker->Update(), 4);
		// Three ground layers in each of four patches, each with its terrain material.
		EXPECT_EQ(view->GetScene()->GetPartCount(), 12);
		for (int32_t tile : {9501, 9502, 9503})
		{
			auto *layer = dynamic_cast<CTerrainMaterial *>(NRender::GetTerrainMaterialCreator(tile)->GetMaterial());
			ASSERT_NE(layer, nullptr) << tile;
			EXPECT_EQ(layer->GetLayer(), tile - 9500);
		}
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		first = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));
	}

	InstallMaterialFactory();
	EXPECT_TRUE(NGfxTest::MatchesReference(first, {REFERENCE, "terrain_picture_actual.png", "TERRAIN_PICTURE_WRITE", WIDTH, HEIGHT}));

	NGfxTest::CloseHeadlessGlDevice();
}

// Where the ground's layers blend over one another at one place (as the game
// lays them), the fog of war darkens a pixel once, not once per layer: under
// a wholly unexplored grid of strength 0.5 every ground pixel keeps half of
// its light, and the sky around keeps all of it.
TEST(TerrainPictureOverGl, TheFogOfWarDarkensAPixelOnceHoweverManyLayersBlendThere)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NRender::SetTerrainMaterialMaker(&MakeColouredLayer);
	auto draw = [](bool fogged) {
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.5f, 0.35f, -0.8f));
		view->SetFogSwitch(1);
		CGameViewMaker maker(view, 0.0f);
		CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(MakeMap()), &maker);
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 2; ++column)
				tracker->MarkPatchDirty(column, row);
		EXPECT_EQ(tracker->Update(), 4);
		if (fogged)
		{
			// The grid of a 16 x 16 map: 17 x 17 corners, none explored.
			CArray2D<uint8_t> unexplored(17, 17);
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
	ASSERT_EQ(clear.size(), size_t(WIDTH * HEIGHT));
	ASSERT_EQ(fogged.size(), clear.size());
	const uint32_t sky = clear[0];
	int ground = 0, wrong = 0;
	for (size_t i = 0; i < clear.size(); ++i)
	{
		if (clear[i] == sky)
		{
			wrong += fogged[i] != sky;
			continue;
		}
		++ground;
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
	EXPECT_GT(ground, WIDTH * HEIGHT / 2);
	EXPECT_EQ(wrong, 0) << "of " << ground << " ground pixels";
	InstallMaterialFactory();
	NGfxTest::CloseHeadlessGlDevice();
}
