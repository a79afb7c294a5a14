// A synthetic 16 x 16 map with a lake, drawn headless on EGL (llvmpipe) into
// a 320 x 240 frame and compared with the stored reference PNG: the ground
// of a terrain tracker, the water of each patch (animated water material,
// transparent by depth), the surf strips along the lake's straight shores
// (surf material), three trees whose crowns lean in a steady full wind while
// their trunks stand, and two birds at flight height. Skips where no EGL
// context can be made.
// With MAP_AMBIENCE_PICTURE_WRITE=1 in the environment the reference is
// written again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/frame.h"
#include "gfx/mesh_data.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "render/materials/material_factory.h"
#include "render/materials/water_materials.h"
#include "scene/textures/color_texture.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/birds.h"
#include "terrain/ambience/wind_affected_mesh.h"
#include "terrain/terrain_tracker.h"
#include "terrain/tests/terrain_test_support.h"
#include "terrain/water/surf_geometry_patch.h"
#include "terrain/water/water_geometry_patch.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int SIDE = 16;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/terrain/ambience/tests/data/map_ambience_picture.png";

CObjectBase *MakeGrassLayer(const NRender::STerrainMaterialParams &params)
{
	SMaterialParams material;
	material.flags = static_cast<uint8_t>(params.kind & MATERIAL_KIND_MASK);
	material.valueC = static_cast<uint32_t>(params.layer);
	material.textures[0] = new CColorTexture(CVec4(0.36f, 0.52f, 0.25f, 1));
	return MakeMaterial(material);
}

class CGameViewMaker : public NRender::ITerrainObjectMaker
{
public:
	explicit CGameViewMaker(CGameView *view) : view(view) {}
	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *material, CPtrFuncBase<CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &) override
	{
		CStaticPart *part = new CStaticPart(geometry, new CCFBTransform(SFBTransform()), 0xFFFFFFFFu);
		part->SetMaterial(dynamic_cast<IMaterial *>(material->GetMaterial()));
		view->GetScene()->AddStaticPart(part);
		return part;
	}

private:
	CGameView *view;
};

// Corner levels: the lake's floor at 0 with a shelf at 8 along its west
// shore, the land at 16; a bay reaches out of its north-east corner.
uint8_t LevelAt(int x, int y)
{
	const bool floor = (x >= 4 && x <= 9 && y >= 5 && y <= 10) || (x == 10 && y == 10);
	const bool shelf = x == 3 && y >= 5 && y <= 10;
	return floor ? 0 : (shelf ? 8 : 16);
}

NVisit::STerrainInfo MakeMap()
{
	NVisit::STerrainInfo info;
	info.SetDefault(SIDE, SIDE);
	info.FindOrAddLayer(NTerrainTest::MakeTile(9511, 0, 1, 9611));
	for (int y = 0; y < SIDE; ++y)
		for (int x = 0; x < SIDE; ++x)
			info.layers[0].mask[y][x] = 255;
	for (int y = 0; y <= SIDE; ++y)
		for (int x = 0; x <= SIDE; ++x)
		{
			info.levels[y][x] = LevelAt(x, y);
			info.heights[y][x] = float(info.levels[y][x]) * 0.125f + 0.15f * std::sin(float(x) * 0.9f) * std::cos(float(y) * 0.7f);
		}
	return info;
}

// The water depth of a patch's corners as the tracker computes it from the levels.
CArray2D<uint8_t> PatchDepths(const NVisit::STerrainInfo &info, int x0, int y0)
{
	CArray2D<uint8_t> depths(9, 9);
	for (int i = 0; i <= 8; ++i)
		for (int j = 0; j <= 8; ++j)
		{
			const int level = info.levels[std::min(y0 + i, SIDE)][std::min(x0 + j, SIDE)];
			depths[i][j] = level < 16 ? uint8_t(std::clamp<long>(std::lround(float(16 - level) * 15.9375f), 0, 255)) : 0;
		}
	return depths;
}

// A mesh made once from a list of triangles with one normal each.
class CFixedMesh : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CFixedMesh);

public:
	CFixedMesh() = default;
	explicit CFixedMesh(const std::vector<CVec3> &corners) : corners(corners) {}
	void Recalc() override
	{
		pValue = new CObjectInfo;
		CMeshData mesh;
		for (size_t i = 0; i + 2 < corners.size(); i += 3)
		{
			CVec3 normal = Cross(corners[i + 1] - corners[i], corners[i + 2] - corners[i]);
			Normalize(&normal);
			for (size_t k = 0; k < 3; ++k)
			{
				SMeshVertex vertex;
				vertex.position = corners[i + k];
				vertex.normal = normal;
				mesh.vertices.push_back(vertex);
			}
			mesh.triangles.push_back(STriangle(uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)));
		}
		mesh.Build(pValue, false);
	}

private:
	std::vector<CVec3> corners;
};

// A square pyramid (both sides drawn) from a base half-size at z0 up to a tip at z1.
std::vector<CVec3> Pyramid(float half, float z0, float z1)
{
	const CVec3 base[4] = {CVec3(-half, -half, z0), CVec3(half, -half, z0), CVec3(half, half, z0), CVec3(-half, half, z0)};
	const CVec3 tip(0, 0, z1);
	std::vector<CVec3> corners;
	for (int k = 0; k < 4; ++k)
	{
		const CVec3 a = base[k], b = base[(k + 1) % 4];
		corners.insert(corners.end(), {a, b, tip, b, a, tip});
	}
	return corners;
}

NGScene::SGeometryPart Part(CGameView *view, const std::vector<CVec3> &corners, const CVec4 &colour, uint8_t sways)
{
	NGScene::SGeometryPart part;
	part.mesh = new CFixedMesh(corners);
	part.material = view->GetColorMaterial(colour);
	part.skinned = 0;
	part.secondFlag = sways;
	return part;
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.0f, 0.72f, -0.7f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(15, -6, 22), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 200;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF7090B0u;
	return request;
}
} // namespace

TEST(MapAmbiencePictureOverGl, WaterSurfSwayingTreesAndBirdsDrawTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NRender::SetTerrainMaterialMaker(&MakeGrassLayer);
	SeedRandomLCG(4242);
	std::vector<uint32_t> frame;
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.3f, 0.3f, 0.35f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.45f, 0.3f, -0.85f));
		CObj<CCTime> clock = new CCTime(10000);
		std::vector<CObj<CObjectBase>> kept;

		// The ground.
		const NVisit::STerrainInfo info = MakeMap();
		CGameViewMaker maker(view);
		CObj<NRender::CTerrainTracker> tracker = new NRender::CTerrainTracker(new NVisit::CCTerrainInfo(info), &maker);
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 2; ++column)
				tracker->MarkPatchDirty(column, row);
		EXPECT_EQ(tracker->Update(), 4);

		// Water and surf of every patch, as a patch build makes them.
		CObj<CAnimWaterMaterial> water = new CAnimWaterMaterial(new CColorTexture(CVec4(0.15f, 0.35f, 0.6f, 1)),
			new CColorTexture(CVec4(0.5f, 0.7f, 0.9f, 1)), 0, clock, 0);
		CObj<CSurfMaterial> surf = new CSurfMaterial(new CColorTexture(CVec4(0.95f, 0.97f, 1, 0.45f)), new CColorTexture(CVec4(0.9f, 0.95f, 1, 1)), 1, clock);
		CArray2D<uint8_t> secondary(SIDE, SIDE);
		secondary.FillEvery(0);
		int surfTriangles = 0;
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 2; ++column)
			{
				const CArray2D<uint8_t> depths = PatchDepths(info, 8 * column, 8 * row);
				CObj<NRender::CWaterGeometryPatch> waterPatch =
					new NRender::CWaterGeometryPatch(8 * column, 8 * row, 8, 8, info.heights, depths, secondary);
				CObj<NRender::CSurfGeometryPatch> surfPatch =
					new NRender::CSurfGeometryPatch(8 * column, 8 * row, 8, 8, info.heights, info.levels, depths);
				surfTriangles += int(surfPatch->GetValue()->triangles.size());
				for (auto [geometry, material] : {std::pair<CPtrFuncBase<CObjectInfo> *, IMaterial *>{waterPatch, water},
						 std::pair<CPtrFuncBase<CObjectInfo> *, IMaterial *>{surfPatch, surf}})
				{
					CStaticPart *part = new CStaticPart(geometry, new CCFBTransform(SFBTransform()), 0xFFFFFFFFu);
					part->SetMaterial(material);
					view->GetScene()->AddStaticPart(part);
					kept.push_back(part);
				}
			}
		// The shelf's straight shores carry surf.
		EXPECT_GT(surfTriangles, 0);

		// Trees in a full wind blowing towards +x: the crowns lean, the trunks stand.
		NDb::SWind *record = NDb::GetOrCreate<NDb::SWind>(9801);
		record->direction = 0;
		CArray2D<uint8_t> map(4, 4);
		map.FillEvery(255);
		CObj<NRender::CWindHolder> wind = new NRender::CWindHolder(record, map);
		NRender::SWindMeshArgs args;
		args.holder = wind;
		args.view = view;
		args.windParameter = 0.6f;
		args.clock = clock;
		for (const CVec2 &place : {CVec2(25, 9), CVec2(27, 15), CVec2(23, 23)})
		{
			nstl::vector<NGScene::SGeometryPart> parts;
			parts.push_back(Part(view, Pyramid(0.3f, 0.0f, 2.4f), CVec4(0.7f, 0.45f, 0.2f, 1), 0));
			parts.push_back(Part(view, Pyramid(0.9f, 1.6f, 5.0f), CVec4(0.3f, 0.8f, 0.3f, 1), 1));
			SFBTransform placement;
			MakeFBTransformPos(&placement, CVec3(place.x, place.y, info.heights[int(place.y / 2)][int(place.x / 2)]));
			CObj<NRender::CWindAffectedMesh> tree = NRender::CreateWindAffectedMesh(args, parts, placement);
			ASSERT_NE(tree->GetTransformer(), nullptr);
			ASSERT_NE(tree->GetStillObject(), nullptr);
			kept.push_back(tree.GetPtr());
		}

		// Two birds at their flight height over the map, flown on a little.
		// Their wings face the sky (and the camera): the view culls faces turned away.
		std::vector<CVec3> wings = {CVec3(-1.2f, -0.5f, 0), CVec3(0, -0.2f, 0), CVec3(0, 0.4f, 0), CVec3(0, -0.2f, 0), CVec3(1.2f, -0.5f, 0), CVec3(0, 0.4f, 0)};
		for (int i = 0; i < 2; ++i)
		{
			CObj<NRender::CBirdsPlacer> placer = new NRender::CBirdsPlacer(2.0f * SIDE, 2.0f * SIDE, clock, 0.002f, 9.0f);
			nstl::vector<NGScene::SGeometryPart> parts;
			parts.push_back(Part(view, wings, CVec4(0.15f, 0.12f, 0.1f, 1), 0));
			SFixedPlacement placement;
			placement.value = placer->GetValue();
			placement.node = placer;
			kept.push_back(view->CreateAnimatedObject(parts, placement, SObjectBound(), nullptr, SCreateInfo(), nullptr));
			kept.push_back(placer.GetPtr());
		}
		clock->SetValue(11000);
		clock->IncrementVersion();
		AdvanceFrameRing();

		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	}

	InstallMaterialFactory();
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE.c_str(), "map_ambience_picture_actual.png", "MAP_AMBIENCE_PICTURE_WRITE", WIDTH, HEIGHT}));

	NGfxTest::CloseHeadlessGlDevice();
}
