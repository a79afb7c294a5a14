// The main menu on the demo data over the recording device: the backdrop's
// camera (turned by pi at the start, still on the first step, then 2 pi per
// 100,000 ms of screen time), the tooltip on the right button, "single"
// starting the single-player scenario with and without its introduction,
// the quit question and its answers, the creation command with "mainmenu",
// and the save of the screen's chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/gfx_test_support.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "screens/base/cursor_interface.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "screens/menu/camera_orbit.h"
#include "screens/menu/main_menu_command.h"
#include "screens/menu/main_menu_screen.h"
#include "transport/adv_screen_command.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/game/world.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_arena.h"

// Each line pulls in a unit that registers classes by id; the records, windows and saved objects
// used below are created through such ids.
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
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NUI;

// In radians. At the menu's turning speed this is about 1.6 ms of movement, so even the 250 ms
// step below, 0.0157 radians, stands out clearly.
constexpr float TOLERANCE = 1e-4f;

// Brings up the recording device, the demo data and the global state a menu needs. The message
// queue, command queue, screen stack and font table are global and outlive a test, so they are
// cleared or restored on both sides of it.
class MainMenuTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		NGfxTest::CGfxDeviceTest::SetUp();
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		NDb::ClearCache();
		// Without the demo data the test is skipped, not failed. TearDown runs even then, so it
		// has to cope with a null screen and no fonts.
		if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data") || NDb::Get<NDb::SWindowScreen>(CMainMenuScreen::SCREEN_RECORD) == nullptr)
			GTEST_SKIP() << "the demo data is not built";
		NDb::PostLoadAll();
		SetScreenSizeGlobal(1024, 768);
		SetScreenOriginGlobal(0, 0);
		SetSingleton(new CUIFactory(), SINGLETON_ID_UI_FACTORY);
		NInput::ClearMessages();
		GetInterfaceCommandQueue().clear();
		PopAllScreens();
	}
	void TearDown() override
	{
		NInput::ClearMessages();
		GetInterfaceCommandQueue().clear();
		PopAllScreens();
		screen = nullptr;
		// The second condition matters when the previous table was null: the global must still be
		// reset, or it would point at the fonts freed on the next line.
		if (previousFonts != nullptr || fonts)
			SetMLFontTable(previousFonts);
		fonts.reset();
		NDataStorage::Shutdown();
		NDb::ClearCache();
		NGfxTest::CGfxDeviceTest::TearDown();
	}
	void Build(bool skipCutscene = false)
	{
		// A second menu measures with fonts of its own view.
		if (fonts)
		{
			// The original table goes back first, so that GetMLFontTable further down finds it
			// again and not the one about to be destroyed.
			SetMLFontTable(previousFonts);
			fonts.reset();
		}
		screen = new CMainMenuScreen(skipCutscene);
		ASSERT_TRUE(screen->Init());
		// The fonts take their locale data from the screen's 2D view, so they can be made only
		// after Init has succeeded.
		fonts = std::make_unique<NUIText::CMLFontTable>(screen->GetView2D()->GetTextLocaleInfo());
		previousFonts = GetMLFontTable();
		SetMLFontTable(fonts.get());
	}
	void Tick(uint32_t now)
	{
		// An idle message without a name just brings the screen the new time; the camera does not
		// move until the next Step.
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		screen->ProcessMessage(tick);
	}
	bool Post(const char *name, int32_t value = 0, EInputKind kind = GMK_KEY_WINDOW_EVENT)
	{
		return screen->ProcessMessage(NInput::MakeMessage(name, value, 0, kind));
	}
	bool Mouse(const char *name, const CVec2 &point)
	{
		// Packs the point the way the screen's mouse handlers unpack it. Fractions are cut off, so
		// a centre at 100.5 arrives as 100.
		return Post(name, NInput::PackMousePosition(int32_t(point.x), int32_t(point.y)), GMK_MOUSE_WINDOW_EVENT);
	}
	IWindow *Button(const char *name) { return screen->GetScreenWindow()->GetChild(name, true); }
	CVec2 Centre(IWindow *window)
	{
		const CTRect<float> rect = window->GetAbsoluteRect();
		return CVec2((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	}
	float Yaw() { return screen->GetCamera()->GetPlacement()->yaw; }

	CObj<CMainMenuScreen> screen;
	std::unique_ptr<NUIText::CMLFontTable> fonts;
	IMLFontTable *previousFonts = nullptr;
};

TEST_F(MainMenuTest, TheBackdropCameraStartsTurnedByPiAboutTheMenuCentre)
{
	Build();
	ASSERT_NE(screen->GetCamera(), nullptr);
	ASSERT_NE(screen->GetScene(), nullptr);
	EXPECT_EQ(screen->GetScene()->GetArenaDesc(), NDb::Get<NDb::SArenaDesc>(CMainMenuScreen::ARENA_RECORD));
	// A reference camera, made and configured as Init does it but never turned, gives the position
	// and heading to compare with.
	CObj<ICamera> plain = CreateCamera(CAMERA_ORBIT, 1.0f);
	CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(NDb::Get<NDb::SArenaDesc>(CMainMenuScreen::ARENA_RECORD));
	configurator->Configure(plain);
	EXPECT_NEAR(Yaw(), plain->GetPlacement()->yaw + 3.1415927f, TOLERANCE);
	// The eye went to the far side of the upright axis through the centre.
	const CVec3 before = plain->GetPosition() - MENU_ORBIT_CENTRE;
	const CVec3 after = screen->GetCamera()->GetPosition() - MENU_ORBIT_CENTRE;
	// Half a turn about an upright axis negates both horizontal offsets and keeps the height.
	EXPECT_NEAR(after.x, -before.x, 1e-2f);
	EXPECT_NEAR(after.y, -before.y, 1e-2f);
	EXPECT_NEAR(after.z, before.z, 1e-2f);
}

TEST_F(MainMenuTest, TheCameraStaysOnTheFirstStepThenTurnsWithScreenTime)
{
	Build();
	const float start = Yaw();
	struct SCase
	{
		uint32_t now;
		// Milliseconds of turning since the first step.
		float turned;
	};
	// The first step notes 5000 and the repeated time adds nothing. Then 250, 1000 and 10000 ms
	// are added, giving 250, 1250 and 11250 in all, the last about 0.707 radians.
	const SCase steps[] = {{5000, 0}, {5000, 0}, {5250, 250}, {6250, 1250}, {16250, 11250}};
	for (const SCase &step : steps)
	{
		SCOPED_TRACE(step.now);
		Tick(step.now);
		screen->Step(true);
		// Measured from the starting heading and not from the previous step, so that errors adding
		// up over the steps would show.
		EXPECT_NEAR(Yaw(), start + step.turned * 0.000062831852f, TOLERANCE);
	}
	// An inactive step turns nothing.
	Tick(20000);
	// The clock has moved on by 3750 ms, but the heading must stay where the step at 16250 left
	// it.
	screen->Step(false);
	EXPECT_NEAR(Yaw(), start + 11250 * 0.000062831852f, TOLERANCE);
	// The eye keeps its distance from the axis.
	const CVec3 eye = screen->GetCamera()->GetPosition() - MENU_ORBIT_CENTRE;
	// A camera that was never turned supplies the original radius. Turning about the axis may
	// change the direction of the offset but not its horizontal length.
	CObj<ICamera> plain = CreateCamera(CAMERA_ORBIT, 1.0f);
	CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(NDb::Get<NDb::SArenaDesc>(CMainMenuScreen::ARENA_RECORD));
	configurator->Configure(plain);
	const CVec3 first = plain->GetPosition() - MENU_ORBIT_CENTRE;
	EXPECT_NEAR(std::hypot(eye.x, eye.y), std::hypot(first.x, first.y), 1e-2f);
}

TEST_F(MainMenuTest, TheRightButtonShowsTheTooltipAndItsReleaseHidesIt)
{
	Build();
	IWindow *single = Button("single");
	ASSERT_NE(single, nullptr);
	ASSERT_NE(screen->GetTooltipWindow(), nullptr);
	// Checked before the press, so that the visible tooltip afterwards is due to the press alone.
	EXPECT_FALSE(screen->GetTooltipWindow()->IsVisible());
	EXPECT_TRUE(Mouse("win_right_button_down", Centre(single)));
	EXPECT_TRUE(screen->GetTooltipWindow()->IsVisible());
	// Released far from the button on purpose: hiding the tooltip does not depend on where the
	// cursor is.
	EXPECT_TRUE(Mouse("win_right_button_up", CVec2(5, 5)));
	EXPECT_FALSE(screen->GetTooltipWindow()->IsVisible());
}

// A cursor that stands where the test puts it.
class CStillCursor : public ICursor
{
public:
	CVec2 point;
	// Zero is neither of the two kinds the menu sets (4 and 1), so a match proves that SetKind was
	// called.
	int kind = 0;
	bool ProcessMessage(const SGameMessage &) override { return false; }
	void Draw(IUIVisitor *) override {}
	CVec2 GetPosition() const override { return point; }
	void SetKind(int newKind) override { kind = newKind; }
	int GetKind() const override { return kind; }
	void Step(bool) override {}
	CVec2 GetEdgeScroll() const override { return CVec2(0, 0); }
};

TEST_F(MainMenuTest, TheCursorShowsWhenItIsOverTheMenu)
{
	Build();
	CStillCursor cursor;
	ICursor *previous = SetCursor(&cursor);
	struct SCase
	{
		CVec2 point;
		int kind;
	};
	// The last case returns to a button after an empty spot, which shows that the kind changes
	// back and does not stay at the first or second result.
	const SCase cases[] = {{Centre(Button("single")), CMainMenuScreen::CURSOR_OVER_WINDOW}, {CVec2(1000, 20), CMainMenuScreen::CURSOR_ELSEWHERE},
		{Centre(Button("close_window")), CMainMenuScreen::CURSOR_OVER_WINDOW}};
	uint32_t now = 1000;
	for (const SCase &test : cases)
	{
		cursor.point = test.point;
		// The time moves on by 40 ms per case: 1040, 1080, 1120. The kind is read after the step,
		// which is what updates the cursor.
		Tick(now += 40);
		screen->Step(true);
		EXPECT_EQ(cursor.kind, test.kind) << test.point.x << ", " << test.point.y;
	}
	// The cursor lives on this function's stack, so the global pointer has to be put back before
	// the function ends.
	SetCursor(previous);
}

TEST_F(MainMenuTest, QuitAsksFirstAndOnlyItsOwnYesEndsTheGame)
{
	Build();
	// No box exists beforehand, so the one found after "close_window" was made by that message.
	EXPECT_EQ(screen->GetScreenWindow()->GetChild("MessageBox", true), nullptr);
	EXPECT_TRUE(Post("close_window"));
	EXPECT_NE(screen->GetScreenWindow()->GetChild("MessageBox", true), nullptr);
	// Another box's answer is taken and changes nothing.
	EXPECT_TRUE(Post("MB_Yes", 12345));
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	EXPECT_TRUE(Post("MB_Yes", CMainMenuScreen::QUIT_BOX_ID));
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	EXPECT_EQ(GetInterfaceCommandQueue().front(), nullptr) << "the null command ends the main loop";
	for (const char *idle : {"multi", "options", "high_score", "credits"})
		EXPECT_TRUE(Post(idle)) << idle;
	// The four idle buttons were taken but queued nothing: the null command is still the only
	// entry.
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
}

TEST_F(MainMenuTest, SingleStartsTheScenarioWithOrWithoutItsIntroduction)
{
	for (bool skip : {false, true})
	{
		SCOPED_TRACE(skip);
		NTransportTest::CGameFolder folder;
		Build(skip);
		// Emptied after the menu is built, so that the one command found next can only come from
		// "single".
		GetInterfaceCommandQueue().clear();
		EXPECT_TRUE(Post("single"));
		ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
		CCreateAdvScreenStandIn *start = dynamic_cast<CCreateAdvScreenStandIn *>(GetInterfaceCommandQueue().front().GetPtr());
		ASSERT_NE(start, nullptr);
		ASSERT_NE(start->GetMap(), nullptr);
		EXPECT_EQ(start->GetMap()->GetRecordNumber(), CMainMenuScreen::SINGLE_PLAYER_MAP);
		NWorld::CWorld *world = dynamic_cast<NWorld::CWorld *>(start->GetWorld());
		ASSERT_NE(world, nullptr);
		// The skip is the game's first command, so that its replay skips alike.
		ASSERT_NE(start->GetTransceiver(), nullptr);
		start->GetTransceiver()->RunSegment();
		// Each cut-scene entry adds one, since the comparison yields 1 or 0. The segment has to
		// run first, because the skip takes effect as a command within it.
		int introductions = 0;
		for (const CObj<CObjectBase> &entry : world->GetWorldLog()->GetEntries())
			introductions += dynamic_cast<NWorld::CCutSceneLogEntry *>(entry.GetPtr()) != nullptr;
		EXPECT_EQ(introductions, skip ? 0 : 1);
		GetInterfaceCommandQueue().clear();
	}
}

TEST_F(MainMenuTest, MainMenuQueuesTheCommandThatPushesTheMenu)
{
	struct SCase
	{
		const char16_t *line;
		bool skip;
	};
	// No argument and 0 both keep the introduction, 1 and hexadecimal 0x10 (16) skip it. A word
	// that is not a number reads as zero and still opens the menu.
	const SCase cases[] = {{u"mainmenu", false}, {u"mainmenu 1", true}, {u"mainmenu 0", false}, {u"mainmenu 0x10", true},
		{u"mainmenu junk", false}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(testing::PrintToString(std::u16string(test.line)));
		GetInterfaceCommandQueue().clear();
		NGlobal::ProcessCommandLine(test.line);
		ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
		const CCreateMainMenuScreen *command = dynamic_cast<CCreateMainMenuScreen *>(GetInterfaceCommandQueue().front().GetPtr());
		ASSERT_NE(command, nullptr);
		EXPECT_EQ(command->SkipsCutscene(), test.skip);
	}
	// The queued command is dropped without running. The next one is executed directly, and the
	// menu it pushes stays on the stack until TearDown pops it.
	GetInterfaceCommandQueue().clear();
	CObj<IInterfaceCommand> open = new CCreateMainMenuScreen(true);
	open->Exec();
	CMainMenuScreen *top = dynamic_cast<CMainMenuScreen *>(GetTopScreen());
	ASSERT_NE(top, nullptr);
	EXPECT_TRUE(top->SkipsCutscene());
	EXPECT_TRUE(top->IsModal());
}

TEST_F(MainMenuTest, ClassIdsAndSavedChunks)
{
	// These are 0x2D121B40 and 0x2D121B41 in decimal, written out and not taken from CLASS_ID, so
	// that a change to the constants fails here.
	EXPECT_EQ(NClassRegistry::GetClassIdByType(typeid(CMainMenuScreen)), 756161344u);
	EXPECT_EQ(NClassRegistry::GetClassIdByType(typeid(CCreateMainMenuScreen)), 756161345u);
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(756161344u);
	ASSERT_NE(dynamic_cast<CMainMenuScreen *>(made.GetPtr()), nullptr);
	// The factory uses the default constructor, which leaves the skip flag off.
	EXPECT_FALSE(dynamic_cast<CMainMenuScreen *>(made.GetPtr())->SkipsCutscene());

	// Built with the flag set, the opposite of the default, so that finding it after loading
	// proves it was read from the save.
	Build(true);
	Tick(7000);
	// This step sets the last time to 7000, so the save holds more than the initial zero.
	screen->Step(true);
	CMemoryStream stream;
	{
		// The saver writes when it goes: the objects outlive it.
		CObj<CObjectBase> root = screen.GetPtr();
		CObj<CObjectBase> command = new CCreateMainMenuScreen(true);
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
		saver.Add(3, &command);
	}
	stream.Seek(0);
	// The same chunk numbers, 1 for the screen and 3 for the command, lead back to the two
	// objects.
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root, command;
	saver.Add(1, &root);
	saver.Add(3, &command);
	CMainMenuScreen *loaded = dynamic_cast<CMainMenuScreen *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	EXPECT_TRUE(loaded->SkipsCutscene());
	ASSERT_NE(loaded->GetScene(), nullptr);
	// The scene's own link to its version tracker must survive as well, not just the scene.
	EXPECT_NE(loaded->GetScene()->GetVersionTracker(), nullptr);
	// The backdrop's time comes from the saved ticker, so the loaded menu goes on from the same
	// moment.
	EXPECT_EQ(loaded->GetBackdropTime(), screen->GetBackdropTime());
	ASSERT_NE(dynamic_cast<CCreateMainMenuScreen *>(command.GetPtr()), nullptr);
	EXPECT_TRUE(dynamic_cast<CCreateMainMenuScreen *>(command.GetPtr())->SkipsCutscene());
}
} // namespace
