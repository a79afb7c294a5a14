// A synthetic 16 x 16 terrain (grass, a sand bay, a raised plateau with a
// cliff step and rolling hills) built by a terrain tracker and drawn through
// a game view headless on EGL (llvmpipe) into a 320 x 240 frame, lit per
// vertex by the ground's own normals; compared with the stored reference PNG.
// Each layer's ground is drawn in a colour chosen by its tile record, a
// little above the layer before it. Skips where no EGL context can be made.
// With TERRAIN_PICTURE_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>
#include <zlib.h>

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
#include "gfx/tests/gl/headless_gl_system.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/png_file.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "terrain/terrain_tracker.h"
#include "terrain/tests/terrain_test_support.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/terrain/tests/data/terrain_picture.png";

bool ReadPng(const std::string &path, std::vector<uint32_t> *pixels)
{
	std::FILE *file = std::fopen(path.c_str(), "rb");
	if (!file)
		return false;
	std::vector<uint8_t> bytes;
	uint8_t buffer[65536];
	for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
		bytes.insert(bytes.end(), buffer, buffer + n);
	std::fclose(file);
	auto get32 = [&](size_t at) { return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3]; };
	std::vector<uint8_t> packed;
	for (size_t at = 8; at + 12 <= bytes.size();)
	{
		const uint32_t length = get32(at);
		if (at + 12 + length > bytes.size())
			return false;
		const std::string type(reinterpret_cast<const char *>(&bytes[at + 4]), 4);
		if (type == "IHDR" && (get32(at + 8) != WIDTH || get32(at + 12) != HEIGHT || bytes[at + 16] != 8 || bytes[at + 17] != 2))
			return false;
		if (type == "IDAT")
			packed.insert(packed.end(), bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + length));
		at += 12 + length;
	}
	std::vector<uint8_t> raw(size_t(HEIGHT) * (1 + WIDTH * 3));
	uLongf rawSize = uLongf(raw.size());
	if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK || rawSize != raw.size())
		return false;
	pixels->assign(size_t(WIDTH) * HEIGHT, 0);
	for (int y = 0; y < HEIGHT; ++y)
	{
		const uint8_t *row = &raw[size_t(y) * (1 + WIDTH * 3)];
		if (row[0] != 0)
			return false;
		for (int x = 0; x < WIDTH; ++x)
			(*pixels)[y * WIDTH + x] = 0xFF000000u | (uint32_t(row[1 + x * 3]) << 16) | (uint32_t(row[2 + x * 3]) << 8) | row[3 + x * 3];
	}
	return true;
}

// Pixels whose channels differ by more than 8 (llvmpipe's rounding may move a few).
int CountDiffering(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
	int count = 0;
	for (size_t i = 0; i < a.size(); ++i)
		for (int shift = 0; shift < 24; shift += 8)
			if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 8)
			{
				++count;
				break;
			}
	return count;
}

// The drawing side for the picture: every ground mesh becomes a static part
// of the game view in its layer's colour, raised a little per layer order so
// that layers over one another do not fight for depth.
class CGameViewMaker : public NRender::ITerrainObjectMaker
{
public:
	explicit CGameViewMaker(CGameView *view) : view(view) {}
	CObjectBase *CreatePatchObject(NRender::CTerrainMaterialCreator *material, CPtrFuncBase<CObjectInfo> *geometry,
		const NRender::STerrainObjectOptions &) override
	{
		const NRender::STerrainMaterialParams &params = material->GetParams();
		const uint32_t colour = params.tileRecord == 9501 ? 0xFF4C8C3Cu : (params.tileRecord == 9502 ? 0xFFD8C07Au : 0xFF8A7F74u);
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(0, 0, 0.02f * float(params.layer)));
		CStaticPart *part = new CStaticPart(geometry, new CCFBTransform(placement), colour);
		view->GetScene()->AddStaticPart(part);
		return part;
	}

private:
	CGameView *view;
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

std::vector<uint32_t> Capture()
{
	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	std::vector<uint32_t> pixels;
	if (image.GetSizeX() != WIDTH || image.GetSizeY() != HEIGHT)
		return pixels;
	for (int y = 0; y < HEIGHT; ++y)
		for (int x = 0; x < WIDTH; ++x)
			pixels.push_back(image[y][x] | 0xFF000000u);
	return pixels;
}
} // namespace

TEST(TerrainPictureOverGl, ASyntheticMapDrawsTheReferencePicture)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("320x240");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	NGlobal::SetVar("gfx_tnl_mode", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	NGfx::RestoreLayerResources();
	NGfx::InitRenderStates();
	NGfx::ReapplyRenderStates();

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
		// Three ground layers in each of four patches.
		EXPECT_EQ(view->GetScene()->GetPartCount(), 12);
		view->Draw(Request());
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		first = Capture();
		ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));
	}

	const char *write = std::getenv("TERRAIN_PICTURE_WRITE");
	std::vector<uint32_t> reference;
	if ((write != nullptr && std::string(write) == "1") || !ReadPng(REFERENCE, &reference))
	{
		ASSERT_TRUE(NGfxTest::WritePng(REFERENCE, first, WIDTH, HEIGHT));
		FAIL() << "reference picture written to " << REFERENCE << "; look at it and run again";
	}
	const int differing = CountDiffering(first, reference);
	// At most 0.5 % of the pixels may differ by more than 8 in a channel.
	if (differing > WIDTH * HEIGHT / 200)
	{
		NGfxTest::WritePng(std::string(ENGINE_BINARY_DIR) + "/terrain_picture_actual.png", first, WIDTH, HEIGHT);
		ADD_FAILURE() << differing << " pixels differ from the reference; this frame is in terrain_picture_actual.png";
	}

	NGfx::ReleaseContextTargets();
	NGfx::ReleasePrograms();
	NGfx::ReleaseLayerResources();
	NGfx::ReleaseLayerManagedList();
	NGfx::Shutdown();
	NGfx::SetSystemOverride(nullptr);
}
