// The multiplayer lobby on the demo data over the recording device: "server"
// (with or without arguments) queuing the command that pushes the lobby over
// the screen below, the players list in the dialog's placeholder following
// the clients that join and leave (their names without mark-up), the screen
// below drawn but not stepped, "MP_PushMe" closing only the lobby, "MP_Start"
// without a client starting nothing, and the class ids and the save.
#include <gtest/gtest.h>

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
#include "screens/lobby/multiplayer_screen.h"
#include "screens/lobby/multiplayer_screen_command.h"
#include "screens/lobby/tests/fake_connection.h"
#include "screens/lobby/tests/lobby_screen_fixture.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"

namespace
{
using namespace NUI;
using NLobbyTest::CFakeConnection;
using NTransportTest::CountLinesContaining;
using NTransportTest::TakeConsoleLines;

// A screen that counts its steps, draws and activations.
class CCountingScreen : public CBaseScreen
{
	// Serves as the screen underneath the lobby: it does no work of its own, so its counters show
	// exactly which calls reached it.
	OBJECT_NOCOPY_METHODS(CCountingScreen);

public:
	int nSteps = 0;
	int nDraws = 0;
	int nActivations = 0;
	void Step(bool) override { ++nSteps; }
	void Draw(bool) override { ++nDraws; }
	// Counts only the calls with true, those that make this screen the top one.
	void Activate(bool becomesTop) override { nActivations += becomesTop ? 1 : 0; }
};

class MultiplayerScreenTest : public NLobbyTest::CLobbyScreenTest
{
protected:
	void SetUp() override
	{
		SetUpScreens(CMultiplayerScreen::SCREEN_RECORD);
		// Lines printed while the screens were set up are taken away here, so that a later count
		// finds only what the test itself caused.
		TakeConsoleLines();
	}
	void TearDown() override
	{
		// Let go before the base fixture tears down, so that this reference does not keep the
		// lobby alive past the parts it was built on.
		screen = nullptr;
		NLobbyTest::CLobbyScreenTest::TearDown();
	}
	void Build()
	{
		screen = new CMultiplayerScreen();
		// A failed assertion leaves only this helper, and UseFonts is then not reached.
		ASSERT_TRUE(screen->Init());
		UseFonts(screen);
	}
	std::u16string Entry(int index) const
	{
		// Copied into a string object so that the comparisons look at the characters and not at
		// pointers.
		return std::u16string(screen->GetPlayersList()->GetEntry(index).text.c_str());
	}
	// Hands the message straight to the screen instead of the input queue; the result tells
	// whether the screen took it.
	bool Post(const char *name) { return screen->ProcessMessage(NInput::MakeMessage(name, 0, 0, GMK_KEY_WINDOW_EVENT)); }

	CObj<CMultiplayerScreen> screen;
};

TEST_F(MultiplayerScreenTest, ThePlayersListTakesThePlaceholdersPlaceInTheDialog)
{
	Build();
	NWidgets::CWindowTextList *list = screen->GetPlayersList();
	ASSERT_NE(list, nullptr);
	IWindow *dialog = screen->GetScreenWindow()->GetChild("MultiplayerDialog", false);
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(list->GetParent(), dialog);
	EXPECT_NE(dialog->GetChild("PlayersList", false), nullptr) << "the placeholder stays in the tree";
	EXPECT_EQ(list->GetVisibleCount(), 10);
	EXPECT_FALSE(list->IsHorizontal());
	// No host: nobody is listed.
	EXPECT_EQ(list->GetEntryCount(), 0);
}

TEST_F(MultiplayerScreenTest, ClientsThatJoinAndLeaveFollowInTheListWithoutMarkup)
{
	Build();
	CObj<CFakeConnection> connection = new CFakeConnection();
	// The host puts this machine's own player first, so the list has one entry before anybody
	// joins, and the colour tag of the name is not shown.
	screen->SetHost(new CLobbyHost(connection, nullptr, u"<color=red>Ann"));
	ASSERT_EQ(screen->GetPlayersList()->GetEntryCount(), 1);
	EXPECT_EQ(Entry(0), u"Ann");

	connection->Join(3);
	connection->Join(5);
	connection->Join(3); // a repeated notice adds nobody
	// One step ticks the connection once. The three notices leave three entries: Ann, then players
	// 3 and 5 in the order they joined.
	screen->Step(true);
	EXPECT_EQ(connection->GetTicks(), 1);
	ASSERT_EQ(screen->GetPlayersList()->GetEntryCount(), 3);
	EXPECT_EQ(Entry(1), u"Player 3");
	EXPECT_EQ(Entry(2), u"Player 5");

	connection->Leave(3);
	connection->Leave(0); // this machine's own entry stays
	// The list closes the gap: Player 5 moves from index 2 to index 1.
	screen->Step(true);
	ASSERT_EQ(screen->GetPlayersList()->GetEntryCount(), 2);
	EXPECT_EQ(Entry(0), u"Ann");
	EXPECT_EQ(Entry(1), u"Player 5");

	// The network is served also while the program is in the background.
	connection->Join(7);
	// The third step is an inactive one, yet the tick count reaches 3 and Player 7 is listed.
	screen->Step(false);
	EXPECT_EQ(connection->GetTicks(), 3);
	ASSERT_EQ(screen->GetPlayersList()->GetEntryCount(), 3);
	EXPECT_EQ(Entry(2), u"Player 7");
}

TEST_F(MultiplayerScreenTest, TheScreenBelowIsDrawnButNotSteppedAndComesBackOnClose)
{
	CObj<CCountingScreen> below = new CCountingScreen();
	PushScreen(below);
	Build();
	PushScreen(screen);
	ASSERT_EQ(GetTopScreen(), screen.GetPtr());
	// Pushing the screen may already have activated it, so the count is noted here and compared by
	// difference later.
	const int activations = below->nActivations;
	// Each step of the lobby draws the screen below once, hence two draws, while its step count
	// stays at zero.
	screen->Step(true);
	screen->Step(true);
	EXPECT_EQ(below->nDraws, 2);
	EXPECT_EQ(below->nSteps, 0);
	EXPECT_TRUE(screen->IsModal());

	// "MP_PushMe" closes the lobby alone, through the queue.
	EXPECT_TRUE(Post("MP_PushMe"));
	// The message only queues the closing. The lobby stays on top until RunInterfaceCommands runs
	// the queue.
	EXPECT_EQ(GetTopScreen(), screen.GetPtr());
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	EXPECT_NE(dynamic_cast<CICCloseInterface *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
	RunInterfaceCommands();
	EXPECT_EQ(GetTopScreen(), below.GetPtr());
	EXPECT_EQ(below->nActivations, activations + 1);
}

TEST_F(MultiplayerScreenTest, StartWithoutAClientStartsNothing)
{
	Build();
	CObj<CFakeConnection> connection = new CFakeConnection();
	screen->SetHost(new CLobbyHost(connection, nullptr, u"Ann"));
	// The message counts as taken although nothing starts; the refusal shows only in the console
	// line checked at the end.
	EXPECT_TRUE(Post("MP_Start"));
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	EXPECT_EQ(connection->GetQueued(), 0) << "no start parameters went out";
	EXPECT_FALSE(screen->GetHost()->HasStarted());
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "no player has joined yet"), 1);
}

TEST_F(MultiplayerScreenTest, ServerQueuesTheCommandThatPushesTheLobby)
{
	// Both lines must queue the same command: the arguments, even a quoted one, make no
	// difference.
	for (const char16_t *line : {u"server", u"server 1 two \"three\""})
	{
		SCOPED_TRACE(testing::PrintToString(std::u16string(line)));
		// Emptied on each pass, so that the single command found belongs to the line just
		// processed.
		GetInterfaceCommandQueue().clear();
		NGlobal::ProcessCommandLine(line);
		ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
		EXPECT_NE(dynamic_cast<CCreateMultiplayerScreen *>(GetInterfaceCommandQueue().front().GetPtr()), nullptr);
	}
	// The command left by the last line is dropped without running; the rest of the test executes
	// one of its own directly.
	GetInterfaceCommandQueue().clear();
	CObj<CCountingScreen> below = new CCountingScreen();
	PushScreen(below);
	CObj<IInterfaceCommand> open = new CCreateMultiplayerScreen();
	open->Exec();
	CMultiplayerScreen *top = dynamic_cast<CMultiplayerScreen *>(GetTopScreen());
	ASSERT_NE(top, nullptr);
	EXPECT_EQ(GetScreenBelow(top), below.GetPtr());
	ASSERT_NE(top->GetPlayersList(), nullptr);
	// The game's port may be taken on this machine: then the lobby hosts nothing.
	if (top->GetHost())
	{
		EXPECT_EQ(top->GetPlayersList()->GetEntryCount(), 1);
		EXPECT_EQ(std::u16string(top->GetPlayersList()->GetEntry(0).text.c_str()), u"default");
	}
	else
		EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "cannot host: port 8888 cannot be bound"), 1);
	// Takes the lobby and the screen below it off the global stack while the test still holds its
	// own reference to the latter.
	PopAllScreens();
}

TEST_F(MultiplayerScreenTest, ClassIdsAndTheSaveOfTheBasePartAtTheTopLevel)
{
	// The class registry creates objects from these numbers, so they are written out here: a
	// changed id would no longer match existing saves.
	EXPECT_EQ(NClassRegistry::GetClassIdByType(typeid(CMultiplayerScreen)), 554796033u);
	EXPECT_EQ(NClassRegistry::GetClassIdByType(typeid(CCreateMultiplayerScreen)), 554796034u);
	// Creation by id runs the default constructor without Init, which is why there is no players
	// list yet.
	CObj<CObjectBase> made = NClassRegistry::CreateObjectById(554796033u);
	CMultiplayerScreen *fresh = dynamic_cast<CMultiplayerScreen *>(made.GetPtr());
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(fresh->GetPlayersList(), nullptr) << "the factory does not build the window";

	Build();
	// A host is set before saving, so that the null host after loading shows that it is not part
	// of the save.
	screen->SetHost(new CLobbyHost(new CFakeConnection(), nullptr, u"Ann"));
	CMemoryStream stream;
	{
		// Declared before the saver and therefore destroyed after it, so the object is still there
		// when the saver finishes its output.
		CObj<CObjectBase> root = screen.GetPtr();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
	}
	// Writing left the stream at its end; reading has to start from the beginning, with the same
	// chunk number 1.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> root;
	saver.Add(1, &root);
	CMultiplayerScreen *loaded = dynamic_cast<CMultiplayerScreen *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	// What comes back is the base part: the window tree with its dialog. The list and the host are
	// absent until they are set up again.
	EXPECT_EQ(loaded->GetPlayersList(), nullptr);
	EXPECT_EQ(loaded->GetHost(), nullptr);
	ASSERT_NE(loaded->GetScreenWindow(), nullptr);
	EXPECT_NE(loaded->GetScreenWindow()->GetChild("MultiplayerDialog", false), nullptr);
}
} // namespace
