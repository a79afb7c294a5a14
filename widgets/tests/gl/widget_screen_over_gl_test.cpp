// The demo widget screen (compiled from its record source into the demo data)
// drawn through the 2D game view, headless on EGL (llvmpipe), into 640 x 480
// frames compared with stored reference PNGs: the panel's tiled frame, the
// stretched banner, the toggle's and the speed button's aligned textures and
// the radio group's stretched ones, once as built and once after clicks
// driven by mouse messages (toggle on, speed at its third state, the third
// member picked, the second held pressed).
// Pixel arrays and bitmaps become power-of-two textures on the device.
// Skips where no EGL context can be made. With WIDGET_SCREEN_WRITE=1 in the
// environment the references are written again (and the test fails, so that
// they are looked at).
#include <gtest/gtest.h>

#include <memory>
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
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "widgets/background_mutable.h"
#include "widgets/bitmap.h"
#include "widgets/ms_button.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

using namespace NGfxDevice;

namespace NWidgetScreenOverGlTest
{
namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/widgets/tests/data/";

// A point of the virtual screen in the frame's pixels.
int32_t Packed(float x, float y)
{
	return NInput::PackMousePosition(static_cast<int32_t>(x * WIDTH / 1024), static_cast<int32_t>(y * HEIGHT / 768));
}
void Send(NUI::IWindow *screen, const char *message, float x, float y)
{
	screen->ProcessMessage(NInput::MakeMessage(message, Packed(x, y), 0, GMK_MOUSE_WINDOW_EVENT));
}
void Click(NUI::IWindow *screen, float x, float y)
{
	Send(screen, "win_mouse_move", x, y);
	Send(screen, "win_left_button_down", x, y);
	Send(screen, "win_left_button_up", x, y);
	screen->Segment(40);
}

std::vector<uint32_t> DrawFrame(NGScene::C2DGameView *view, NUI::IWindow *screen)
{
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF203040u);
	}
	view->BeginScreen(0);
	NUIText::CLayoutViewVisitor visitor(view);
	screen->Draw(&visitor);
	view->Flush();
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}
} // namespace

TEST(WidgetScreenOverGl, TheScreenInTwoButtonStates)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	std::vector<uint32_t> built, clicked;
	{
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		NUI::CUIFactory factory;
		CObj<NUI::IWindow> screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(801), nullptr, nullptr);
		ASSERT_TRUE(screen);

		built = DrawFrame(view, screen);
		// The toggle on, the speed button at its third state, the third radio
		// button picked, the second held down.
		Click(screen, 316, 300);
		Click(screen, 476, 300);
		Click(screen, 476, 300);
		Click(screen, 540, 384);
		Send(screen, "win_mouse_move", 420, 384);
		Send(screen, "win_left_button_down", 420, 384);
		auto *toggle = dynamic_cast<NWidgets::CWindowMSButton *>(screen->GetChild("Toggle", true));
		auto *second = dynamic_cast<NWidgets::CWindowMSButton *>(screen->GetChild("Second", true));
		ASSERT_NE(toggle, nullptr);
		ASSERT_NE(second, nullptr);
		EXPECT_EQ(toggle->GetButtonState(), 1);
		EXPECT_TRUE(second->IsPressedState());
		clicked = DrawFrame(view, screen);
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(built.size(), size_t(WIDTH * HEIGHT));
	ASSERT_EQ(clicked.size(), size_t(WIDTH * HEIGHT));

	EXPECT_TRUE(NGfxTest::MatchesReference(
		built, {REFERENCES + "widget_screen.png", "widget_screen_actual.png", "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));
	EXPECT_TRUE(NGfxTest::MatchesReference(clicked,
		{REFERENCES + "widget_screen_clicked.png", "widget_screen_clicked_actual.png", "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));

	NGfxTest::CloseHeadlessGlDevice();
}

// Reads level 0 of a texture back, row by row.
std::vector<uint32_t> ReadTexture(NGfx::CTexture *texture)
{
	std::vector<uint32_t> texels;
	std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_READ));
	if (!lock || lock->GetData() == nullptr)
		return texels;
	const uint8_t *base = static_cast<const uint8_t *>(lock->GetData());
	for (int32_t y = 0; y < texture->GetHeight(); ++y)
		for (int32_t x = 0; x < texture->GetWidth(); ++x)
			texels.push_back(reinterpret_cast<const uint32_t *>(base + static_cast<ptrdiff_t>(y) * lock->GetPitch())[x]);
	return texels;
}

TEST(WidgetScreenOverGl, PixelArraysFillTheCornerOfAPowerOfTwoTexture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	{
		CObj<NWidgets::CBackgroundMutableTexture> background = new NWidgets::CBackgroundMutableTexture;
		CArray2D<uint32_t> pixels;
		pixels.SetSizes(3, 5);
		for (int32_t y = 0; y < 5; ++y)
			for (int32_t x = 0; x < 3; ++x)
				pixels.Get(x, y) = 0x00102030u + static_cast<uint32_t>(y * 3 + x);
		background->SetPixels(pixels);
		NWidgets::CBackgroundMutableTexture::CTextureData *node = background->GetPixelNode();
		NGfx::CTexture *texture = node->GetValue();
		ASSERT_TRUE(IsValidObject(texture));
		EXPECT_EQ(texture->GetWidth(), 4);
		EXPECT_EQ(texture->GetHeight(), 8);
		EXPECT_FALSE(node->IsChanged());
		const std::vector<uint32_t> texels = ReadTexture(texture);
		ASSERT_EQ(texels.size(), 32u);
		for (int32_t y = 0; y < 5; ++y)
			for (int32_t x = 0; x < 3; ++x)
				EXPECT_EQ(texels[static_cast<size_t>(y * 4 + x)], 0xFF102030u + static_cast<uint32_t>(y * 3 + x)) << x << "," << y;

		// A bitmap keeps the alpha it was given.
		CObj<NWidgets::CBitmap> bitmap = new NWidgets::CBitmap;
		bitmap->SetSize(5, 2);
		bitmap->SetPixel(4, 1, 0x40FFFFFFu);
		NGfx::CTexture *bitmapTexture = bitmap->GetValue();
		ASSERT_TRUE(IsValidObject(bitmapTexture));
		EXPECT_EQ(bitmapTexture->GetWidth(), 8);
		EXPECT_EQ(bitmapTexture->GetHeight(), 2);
		const std::vector<uint32_t> bitmapTexels = ReadTexture(bitmapTexture);
		ASSERT_EQ(bitmapTexels.size(), 16u);
		EXPECT_EQ(bitmapTexels[8 + 4], 0x40FFFFFFu);
		EXPECT_EQ(bitmapTexels[0], 0u);
	}
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NWidgetScreenOverGlTest
