// A synthetic 16 x 16 terrain with a raised plateau whose border is a row
// of cliffs (straight pieces draped in the ground's own texture and
// weights, corner pieces of rock) and a road that bends, branches and ends, built by a
// terrain tracker with the terrain's features and drawn through a game view
// headless on EGL (llvmpipe) into a 320 x 240 frame; compared with the
// stored reference PNG. The road atlas is a made-up texture whose cells
// differ in shade, so the auto-tiled pieces show. Skips where no EGL
// context can be made. With FEATURES_PICTURE_WRITE=1 in the environment
// the reference is written again (and the test fails, so it is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/texture.h"
#include "gfx/texture_lock.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/material_factory.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/textures/color_texture.h"
#include "scene/view/game_view.h"
#include "terrain/features/crags_loader.h"
#include "terrain/features/patch_features.h"
#include "terrain/features/tests/feature_test_support.h"
#include "terrain/terrain_tracker.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_tile.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/terrain/features/tests/data/features_picture.png";
constexpr int32_t GRASS = 9701, SAND = 9702, ROAD = 9704;

NDb::SAdvMapTile *MakeTile(int32_t record, int32_t type, int32_t order, int32_t texture)
{
	NDb::SAdvMapTile *tile = NDb::GetOrCreate<NDb::SAdvMapTile>(record);
	tile->terrainType = type;
	tile->layerOrder = order;
	tile->texture = NDb::GetOrCreate<NDb::STexture>(texture);
	return tile;
}

// The road atlas: 8 x 8 cells of 16 texels, a sandy brown whose shade
// changes from cell to cell, with a darker rim on every cell.
class CAtlasTexture : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CAtlasTexture);

public:
	static constexpr int SIDE = 128;
	bool NeedUpdate() override { return false; }
	void Recalc() override
	{
		pValue = NGfx::MakeTexture(SIDE, SIDE, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
		if (!pValue)
			return;
		std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
		uint8_t *data = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
		if (data == nullptr)
			return;
		for (int y = 0; y < SIDE; ++y)
		{
			uint32_t *row = reinterpret_cast<uint32_t *>(data + size_t(y) * size_t(lock->GetPitch()));
			for (int x = 0; x < SIDE; ++x)
			{
				const int cell = (y / 16) * 8 + x / 16;
				const bool rim = x % 16 == 0 || y % 16 == 0;
				const float shade = (rim ? 0.55f : 0.8f) + 0.2f * float((cell * 37) % 11) / 10.0f;
				row[x] = NGfx::PackColor(CVec4(0.62f * shade, 0.45f * shade, 0.28f * shade, 1));
			}
		}
	}
};

CObjectBase *MakeLayerMaterial(const NRender::STerrainMaterialParams &params)
{
	SMaterialParams material;
	if (params.tileRecord == ROAD)
	{
		material.flags = static_cast<uint8_t>(params.kind);
		material.textures[0] = new CAtlasTexture;
		return MakeMaterial(material);
	}
	material.flags = static_cast<uint8_t>(params.kind & MATERIAL_KIND_MASK);
	material.valueC = static_cast<uint32_t>(params.layer);
	const CVec4 colour = params.tileRecord == GRASS ? CVec4(0.3f, 0.55f, 0.24f, 1) : CVec4(0.85f, 0.75f, 0.48f, 1);
	material.textures[0] = new CColorTexture(colour);
	return MakeMaterial(material);
}

// The drawing side: ground, terrain-textured cliffs and roads as static
// parts with their layer's material, each layer a little above the one
// before; the terrain's features through the feature builders.
class CFeatureMaker : public NRender::ITerrainObjectMaker
{
public:
	CFeatureMaker(CGameView *view, NRender::CCragsLoader *loader) : view(view), loader(loader) {}
	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *material, CPtrFuncBase<CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &) override
	{
		const NRender::STerrainMaterialParams &params = material->GetParams();
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(0, 0, 0.02f * float(params.layer)));
		CStaticPart *part = new CStaticPart(geometry, new CCFBTransform(placement), 0xFFFFFFFFu);
		part->SetMaterial(dynamic_cast<IMaterial *>(material->GetMaterial()));
		view->GetScene()->AddStaticPart(part);
		return part;
	}
	void AddPatchFeatures(const NRender::STerrainPatchBuild &build) override { NRender::BuildPatchFeatures(build, loader, view); }
	void AddLayerFeatures(const NRender::STerrainPatchBuild &build, const NRender::STerrainLayerBuild &layer) override
	{
		NRender::BuildLayerFeatures(build, layer, loader, nullptr);
	}

private:
	CGameView *view;
	NRender::CCragsLoader *loader;
};

// A piece over the tile as a 5 x 5 grid whose height follows the corners'
// relative levels, steepened in the middle of the tile; pieces meeting
// along an edge have the same vertices there.
CMeshData CornerPiece(const int high[4])
{
	CMeshData mesh;
	for (int j = 0; j <= 4; ++j)
		for (int i = 0; i <= 4; ++i)
		{
			const float fx = float(i) * 0.25f;
			const float fy = float(j) * 0.25f;
			const float t = float(high[0]) * (1 - fx) * (1 - fy) + float(high[1]) * fx * (1 - fy) + float(high[2]) * fx * fy +
				float(high[3]) * (1 - fx) * fy;
			const float s = std::clamp((t - 0.25f) * 2.0f, 0.0f, 1.0f);
			mesh.vertices.push_back(NFeatureTest::Vertex(2 * fx, 2 * fy, 2.0f * s * s * (3 - 2 * s)));
		}
	for (int j = 0; j < 4; ++j)
		for (int i = 0; i < 4; ++i)
		{
			const uint16_t a = uint16_t(5 * j + i);
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 1), uint16_t(a + 6)));
			mesh.triangles.push_back(STriangle(a, uint16_t(a + 6), uint16_t(a + 5)));
		}
	return mesh;
}

NRender::CCragsLoader *MakeLoader(IMaterial *terrain, IMaterial *rock)
{
	CObj<NRender::CTerrainMaterialChecker> checker = new NRender::CTerrainMaterialChecker(terrain);
	NRender::CCragsLoader *loader = new NRender::CCragsLoader;
	auto add = [&](int set, const CMeshData &mesh, IMaterial *material) {
		nstl::vector<SGeometryPart> parts(1, SGeometryPart());
		parts[0].mesh = new NFeatureTest::CMeshNode(mesh);
		parts[0].material = material;
		loader->AddVariant(set, parts, checker);
	};
	// The straight pieces are draped in the ground's texture, the corners are rock.
	const int straight[4] = {0, 0, 1, 1};
	add(0, CornerPiece(straight), terrain);
	const int threeHigh[4] = {0, 1, 1, 1};
	const int oneHigh[4] = {1, 0, 0, 0};
	add(1, CornerPiece(threeHigh), rock);
	add(2, CornerPiece(oneHigh), rock);
	return loader;
}

NVisit::STerrainInfo MakeMap()
{
	NVisit::STerrainInfo info;
	info.SetDefault(16, 16);
	info.FindOrAddLayer(MakeTile(GRASS, 0, 1, 9801));
	info.FindOrAddLayer(MakeTile(SAND, 1, 2, 9802));
	info.FindOrAddLayer(MakeTile(ROAD, 6, 3, 9804));
	for (NVisit::STerrainLayer &layer : info.layers)
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 16; ++x)
			{
				const int record = layer.pTile->GetRecordNumber();
				const bool sand = x + y < 7;
				const bool road = (y == 3 && x <= 7) || (x == 7 && y >= 3 && y <= 14) || (x == 3 && y >= 3 && y <= 6) ||
					(y == 11 && x >= 7 && x <= 9);
				layer.mask[y][x] = record == GRASS || (record == SAND && sand) || (record == ROAD && road) ? 255 : 0;
			}
	for (int y = 0; y <= 16; ++y)
		for (int x = 0; x <= 16; ++x)
		{
			const bool plateau = x >= 11 && y >= 6 && y <= 13;
			info.levels[y][x] = plateau ? 32 : 16;
			info.heights[y][x] = float(info.levels[y][x]) * 0.125f + 0.4f * std::sin(float(x) * 0.5f) * std::cos(float(y) * 0.4f);
		}
	return info;
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.55f, 0.45f, -0.7f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(4, 2, 16), dir);
	request.fovDegrees = 60;
	request.nearZ = 1;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF406080u;
	return request;
}
} // namespace

TEST(FeaturesPictureOverGl, CliffsAndARoadDrawTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NRender::SetTerrainMaterialMaker(&MakeLayerMaterial);
	std::vector<uint32_t> frame;
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.5f, 0.35f, -0.8f));
		SMaterialParams rockParams;
		rockParams.textures[0] = new CColorTexture(CVec4(0.5f, 0.47f, 0.44f, 1));
		CObj<IMaterial> rock = MakeMaterial(rockParams);
		CObj<IMaterial> terrain = NFeatureTest::MakeMaterial(false);
		CObj<NRender::CCragsLoader> loader = MakeLoader(terrain, rock);
		CFeatureMaker maker(view, loader);
		CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(MakeMap()), &maker);
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 2; ++column)
				tracker->MarkPatchDirty(column, row);
		EXPECT_EQ(tracker->Update(), 4);
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}
	InstallMaterialFactory();
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "features_picture_actual.png", "FEATURES_PICTURE_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
