// A screen built on the screen base from a demo window record and stepped
// headless on EGL (llvmpipe) at 320 x 240: the statistics key lays its
// overlay over the top-left corner and takes it away again, and the
// screenshot key writes a TGA file whose pixels, as ImageMagick reads them,
// are the frame's with the gamma ramp; the screen's tooltip shows and hides,
// and a passing notice floats over it and leaves. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/texture_source.h"
#include "screens/base/base_screen.h"
#include "screens/base/loading_picture.h"
#include "screens/base/ui_visitor.h"
#include "ui/ml_font.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "widgets/console_window.h"
#include "widgets/debug_windows.h"
#include "scene/records/surface_records.h"
#include "console/console_buffer.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace fs = std::filesystem;
using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
// The demo dialog's screen record.
constexpr int32_t DIALOG_SCREEN = 1711;

// Draws its window tree over the (empty) 3D view, then the base's layer.
class CPlainScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CPlainScreen);

public:
	void Draw(bool active) override
	{
		if (!active || !NGfx::IsDeviceReady())
			return;
		NGScene::SDrawRequest request;
		UpdateCamera(&request, CVec2(0, 0));
		DrawView(request, screenTime);
		NUI::CUIVisitor visitor(view2D, view2D->GetScreenSize());
		BeginView2D();
		if (interfaceVisible && screenWindow)
			screenWindow->Draw(&visitor);
		view2D->Flush();
		NUI::CBaseScreen::Draw(active);
	}
};

// A screen that, like the adventure screen, does nothing when it becomes the
// top screen again.
class CInertScreen : public CPlainScreen
{
	OBJECT_NOCOPY_METHODS(CInertScreen);

public:
	void Activate(bool) override {}
};

std::vector<uint32_t> Step(NUI::CBaseScreen *screen, uint32_t now)
{
	SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
	tick.time = now;
	screen->ProcessMessage(tick);
	screen->Step(true);
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

bool Press(NUI::CBaseScreen *screen, const char *command)
{
	return screen->ProcessMessage(NInput::MakeMessage(command, 0, 0, GMK_KEY_WINDOW_EVENT));
}

// How many pixels differ inside and outside a rectangle.
void CountDifferences(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int right, int bottom, int *inside, int *outside)
{
	*inside = *outside = 0;
	for (int y = 0; y < HEIGHT; ++y)
		for (int x = 0; x < WIDTH; ++x)
			if (a[size_t(y * WIDTH + x)] != b[size_t(y * WIDTH + x)])
				++(x < right && y < bottom ? *inside : *outside);
}

std::vector<uint8_t> ReadBack(const std::string &command)
{
	std::vector<uint8_t> out;
	FILE *pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return out;
	uint8_t buffer[4096];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		out.insert(out.end(), buffer, buffer + count);
	pclose(pipe);
	return out;
}

// The headless device at 320 x 240 over the demo data, mounted once the
// device opened.
NGfxTest::EDeviceOpen OpenOverDemoData(TGfxPtr<IGfxSystem> *system)
{
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(system, "320x240", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened != NGfxTest::EDeviceOpen::OPENED)
		return opened;
	NDb::ClearCache();
	EXPECT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	return opened;
}

TEST(BaseScreenOverGl, StatisticsKeyShowsTheOverlayAndScreenshotKeyWritesTheFrame)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NGfx::UpdateGamma(true);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	// The screenshot folder lies beside the working folder.
	const fs::path root = fs::path(testing::TempDir()) / ("base_screen_" + std::to_string(getpid()));
	fs::remove_all(root);
	fs::create_directories(root / "run");
	const fs::path previousFolder = fs::current_path();
	fs::current_path(root / "run");

	std::vector<uint32_t> plain, withStats, again, tipped, untipped, noticed, noticeOver;
	CArray2D<uint32_t> shown;
	{
		CObj<CPlainScreen> screen = new CPlainScreen();
		ASSERT_NE(GetSingleton<NUI::CUIFactory>(SINGLETON_ID_UI_FACTORY), nullptr);
		ASSERT_NE(NDb::Get<NDb::SWindowScreen>(DIALOG_SCREEN), nullptr);
		ASSERT_TRUE(screen->CreateScreenWindow(DIALOG_SCREEN, {}));
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previousFonts = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);

		plain = Step(screen, 1000);
		EXPECT_EQ(screen->GetLastStepTime(), 1000u);
		EXPECT_TRUE(Press(screen, "showfps"));
		withStats = Step(screen, 1040);
		EXPECT_TRUE(Press(screen, "showfps"));
		again = Step(screen, 1080);
		// The key is the screen's before any window's.
		EXPECT_TRUE(Press(screen, "screenshot"));
		NGfx::CaptureFrontBuffer(&shown, true);
		// The tooltip window is the screen window's, hidden until asked.
		ASSERT_NE(screen->GetTooltipWindow(), nullptr);
		EXPECT_FALSE(screen->GetTooltipWindow()->IsVisible());
		screen->ShowTooltipText(nstl::wstring(u"A tooltip"), CVec2(60, 60));
		EXPECT_TRUE(screen->GetTooltipWindow()->IsVisible());
		tipped = Step(screen, 1120);
		screen->HideTooltip();
		untipped = Step(screen, 1160);
		// A passing notice (a save written) floats over the middle and leaves by itself.
		screen->ShowNoticeText(nstl::wstring(u"Game saved: quick"));
		noticed = Step(screen, 1200);
		noticeOver = Step(screen, 1160 + NUI::MESSAGE_DURATION);
		NUI::SetMLFontTable(previousFonts);
	}
	fs::current_path(previousFolder);

	ASSERT_EQ(plain.size(), size_t(WIDTH * HEIGHT));
	int inside = 0, outside = 0;
	CountDifferences(plain, withStats, 200, 200, &inside, &outside);
	EXPECT_GT(inside, 200) << "the statistics overlay is drawn at the top left";
	EXPECT_EQ(outside, 0);
	CountDifferences(plain, again, WIDTH, HEIGHT, &inside, &outside);
	EXPECT_EQ(inside, 0) << "the second press takes the overlay away";
	CountDifferences(plain, tipped, WIDTH, HEIGHT, &inside, &outside);
	EXPECT_GT(inside, 100) << "the tooltip is drawn over the screen";
	CountDifferences(plain, untipped, WIDTH, HEIGHT, &inside, &outside);
	EXPECT_EQ(inside, 0) << "a hidden tooltip is not drawn";
	CountDifferences(plain, noticed, WIDTH, HEIGHT, &inside, &outside);
	EXPECT_GT(inside, 40) << "the notice is drawn over the screen";
	CountDifferences(plain, noticeOver, WIDTH, HEIGHT, &inside, &outside);
	EXPECT_EQ(inside, 0) << "the notice has left";

	std::vector<fs::path> files;
	for (const fs::directory_entry &entry : fs::directory_iterator(root / "screenshots"))
		files.push_back(entry.path());
	ASSERT_EQ(files.size(), 1u);
	const std::string name = files[0].filename().string();
	EXPECT_EQ(name.rfind("ScrnShot_", 0), 0u) << name;
	EXPECT_EQ(name.size(), std::string("ScrnShot_DDMMYY_hhmmss.tga").size()) << name;
	const std::vector<uint8_t> rgba = ReadBack("convert '" + files[0].string() + "' -depth 8 rgba:- 2>/dev/null");
	ASSERT_EQ(rgba.size(), size_t(WIDTH * HEIGHT * 4)) << "ImageMagick's convert is needed";
	ASSERT_EQ(shown.GetSizeX(), WIDTH);
	int differing = 0;
	for (int y = 0; y < HEIGHT; ++y)
		for (int x = 0; x < WIDTH; ++x)
		{
			const uint32_t pixel = shown[y][x];
			const uint8_t *read = &rgba[size_t((y * WIDTH + x) * 4)];
			if (read[0] != ((pixel >> 16) & 0xFF) || read[1] != ((pixel >> 8) & 0xFF) || read[2] != (pixel & 0xFF) ||
				read[3] != (pixel >> 24))
				++differing;
		}
	EXPECT_EQ(differing, 0);
	fs::remove_all(root);

	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);
	NGfxTest::CloseHeadlessGlDevice();
}

// Black where there is no picture; the picture stretched over the screen otherwise.
TEST(BaseScreenOverGl, LoadingPictureIsPresentedAtOnce)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = OpenOverDemoData(&system);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	// The demo data has no loading picture of its own.
	ASSERT_EQ(NDb::Get<NDb::STexture>(NUI::LOADING_PICTURE_RECORD), nullptr);

	NUI::ShowLoadingPicture(nullptr);
	const std::vector<uint32_t> black = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(black.size(), size_t(WIDTH * HEIGHT));
	for (uint32_t pixel : black)
		ASSERT_EQ(pixel & 0xFFFFFFu, 0u);

	// The demo dialog's background picture.
	CObj<CPtrFuncBase<NGfx::CTexture>> picture = NGScene::GetTextureNode(NGScene::STextureKey{3102, 0});
	ASSERT_TRUE(picture);
	NUI::ShowLoadingPicture(picture);
	const std::vector<uint32_t> shown = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	int lit = 0;
	for (uint32_t pixel : shown)
		lit += (pixel & 0xFFFFFFu) != 0;
	EXPECT_GT(lit, WIDTH * HEIGHT * 9 / 10) << "the picture covers the screen";
	EXPECT_NE(shown[0], 0xFF000000u);
	EXPECT_NE(shown[size_t(WIDTH * HEIGHT - 1)], 0xFF000000u);
	picture = nullptr;
	NDb::ClearCache();
	NGfxTest::CloseHeadlessGlDevice();
}
// The interface's constants of the demo data give every screen the same
// console: a line it took on one screen is still there on the next one, and
// the console goes back with the player to the screen below, whatever that
// screen does when it becomes the top again.
TEST(BaseScreenOverGl, OneConsoleGoesFromScreenToScreen)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = OpenOverDemoData(&system);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	SetSingleton(new NWidgets::CDebugSingleton(), SINGLETON_ID_DEBUG);
	NUI::InstallGameConsts();
	ASSERT_NE(NUI::GetGameConsts(), nullptr);
	{
		CObj<CPlainScreen> first = new CInertScreen();
		ASSERT_TRUE(first->CreateScreenWindow(DIALOG_SCREEN, {}));
		NUIText::CMLFontTable fonts(first->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previousFonts = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		auto *console = dynamic_cast<NWidgets::CWindowConsole *>(first->GetConsoleWindow());
		ASSERT_NE(console, nullptr);
		// The debug container and the statistics window hang under the screen too, hidden.
		NUI::IWindow *firstWindow = first->GetScreenWindow();
		ASSERT_NE(firstWindow->GetChild("DebugContainer", false), nullptr);
		ASSERT_NE(firstWindow->GetChild("StatsWindow", false), nullptr);
		EXPECT_FALSE(firstWindow->GetChild("StatsWindow", false)->IsVisible());
		GetConsoleBuffer()->WriteA(CONSOLE_CHANNEL_GENERAL, "kept across screens", 0xFFFFFFFF, false);
		Step(first, 1000);
		const size_t lines = console->GetLines().size();
		ASSERT_GE(lines, 1u);

		CObj<CPlainScreen> second = new CPlainScreen();
		ASSERT_TRUE(second->CreateScreenWindow(DIALOG_SCREEN, {}));
		EXPECT_EQ(second->GetConsoleWindow(), console);
		NUI::IWindow *secondWindow = second->GetScreenWindow();
		EXPECT_EQ(secondWindow->GetChild("Console", false), console);
		EXPECT_EQ(firstWindow->GetChild("Console", false), nullptr) << "one tree holds the console";
		Step(second, 1040);
		EXPECT_EQ(console->GetLines().size(), lines);
		// The player goes back: the screen below takes the console again at
		// its first step, though its activation does nothing.
		first->Activate(true);
		Step(first, 1080);
		EXPECT_EQ(firstWindow->GetChild("Console", false), console);
		EXPECT_EQ(secondWindow->GetChild("Console", false), nullptr);
		NUI::SetMLFontTable(previousFonts);
	}
	GetSingleton<NUI::CUIFactory>(SINGLETON_ID_UI_FACTORY)->SetGameConsts(nullptr);
	SetSingleton(nullptr, SINGLETON_ID_DEBUG);
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDb::ClearCache();
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace
