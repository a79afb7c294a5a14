// The multiplayer lobby drawn headless on EGL (llvmpipe) at 640 x 480 from
// the demo data, over the main menu it was opened from: the menu's backdrop
// and panel under the lobby's dialog, whose list shows this machine's player
// (a name given with mark-up, shown without it) and two clients that joined,
// held against a stored reference picture. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "anim/model_file_loaders.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/lobby/multiplayer_screen.h"
#include "screens/lobby/tests/fake_connection.h"
#include "screens/menu/main_menu_screen.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/records/db_arena.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(MainMenu)
LINK_REGISTRATION_UNIT(MultiplayerLobby)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
// The mode string given when the device is opened spells the same size, so they must change
// together.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/lobby/tests/data/";

// The menu is built and stepped first, then the lobby is pushed over it and stepped, so that one
// captured frame holds both. Only the top screen is stepped; the lobby's Draw calls the menu's.
TEST(LobbyOverGl, TheDialogWithItsPlayersOverTheMainMenu)
{
	// Set before the device is opened, because llvmpipe reads it when it starts up; the last
	// argument replaces a value already in the environment.
	setenv("LP_NUM_THREADS", "2", 1);
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	// Only a missing context skips the test; another failure to open the device fails it here.
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NAnimation::InstallModelFileReaders();
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	// Declared outside the block, since the pixels are compared after the screens and the data are
	// gone.
	std::vector<uint32_t> frame;
	{
		CObj<NUI::CMainMenuScreen> menu = new NUI::CMainMenuScreen(false);
		ASSERT_TRUE(menu->Init());
		// The global pointer refers to this local table while the screens are in use, so the
		// previous table is put back before the block ends.
		NUIText::CMLFontTable fonts(menu->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		NDb::SArenaDesc *arena = NDb::Get<NDb::SArenaDesc>(NUI::CMainMenuScreen::ARENA_RECORD);
		ASSERT_NE(arena, nullptr);
		// Index 1 is read just below, so exactly two lights are required first.
		ASSERT_EQ(arena->ambientLights.size(), 2u);
		NUI::SCameraView *view = menu->GetCameraView(0);
		view->gameView->SetAmbientLight(arena->ambientLights[1], view->renderWorld->GetTime());
		PushScreen(menu);
		// The times are fixed values carried by the messages, not read from a clock.
		for (uint32_t now : {1000u, 2000u})
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			menu->ProcessMessage(tick);
			menu->Step(true);
		}

		CObj<NUI::CMultiplayerScreen> lobby = new NUI::CMultiplayerScreen();
		ASSERT_TRUE(lobby->Init());
		CObj<NLobbyTest::CFakeConnection> connection = new NLobbyTest::CFakeConnection();
		lobby->SetHost(new NUI::CLobbyHost(connection, nullptr, u"<color=red><font face=Impact size=40>Ann"));
		// Joining only queues an event. The list still holds one player here and grows when the
		// lobby's Step polls the host.
		connection->Join(1);
		connection->Join(2);
		PushScreen(lobby);
		// These times go on from the menu's last one, 2000.
		for (uint32_t now : {2500u, 3000u})
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			lobby->ProcessMessage(tick);
			lobby->Step(true);
		}
		// One own player and two clients make three; checking this first tells a missing entry
		// from a drawing difference.
		ASSERT_EQ(lobby->GetPlayersList()->GetEntryCount(), 3);
		// Captured before the screens are popped, while the lobby is still on the stack.
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		PopAllScreens();
		NUI::SetMLFontTable(previous);
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();
	// One 32-bit value for each pixel, 640 * 480 = 307200; a frame of another size stops the test
	// before the comparison.
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "lobby.png", "lobby_actual.png", "LOBBY_WRITE", WIDTH, HEIGHT}));
}
} // namespace
