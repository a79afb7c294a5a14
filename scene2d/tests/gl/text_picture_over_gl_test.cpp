// A panel with text in the three demo fonts drawn through the 2D game view
// over a plain 3D clear, headless on EGL (llvmpipe), into a 320 x 240 frame
// compared with the stored reference PNG. A font whose texture is missing
// draws nothing and says so once. Skips where no EGL context can be made.
// With TEXT_PICTURE_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/device_state.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/resource_lifecycle.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "scene2d/sw_2d_scene.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene2d/tests/data/text_picture.png";

// A node that yields a fixed device texture.
class CFixedTexture : public CTextureNode
{
	OBJECT_NOCOPY_METHODS(CFixedTexture);

public:
	CFixedTexture() = default;
	explicit CFixedTexture(NGfx::CTexture *texture) { pValue = texture; }
};

// A node that yields fixed software texture data.
class CFixedSWTexture : public CSWTextureNode
{
	OBJECT_NOCOPY_METHODS(CFixedSWTexture);

public:
	CFixedSWTexture() = default;
	explicit CFixedSWTexture(CSWTextureData *data) { pValue = data; }
};

void DrawLine(C2DGameView *view, const char *face, int32_t size, const char16_t *text, float y, uint32_t colour)
{
	CFontInfo *font = view->GetTextLocaleInfo()->GetFont(SFontKey{size, face});
	ASSERT_NE(font, nullptr) << face;
	ASSERT_EQ(font->GetKey().face, nstl::string(face));
	const float pixels = static_cast<float>(font->GetFont()->GetLineHeight());
	const int length = static_cast<int>(std::u16string(text).size());
	DrawTextRun(view, font, text, length, pixels, CVec2(24, y), colour, SClipRect{0, 0, WIDTH, HEIGHT});
}
} // namespace

TEST(TextPictureOverGl, ThreeFontsOverTheClearedView)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	std::vector<uint32_t> first;
	{
		CObj<C2DGameView> view = new C2DGameView;
		ASSERT_EQ(view->GetTextLocaleInfo()->GetEntries().size(), 3u);
		{
			// The 3D view's clear.
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF305070u);
		}
		view->BeginScreen(0);
		// A half-transparent panel, then its text.
		SRectList panel;
		panel.Add(12, 12, 296, 216, 0, 0, 1, 1, 0xC0201810u);
		panel.Add(12, 12, 296, 2, 0, 0, 1, 1, 0xFFD0A040u);
		view->DrawRects(nullptr, panel, CVec2(0, 0), SClipRect{0, 0, WIDTH, HEIGHT});
		DrawLine(view, "Impact", 24, u"Tower of the Vale", 24, 0xFFFFD060u);
		DrawLine(view, "System", 16, u"Gold: 12 500  Wood: 20  \u00C5ngstr\u00F6m", 70, 0xFFFFFFFFu);
		DrawLine(view, "System", 16, u"AVATAR Wave Today, Yours", 94, 0xFFC0E0FFu);
		DrawLine(view, "Courier", 16, u"> spawn hero 7", 130, 0xFF80FF80u);
		DrawLine(view, "Courier", 16, u"[\u4E00] ok", 154, 0xFF80FF80u);
		// Cut by the clip rectangle at x = 160: the left half stays.
		CFontInfo *impact = view->GetTextLocaleInfo()->GetFont(SFontKey{24, "Impact"});
		const float size = static_cast<float>(impact->GetFont()->GetLineHeight());
		DrawTextRun(view, impact, u"CLIPPED TEXT", 12, size, CVec2(24, 184), 0xFFFF6060u, SClipRect{0, 0, 160, HEIGHT});
		view->Flush();
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	first = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));

	// A font whose texture is missing: nothing drawn, one console line however often it is asked.
	{
		CObj<C2DGameView> view = new C2DGameView;
		CFontInfo *system16 = view->GetTextLocaleInfo()->GetFont(SFontKey{16, "System"});
		CObj<CFontInfo> broken = new CFontInfo(system16->GetKey(), nullptr, system16->GetFontNode());
		view->BeginScreen(0);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(DrawTextRun(view, broken, u"lost", 4, 16, CVec2(5, 5), 0xFFFFFFFFu, SClipRect{0, 0, WIDTH, HEIGHT}), 5.0f);
		view->Flush();
		int lines = 0;
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		{
			++lines;
			EXPECT_NE(std::string(line).find("System 16"), std::string::npos) << line;
		}
		EXPECT_EQ(lines, 1);
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();

	EXPECT_TRUE(NGfxTest::MatchesReference(first, {REFERENCE, "text_picture_actual.png", "TEXT_PICTURE_WRITE", WIDTH, HEIGHT}));

	NGfxTest::CloseHeadlessGlDevice();
}

// The compositor renders into a device texture (a request twice the
// texture's size composes at scale one half); the texture drawn 1:1 through
// the 2D view without blending shows exactly the composed pixels.
TEST(TextPictureOverGl, ComposedTextureReachesTheScreen)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	CObj<CSWTextureData> picture = new CSWTextureData;
	CArray2D<uint32_t> level(8, 8);
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			level[y][x] = 0xFF000000u | uint32_t(x * 32) << 16 | uint32_t(y * 32) << 8 | uint32_t((x + y) * 16);
	picture->levels.push_back(level);
	CObj<CSWTextureNode> source = new CFixedSWTexture(picture);
	CObj<CSW2DScene> scene = new CSW2DScene;
	SRectList list;
	list.Add(0, 0, 64, 64, 0, 0, 8, 8, 0xFFFFFFFFu);
	list.Add(16, 16, 32, 16, 0, 0, 8, 8, 0xFF80FF40u);
	scene->AddRects(source, list);
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(32, 32, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	ASSERT_TRUE(IsValid(texture));
	scene->Render(texture, 64, 64, true);
	CArray2D<uint32_t> expected;
	scene->ComposeColour(32, 32, 0.5f, &expected);

	{
		CObj<C2DGameView> view = new C2DGameView;
		{
			NGfx::SRenderContext context;
			NGfx::ClearTarget(context, 0xFF000000u);
		}
		view->BeginScreen(2);
		SRectList quad;
		quad.Add(100, 60, 32, 32, 0, 0, 32, 32, 0xFFFFFFFFu);
		CObj<CTextureNode> node = new CFixedTexture(texture);
		view->DrawRects(node, quad, CVec2(0, 0), SClipRect{0, 0, WIDTH, HEIGHT});
		view->Flush();
	}
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	int worst = 0;
	for (int y = 0; y < 32; ++y)
		for (int x = 0; x < 32; ++x)
		{
			const uint32_t shown = frame[size_t((60 + y) * WIDTH + 100 + x)];
			for (int shift = 0; shift < 24; shift += 8)
				worst = std::max(worst, std::abs(int((shown >> shift) & 255) - int((expected[y][x] >> shift) & 255)));
		}
	EXPECT_LE(worst, 2);
	texture = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}
