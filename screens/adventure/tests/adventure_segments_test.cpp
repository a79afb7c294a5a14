// The adventure screen's frame step on the recording device, over a local
// game of demo map 149: the segment loop with the display time, the clock
// held while the screen is inactive, the computer's turn, a message box
// that holds the presentation while the segments run, the battles decided
// without a screen (each once, exactly three commands), the town and
// cut-scene screens armed once per visit, and the end of the game.
#include "screens/adventure/tests/adventure_test_game.h"

#include "console/console_registry.h"
#include "screens/boxes/message_box.h"
#include "screens/commands/cutscene_screen_command.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/menu/main_menu_command.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/state/combat_interface.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace NAdventureSegmentsTest
{
namespace
{
using namespace NAdvTest;

// A side of a battle that only names its player.
class CTestArmy : public NWorld::ICombatArmy
{
	OBJECT_NOCOPY_METHODS(CTestArmy);

public:
	CTestArmy() = default;
	explicit CTestArmy(NWorld::IPlayer *owner) : player(owner) {}
	NWorld::IPlayer *GetPlayer() override { return player; }
	CPtr<NWorld::IPlayer> player;
};

// A battle between two sides; nothing of it is fought.
class CTestCombat : public NWorld::ICombat
{
	OBJECT_NOCOPY_METHODS(CTestCombat);

public:
	CTestCombat() = default;
	CTestCombat(NWorld::IPlayer *defender, NWorld::IPlayer *attacker)
		: sides{new CTestArmy(defender), new CTestArmy(attacker)}
	{
	}
	// Side 0 is the defender and side 1 the attacker, in the order of the constructor. A number
	// other than 0 is taken as the attacker, so the index stays within the array.
	NWorld::ICombatArmy *GetArmy(int side) override { return sides[side == 0 ? 0 : 1]; }
	CObj<CTestArmy> sides[2];
};

// A town visit with no map town behind it, enough for tests that only need the player's visit to
// be set or cleared.
class CTestTown : public NWorld::ITown
{
	OBJECT_NOCOPY_METHODS(CTestTown);

public:
	NWorld::IAdvMapTown *GetAdvMapTown() override { return nullptr; }
};

class CTestCutscene : public NWorld::ICutscene
{
	OBJECT_NOCOPY_METHODS(CTestCutscene);
};

// Console lines that end with the text (a colour tag may lead).
int CountLines(const std::vector<std::string> &lines, const std::string &text)
{
	int count = 0;
	// The length is checked before the subtraction: sizes are unsigned, so a line shorter than the
	// text would wrap to a huge position and compare would throw.
	for (const std::string &line : lines)
		count += line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0 ? 1 : 0;
	return count;
}

// The end of the game is queued as an empty entry, so the null references in the queue are
// counted.
int CountEndCommands()
{
	int count = 0;
	for (const CObj<IInterfaceCommand> &command : GetInterfaceCommandQueue())
		count += command ? 0 : 1;
	return count;
}

class AdventureSegmentsTest : public CAdventureGameTest
{
protected:
	void SetUp() override
	{
		CAdventureGameTest::SetUp();
		// After a skip in the base class the test body does not run, so the settings below are
		// left alone.
		if (IsSkipped())
			return;
		NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(1), NGlobal::STORE_KEEP);
		// The test battles have only two sides and nothing to fight with, so the commands that
		// would decide them are listed here to be dropped. They still appear in the spy's record,
		// where the battle test counts them.
		spy->droppedClasses = {"CKillCombatEnemyCmd", "CFinishCombat", "CCloseCombat"};
	}
	void TearDown() override
	{
		// The variable is global and would otherwise carry over into the tests that follow.
		NGlobal::SetVar("skip_adventure_ai", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		CAdventureGameTest::TearDown();
	}
};

TEST_F(AdventureSegmentsTest, SegmentsFollowTheClockAndTheMapIsDrawnASegmentBehind)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	// 20 frames 50 ms apart: the first counts no time, so the clock reads 950.
	Frames(screen, 1000, 20);
	// With the clock at 950, the segments starting at 0, 200, 400, 600 and 800 have run. The
	// display time stays one segment of 200 behind the clock, hence 750.
	EXPECT_EQ(spy->segments, 5);
	EXPECT_EQ(spy->GetDisplayTime(), 750u);
	EXPECT_EQ(spy->Count("CSetWorldTime"), 5);
	EXPECT_EQ(screen->GetCurrentDay(), 0);
	EXPECT_GT(screen->GetFrameCount(), 0);

	// Inactive: the clock is reset and nothing runs, however long it lasts.
	const int frames = screen->GetFrameCount();
	Frame(screen, 5000, false);
	EXPECT_EQ(spy->resets, 1);
	EXPECT_EQ(screen->GetFrameCount(), frames);
	// The first frame after a reset only sets the starting time, so the long gap adds nothing. The
	// second adds 50 and the clock reads exactly 1000, which is not yet past the start of the
	// sixth segment, so the count stays at 5.
	Frame(screen, 60000);
	Frame(screen, 60050);
	EXPECT_EQ(spy->GetDisplayTime(), 800u) << "only the 50 ms after the pause count";
	EXPECT_EQ(spy->segments, 5);
}

TEST_F(AdventureSegmentsTest, ANetworkGameRunsItsSegmentsWhileInactiveALocalGamePauses)
{
	struct SCase
	{
		const char *name;
		bool network;
		int segmentsWhileInactive;
		int resets;
	};
	// Ten inactive frames 50 ms apart after a clock at 950: a network game's
	// clock reaches 1450, past the starts of segments 1000, 1200 and 1400.
	const SCase cases[] = {
		{"a local game", false, 0, 10},
		{"a network game", true, 3, 0},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		// Each case gets a fresh game and spy. The calls stay paired with the framework's own: the
		// first TearDown here closes its SetUp, and its final TearDown closes the last SetUp here.
		TearDown();
		SetUp();
		spy->networkGame = test.network;
		CObj<NUI::CAdventureScreen> screen = MakeScreen();
		uint32_t now = Frames(screen, 1000, 20);
		ASSERT_EQ(spy->segments, 5);
		const int frames = screen->GetFrameCount();
		const size_t posted = spy->posted.size();
		for (int i = 0; i < 10; ++i, now += 50)
			Frame(screen, now, false);
		EXPECT_EQ(spy->segments - 5, test.segmentsWhileInactive);
		// A local game resets its clock on each inactive frame, ten in all, while a network game
		// never does.
		EXPECT_EQ(spy->resets, test.resets);
		EXPECT_EQ(spy->Count("CSetWorldTime"), 5 + test.segmentsWhileInactive) << "each segment still gets its clock command";
		// The posted commands grow by exactly the number of segments, so the clock commands
		// counted above account for all of them.
		EXPECT_EQ(spy->posted.size() - posted, size_t(test.segmentsWhileInactive)) << "nothing else is posted";
		EXPECT_EQ(screen->GetFrameCount(), frames) << "no full step, nothing presented, while inactive";
		screen = nullptr;
	}
}

TEST_F(AdventureSegmentsTest, TheStartsCommandsActOnTheLogBeforeTheScreenReadsIt)
{
	struct SCase
	{
		const char *name;
		bool skip;
		bool introductionFirst; // the first entry presented is the introduction dialog
	};
	const SCase cases[] = {
		{"the scene skipped", true, true},
		{"the scene played", false, false},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		TearDown();
		SetUp();
		// The game made by SetUp is replaced, because whether the opening scene is skipped has to
		// be chosen when the game is created. The spy must be replaced with it, since it wraps the
		// game's transceiver.
		game = NWorld::SLocalGame();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, test.skip, &game));
		spy = new CSpyTransceiver(game.pTransceiver);
		// With automatic answers and box closing off, the first entry the screen reads stays the
		// last one read, so it can be examined below.
		answerLog = false;
		closeBoxes = false;
		CObj<NUI::CAdventureScreen> screen = MakeScreen();
		// The first frame moves no time, so no segment runs in it.
		Frame(screen, 1000);
		ASSERT_EQ(spy->segments, 0);
		EXPECT_EQ(screen->GetLastLogEntry(), nullptr) << "nothing is read before the first segment";
		uint32_t now = 1050;
		// Stops at the first entry read, before a later one can take its place; the limit of 40
		// frames turns an entry that never comes into a failure rather than an endless loop.
		for (int i = 0; i < 40 && screen->GetLastLogEntry() == nullptr; ++i, now += 50)
			Frame(screen, now);
		CObjectBase *first = screen->GetLastLogEntry();
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(dynamic_cast<NWorld::CHeroVisitDialogLogEntry *>(first) != nullptr, test.introductionFirst);
		EXPECT_EQ(dynamic_cast<NWorld::CCutSceneLogEntry *>(first) != nullptr, !test.introductionFirst);
		// When the scene is played its command is posted once; when it is skipped the command does
		// not appear at all.
		EXPECT_EQ(spy->Count("CEnterCutsceneCmd"), test.skip ? 0 : 1);
		screen = nullptr;
	}
}

TEST_F(AdventureSegmentsTest, TheComputerPlaysItsTurnAndHandsItBack)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Frames(screen, 1000, 10);
	ASSERT_EQ(World()->GetCurrentPlayer(), Human());
	EXPECT_EQ(screen->GetPlayerAICount(), 0) << "the human player has no computer player";
	spy->AddCommand(new NWorld::CEndOfTurn(World()));
	bool computerPlayed = false;
	// Runs until the computer has been seen as current player and the human is back. Frames go one
	// at a time so that a short computer turn is not stepped over, and the limit of 200 ends a
	// turn that never comes back.
	for (int i = 0; i < 200 && !(computerPlayed && World()->GetCurrentPlayer() == Human()); ++i)
	{
		now = Frames(screen, now, 1);
		computerPlayed = computerPlayed || World()->GetCurrentPlayer() == Computer();
	}
	EXPECT_TRUE(computerPlayed);
	// The new day's messages are presented and answered before the screen reads the day.
	now = Frames(screen, now, 10);
	EXPECT_EQ(World()->GetCurrentPlayer(), Human());
	// No computer player existed before the turn and one does after it. Asking for it twice gives
	// the same object, so it is kept rather than made anew.
	EXPECT_EQ(screen->GetPlayerAICount(), 1);
	EXPECT_EQ(screen->GetPlayerAI(Computer()), screen->GetPlayerAI(Computer()));
	EXPECT_EQ(screen->GetPlayerAI(Human()), nullptr);
	EXPECT_EQ(screen->GetCurrentDay(), 1);
}

TEST_F(AdventureSegmentsTest, AMessageBoxHoldsThePresentationWhileSegmentsRun)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Frames(screen, 1000, 4);
	CObj<CTestCombat> combat = new CTestCombat(Computer(), Human());
	// The frame helper must leave the box open here, as the test is about what happens while it
	// stays.
	closeBoxes = false;
	ASSERT_NE(NUI::ShowMessageBox(screen->GetScreenWindow(), u"Wait", 0, 0, 1), nullptr);
	ASSERT_TRUE(screen->IsDialogOpen());
	Human()->SetCombat(combat);
	const int frames = screen->GetFrameCount();
	const int segments = spy->segments;
	now = Frames(screen, now, 20);
	// Twenty frames of 50 ms move the clock by 1000, about five segments of 200; asking for more
	// than three leaves room for where the first one falls.
	EXPECT_GT(spy->segments, segments + 3);
	EXPECT_EQ(screen->GetFrameCount(), frames) << "no full step while the box is open";
	EXPECT_EQ(spy->Count("CKillCombatEnemyCmd"), 0) << "no battle is decided under a box";
	// The battle is taken off the player before the test's own reference to it ends.
	Human()->SetCombat(nullptr);
}

TEST_F(AdventureSegmentsTest, BattlesAreDecidedOnceWithThreeCommands)
{
	struct SCase
	{
		const char *name;
		bool humanBattle;   // the human player's own battle
		bool humanDefends;  // the computer's battle has the human on a side
		int expected;
	};
	// The third case has the computer as the fighting player and the human as defender: it must be
	// left alone, so no command is expected. The first case is the human's side of such a battle,
	// which is decided.
	const SCase cases[] = {
		{"the human player's own battle", true, true, 3},
		{"a computer player's battle against a computer", false, false, 3},
		{"a computer player's battle against the human player", false, true, 0},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		TearDown();
		SetUp();
		CObj<NUI::CAdventureScreen> screen = MakeScreen();
		uint32_t now = Settle(screen, 1000);
		NWorld::IPlayer *fighter = test.humanBattle ? Human() : Computer();
		// The first argument is the defender. In the second case both sides are the computer, so
		// the human takes no part.
		CObj<CTestCombat> combat = new CTestCombat(test.humanDefends ? Human() : Computer(), Computer());
		// A computer's battle keeps the world busy, so its computer player
		// waits and its turn lasts.
		fighter->SetCombat(combat);
		// The battle is already set when the turn is passed on, so the computer's turn cannot
		// finish before the screen has had time to look at it.
		if (!test.humanBattle)
		{
			spy->AddCommand(new NWorld::CEndOfTurn(World()));
			for (int i = 0; i < 20 && World()->GetCurrentPlayer() != Computer(); ++i)
				now = Frames(screen, now, 1);
			ASSERT_EQ(World()->GetCurrentPlayer(), Computer());
		}
		// Forty frames give many chances to decide the battle, which stays set on the player
		// throughout. A count of one therefore shows that the screen remembers it, and
		// GetLastCombat below names it.
		now = Frames(screen, now, 40);
		EXPECT_EQ(spy->Count("CKillCombatEnemyCmd"), test.expected ? 1 : 0);
		EXPECT_EQ(spy->Count("CFinishCombat"), test.expected ? 1 : 0);
		EXPECT_EQ(spy->Count("CCloseCombat"), test.expected ? 1 : 0);
		if (test.expected != 0)
		{
			// In this order: the loser's units killed, the battle finished, then closed.
			const auto at = [&](const char *name) {
				// Finds the first posted entry containing the name. The counts above have already
				// shown that each is present, so comparing the positions compares the order of
				// posting.
				return std::find_if(spy->posted.begin(), spy->posted.end(),
					[&](const std::string &posted) { return posted.find(name) != std::string::npos; });
			};
			EXPECT_LT(at("CKillCombatEnemyCmd"), at("CFinishCombat"));
			EXPECT_LT(at("CFinishCombat"), at("CCloseCombat"));
			EXPECT_EQ(screen->GetLastCombat(), combat.GetPtr());
		}
		fighter->SetCombat(nullptr);
		screen = nullptr;
	}
}

TEST_F(AdventureSegmentsTest, TheTownScreenIsArmedOncePerVisitAndTheCutsceneOncePerScene)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	EXPECT_FALSE(screen->IsTownScreenArmed()) << "a visit pending at start opens nothing";
	EXPECT_TRUE(screen->IsCutsceneArmed()) << "a scene pending at start opens at the first full step";
	uint32_t now = Settle(screen, 1000);
	EXPECT_TRUE(screen->IsTownScreenArmed());

	CObj<CTestTown> town = new CTestTown();
	Human()->SetTown(town);
	now = Settle(screen, now);
	EXPECT_FALSE(screen->IsTownScreenArmed());
	// The inner call runs first and passes its end time to the outer one, so the visit stays set
	// through two more rounds. The screen is armed again only once the visit has been cleared.
	now = Settle(screen, Settle(screen, now));
	EXPECT_FALSE(screen->IsTownScreenArmed()) << "a visit that stays set opens nothing again";
	Human()->SetTown(nullptr);
	now = Settle(screen, now);
	EXPECT_TRUE(screen->IsTownScreenArmed());

	CObj<CTestCutscene> scene = new CTestCutscene();
	Human()->SetCutscene(scene);
	now = Settle(screen, now);
	EXPECT_FALSE(screen->IsCutsceneArmed());
	now = Settle(screen, now);
	EXPECT_FALSE(screen->IsCutsceneArmed());
	Human()->SetCutscene(nullptr);
	now = Settle(screen, now);
	EXPECT_TRUE(screen->IsCutsceneArmed());
}

TEST_F(AdventureSegmentsTest, TheEndOfTheGameQueuesTheEmptyCommandEveryStep)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	uint32_t now = Frames(screen, 1000, 2);
	EXPECT_EQ(CountEndCommands(), 0);
	World()->SetGameOver();
	// Each further frame adds one more empty command while the queue is not run, so the count goes
	// from 1 to 2.
	now = Frames(screen, now, 1);
	EXPECT_EQ(CountEndCommands(), 1);
	Frames(screen, now, 1);
	EXPECT_EQ(CountEndCommands(), 2);
	EXPECT_FALSE(RunInterfaceCommands()) << "the first one pops every screen and ends the loop";
}

TEST_F(AdventureSegmentsTest, TheCreationCommandPushesOnlyAnInitialisedScreen)
{
	// Installed before the queueing call, which gets its command through the installed maker; the
	// maker is removed again at the end of the test.
	NUI::InstallAdventureScreen();
	NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	EXPECT_NE(dynamic_cast<NUI::CCreateAdvScreen *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
	EXPECT_TRUE(RunInterfaceCommands());
	auto *screen = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(screen, nullptr);
	EXPECT_EQ(screen->GetPlayer(), Human());
	EXPECT_EQ(screen->GetSelected(), World()->FindHero(Human()->GetHeroes()[0]));

	// Without a world nothing can be shown: the stack stays empty, a line says why.
	TakeConsoleLines();
	PushInterfaceCommand(new NUI::CCreateAdvScreen(game.pTransceiver, nullptr, game.setup.pMap, Human()));
	EXPECT_TRUE(RunInterfaceCommands());
	// The screen created above is gone as well, so a creation command that fails does not leave
	// the previous screen in place. Running it still answers true, unlike the empty command that
	// ends the game.
	EXPECT_TRUE(IsScreenStackEmpty());
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountLines(lines, "screen \"adventure screen\" could not be initialised"), 1);
	NUI::SetAdvScreenCommandMaker(nullptr);
}

TEST_F(AdventureSegmentsTest, TheScreensTheWorldAsksForAreQueuedThroughTheirCommands)
{
	CObj<NUI::CAdventureScreen> screen = MakeScreen();
	TakeConsoleLines();
	// The queue is emptied before each request, so that a size of one and the front entry belong
	// to that request alone.
	GetInterfaceCommandQueue().clear();
	screen->QueueTownScreen();
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	EXPECT_NE(dynamic_cast<NUI::CCreateTownScreen *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
	GetInterfaceCommandQueue().clear();
	screen->QueueMainMenu();
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	EXPECT_NE(dynamic_cast<NUI::CCreateMainMenuScreen *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
	GetInterfaceCommandQueue().clear();
	// A hero screen needs a hero, a cut-scene screen a scene.
	screen->QueueHeroScreen(nullptr);
	screen->QueueCutsceneScreen(nullptr);
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	CObj<CTestCutscene> scene = new CTestCutscene();
	screen->QueueCutsceneScreen(scene);
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	auto *command = dynamic_cast<NUI::CCreateCutsceneScreenCommand *>(GetInterfaceCommandQueue().front().GetPtr());
	ASSERT_NE(command, nullptr);
	EXPECT_EQ(command->GetCutscene(), scene.GetPtr());
	EXPECT_EQ(command->GetPlayer(), Human());
	// The command carries the transceiver the screen itself was given, which is the spy.
	EXPECT_EQ(command->GetTransceiver(), spy.GetPtr());
	GetInterfaceCommandQueue().clear();
	const std::vector<std::string> lines = TakeConsoleLines();
	EXPECT_EQ(CountLines(lines, "the cut-scene screen is not available in this version"), 0);
}
} // namespace
} // namespace NAdventureSegmentsTest
