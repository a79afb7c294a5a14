// The cut-scene screen over a local game of demo map 149 on the recording
// device: the demo's cut-scene (record 2 of the demo data) opened by the
// adventure screen, its subtitles at the times of the rig's markers,
// exactly one leave command at its end and the way back to the map; the
// console's "cutscene_leave"; the subtitle texts; the class ids, and a game
// saved while the scene plays that loads back to the scene.
#include "screens/adventure/tests/adventure_test_game.h"

#include "anim/model_file_loaders.h"
#include "console/console_registry.h"
#include "main/saved_games.h"
#include "screens/cameras/animated_camera.h"
#include "screens/commands/cutscene_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "screens/cutscene/cutscene_screen.h"
#include "screens/cutscene/subtitle_animator.h"
#include "world/game/cutscene.h"
#include "world/game/game_control_commands.h"
#include "world/records/db_anim_scene.h"
#include "widgets/text_view_interface.h"
#include "world/advmap/dialog_entries.h"
#include "world/view/figure_animator.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(SavedGames)

namespace
{
using namespace NAdvTest;

constexpr int32_t DEMO_SCENE = 2;
// The actors' action and the rig's flight last 8 s; the subtitles switch at
// 10 %, 40 % and 70 % of that.
constexpr uint32_t SCENE_LENGTH = 8000;
constexpr uint32_t SWITCHES[] = {800, 3200, 5600};

// Every figure acts for the length of the scene.
class CSceneLengthAnimator : public NWorld::IFigureAnimator
{
	OBJECT_BASIC_METHODS(CSceneLengthAnimator);

public:
	int32_t PlayAnimation(uint32_t, NDb::SBasicSkelAnim *, float, int32_t) override { return 0; }
	// In seconds: 8000 * 0.001 = 8. The actors' action thus ends with the rig's flight, whatever
	// their models hold.
	float GetDuration(int32_t) override { return SCENE_LENGTH * 0.001f; }
	int GetTextKeyTimes(nstl::vector<float> *times, int32_t, const char *) override
	{
		// Empties the caller's list, so no times from an earlier call remain in it.
		times->clear();
		return 0;
	}
};

NWorld::IFigureAnimator *MakeSceneLengthAnimator(NDb::SModel *) { return new CSceneLengthAnimator(); }

// The subtitle shown some milliseconds into the scene (before it: none).
int32_t SubtitleAt(int64_t sinceStart)
{
	// Starts at -1 and gains one for each switch reached: 799 gives -1, 800 gives 0, 3200 gives 1.
	// A switch counts from its own millisecond on, as in CSubtitleAnimator, which looks for the
	// first time greater than the moment. The parameter is signed because the drawn moment may lie
	// before the start.
	int32_t shown = -1;
	for (uint32_t at : SWITCHES)
		shown += sinceStart >= int64_t(at) ? 1 : 0;
	return shown;
}

// Compares only the end of each line, so whatever the console puts in front doesn't matter. The
// size test comes first because the subtraction would wrap around for a line shorter than the
// text.
int CountLines(const std::vector<std::string> &lines, const std::string &text)
{
	int count = 0;
	for (const std::string &line : lines)
		count += line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0 ? 1 : 0;
	return count;
}

// Sets up the demo game with the cut-scene screen installed and gives the tests their steps:
// OpenMap() first, then EnterDemoScene(), then Step() in a loop with RunInterfaceCommands(), since
// screens open and close only when that queue runs. All helpers share the time in `now`, so their
// calls follow one another on a single clock.
class CutsceneScreenTest : public CAdventureGameTest
{
protected:
	void SetUp() override
	{
		CAdventureGameTest::SetUp();
		if (IsSkipped())
			return;
		NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(1), NGlobal::STORE_KEEP);
		NAnimation::InstallModelFileReaders();
		// The factory is global, so the previous one is kept for TearDown(). The new one has to be
		// in place before a scene is entered, or its actors would get their animators from the old
		// one.
		previousFactory = NWorld::SetFigureAnimatorFactory(&MakeSceneLengthAnimator);
		NUI::InstallCutsceneScreen();
		// The game skips its introduction as its first command would, before
		// any screen can present it: the tests enter their scene themselves.
		NWorld::CWorldLogList *log = World()->GetWorldLog();
		if (dynamic_cast<NWorld::CCutSceneLogEntry *>(log->GetFirst()) != nullptr)
			log->RemoveFirst();
		// A fatal failure in SetUp() keeps the test body from running, so the tests can use the
		// record without checking it again.
		ASSERT_NE(NDb::Get<NDb::SAnimScene>(DEMO_SCENE), nullptr) << "the demo's cut-scene";
	}
	void TearDown() override
	{
		// Takes back the global hooks set in SetUp(), so that later tests don't open this screen
		// or use these animators.
		NUI::CScreenOpening<NUI::CCreateCutsceneScreenCommand>::SetBuilder(nullptr);
		NWorld::SetFigureAnimatorFactory(previousFactory);
		NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		CAdventureGameTest::TearDown();
	}

	// The adventure screen on the stack, its start settled.
	NUI::CAdventureScreen *OpenMap(bool overSpy)
	{
		// The tests that read the spy's counts and display time pass true and get the screen from
		// MakeScreen(). The tests that save and load pass false and open the map through its own
		// queued command, over the game's transceiver.
		if (overSpy)
		{
			CObj<NUI::CAdventureScreen> screen = MakeScreen();
			PushScreen(screen);
		}
		else
		{
			NUI::InstallAdventureScreen();
			NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
			EXPECT_TRUE(RunInterfaceCommands());
			NUI::SetAdvScreenCommandMaker(nullptr);
		}
		// Null when something else is on top; the callers assert on it before they go on.
		auto *screen = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
		if (screen != nullptr)
			now = Settle(screen, now);
		return screen;
	}

	// The demo scene entered on the map, and the frames until the map has
	// queued the cut-scene screen, which then opens.
	NUI::CCutsceneScreen *EnterDemoScene(NUI::CAdventureScreen *map)
	{
		NWorld::ITransceiver *transceiver = map->GetTransceiver();
		transceiver->AddCommand(new NWorld::CEnterCutsceneCmd(Human(), DEMO_SCENE, World()->GetWorldTime()));
		// The limit of 40 frames turns a scene that is not presented into a failed expectation
		// instead of an endless loop.
		for (int i = 0; i < 40 && GetInterfaceCommandQueue().empty(); ++i)
		{
			now = Frames(map, now, 1);
			}
		// Exactly one command: the map must not queue the screen again on each frame in which the
		// player has the cut-scene.
		EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
		if (!GetInterfaceCommandQueue().empty())
		{
			EXPECT_NE(dynamic_cast<NUI::CCreateCutsceneScreenCommand *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
		}
		EXPECT_TRUE(RunInterfaceCommands());
		return dynamic_cast<NUI::CCutsceneScreen *>(GetTopScreen());
	}

	// One frame of 50 ms. The idle message carries the time and goes in before Step(), which needs
	// it to advance the transceiver. The 8 s scene takes about 8000 / 50 = 160 calls, well below
	// the 400 that the loops allow.
	void Step(NUI::CBaseScreen *screen)
	{
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		screen->ProcessMessage(tick);
		screen->Step(true);
		now += 50;
	}

	// The clock of the scene's world; 0 once the scene is gone.
	static uint32_t SceneTime(NUI::CCutsceneScreen *screen)
	{
		NWorld::ICutscene *scene = screen->GetCutscene();
		return IsValid(scene) && scene->GetWorld() != nullptr ? scene->GetWorld()->GetWorldTime() : 0;
	}
	static NUI::IWindow *Subtitles(NUI::CCutsceneScreen *screen) { return screen->GetScreenWindow()->GetChild("SubtitlesArea", false); }
	// What the subtitles' static text holds.
	static nstl::wstring SubtitleText(NUI::CCutsceneScreen *screen)
	{
		auto *text = dynamic_cast<NWidgets::ITextView *>(Subtitles(screen));
		// The placeholder equals no subtitle, so a window of the wrong kind fails the comparison
		// with a readable text.
		return text != nullptr ? text->GetViewText() : nstl::wstring(u"(not a static text)");
	}

	NWorld::TFigureAnimatorFactory previousFactory = nullptr;
	uint32_t now = 1000;
};

// Follows the scene through its whole length, comparing the screen with SubtitleAt() in each
// frame, and then checks what the run left behind: the screen on top, the player's cut-scene and
// the commands counted by the spy.
TEST_F(CutsceneScreenTest, TheDemoSceneShowsItsSubtitlesAtTheirTimesAndReturnsToTheMap)
{
	NUI::CAdventureScreen *map = OpenMap(true);
	ASSERT_NE(map, nullptr);
	NUI::CCutsceneScreen *screen = EnterDemoScene(map);
	ASSERT_NE(screen, nullptr);
	ASSERT_EQ(screen->GetCutscene(), Human()->GetCutscene());
	ASSERT_NE(Subtitles(screen), nullptr);
	const NDb::SAnimScene *scene = NDb::Get<NDb::SAnimScene>(DEMO_SCENE);
	// Read before the first step of the screen, so it is the same time that Init() gave to the
	// subtitle animator as its start.
	const uint32_t start = SceneTime(screen);

	// The rig's camera, its view cone sized by the 32-tile map.
	auto *camera = dynamic_cast<CAnimatedCamera *>(screen->GetCamera());
	ASSERT_NE(camera, nullptr);
	float nearZ = 0, farZ = 0;
	camera->GetNearFar(&nearZ, &farZ);
	EXPECT_FLOAT_EQ(nearZ, 0.1f);
	EXPECT_FLOAT_EQ(farZ, 2.4f * 32);
	EXPECT_FLOAT_EQ(camera->GetFOV(), 54.43f);

	// Frame by frame: the subtitle of the drawn moment (the display time),
	// its text set once when it changes (a text put over it stays until the
	// next subtitle).
	int32_t lastShown = -1;
	int frames = 0;
	bool sawEye = false;
	const int worldTimesBefore = spy->Count("CSetWorldTime");
	for (; frames < 400 && GetTopScreen() == screen; ++frames)
	{
		Step(screen);
		// The first test guards the second: once the screen is off the stack its pointer must not
		// be used. The queue still has to run here, as it holds the close command that ends the
		// loop.
		if (GetTopScreen() != screen || !IsValid(screen->GetCutscene()))
		{
			RunInterfaceCommands();
			continue;
		}
		// Both times are widened before subtracting. The display runs behind the world, so the
		// first frames give a negative number, which an unsigned difference would turn into a huge
		// one.
		const int64_t sinceStart = int64_t(spy->GetDisplayTime()) - int64_t(start);
		const int32_t expected = SubtitleAt(sinceStart);
		SCOPED_TRACE(sinceStart);
		ASSERT_EQ(screen->GetShownSubtitle(), expected);
		if (expected != lastShown)
		{
			EXPECT_EQ(SubtitleText(screen), NUI::CCutsceneScreen::MakeSubtitleText(scene, expected));
			// Overwrites the text just checked. If the screen set its text on every frame, the
			// mark would be gone by the next one and the comparison below would fail.
			Subtitles(screen)->SetText(u"kept");
			lastShown = expected;
		}
		else if (expected >= 0)
		{
			// Left out while the number is -1, as the mark has not been written before the first
			// subtitle.
			EXPECT_EQ(SubtitleText(screen), nstl::wstring(u"kept"));
		}
		SHMatrix eye;
		// One readable eye during the run is enough; the first frames may pass without one.
		sawEye = sawEye || screen->GetLastEye(&eye);
		RunInterfaceCommands();
	}
	EXPECT_EQ(lastShown, 2) << "every subtitle was shown";
	EXPECT_TRUE(sawEye) << "the view followed the rig";
	EXPECT_EQ(GetTopScreen(), map) << "back on the map";
	EXPECT_EQ(Human()->GetCutscene(), nullptr);
	EXPECT_EQ(spy->Count("CCutsceneLeave"), 1) << "posted once, however many steps saw the end";
	// 8000 / 200 - 2 = 38, so at least 39 time commands must have come in since the scene was
	// opened.
	EXPECT_GT(spy->Count("CSetWorldTime"), worldTimesBefore + int(SCENE_LENGTH / 200) - 2) << "the scene's clock ran";
	// Shows that the loop ended because the screen closed and not at its limit.
	EXPECT_LT(frames, 400);
}

// Goes through the console command's three answers in order, usage, leave and refusal, and then
// waits for the early return to the map. The order matters, since the leaving flag stays set after
// the first accepted command.
TEST_F(CutsceneScreenTest, TheLeaveCommandEndsTheSceneOnceAndSaysWhenItIsLeavingAlready)
{
	NUI::CAdventureScreen *map = OpenMap(true);
	ASSERT_NE(map, nullptr);
	NUI::CCutsceneScreen *screen = EnterDemoScene(map);
	ASSERT_NE(screen, nullptr);
	Step(screen);
	const uint32_t start = SceneTime(screen);
	// Drops what the console has gathered so far, so the counts below cover only the commands
	// given here.
	TakeConsoleLines();

	// Inactive (the program in the background): the clock is reset and no segment runs.
	const int resets = spy->resets;
	const int segments = spy->segments;
	screen->Step(false);
	EXPECT_EQ(spy->resets, resets + 1);
	EXPECT_EQ(spy->segments, segments);

	NGlobal::ProcessCommandLine(u"cutscene_leave now");
	std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountLines(lines, "usage: cutscene_leave"), 1);
	EXPECT_EQ(CountLines(lines, "Leaves cutscene screen."), 1);
	EXPECT_EQ(spy->Count("CCutsceneLeave"), 0) << "a usage posts nothing";

	NGlobal::ProcessCommandLine(u"cutscene_leave");
	// The command posts at once, without waiting for a step; the cut-scene itself lives on until a
	// segment runs it.
	EXPECT_EQ(spy->Count("CCutsceneLeave"), 1);
	EXPECT_TRUE(screen->IsLeaving());
	// The cut-scene is still there at this point, so it is the leaving flag alone that refuses the
	// second request.
	NGlobal::ProcessCommandLine(u"cutscene_leave");
	lines = TakeConsoleLines();
	EXPECT_EQ(CountLines(lines, "CutsceneScreen is in exiting state already"), 1);
	EXPECT_EQ(spy->Count("CCutsceneLeave"), 1);

	// Back on the map long before the scene's end.
	for (int i = 0; i < 40 && GetTopScreen() == screen; ++i)
	{
		// Taken before the step, while the screen is known to be on the stack. After the cut-scene
		// is gone the time reads 0, which passes as well.
		EXPECT_LT(SceneTime(screen), start + SCENE_LENGTH);
		Step(screen);
		RunInterfaceCommands();
	}
	EXPECT_EQ(GetTopScreen(), map);
	EXPECT_EQ(spy->Count("CCutsceneLeave"), 1);
}

// MakeSubtitleText() is static and depends only on the record and the number, so records made here
// are enough and no screen is opened.
TEST_F(CutsceneScreenTest, ASubtitleIsTheHeaderOrTheDefaultOneAndItsLine)
{
	NDb::SText *line0 = NDb::GetOrCreate<NDb::SText>(94001);
	line0->wszText = u"first";
	NDb::SText *line1 = NDb::GetOrCreate<NDb::SText>(94002);
	line1->wszText = u"second";
	NDb::SText *header = NDb::GetOrCreate<NDb::SText>(94003);
	header->wszText = u"<b>";
	// Its text stays empty on purpose: a header that exists but says nothing must fall back to the
	// default just like a missing one.
	NDb::SText *emptyHeader = NDb::GetOrCreate<NDb::SText>(94004);
	// Numbers count per record type, so 94001 can name a text and a scene side by side.
	NDb::SAnimScene *plain = NDb::GetOrCreate<NDb::SAnimScene>(94001);
	plain->subtitles.lines = {line0, line1};
	NDb::SAnimScene *headed = NDb::GetOrCreate<NDb::SAnimScene>(94002);
	headed->subtitles.lines = {line0, line1};
	headed->subtitles.header = header;
	NDb::SAnimScene *blank = NDb::GetOrCreate<NDb::SAnimScene>(94003);
	blank->subtitles.lines = {line0};
	blank->subtitles.header = emptyHeader;
	const nstl::wstring standard = u"<color=green><font face=TahomaBold size=15>";
	struct SCase
	{
		const char *name;
		const NDb::SAnimScene *scene;
		int32_t n;
		nstl::wstring text;
	};
	const SCase cases[] = {
		{"before the first", plain, -1, u""},
		{"without a header", plain, 0, standard + u"first"},
		{"with a header", headed, 1, nstl::wstring(u"<b>second")},
		{"an empty header", blank, 0, standard + u"first"},
		{"beyond the lines", headed, 5, nstl::wstring(u"<b>")},
		{"without a scene", nullptr, 0, u""},
	};
	for (const SCase &test : cases)
		EXPECT_EQ(NUI::CCutsceneScreen::MakeSubtitleText(test.scene, test.n), test.text) << test.name;
}

// Saved games find these classes by id, so a changed id would keep older saves from loading. Each
// case goes both ways, from the id to an object and from the object back to its id.
TEST_F(CutsceneScreenTest, TheScreenItsCommandCameraAndClockHaveClassIdsOfTheirOwn)
{
	struct SCase
	{
		uint32_t classId;
		const std::type_info &type;
	};
	const SCase cases[] = {
		{0x5016D300, typeid(NUI::CCutsceneScreen)},
		{0x5016D301, typeid(NUI::CCreateCutsceneScreenCommand)},
		{0x5016C000, typeid(CAnimatedCamera)},
		{0x5016D2C0, typeid(NUI::CSubtitleAnimator)},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.type.name());
		CObj<CObjectBase> made = NClassRegistry::CreateObjectById(test.classId);
		ASSERT_NE(made, nullptr);
		// A reference to the base class: typeid looks through it to the object's real class, which
		// a typeid of the pointer would not do.
		const CObjectBase &object = *made.GetPtr();
		EXPECT_TRUE(typeid(object) == test.type);
		EXPECT_EQ(NClassRegistry::GetClassId(made), test.classId);
	}
}

TEST_F(CutsceneScreenTest, TheCommandLoadsBackWithItsReferences)
{
	NUI::CAdventureScreen *map = OpenMap(false);
	ASSERT_NE(map, nullptr);
	map->GetTransceiver()->AddCommand(new NWorld::CEnterCutsceneCmd(Human(), DEMO_SCENE, World()->GetWorldTime()));
	// Waits for the player's cut-scene and not for the queue, as this test makes the command
	// itself and opens no screen.
	for (int i = 0; i < 40 && !IsValid(Human()->GetCutscene()); ++i)
		now = Frames(map, now, 1);
	ASSERT_TRUE(IsValid(Human()->GetCutscene()));
	CObj<CObjectBase> command = NUI::CreateCutsceneScreenCommand(map->GetTransceiver(), Human()->GetCutscene(), Human());
	CMemoryStream stream;
	{
		CObj<CObjectBase> root = command;
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
	}
	// Back to the beginning, since reading starts where writing stopped.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root;
	saver.Add(1, &root);
	auto *loaded = dynamic_cast<NUI::CCreateCutsceneScreenCommand *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	ASSERT_NE(loaded->GetCutscene(), nullptr);
	EXPECT_NE(loaded->GetCutscene(), Human()->GetCutscene()) << "a copy of its own";
	// The cut-scene is copied, but its scene is a database record, which the copy shares with the
	// original.
	EXPECT_EQ(loaded->GetCutscene()->GetScene(), Human()->GetCutscene()->GetScene());
	EXPECT_NE(loaded->GetPlayer(), nullptr);
	EXPECT_NE(loaded->GetTransceiver(), nullptr);
	nstl::vector<CPtr<CObjectBase>> graph;
	saver.GetLoadedObjects(&graph);
	// Destroying one object can take others of the graph with it, so each is checked just before
	// its turn.
	for (const CPtr<CObjectBase> &object : graph)
		if (IsValid(object))
			object->ForceDestroyContents();
}

TEST_F(CutsceneScreenTest, AGameSavedDuringTheSceneLoadsBackToTheSceneWhichThenEnds)
{
	NUI::CAdventureScreen *map = OpenMap(false);
	ASSERT_NE(map, nullptr);
	NUI::CCutsceneScreen *screen = EnterDemoScene(map);
	ASSERT_NE(screen, nullptr);
	// The second subtitle is due 3.2 s into the scene, about 64 steps; 100 steps leave room for
	// the display's delay.
	for (int i = 0; i < 100 && screen->GetShownSubtitle() < 1; ++i)
		Step(screen);
	ASSERT_EQ(screen->GetShownSubtitle(), 1);
	const uint32_t sceneTime = SceneTime(screen);

	PushInterfaceCommand(NewCICSave("cutscene"));
	ASSERT_TRUE(RunInterfaceCommands());
	// Moves the running scene half a second past the save. The equal time further down can then
	// only come from the saved state.
	for (int i = 0; i < 10; ++i)
		Step(screen);
	answerLog = false;
	PushInterfaceCommand(NewCICLoad("cutscene"));
	ASSERT_TRUE(RunInterfaceCommands());
	auto *loaded = dynamic_cast<NUI::CCutsceneScreen *>(GetTopScreen());
	ASSERT_NE(loaded, nullptr) << "the save holds the cut-scene screen on top";
	EXPECT_NE(loaded, screen);
	ASSERT_TRUE(IsValid(loaded->GetCutscene()));
	EXPECT_EQ(SceneTime(loaded), sceneTime);
	// Player and cut-scene were saved as one graph, so the loaded player must hold the very object
	// that the loaded screen refers to.
	EXPECT_EQ(loaded->GetPlayer()->GetCutscene(), loaded->GetCutscene());
	EXPECT_EQ(loaded->GetShownSubtitle(), 1);
	EXPECT_FALSE(loaded->IsLeaving());
	// Still false after loading, so the next step doesn't start the music again.
	EXPECT_FALSE(loaded->IsFirstStep());
	EXPECT_NE(loaded->GetSubtitleAnimator(), nullptr);
	EXPECT_NE(dynamic_cast<CAnimatedCamera *>(loaded->GetCamera()), nullptr);

	// It plays on to its end and gives the loaded map back.
	for (int i = 0; i < 400 && GetTopScreen() == loaded; ++i)
	{
		Step(loaded);
		RunInterfaceCommands();
	}
	// Tests for the class only: `map` belongs to the game from before the load, and the loaded
	// stack has an adventure screen of its own.
	EXPECT_NE(dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen()), nullptr);
}
} // namespace
