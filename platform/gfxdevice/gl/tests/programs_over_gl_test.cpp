// The numbered programs of the OpenGL backend drawn through the graphics
// device code, headless: which programs start-up makes, the 2D quads in
// every blend mode, the device effects, and the same frame drawn with the
// programs, with pixel programs over the fixed-function vertex stage and
// with the fixed-function stages alone. Expected pixels are computed here
// from the formulas; the three frames are also compared by ImageMagick
// where it is installed. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/device_effects.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"
#include "gfx/render_context.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/transform_stack.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/gl_fixed_function.h"
#include "platform/gfxdevice/gl/gl_programs.h"

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr uint32_t BACKGROUND = 0xFF204080u;
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t BLUE = 0xFF0000FFu;

// How the device is started.
enum EPath
{
	// Vertex and pixel programs.
	PATH_PROGRAMS,
	// Pixel programs over the fixed-function vertex stage (gfx_tnl_mode 1).
	PATH_PIXEL_PROGRAMS_ONLY,
	// The fixed-function stages alone (gfx_nopixelshaders 1).
	PATH_FIXED_FUNCTION,
};

int Channel(uint32_t pixel, int shift)
{
	return int((pixel >> shift) & 0xff);
}

// The largest difference of the red, green and blue channels.
int ColourDistance(uint32_t a, uint32_t b)
{
	int most = 0;
	for (int shift = 0; shift < 24; shift += 8)
		most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
	return most;
}

std::string Hex(uint32_t value)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%08X", value);
	return text;
}

uint32_t Rgb(float r, float g, float b)
{
	auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
	return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

float Unit(uint32_t pixel, int shift)
{
	return float(Channel(pixel, shift)) / 255.0f;
}

// A texture of one colour, or (two-colour) the left half red and the right blue.
CObj<NGfx::CTexture> MakeTexture(uint32_t color, bool twoColour = false)
{
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(4, 4, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_WRITE));
	if (lock == nullptr || lock->GetData() == nullptr)
		return nullptr;
	for (int y = 0; y < 4; ++y)
	{
		uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(lock->GetData()) + y * lock->GetPitch());
		for (int x = 0; x < 4; ++x)
			row[x] = twoColour ? (x < 2 ? RED : BLUE) : color;
	}
	return texture;
}

// What blend mode `mode` of the render contexts leaves of source colour s
// (alpha a) over destination d, per channel.
float Blend(int mode, float s, float a, float d)
{
	switch (mode)
	{
	case NGfx::BLEND_NONE:
		return s;
	case NGfx::BLEND_ADD:
		return s + d;
	case NGfx::BLEND_MUL:
		return d * s;
	case NGfx::BLEND_MUL2X:
		return s * d + d * s;
	case NGfx::BLEND_ALPHA:
		return s * a + d * (1 - a);
	case NGfx::BLEND_ADD_ALPHA:
	case NGfx::BLEND_ADD_ALPHA2:
		return s * a + d;
	case NGfx::BLEND_KEEP:
		return d;
	case NGfx::BLEND_SRC_ALPHA:
		return s * a;
	case NGfx::BLEND_PREMULTIPLIED:
		return s + d * (1 - a);
	default:
		return -1;
	}
}

bool HasImageMagick()
{
	return std::system("command -v compare >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") == 0;
}

// A binary PPM of the picture's colours (ImageMagick reads it).
bool WritePpm(const std::string &path, const CArray2D<uint32_t> &image)
{
	FILE *file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	std::fprintf(file, "P6\n%d %d\n255\n", image.GetSizeX(), image.GetSizeY());
	for (int y = 0; y < image.GetSizeY(); ++y)
	{
		for (int x = 0; x < image.GetSizeX(); ++x)
		{
			const uint32_t p = image[y][x];
			const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
			std::fwrite(rgb, 1, 3, file);
		}
	}
	return std::fclose(file) == 0;
}

// The text a shell command printed (both streams), or "" when it could not run.
std::string RunCommand(const std::string &command)
{
	FILE *pipe = popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return "";
	std::string text;
	char buffer[256];
	while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
		text += buffer;
	pclose(pipe);
	return text;
}

class ProgramsOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		setenv("LP_NUM_THREADS", "2", 0);
		TGfxPtr<IGfxSystem> probe;
		probe.Attach(CreateGlSystem());
		if (!probe)
			GTEST_SKIP() << "No OpenGL context can be made here (EGL without a surface is missing)";
	}

	void TearDown() override
	{
		Stop();
	}

	// Starts the graphics device on a new OpenGL adapter by one of the paths.
	bool Start(EPath path)
	{
		Stop();
		system.Attach(CreateGlSystem());
		if (!system)
			return false;
		NGfx::SetSystemOverride(system.Get());
		NGlobal::SetVar("gfx_fullscreen", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		NGlobal::SetVar("gfx_resolution", NGlobal::CValue("320x240"), NGlobal::STORE_KEEP);
		NGlobal::SetVar("gfx_tnl_mode", NGlobal::CValue(path == PATH_PIXEL_PROGRAMS_ONLY ? 1 : 0), NGlobal::STORE_KEEP);
		NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(path == PATH_FIXED_FUNCTION ? 1 : 0), NGlobal::STORE_KEEP);
		if (!NGfx::Init(nullptr) || !NGfx::SetMode(true, NGfx::SDisplayMode()))
			return false;
		// Until the device's reset runs them itself: the resources layer and
		// the drawing state of the new device.
		NGfx::RestoreLayerResources();
		NGfx::InitRenderStates();
		NGfx::ReapplyRenderStates();
		started = true;
		return true;
	}

	void Stop()
	{
		if (!started)
			return;
		NGfxTest::CloseHeadlessGlDevice();
		system.Reset();
		started = false;
	}

	// The console lines since the last call.
	static std::vector<std::string> TakeUnexpectedLines()
	{
		std::vector<std::string> lines;
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			lines.push_back(line);
		return lines;
	}

	// Ends the frame and reads what was presented.
	static CArray2D<uint32_t> EndAndCapture()
	{
		CArray2D<uint32_t> image;
		EXPECT_EQ(GFX_OK, NGfx::EndFrame());
		NGfx::CaptureFrontBuffer(&image, false);
		return image;
	}

	// A rectangle in one constant colour through the constant-light effect,
	// as scene geometry: four vertices of the device's own layout.
	static void DrawConstLightRect(NGfx::SRenderContext &context, const CTRect<float> &rect, const CVec4 &color)
	{
		CTransformStack stack;
		stack.SetScreenOrthographic(float(WIDTH), float(HEIGHT));
		context.SetTransform(stack.GetProjection());
		context.SetDepthMode(NGfx::DEPTH_OFF);
		NGfx::SEffConstLight effect(color);
		effect.Apply(context);
		const CVec2 corners[4] = {CVec2(rect.left, rect.top), CVec2(rect.left, rect.bottom), CVec2(rect.right, rect.bottom), CVec2(rect.right, rect.top)};
		CObj<NGfx::CUserGeometry> geometry;
		if (NGfx::IsFixedFunctionOnly())
		{
			NGfx::SGeomVecT2C1 *vertices = NGfx::LockDynamicTris4(&geometry, 4, true);
			ASSERT_NE(nullptr, vertices);
			for (int i = 0; i < 4; ++i)
				vertices[i] = NGfx::SGeomVecT2C1{CVec3(corners[i].x - 0.5f, corners[i].y - 0.5f, 1), 0xFFFFFFFFu, CVec2(0, 0), CVec2(0, 0)};
		}
		else
		{
			NGfx::SGeomVecFull *vertices = NGfx::LockDynamicTris5(&geometry, 4, true);
			ASSERT_NE(nullptr, vertices);
			for (int i = 0; i < 4; ++i)
				vertices[i] = NGfx::SGeomVecFull{CVec3(corners[i].x - 0.5f, corners[i].y - 0.5f, 1), 0, {0, 0}, {0, 0}, 0xFFFFFFFFu, 0};
		}
		geometry->Unlock();
		const NGfx::STriListRange range = NGfx::GetQuadTriangles(1);
		context.DrawTriListsMasked(geometry, &range, 1, 1);
		context.FlushGeometry();
	}

	// The frame every path draws alike: a magnified two-colour texture, the
	// same tinted and blended over the background, a plain coloured
	// rectangle and a constant-light rectangle.
	static CArray2D<uint32_t> DrawCommonFrame()
	{
		CObj<NGfx::CTexture> texture = MakeTexture(0, true);
		EXPECT_TRUE(IsValid(texture));
		const CVec2 screen{float(WIDTH), float(HEIGHT)};
		{
			NGfx::SRenderContext context;
			context.SetCullMode(NGfx::CULLING_NONE);
			NGfx::ClearTarget(context, BACKGROUND);
			{
				NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_TEXTURE);
				renderer.AddRect(CTRect<float>(10, 10, 110, 90), texture, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
			}
			{
				NGfx::SRenderContext blended = context;
				blended.SetBlendMode(NGfx::BLEND_ALPHA);
				NGfx::C2DQuadsRenderer renderer(blended, screen, NGfx::QUADS_TEXTURE_COLOR);
				renderer.AddRect(CTRect<float>(130, 10, 230, 90), texture, CTRect<float>(1, 0, 3, 4), 0x9980FF40u, 0);
			}
			{
				NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_COLOR);
				renderer.AddRect(CTRect<float>(10, 120, 110, 200), nullptr, CTRect<float>(), 0xFF30C090u, 0);
			}
			DrawConstLightRect(context, CTRect<float>(130, 120, 230, 200), CVec4(0.25f, 0.5f, 0.75f, 1.0f));
		}
		return EndAndCapture();
	}

	TGfxPtr<IGfxSystem> system;
	bool started = false;
};
} // namespace

TEST_F(ProgramsOverGl, StartUpMakesTheWrittenProgramsAndRunsWithShaders)
{
	ASSERT_TRUE(Start(PATH_PROGRAMS));
	EXPECT_FALSE(NGfx::IsFixedFunctionOnly());
	EXPECT_EQ(3, NGfx::GetShaderLevel());
	for (int32_t number = 1; number <= NGfx::PROGRAM_COUNT; ++number)
	{
		uint32_t expected = 0;
		// 2 to 12, 28 and 29: the world's materials (12 chosen in its 1.4 form).
		if (number == 12)
			expected = PixelShaderVersion(1, 4);
		else if (number <= 29)
			expected = PixelShaderVersion(1, 1);
		else if ((number >= 30 && number <= 34) || number >= 37)
			expected = PixelShaderVersion(2, 0);
		EXPECT_EQ(expected, NGfx::GetCreatedPixelShaderVersion(number)) << number;
	}
	for (int32_t number = 1; number <= NGfx::VERTEX_PROGRAM_COUNT; ++number)
	{
		// 7: scene geometry lit per vertex; 8 to 12, 14, 22 and 30 to 32: the light passes' effects;
		// 26: particle quads; 29: the cloud shadows' grid; 34: the scene's shapes lit per vertex under the sun's shadow map;
		// 15 to 21, 23 to 25, 27, 28, 33, 36 and 37: the world's materials; 38: the lightmap baker's.
		const bool written = number != 13;
		EXPECT_EQ(written, NGfx::HasVertexShader(number)) << number;
	}
	for (const std::string &line : TakeUnexpectedLines())
		ADD_FAILURE() << line;
}

TEST_F(ProgramsOverGl, QuadsInEveryBlendModeFollowTheBlendFormula)
{
	ASSERT_TRUE(Start(PATH_PROGRAMS));
	// Texture x vertex colour (programs 17 and 5), alpha 0.5 x 0.75.
	const uint32_t texel = 0x80C06040u;
	const uint32_t tint = 0xC0FF80FFu;
	CObj<NGfx::CTexture> texture = MakeTexture(texel);
	ASSERT_TRUE(IsValid(texture));
	const CVec2 screen{float(WIDTH), float(HEIGHT)};
	const int modes = NGfx::BLEND_ADD_ALPHA2 + 1;
	auto cell = [](int index) { return CTRect<float>(float(index % 5 * 64 + 8), float(index / 5 * 80 + 8), float(index % 5 * 64 + 56), float(index / 5 * 80 + 72)); };
	{
		NGfx::SRenderContext context;
		context.SetCullMode(NGfx::CULLING_NONE);
		NGfx::ClearTarget(context, BACKGROUND);
		for (int mode = 0; mode < modes; ++mode)
		{
			NGfx::SRenderContext blended = context;
			blended.SetBlendMode(mode);
			NGfx::C2DQuadsRenderer renderer(blended, screen, NGfx::QUADS_TEXTURE_COLOR);
			renderer.AddRect(cell(mode), texture, CTRect<float>(0, 0, 4, 4), tint, 0);
		}
		// Texture only (program 14) and vertex colour only (programs 24 and 6).
		{
			NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_TEXTURE);
			renderer.AddRect(cell(10), texture, CTRect<float>(0, 0, 4, 4), tint, 0);
		}
		{
			NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_COLOR);
			renderer.AddRect(cell(11), texture, CTRect<float>(0, 0, 4, 4), tint, 0);
		}
	}
	for (const std::string &line : TakeUnexpectedLines())
		ADD_FAILURE() << line;
	const CArray2D<uint32_t> image = EndAndCapture();
	ASSERT_EQ(WIDTH, image.GetSizeX());
	ASSERT_EQ(HEIGHT, image.GetSizeY());
	auto centre = [&](int index) {
		const CTRect<float> rect = cell(index);
		return image[int(rect.top + rect.bottom) / 2][int(rect.left + rect.right) / 2];
	};
	const float alpha = Unit(texel, 24) * Unit(tint, 24);
	for (int mode = 0; mode < modes; ++mode)
	{
		float rgb[3];
		for (int c = 0; c < 3; ++c)
		{
			const int shift = 16 - 8 * c;
			rgb[c] = Blend(mode, Unit(texel, shift) * Unit(tint, shift), alpha, Unit(BACKGROUND, shift));
		}
		const uint32_t expected = Rgb(rgb[0], rgb[1], rgb[2]);
		EXPECT_LE(ColourDistance(expected, centre(mode)), 2) << "blend mode " << mode << ": " << Hex(centre(mode)) << " for " << Hex(expected);
	}
	EXPECT_LE(ColourDistance(texel, centre(10)), 1) << Hex(centre(10));
	EXPECT_LE(ColourDistance(tint, centre(11)), 1) << Hex(centre(11));
	// The rectangles cover their pixels and end where they should.
	EXPECT_LE(ColourDistance(centre(0), image[8][8]), 1) << Hex(image[8][8]);
	EXPECT_LE(ColourDistance(centre(0), image[71][55]), 1) << Hex(image[71][55]);
	EXPECT_EQ(BACKGROUND, image[7][8] | 0xFF000000u);
	EXPECT_EQ(BACKGROUND, image[8][7] | 0xFF000000u);
	EXPECT_EQ(BACKGROUND, image[72][55] | 0xFF000000u);
	EXPECT_EQ(BACKGROUND, image[71][56] | 0xFF000000u);
}

TEST_F(ProgramsOverGl, DeviceEffectsComputeTheirFormulas)
{
	ASSERT_TRUE(Start(PATH_PROGRAMS));
	const uint32_t linear = 0x604080C0u;
	CObj<NGfx::CTexture> texture = MakeTexture(linear);
	ASSERT_TRUE(IsValid(texture));
	const CVec2 screen{float(WIDTH), float(HEIGHT)};
	CObj<NGfx::CLinearToGammaEffect> toGamma = new NGfx::CLinearToGammaEffect;
	CObj<NGfx::CShowAlphaEffect> showAlpha = new NGfx::CShowAlphaEffect;
	{
		NGfx::SRenderContext context;
		context.SetCullMode(NGfx::CULLING_NONE);
		NGfx::ClearTarget(context, BACKGROUND);
		const CVec4 white(1, 1, 1, 1);
		NGfx::DrawTexturedRect(context, screen, CTRect<float>(10, 10, 90, 90), texture, CTRect<float>(0, 0, 4, 4), white, toGamma);
		NGfx::DrawTexturedRect(context, screen, CTRect<float>(110, 10, 190, 90), texture, CTRect<float>(0, 0, 4, 4), white, showAlpha);
		DrawConstLightRect(context, CTRect<float>(210, 10, 290, 90), CVec4(0.25f, 0.5f, 0.75f, 1.0f));
	}
	for (const std::string &line : TakeUnexpectedLines())
		ADD_FAILURE() << line;
	const CArray2D<uint32_t> image = EndAndCapture();
	// Linear to gamma: each channel raised to 1 / 2.4.
	const float exponent = 1.0f / 2.4f;
	const uint32_t gamma = Rgb(std::pow(Unit(linear, 16), exponent), std::pow(Unit(linear, 8), exponent), std::pow(Unit(linear, 0), exponent));
	EXPECT_LE(ColourDistance(gamma, image[50][50]), 1) << Hex(image[50][50]) << " for " << Hex(gamma);
	// The alpha view: the texture's alpha as grey.
	const uint32_t grey = 0xFF606060u;
	EXPECT_LE(ColourDistance(grey, image[50][150]), 1) << Hex(image[50][150]);
	// Constant light: the colour of c16.
	EXPECT_LE(ColourDistance(Rgb(0.25f, 0.5f, 0.75f), image[50][250]), 1) << Hex(image[50][250]);
	EXPECT_EQ(BACKGROUND, image[50][100] | 0xFF000000u);
}

TEST_F(ProgramsOverGl, ProgramsAndFixedFunctionStagesDrawTheSameFrame)
{
	ASSERT_TRUE(Start(PATH_PROGRAMS));
	const CArray2D<uint32_t> programs = DrawCommonFrame();
	for (const std::string &line : TakeUnexpectedLines())
		ADD_FAILURE() << line;
	ASSERT_TRUE(Start(PATH_PIXEL_PROGRAMS_ONLY));
	ASSERT_TRUE(NGfx::IsFixedFunctionOnly());
	EXPECT_EQ(PixelShaderVersion(1, 1), NGfx::GetCreatedPixelShaderVersion(17));
	const CArray2D<uint32_t> pixelPrograms = DrawCommonFrame();
	for (const std::string &line : TakeUnexpectedLines())
		ADD_FAILURE() << line;
	ASSERT_TRUE(Start(PATH_FIXED_FUNCTION));
	ASSERT_TRUE(NGfx::IsFixedFunctionOnly());
	EXPECT_EQ(0u, NGfx::GetCreatedPixelShaderVersion(17));
	const CArray2D<uint32_t> fixedFunction = DrawCommonFrame();
	for (const std::string &line : TakeUnexpectedLines())
		ADD_FAILURE() << line;

	ASSERT_EQ(WIDTH, programs.GetSizeX());
	ASSERT_EQ(HEIGHT, programs.GetSizeY());
	// The frame is not empty: the texture's colours and the flat rectangles show.
	EXPECT_LE(ColourDistance(RED, programs[50][12]), 2) << Hex(programs[50][12]);
	EXPECT_LE(ColourDistance(BLUE, programs[50][107]), 2) << Hex(programs[50][107]);
	EXPECT_LE(ColourDistance(0xFF30C090u, programs[160][60]), 1) << Hex(programs[160][60]);
	EXPECT_LE(ColourDistance(Rgb(0.25f, 0.5f, 0.75f), programs[160][180]), 1) << Hex(programs[160][180]);
	int worstPixelPrograms = 0;
	int worstFixedFunction = 0;
	for (int y = 0; y < HEIGHT; ++y)
	{
		for (int x = 0; x < WIDTH; ++x)
		{
			worstPixelPrograms = std::max(worstPixelPrograms, ColourDistance(programs[y][x], pixelPrograms[y][x]));
			worstFixedFunction = std::max(worstFixedFunction, ColourDistance(programs[y][x], fixedFunction[y][x]));
		}
	}
	EXPECT_LE(worstPixelPrograms, 2);
	EXPECT_LE(worstFixedFunction, 2);

	// ImageMagick agrees: no pixel differs by more than 1 %.
	if (!HasImageMagick())
		GTEST_SKIP() << "ImageMagick (compare, convert) is not installed";
	const std::string base = ::testing::TempDir() + "programs_over_gl_" + std::to_string(getpid());
	const std::string paths[3] = {base + "_programs", base + "_pixel_programs", base + "_fixed_function"};
	const CArray2D<uint32_t> *images[3] = {&programs, &pixelPrograms, &fixedFunction};
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(WritePpm(paths[i] + ".ppm", *images[i]));
		RunCommand("convert '" + paths[i] + ".ppm' '" + paths[i] + ".png'");
	}
	for (int i = 1; i < 3; ++i)
	{
		const std::string differing = RunCommand("compare -metric AE -fuzz 1% '" + paths[0] + ".png' '" + paths[i] + ".png' null:");
		EXPECT_EQ("0", differing) << paths[i];
	}
	for (const std::string &path : paths)
	{
		std::remove((path + ".ppm").c_str());
		std::remove((path + ".png").c_str());
	}
}

// Every pair of pixel and vertex program the scene's effect kinds select
// compiles and links on the adapter.
TEST_F(ProgramsOverGl, TheLightPassesProgramPairsLink)
{
	ASSERT_TRUE(Start(PATH_PROGRAMS));
	const std::pair<uint32_t, uint32_t> PAIRS[] = {{13, 1}, {19, 2}, {20, 3}, {14, 1}, {14, 4}, {13, 3}, {1, 8}, {1, 11}, {23, 12}, {24, 9},
		{24, 10}, {14, 22}, {14, 14}, {30, 30}, {31, 30}, {33, 31}, {34, 32}, {25, 34}, {27, 26},
		// Each written vertex program once more with a written pixel program of the same interface.
		{33, 8}, {33, 9}, {33, 10}, {33, 11}, {33, 12}, {33, 14}, {33, 22}, {33, 30}, {33, 32}, {32, 7}};
	int linked = 0;
	for (const auto &[pixel, vertex] : PAIRS)
	{
		const NGl::SGlPixelProgram *pixelProgram = NGl::FindPixelProgram(pixel);
		const NGl::SGlVertexProgram *vertexProgram = NGl::FindVertexProgram(vertex);
		ASSERT_NE(pixelProgram, nullptr) << pixel;
		ASSERT_NE(vertexProgram, nullptr) << vertex;
		if (vertexProgram->source == nullptr || pixelProgram->source == nullptr)
			continue; // generated halves are linked by the other tests' draws
		NGl::SFfKey key;
		key.vertexProgram = uint8_t(vertex);
		key.pixelProgram = uint8_t(pixel);
		key.texCoordCount = uint8_t(std::max({1u, vertexProgram->texCoordCount, pixelProgram->texCoordCount}));
		std::string log;
		const GLuint program = NGl::LinkProgram(NGl::MakeFfVertexSource(key), NGl::MakeFfFragmentSource(key), &log);
		EXPECT_NE(program, 0u) << pixel << " / " << vertex << ": " << log;
		if (program != 0)
			glDeleteProgram(program);
		linked += program != 0;
	}
	EXPECT_EQ(linked, 17);
}

// Every pair of programs the world's materials select compiles and links,
// the written vertex programs also with a generated pixel program.
TEST_F(ProgramsOverGl, TheMaterialsProgramPairsLink)
{
	ASSERT_TRUE(Start(PATH_PROGRAMS));
	const std::pair<uint32_t, uint32_t> PAIRS[] = {{12, 24}, {11, 23}, {6, 16}, {4, 17}, {7, 18}, {5, 16}, {2, 15}, {28, 27}, {3, 28},
		{29, 36}, {2, 37}, {2, 35}, {18, 36}, {10, 21}, {8, 19}, {9, 20}, {14, 33}, {2, 25}, {29, 25}};
	for (const auto &[pixel, vertex] : PAIRS)
	{
		const NGl::SGlPixelProgram *pixelProgram = NGl::FindPixelProgram(pixel);
		const NGl::SGlVertexProgram *vertexProgram = NGl::FindVertexProgram(vertex);
		ASSERT_NE(pixelProgram, nullptr) << pixel;
		ASSERT_NE(vertexProgram, nullptr) << vertex;
		ASSERT_NE(vertexProgram->source, nullptr) << vertex;
		NGl::SFfKey key;
		key.vertexProgram = uint8_t(vertex);
		key.pixelProgram = uint8_t(pixel);
		key.texCoordCount = uint8_t(std::max({1u, vertexProgram->texCoordCount, pixelProgram->texCoordCount}));
		if (pixelProgram->source == nullptr)
			key.stageCount = uint8_t(pixelProgram->stageCount);
		std::string log;
		const GLuint program = NGl::LinkProgram(NGl::MakeFfVertexSource(key), NGl::MakeFfFragmentSource(key), &log);
		EXPECT_NE(program, 0u) << pixel << " / " << vertex << ": " << log;
		if (program != 0)
			glDeleteProgram(program);
	}
}
