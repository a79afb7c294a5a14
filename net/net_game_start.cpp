/*
 * Takes a network game from a bare connection to a running world, for the host and for a client.
 * Both poll the connection until there are start parameters with a player list, then meet in
 * CreateNetworkGame, which builds the world and hands the connection to the transceiver. Opening
 * the adventure screen is a separate last step, so a game can also be started without one. The
 * client's wait is cut into passes that either a blocking loop or an installed wait can drive.
 */
#include "net/net_game_start.h"

#include <chrono>
#include <string>
#include <thread>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "platform/clock.h"
#include "transport/game_start.h"
#include "transport/game_start_commands.h"
#include "world/advmap/adv_map_town_build_checks.h"

DEFINE_REGISTRATION_UNIT(NetGameCommands)

namespace NWorld
{
namespace
{
constexpr int POLL_PERIOD_MS = 10;
constexpr int32_t HOST_DEFAULT_MAP = 46;
constexpr int32_t HOST_DEFAULT_DIFFICULTY = 3;
// The host is client 0 of its game.
constexpr int32_t HOST_CLIENT_ID = 0;

// Without a console buffer the line is dropped, so a start also runs in a program that has none.
void WriteConsole(const std::string &text, uint32_t colour)
{
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, text.c_str(), colour, false);
}

// Counts the waiting time of a blocking start.
class CWaitLimit
{
public:
	explicit CWaitLimit(int limitMs) : nLimitMs(limitMs), start(std::chrono::steady_clock::now()) {}
	bool IsOver() const
	{
		// A negative limit never runs out. Otherwise the comparison is strict: with 500 the wait
		// is over only once more than 500 ms have passed.
		if (nLimitMs < 0)
			return false;
		return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(nLimitMs);
	}

private:
	int nLimitMs;
	std::chrono::steady_clock::time_point start;
};

void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(POLL_PERIOD_MS)); }

// Read from the steady clock, so a change of the system time does not bend a wait. Only the
// difference of two readings means anything.
int64_t NowMs()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
		.count();
}

} // namespace

bool CreateNetworkGame(NUI::CMPStart *start, NNet::IMultiplayer *connection, CAICmds *factory, SNetworkGame *game)
{
	if (start == nullptr || connection == nullptr || factory == nullptr)
		return false;
	// A start that does not list this machine is a game that began without
	// it: it would take another player's place.
	const int32_t ownId = connection->GetOwnId();
	// An empty id list names nobody and is accepted. With ids {0, 2}, a machine whose own id is 1
	// is turned away.
	bool listed = start->playerIds.empty();
	for (int32_t id : start->playerIds)
		listed = listed || id == ownId;
	if (!listed)
	{
		WriteConsole("the game started without this machine", CONSOLE_RED);
		return false;
	}
	// The set-up comes first because the steps below need its tracker and its players. When it
	// fails, the factory, the transceiver and the network game flag have not been touched.
	if (!SetupScenario(start->nMap, start->nDifficulty, &game->setup, false))
		return false;
	// Host and client make the factory with a null tracker, since the connection needs it before
	// any world exists. Here it gets the tracker of the world just built.
	BindAICmds(factory, game->setup.pTracker);
	SReplayFileState state;
	CreateReplayFile(&state, factory, start);
	game->pFactory = factory;
	game->pStart = start;
	game->pTransceiver = CreateMultiPlayerTransceiver(state, game->setup.pTracker, connection, start->playerIds);
	game->pTransceiver->SetPlayers(game->setup.players);
	game->nOwnPlayer = game->pTransceiver->GetOwnIndex();
	// Only the concrete connection class is told that the game begins; another implementation of
	// the interface goes on without this call.
	if (NNet::CMultiplayerInternal *internal = dynamic_cast<NNet::CMultiplayerInternal *>(connection))
		internal->BeginGame();
	// Local shortcuts ("ignore_build_checks") and cheats are off from now on.
	SetNetworkGame(true);
	return true;
}

void QueueNetworkAdventureScreen(const SNetworkGame &game)
{
	QueueAdventureScreen(game.pTransceiver, game.setup, game.nOwnPlayer, CAdventureFrame::PLAYS_SCREEN_PLAYER);
}

bool StartMultiplayerGame(NUI::CMPStart *start, NNet::IMultiplayer *connection, CAICmds *factory)
{
	SNetworkGame game;
	if (!CreateNetworkGame(start, connection, factory, &game))
		return false;
	QueueNetworkAdventureScreen(game);
	return true;
}

// The order matters because a place in this list is a player index. With host 0, joins by 3, 5 and
// 3 again give {0, 3, 5}.
void AddJoinedClient(nstl::vector<int32_t> *playerIds, int32_t hostId, int32_t clientId)
{
	if (playerIds->empty())
		playerIds->push_back(hostId);
	for (int32_t id : *playerIds)
		if (id == clientId)
			return;
	playerIds->push_back(clientId);
}

bool HostPollPass(NNet::IMultiplayer *connection, NUI::CMPStart *start)
{
	bool joined = false;
	// Empties the event queue in one pass; events of other kinds are dropped here.
	while (CObj<NNet::CMultiplayerCommand> event = connection->Poll())
		if (event->nKind == NNet::MP_EVENT_NEW_CLIENT)
		{
			AddJoinedClient(&start->playerIds, connection->GetOwnId(), event->nClient);
			joined = true;
		}
	// Sent once per pass with every client of the pass in it, so that no
	// client starts from a list that misses one.
	if (joined)
		connection->QueueCommand(start);
	// The host's own id enters the list only along with a client's, so a list that is not empty
	// means somebody joined, in this pass or an earlier one.
	return !start->playerIds.empty();
}

CObj<NUI::CMPStart> ConnectPollPass(NNet::IMultiplayer *connection, bool *hostLeft)
{
	// Stops at the first start parameters and leaves later events in the queue. An object of
	// another type fails the cast and the loop goes on.
	while (CObj<NNet::CMultiplayerCommand> event = connection->Poll())
	{
		if (event->nKind == NNet::MP_EVENT_OBJECT)
			if (NUI::CMPStart *received = dynamic_cast<NUI::CMPStart *>(event->pObject.GetPtr()))
				return CObj<NUI::CMPStart>(received);
		// The flag is only ever set, so the caller has to clear it before the pass.
		if (event->nKind == NNet::MP_EVENT_CLIENT_LEFT && event->nClient == HOST_CLIENT_ID && hostLeft != nullptr)
			*hostLeft = true;
	}
	return nullptr;
}

bool HostNetworkGame(int32_t map, int32_t difficulty, const SNetStartOptions &options, SNetworkGame *game)
{
	CObj<CAICmds> factory = CreateAICmds(nullptr);
	CObj<NNet::CMultiplayerInternal> connection = new NNet::CMultiplayerInternal(factory, nullptr);
	if (!connection->StartHost(options.nPort, options.driver))
	{
		WriteConsole("cannot host: port " + std::to_string(options.nPort) + " cannot be bound", CONSOLE_RED);
		return false;
	}
	// The port is asked of the connection, because options.nPort may be 0 and then does not tell
	// which port was bound.
	if (options.pOnListening != nullptr)
		options.pOnListening(connection->GetPort());
	CObj<NUI::CMPStart> start = new NUI::CMPStart(map, difficulty, {});
	const CWaitLimit limit(options.nWaitLimitMs);
	for (;;)
	{
		connection->Tick();
		// Joins are looked at before the time limit, so a client that arrives in the last pass
		// still gets its game.
		if (HostPollPass(connection, start))
			break;
		if (limit.IsOver())
		{
			WriteConsole("no client joined", CONSOLE_RED);
			return false;
		}
		Sleep();
	}
	return CreateNetworkGame(start, connection, factory, game);
}

bool CClientJoin::Begin(const char *address, const SNetStartOptions &options)
{
	szAddress = address != nullptr ? address : "";
	nWaitLimitMs = options.nWaitLimitMs;
	nStartMs = NowMs();
	pFactory = CreateAICmds(nullptr);
	pConnection = new NNet::CMultiplayerInternal(pFactory, nullptr);
	if (!pConnection->StartClient(address, options.nPort, options.driver))
	{
		pConnection = nullptr;
		Fail("cannot connect: \"" + std::string(szAddress.c_str()) + "\" is not a server address (host or host:port)");
		return false;
	}
	eStage = JOIN_ASKING;
	return true;
}

int CClientJoin::GetWaitedMs() const { return static_cast<int>(NowMs() - nStartMs); }

// The common end of a failed join. It returns the new stage so that Pass can fail and return in
// one statement. The text is complete before the connection is released, which matters where it is
// made from the driver's last result.
CClientJoin::EStage CClientJoin::Fail(const std::string &why)
{
	szFailure = why.c_str();
	eStage = JOIN_FAILED;
	WriteConsole(why, CONSOLE_RED);
	// The host learns at once that this machine goes.
	pConnection = nullptr;
	return eStage;
}

CClientJoin::EStage CClientJoin::Pass(SNetworkGame *game)
{
	// A finished join does nothing more. A join that was never begun also ends here, since its
	// stage starts as JOIN_FAILED, and so its null connection is not used.
	if (eStage == JOIN_STARTED || eStage == JOIN_FAILED)
		return eStage;
	const std::string address(szAddress.c_str());
	pConnection->Tick();
	bool hostLeft = false;
	CObj<NUI::CMPStart> start = ConnectPollPass(pConnection, &hostLeft);
	// The connection's state outranks the events: start parameters read in the same pass are
	// discarded when the connection is gone.
	if (pConnection->GetState() == NNet::MP_STATE_NOT_CONNECTED)
		return Fail("cannot join " + address + ": " + NNet::DescribeJoinResult(pConnection->GetDriver()->GetLastResult()));
	// Start parameters outrank the host's departure and the time limit, both of which are checked
	// only when none came.
	if (start)
	{
		if (!CreateNetworkGame(start, pConnection, pFactory, game))
			return Fail("cannot join " + address + ": the game the host started cannot be built here");
		eStage = JOIN_STARTED;
		return eStage;
	}
	// A host that went before it started the game never will: without this
	// the client waited for good.
	if (hostLeft)
		return Fail("cannot join " + address + ": the host left before the game started");
	if (nWaitLimitMs >= 0 && GetWaitedMs() > nWaitLimitMs)
		return Fail("the host did not answer");
	// Worked out anew in each pass. The unconnected state was dealt with above, so whatever is not
	// connected yet is still asking.
	eStage = pConnection->GetState() == NNet::MP_STATE_CONNECTED ? JOIN_WAITING : JOIN_ASKING;
	return eStage;
}

bool ConnectNetworkGame(const char *address, const SNetStartOptions &options, SNetworkGame *game)
{
	CObj<CClientJoin> join = new CClientJoin();
	return join->Begin(address, options) && WaitForJoin(join, game);
}

bool WaitForJoin(CClientJoin *join, SNetworkGame *game)
{
	for (;;)
	{
		const CClientJoin::EStage stage = join->Pass(game);
		if (stage == CClientJoin::JOIN_STARTED)
			return true;
		if (stage == CClientJoin::JOIN_FAILED)
			return false;
		Sleep();
	}
}

namespace
{
void HostCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	if (!CheckConsoleNumbers(name, args, 10))
		return;
	// The arguments count by position: "host 12" plays map 12 at difficulty 3.
	const int32_t map = args.size() > 0 ? ParseConsoleDecimal(args[0]) : HOST_DEFAULT_MAP;
	const int32_t difficulty = args.size() > 1 ? ParseConsoleDecimal(args[1]) : HOST_DEFAULT_DIFFICULTY;
	SNetworkGame game;
	if (HostNetworkGame(map, difficulty, SNetStartOptions(), &game))
		QueueNetworkAdventureScreen(game);
}

TConnectWait connectWait = nullptr;

void ConnectCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	nstl::string address;
	if (!ReadServerAddressArgument(name, args, &address))
		return;
	CObj<CClientJoin> join = new CClientJoin();
	if (!join->Begin(address.c_str(), SNetStartOptions()))
		return;
	if (connectWait != nullptr)
	{
		// The installed wait must take its own reference to go on after this call, since the one
		// held here ends on return.
		connectWait(join);
		return;
	}
	SNetworkGame game;
	if (WaitForJoin(join, &game))
		QueueNetworkAdventureScreen(game);
}

// The comma expression runs both registrations while the program's static objects are set up; the
// value itself carries no meaning.
const bool registered =
	(NGlobal::RegisterCommand("host", &HostCommand, nullptr), NGlobal::RegisterCommand("connect", &ConnectCommand, nullptr),
		true);
} // namespace

void SetConnectWait(TConnectWait wait) { connectWait = wait; }

bool ReadServerAddressArgument(const nstl::string &name, const nstl::vector<nstl::wstring> &args, nstl::string *address)
{
	(void)registered;
	if (args.size() != 1)
	{
		GetConsoleOut() << EConsoleColor::Red << "usage: " << name << " serverIP" << CConsoleStream::EndLine;
		return false;
	}
	NStr::ToNarrow(*address, NGlobal::Unquote(args[0]));
	return true;
}
} // namespace NWorld
