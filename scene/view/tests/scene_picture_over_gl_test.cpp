// A scene of 512 boxes and spheres (256 ground tiles and a 16 x 16 field of
// shapes) with a sun, its ambient and three point lights, drawn through a
// game view (the light pass: the sun's shadow map, then the parts lit per
// vertex under it) headless on EGL (llvmpipe) into a 320 x 240 frame,
// compared with the stored reference PNG; the same view
// saved and loaded draws the same picture. Skips where no EGL context can be
// made. With SCENE_PICTURE_WRITE=1 in the environment the reference is
// written again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_system.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/png_file.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/view/tests/data/scene_picture.png";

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

void BuildScene(CGameView *view)
{
	view->SetAmbient(CVec3(0.22f, 0.22f, 0.28f), CVec3(0.85f, 0.8f, 0.7f), CVec3(0.4f, 0.3f, -0.85f));
	CGScene *scene = view->GetScene();
	scene->AddPointLight(CVec3(35, 40, 5), 26, CVec3(1, 0.4f, 0.1f));
	scene->AddPointLight(CVec3(80, 50, 5), 24, CVec3(0.2f, 0.5f, 1));
	scene->AddPointLight(CVec3(55, 90, 5), 26, CVec3(0.3f, 1, 0.3f));
	// The ground: 16 x 16 flat tiles, so the point lights show on it per vertex.
	SFBTransform placement;
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(3.75f + x * 7.5f, 3.75f + y * 7.5f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(3.75f, 3.75f, 0.25f), placement, 0xFFB0A890u);
		}
	// A 16 x 16 field of boxes and spheres.
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
		{
			const float size = 0.8f + 0.6f * float((x * 7 + y * 3) % 5) / 4.0f;
			MakeFBTransformDegrees(&placement, CVec3(15.0f + x * 6.0f, 15.0f + y * 6.0f, size), (x * 37 + y * 11) % 90);
			const uint32_t colour = 0xFF000000u | (uint32_t(80 + x * 10) << 16) | (uint32_t(80 + y * 10) << 8) | uint32_t(200 - x * 5);
			if ((x + y) % 2)
				view->CreateShape(CShapeGeometry::SPHERE, CVec3(size, size, size), placement, colour);
			else
				view->CreateShape(CShapeGeometry::BOX, CVec3(size, size, size), placement, colour);
		}
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.6f, 0.75f, -0.55f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(5, -5, 55), dir);
	request.fovDegrees = 70;
	request.nearZ = 1;
	request.farZ = 400;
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

TEST(ScenePictureOverGl, GameViewDrawsTheReferencePicture)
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
	ASSERT_FALSE(NGfx::IsFixedFunctionOnly());
	ASSERT_TRUE(NGfx::HasVertexShader(VERTEX_PROGRAM_SHADOWED_LIT));

	CObj<CGameView> view = new CGameView;
	BuildScene(view);
	EXPECT_EQ(view->GetScene()->GetPartCount(), 512);
	view->Draw(Request());
	EXPECT_GT(view->GetScene()->GetDrawnCombinedParts(), 10);
	// Every part in view is solid and casts into the sun's shadow map.
	EXPECT_GE(view->GetScene()->GetShadowCasterParts(), view->GetScene()->GetDrawnParts());
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> first = Capture();
	ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));

	// The shadows are there: without them the ground behind the shapes is lit.
	{
		NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(1), NGlobal::STORE_KEEP);
		view->Draw(Request());
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> unshadowed = Capture();
		NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		ASSERT_EQ(unshadowed.size(), first.size());
		EXPECT_GT(CountDiffering(first, unshadowed), 300);
	}
	// Saved and loaded: the same picture.
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &view);
	}
	stream.Seek(0);
	CObj<CGameView> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	view = nullptr;
	loaded->Draw(Request());
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> again = Capture();
	ASSERT_EQ(again.size(), first.size());
	EXPECT_EQ(CountDiffering(first, again), 0);

	const char *write = std::getenv("SCENE_PICTURE_WRITE");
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
		NGfxTest::WritePng(std::string(ENGINE_BINARY_DIR) + "/scene_picture_actual.png", first, WIDTH, HEIGHT);
		ADD_FAILURE() << differing << " pixels differ from the reference; this frame is in scene_picture_actual.png";
	}

	// A vertex program number without a shader says so on the console, once.
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
	{
	}
	NGfx::SetVertexProgram(13, NGfx::VERTEX_FORMAT_FULL);
	const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL);
	ASSERT_NE(line, nullptr);
	EXPECT_NE(std::string(line).find("vertex program 13"), std::string::npos) << line;
	NGfx::SetVertexProgram(VERTEX_PROGRAM_SHADOWED_LIT, NGfx::VERTEX_FORMAT_FULL);
	NGfx::SetVertexProgram(13, NGfx::VERTEX_FORMAT_FULL);
	EXPECT_EQ(GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL), nullptr);

	loaded = nullptr;
	NGfx::ReleaseContextTargets();
	NGfx::ReleasePrograms();
	NGfx::ReleaseLayerResources();
	NGfx::ReleaseLayerManagedList();
	NGfx::Shutdown();
	NGfx::SetSystemOverride(nullptr);
}
