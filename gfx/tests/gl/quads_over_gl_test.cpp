// The 2D quads renderer drawing through the OpenGL backend, headless: a
// magnified two-colour texture and a plain coloured rectangle land on the
// right pixels of the presented frame; rectangles showing their texels one
// to one are sampled without filtering and keep their texels exactly.
// Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/gl_backend.h"

using namespace NGfxDevice;

namespace
{
constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BACKGROUND = 0xFF202020u;

bool IsNear(uint32_t a, uint32_t b)
{
	for (int shift = 0; shift < 32; shift += 8)
	{
		if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2)
			return false;
	}
	return true;
}

// A 4 x 4 texture of the texels texel(x, y).
CObj<NGfx::CTexture> MakeTexture4x4(uint32_t (*texel)(int x, int y))
{
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(4, 4, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_WRITE));
	if (lock == nullptr || lock->GetData() == nullptr)
		return nullptr;
	for (int y = 0; y < 4; ++y)
	{
		uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(lock->GetData()) + y * lock->GetPitch());
		for (int x = 0; x < 4; ++x)
			row[x] = texel(x, y);
	}
	return texture;
}

// The left two columns red, the right two blue.
uint32_t TwoColourTexel(int x, int)
{
	return x < 2 ? RED : BLUE;
}

// Sixteen different colours.
uint32_t DistinctTexel(int x, int y)
{
	return 0xFF000000u | uint32_t(30 + 60 * x) << 16 | uint32_t(30 + 60 * y) << 8 | uint32_t(20 * (x + 4 * y));
}

uint32_t MagFilterOfStage0()
{
	uint32_t value = 0;
	NGfx::GetDevice()->GetSamplerState(0, SAMP_MAGFILTER, &value);
	return value;
}
} // namespace

TEST(QuadsOverGl, RectanglesLandOnTheirPixels)
{
	const TGfxPtr<IGfxSystem> system = NGfxTest::OpenHeadlessGlSystem("320x240");
	if (!system)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	// The fixed-function path (the programs have their own test over the backend).
	NGlobal::SetVar("gfx_nopixelshaders", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::Init(nullptr));
	ASSERT_TRUE(NGfx::SetMode(true, NGfx::SDisplayMode()));
	// Until the device's reset runs them itself: the resources layer and the
	// drawing state of the new device.
	NGfx::RestoreLayerResources();
	NGfx::InitRenderStates();
	NGfx::ReapplyRenderStates();
	ASSERT_TRUE(NGfx::IsFixedFunctionOnly());

	CObj<NGfx::CTexture> texture = MakeTexture4x4(TwoColourTexel);
	ASSERT_TRUE(IsValid(texture));
	const CVec2 screen(320, 240);
	{
		NGfx::SRenderContext context;
		context.SetCullMode(NGfx::CULLING_CW);
		NGfx::ClearTarget(context, BACKGROUND);
		{
			NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_TEXTURE);
			renderer.AddRect(CTRect<float>(40, 40, 120, 120), texture, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
		}
		{
			NGfx::C2DQuadsRenderer renderer(context, screen, NGfx::QUADS_TEXTURE_COLOR);
			renderer.AddRect(CTRect<float>(200, 40, 280, 120), nullptr, CTRect<float>(), GREEN, 0);
		}
	}
	// Nothing failed on the way.
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());

	CArray2D<uint32_t> image;
	NGfx::CaptureFrontBuffer(&image, false);
	ASSERT_EQ(320, image.GetSizeX());
	ASSERT_EQ(240, image.GetSizeY());
	// 80 pixels show texels 0.5 to 3.5 (texel centre to texel centre),
	// filtered bilinearly: red up to the second texel's centre, blue from the
	// third's, an even mix halfway.
	EXPECT_PRED2(IsNear, image[80][41], RED);
	EXPECT_PRED2(IsNear, image[80][60], RED);
	EXPECT_PRED2(IsNear, image[80][100], BLUE);
	EXPECT_PRED2(IsNear, image[44][118], BLUE);
	const uint32_t middle = image[80][80];
	EXPECT_NEAR(int((middle >> 16) & 0xff), int(middle & 0xff), 16) << std::hex << middle;
	EXPECT_GT(int(middle & 0xff), 0x60) << std::hex << middle;
	EXPECT_PRED2(IsNear, image[80][240], GREEN);
	EXPECT_PRED2(IsNear, image[41][201], GREEN);
	// The rectangles end where they should.
	EXPECT_PRED2(IsNear, image[80][38], BACKGROUND);
	EXPECT_PRED2(IsNear, image[38][80], BACKGROUND);
	EXPECT_PRED2(IsNear, image[80][121], BACKGROUND);
	EXPECT_PRED2(IsNear, image[121][240], BACKGROUND);
	EXPECT_PRED2(IsNear, image[200][160], BACKGROUND);

	texture = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}

class QuadsFilterOverGl : public testing::TestWithParam<NGfxTest::EShaders>
{
};

// One batch of the texture drawn through a renderer over a 320 x 240 frame
// whose screen is `screen`, and the filter it was sampled with.
struct SFilterCase
{
	const char *name;
	CVec2 screen;
	std::function<void(NGfx::C2DQuadsRenderer *, NGfx::CTexture *)> draw;
	uint32_t filter;
};

TEST_P(QuadsFilterOverGl, RectanglesShowingTheirTexelsOneToOneAreNotFiltered)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", GetParam());
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_EQ(NGfx::IsFixedFunctionOnly(), GetParam() == NGfxTest::EShaders::NO_PIXEL_SHADERS);
	CObj<NGfx::CTexture> texture = MakeTexture4x4(DistinctTexel);
	ASSERT_TRUE(IsValid(texture));
	const CVec2 frame(320, 240);
	const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

	const SFilterCase cases[] = {
		{"whole texture one to one", frame, [](auto *r, auto *t) { r->AddRect(CTRect<float>(10, 10, 14, 14), t, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0); },
			TEXF_POINT},
		{"part one to one", frame, [](auto *r, auto *t) { r->AddRect(CTRect<float>(10, 10, 12, 13), t, CTRect<float>(1, 0, 3, 3), 0xFFFFFFFFu, 0); },
			TEXF_POINT},
		{"magnified", frame, [](auto *r, auto *t) { r->AddRect(CTRect<float>(10, 10, 90, 90), t, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0); },
			TEXF_LINEAR},
		{"one to one on half texels", frame,
			[](auto *r, auto *t) { r->AddRect(CTRect<float>(10, 10, 13, 13), t, CTRect<float>(0.5f, 0.5f, 3.5f, 3.5f), 0xFFFFFFFFu, 0); }, TEXF_LINEAR},
		{"mirrored", frame, [](auto *r, auto *t) { r->AddRect(CTRect<float>(10, 10, 14, 14), t, CTRect<float>(4, 0, 0, 4), 0xFFFFFFFFu, 0); },
			TEXF_LINEAR},
		{"free quad", frame,
			[&colours](auto *r, auto *t) {
				const CVec2 corners[4] = {CVec2(10, 10), CVec2(10, 14), CVec2(14, 14), CVec2(14, 10)};
				r->AddQuad(corners, colours, t, CTRect<float>(0, 0, 4, 4), 0);
			},
			TEXF_LINEAR},
		{"one to one batched with a magnified one", frame,
			[](auto *r, auto *t) {
				r->AddRect(CTRect<float>(10, 10, 14, 14), t, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
				r->AddRect(CTRect<float>(20, 10, 100, 90), t, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
			},
			TEXF_LINEAR},
		// The screen is stretched over the frame: its pixels are two of the frame's.
		{"one to one on a smaller screen", CVec2(160, 120),
			[](auto *r, auto *t) { r->AddRect(CTRect<float>(10, 10, 14, 14), t, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0); }, TEXF_LINEAR},
	};
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, BACKGROUND);
		for (const SFilterCase &c : cases)
		{
			// The stage starts with the other filter: what is read back is what the batch chose.
			NGfx::SetTexture(0, texture, c.filter == TEXF_POINT ? NGfx::FILTER_BILINEAR : NGfx::FILTER_POINT);
			{
				NGfx::C2DQuadsRenderer renderer(context, c.screen, NGfx::QUADS_TEXTURE_COLOR);
				c.draw(&renderer, texture);
			}
			EXPECT_EQ(MagFilterOfStage0(), c.filter) << c.name;
		}
		// The picture: the texture one to one, and magnified twenty times.
		NGfx::ClearTarget(context, BACKGROUND);
		NGfx::C2DQuadsRenderer renderer(context, frame, NGfx::QUADS_TEXTURE_COLOR);
		renderer.AddRect(CTRect<float>(40, 40, 44, 44), texture, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
		renderer.Flush();
		renderer.AddRect(CTRect<float>(200, 40, 280, 120), texture, CTRect<float>(0, 0, 4, 4), 0xFFFFFFFFu, 0);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> image = NGfxTest::CaptureFrame(320, 240);
	ASSERT_EQ(image.size(), size_t(320 * 240));
	const auto pixel = [&image](int x, int y) { return image[size_t(y) * 320 + size_t(x)]; };

	std::vector<uint32_t> texels;
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
		{
			EXPECT_EQ(pixel(40 + x, 40 + y), DistinctTexel(x, y)) << x << ", " << y;
			texels.push_back(DistinctTexel(x, y));
		}
	EXPECT_EQ(pixel(39, 40), BACKGROUND);
	EXPECT_EQ(pixel(44, 43), BACKGROUND);
	EXPECT_EQ(pixel(43, 44), BACKGROUND);
	// Magnified, most pixels lie between texel centres and show a blend.
	int blended = 0;
	for (int y = 40; y < 120; ++y)
		for (int x = 200; x < 280; ++x)
			blended += std::find(texels.begin(), texels.end(), pixel(x, y)) == texels.end() ? 1 : 0;
	EXPECT_GT(blended, 80 * 80 / 2);

	texture = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}

INSTANTIATE_TEST_SUITE_P(Programs, QuadsFilterOverGl, testing::Values(NGfxTest::EShaders::NO_PIXEL_SHADERS, NGfxTest::EShaders::PROGRAMMABLE),
	[](const testing::TestParamInfo<NGfxTest::EShaders> &info) { return info.param == NGfxTest::EShaders::PROGRAMMABLE ? "Shaders" : "FixedFunction"; });
