// Textures loaded by record through the texture cache from ImageMagick-made
// DDS files (DXT1, DXT5 with alpha, 32-bit with mips, a tiled pattern) and
// the missing-texture pattern, drawn as quads headless on EGL (llvmpipe)
// into a 320 x 240 frame and compared with the stored reference PNG (read
// back by ImageMagick). Skips where no EGL context can be made. With
// TEXTURE_PICTURE_WRITE=1 in the environment the reference is written again
// (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/png_file.h"
#include "scene/textures/file_texture.h"
#include "scene/textures/tests/dds_test_files.h"

using namespace NGfxDevice;
using namespace NGScene;
namespace fs = std::filesystem;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/textures/tests/data/textured_quads.png";

// The reference as A8R8G8B8 pixels, decoded by ImageMagick.
bool ReadReference(const fs::path &scratch, std::vector<uint32_t> *pixels)
{
	const fs::path raw = scratch / "reference.rgb";
	if (!fs::exists(REFERENCE) || !NDDSTest::Convert(REFERENCE + " -depth 8 rgb:" + raw.string()))
		return false;
	const std::vector<uint8_t> bytes = NDDSTest::ReadFile(raw);
	if (bytes.size() != size_t(WIDTH) * HEIGHT * 3)
		return false;
	pixels->resize(size_t(WIDTH) * HEIGHT);
	for (size_t i = 0; i < pixels->size(); ++i)
		(*pixels)[i] = 0xFF000000u | uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
	return true;
}

// Pixels whose channels differ by more than 8.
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

struct STextureFile
{
	int32_t record;
	const char *name;
	const char *convert; // ImageMagick's source and options; null: no file
};
const STextureFile FILES[] = {
	{1, "swirl_dxt1.dds", "-size 64x64 gradient:yellow-navy -swirl 160 -define dds:compression=dxt1"},
	{2, "glass_dxt5.dds",
		"-size 64x64 radial-gradient:white-firebrick \\( -size 64x64 gradient:white-black \\) -alpha off -compose copy_opacity -composite "
		"-define dds:compression=dxt5"},
	{3, "bricks_plain.dds", "-size 64x64 pattern:bricks -fill seagreen -opaque black -alpha on -define dds:compression=none"},
	{4, "absent.dds", nullptr},
	{5, "hexagons_plain.dds", "-size 128x64 pattern:hexagons -fill darkorange -opaque black -alpha on -define dds:compression=none"},
};
} // namespace

TEST(TexturedQuadsOverGl, TexturesByRecordDrawTheReferencePicture)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("320x240");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	const fs::path folder = fs::temp_directory_path() / ("textured_quads_" + std::to_string(getpid()));
	fs::create_directories(folder);
	NDb::ClearCache();
	for (const STextureFile &file : FILES)
	{
		if (file.convert != nullptr)
		{
			ASSERT_TRUE(NDDSTest::Convert(std::string(file.convert) + " " + (folder / file.name).string())) << file.name;
		}
		NDb::GetOrCreate<NDb::STexture>(file.record)->FileName = file.name;
	}
	ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str()));

	NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	NGfx::RestoreLayerResources();
	NGfx::InitRenderStates();
	NGfx::ReapplyRenderStates();

	std::vector<CObj<CFileTexture>> loaders;
	for (const STextureFile &file : FILES)
		loaders.push_back(GetTextureLoader(NDb::Get<NDb::STexture>(file.record)));
	{
		NGfx::SRenderContext context;
		context.SetCullMode(NGfx::CULLING_NONE);
		NGfx::ClearTarget(context, 0xFF303840u);
		NGfx::C2DQuadsRenderer renderer(context, CVec2(WIDTH, HEIGHT), NGfx::QUADS_TEXTURE);
		for (int i = 0; i < 4; ++i)
		{
			NGfx::CTexture *texture = loaders[size_t(i)]->GetValue();
			ASSERT_NE(texture, nullptr);
			const float left = 12.0f + float(i) * 76.0f;
			renderer.AddRect(CTRect<float>(left, 12, left + 68, 80), texture,
				CTRect<float>(0, 0, float(texture->GetWidth()), float(texture->GetHeight())), 0xFFFFFFFFu, 0);
		}
		// The tiled pattern on a trapezoid, as a floor seen at an angle.
		NGfx::CTexture *floor = loaders[4]->GetValue();
		const CVec2 corners[4] = {CVec2(100, 100), CVec2(220, 100), CVec2(300, 228), CVec2(20, 228)};
		const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
		renderer.AddFreeQuad(corners, colours, floor, CTRect<float>(0, 0, 128, 64), 0);
	}
	// The one texture whose file is absent says so; nothing else may.
	int missing = 0;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		if (std::string(line).find("absent.dds missing") != std::string::npos)
			++missing;
		else
			ADD_FAILURE() << line;
	EXPECT_EQ(missing, 1);
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());

	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	ASSERT_EQ(image.GetSizeX(), WIDTH);
	ASSERT_EQ(image.GetSizeY(), HEIGHT);
	std::vector<uint32_t> frame;
	for (int y = 0; y < HEIGHT; ++y)
		for (int x = 0; x < WIDTH; ++x)
			frame.push_back(image[y][x] | 0xFF000000u);

	const char *write = std::getenv("TEXTURE_PICTURE_WRITE");
	std::vector<uint32_t> reference;
	if ((write != nullptr && std::string(write) == "1") || !ReadReference(folder, &reference))
	{
		fs::create_directories(fs::path(REFERENCE).parent_path());
		ASSERT_TRUE(NGfxTest::WritePng(REFERENCE, frame, WIDTH, HEIGHT));
		ADD_FAILURE() << "reference picture written to " << REFERENCE << "; look at it and run again";
	}
	else
	{
		const int differing = CountDiffering(frame, reference);
		// At most 0.5 % of the pixels may differ by more than 8 in a channel.
		if (differing > WIDTH * HEIGHT / 200)
		{
			NGfxTest::WritePng(std::string(ENGINE_BINARY_DIR) + "/textured_quads_actual.png", frame, WIDTH, HEIGHT);
			ADD_FAILURE() << differing << " pixels differ from the reference; this frame is in textured_quads_actual.png";
		}
	}

	loaders.clear();
	GetFileTextureShare().Clear();
	NDataStorage::Shutdown();
	NDb::ClearCache();
	fs::remove_all(folder);
	NGfxTest::CloseHeadlessGlDevice();
}
