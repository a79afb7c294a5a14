// The wait of a joining client over UDP on the loopback address, in one
// process, on the demo data over the recording device: "connect" returns at
// once and queues the join screen, which serves the join once a step and
// holds a notice of where it asks and how long it waited; Escape gives the
// join up, the asked machine hears the client go, and a box over the screen
// below says so; a lobby's host that admits the client turns the notice into
// the wait for the start, and its start opens the game; a host that goes
// before it starts ends the wait with a box that says why.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "console/console_registry.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "net/links_manager.h"
#include "net/net_game_start.h"
#include "platform/sockets/host_addresses.h"
#include "screens/boxes/message_box.h"
#include "screens/lobby/join_screen.h"
#include "screens/lobby/lobby_host.h"
#include "screens/lobby/multiplayer_screen.h"
#include "screens/lobby/tests/lobby_screen_fixture.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_town_build_checks.h"

LINK_REGISTRATION_UNIT(NetGameCommands)

namespace NJoinScreenTest
{
namespace
{
using namespace NUI;
using NTransportTest::CGameFolder;
using NTransportTest::CountLinesContaining;
using NTransportTest::TakeConsoleLines;

constexpr auto WAIT_LIMIT = std::chrono::seconds(60);

std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }

class JoinScreenTest : public NLobbyTest::CLobbyScreenTest
{
protected:
	void SetUp() override
	{
		SetUpScreens(CJoinScreen::SCREEN_RECORD);
		if (IsSkipped())
			return;
		folder = std::make_unique<CGameFolder>();
		InstallJoinScreen();
		// The screen the join begins from: it shows the box that ends a wait.
		below = new CMultiplayerScreen();
		ASSERT_TRUE(below->Init());
		UseFonts(below);
		PushScreen(below);
		TakeConsoleLines();
	}
	void TearDown() override
	{
		NWorld::SetConnectWait(nullptr);
		PopAllScreens();
		below = nullptr;
		host = nullptr;
		folder.reset();
		NWorld::SetNetworkGame(false);
		NLobbyTest::CLobbyScreenTest::TearDown();
	}
	// "connect" to the port, then the queued command: the join screen on top.
	CJoinScreen *Connect(int port)
	{
		const auto began = std::chrono::steady_clock::now();
		NGlobal::ProcessCommandLine(NStr::ToWideString(("connect 127.0.0.1:" + std::to_string(port)).c_str()));
		// The program goes on at once: nothing waits inside the command.
		EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
		EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
		RunInterfaceCommands();
		CJoinScreen *screen = dynamic_cast<CJoinScreen *>(GetTopScreen());
		EXPECT_NE(screen, nullptr);
		if (screen != nullptr)
		{
			EXPECT_EQ(GetScreenBelow(screen), below.GetPtr());
		}
		return screen;
	}
	// Steps the screen (and the lobby's host, when there is one) 5 ms apart
	// until the condition holds.
	template <class TCondition> bool StepUntil(CJoinScreen *screen, TCondition condition)
	{
		const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
		while (!condition())
		{
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			screen->Step(false);
			if (host)
				host->Poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
	// The text of the box over the screen below, after the closing commands ran.
	std::string BoxBelow()
	{
		RunInterfaceCommands();
		EXPECT_EQ(GetTopScreen(), below.GetPtr());
		auto *box = dynamic_cast<CWindowMessageBox *>(below->GetScreen()->FindWindow("MessageBox", false));
		return box != nullptr ? Narrow(box->GetTextWindow(0)->GetTextRef()) : std::string("(no box)");
	}
	std::string Notice(CJoinScreen *screen) const { return Narrow(screen->GetNoticeText().GetText()); }

	// A lobby's host on a port the system picks, and the join screen of a
	// client it admitted, which waits for the start.
	CJoinScreen *JoinLobby(std::string *address)
	{
		host = CreateLobbyHost(0, u"Ann");
		EXPECT_TRUE(host);
		if (!host)
			return nullptr;
		const int port = dynamic_cast<NNet::CMultiplayerInternal *>(host->GetConnection())->GetPort();
		*address = "127.0.0.1:" + std::to_string(port);
		CJoinScreen *screen = Connect(port);
		if (screen == nullptr)
			return nullptr;
		EXPECT_TRUE(StepUntil(screen, [&] { return host->CanStart() && Notice(screen).rfind("Joined", 0) == 0; }))
			<< Notice(screen);
		return screen;
	}

	std::unique_ptr<CGameFolder> folder;
	CObj<CMultiplayerScreen> below;
	CObj<CLobbyHost> host;
};

TEST_F(JoinScreenTest, TheWaitIsShownAndEscapeGivesItUpAndTellsTheAskedMachine)
{
	// A machine that never answers.
	CPtr<NNet::ILinksManager> silent = NNet::CreateLinksManagerOnFreePort();
	ASSERT_TRUE(silent);
	NNet::SLocalAddresses local;
	ASSERT_TRUE(silent->GetLocalAddresses(&local));
	const int port = local.nPort;
	const std::string address = "127.0.0.1:" + std::to_string(port);
	CJoinScreen *screen = Connect(port);
	ASSERT_NE(screen, nullptr);
	EXPECT_TRUE(screen->IsModal());
	// The screen below is drawn under the wait, not stepped.
	screen->Step(false);
	EXPECT_TRUE(screen->GetNoticeText().IsHeld());
	EXPECT_EQ(Notice(screen), "Joining the game at " + address + ".<br>Asking the host: 0 s. Press Esc to give up.");
	// The notice counts the wait, and stays past a passing notice's life.
	ASSERT_TRUE(StepUntil(screen, [&] { return Notice(screen).find(": 2 s.") != std::string::npos; }));
	EXPECT_TRUE(screen->GetNoticeText().IsShown(screen->GetScreenTime() + 100000));

	// The join requests reached the asked machine.
	CMemoryStream datagram;
	NNet::SSocketAddress from;
	int requests = 0;
	while (silent->Receive(&from, datagram))
		requests += datagram.GetSize() > 0 && datagram.GetBuffer()[0] == 1;
	EXPECT_GE(requests, 2);

	// Escape (the "close_window" binding) gives the join up at once.
	EXPECT_TRUE(screen->ProcessMessage(NInput::MakeMessage("close_window", 0, 0, GMK_KEY_WINDOW_EVENT)));
	EXPECT_TRUE(screen->IsClosing());
	EXPECT_EQ(screen->GetJoin(), nullptr);
	// The asked machine hears that the client goes (a leave notice).
	int leaves = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (leaves == 0 && std::chrono::steady_clock::now() < deadline)
	{
		while (silent->Receive(&from, datagram))
			leaves += datagram.GetSize() > 0 && datagram.GetBuffer()[0] == 6;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_EQ(leaves, 1);
	EXPECT_EQ(BoxBelow(), "<center>You gave up joining the game at " + address + ".");
}

TEST_F(JoinScreenTest, TheLobbysStartEndsTheWaitInTheGame)
{
	std::string address;
	CJoinScreen *screen = JoinLobby(&address);
	ASSERT_NE(screen, nullptr);
	// Admitted: the notice says that the host is to start the game.
	EXPECT_EQ(Notice(screen).substr(0, Notice(screen).find(':', Notice(screen).find("<br>"))),
		"Joined the game at " + address + ".<br>Waiting for the host to start it");
	NWorld::SNetworkGame hostGame;
	ASSERT_TRUE(host->Start(&hostGame));
	// The host's first segment carries the start parameters.
	hostGame.pTransceiver->RunSegment();
	ASSERT_TRUE(StepUntil(screen, [&] { return screen->IsClosing(); }));
	EXPECT_FALSE(screen->GetNoticeText().IsShown(0));
	EXPECT_TRUE(NWorld::IsNetworkGame());
	// The adventure screen's command replaces every screen.
	ASSERT_FALSE(GetInterfaceCommandQueue().empty());
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "cannot join"), 0);
}

TEST_F(JoinScreenTest, AHostThatGoesBeforeTheStartEndsTheWaitWithABox)
{
	std::string address;
	CJoinScreen *screen = JoinLobby(&address);
	ASSERT_NE(screen, nullptr);
	ASSERT_TRUE(host->CanStart());
	// The lobby closes: its driver tells the client.
	host = nullptr;
	ASSERT_TRUE(StepUntil(screen, [&] { return screen->IsClosing(); }));
	EXPECT_EQ(BoxBelow(), "<center>Cannot join " + address + ": the host left before the game started.");
	EXPECT_EQ(CountLinesContaining(TakeConsoleLines(), "the host left before the game started"), 1);
}
} // namespace
} // namespace NJoinScreenTest
