#pragma once
// The start of a network game, for host and client alike: the scenario
// set-up builds the world from the start parameters, the command factory is
// bound to it, the replay file is made afresh and the lock-step transceiver
// takes over the connection. The console commands "host" (map 46 and
// difficulty 3 by default) and "connect" (the server's address) wait for the
// other side, polling the network every 10 ms on the main thread, and then
// open the adventure screen for this machine's player; a program with a
// window has "connect" wait on a screen instead (SetConnectWait), once a
// frame. A program that offers them links the unit:
//
//     LINK_REGISTRATION_UNIT(NetGameCommands)
#include <cstdint>
#include <string>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "net/multiplayer.h"
#include "net/multiplayer_transceiver.h"
#include "transport/command_factory.h"
#include "transport/mp_start.h"
#include "transport/scenario_setup.h"

namespace NWorld
{
// A network game as its start leaves it.
struct SNetworkGame
{
	SScenarioSetup setup;
	CObj<CAICmds> pFactory;
	CObj<CMultiPlayerTransceiver> pTransceiver;
	CObj<NUI::CMPStart> pStart;
	// Index of the player this machine plays (its place in the player ids).
	int nOwnPlayer = 0;
};

// How "host" and "connect" reach the network; the console commands use the
// defaults (port 8888, the driver's 60 s silence timeout, no time limit).
struct SNetStartOptions
{
	int nPort = NNet::NET_GAME_PORT; // host: 0 binds a port the system picks
	NNet::SNetDriverParams driver;
	int nWaitLimitMs = -1;           // give up after this long; -1 waits for ever
	// Called once the host's socket is bound (the tool prints the port).
	void (*pOnListening)(int port) = nullptr;
};

// Set-up, factory binding, replay file and transceiver over the connection
// (steps of the start before the screen). False, with the set-up's console
// line, when the world cannot be built.
bool CreateNetworkGame(NUI::CMPStart *start, NNet::IMultiplayer *connection, CAICmds *factory, SNetworkGame *game);
// The adventure screen for this machine's player, whose computer plays that
// player alone: the other players are played on their own machines.
void QueueNetworkAdventureScreen(const SNetworkGame &game);
// The whole start: the game, then the adventure screen for this machine's player.
bool StartMultiplayerGame(NUI::CMPStart *start, NNet::IMultiplayer *connection, CAICmds *factory);

// The player ids of a host whose clients joined: the host's id once, then
// each new client's id once, in order of joining.
void AddJoinedClient(nstl::vector<int32_t> *playerIds, int32_t hostId, int32_t clientId);

// One polling pass of "host" (after the connection's Tick): every client that
// joined is added to the start parameters' player ids and, when any did, the
// start parameters are queued once with all of them. True when the game can
// start (a client is there).
bool HostPollPass(NNet::IMultiplayer *connection, NUI::CMPStart *start);
// One polling pass of "connect": the start parameters when they arrived,
// else null; other events are dropped, but hostLeft (when given) is set when
// the host's departure was among them.
CObj<NUI::CMPStart> ConnectPollPass(NNet::IMultiplayer *connection, bool *hostLeft = nullptr);

// A client's join, one pass of "connect" at a time, so that a program with a
// window keeps it drawn and answering while it waits (a frame stands between
// two passes where the console command sleeps). A pass is the network's pass,
// the events up to the start parameters, then the connection's state: the
// same order, and the same datagrams, as the blocking wait. Releasing the
// join before the game started releases its connection, which tells the host
// that this machine goes.
class CClientJoin : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CClientJoin);

public:
	enum EStage
	{
		JOIN_ASKING,   // the join request goes out, no answer yet
		JOIN_WAITING,  // admitted: waiting for the host to start the game
		JOIN_STARTED,  // the game is built
		JOIN_FAILED,   // see GetFailure
	};

	CClientJoin() = default;
	// Sends the join request. False, failed with a console line, when the
	// address is no server address.
	bool Begin(const char *address, const SNetStartOptions &options);
	// One pass; the game is built into game when the start parameters came.
	EStage Pass(SNetworkGame *game);
	EStage GetStage() const { return eStage; }
	// Why the join failed, as told to the player (also a console line).
	const nstl::string &GetFailure() const { return szFailure; }
	const nstl::string &GetAddress() const { return szAddress; }
	// Milliseconds since Begin.
	int GetWaitedMs() const;
	// A join is never saved: a network game is not restored from a save.
	int Serialize(IBinSaver &) override { return 0; }

private:
	CObj<CAICmds> pFactory;
	CObj<NNet::CMultiplayerInternal> pConnection;
	nstl::string szAddress;
	nstl::string szFailure;
	EStage eStage = JOIN_FAILED;
	int nWaitLimitMs = -1;
	int64_t nStartMs = 0;

	EStage Fail(const std::string &why);
};

// "host" without the screen: a host connection, waiting until a pass of the
// network brought at least one client, the start parameters (map,
// difficulty, the player ids) sent to the clients, then the game.
bool HostNetworkGame(int32_t map, int32_t difficulty, const SNetStartOptions &options, SNetworkGame *game);
// The passes of a begun join, 10 ms apart, until the game starts (true) or
// the join fails (false).
bool WaitForJoin(CClientJoin *join, SNetworkGame *game);
// "connect" without the screen: a client connection to the address, waiting
// for the host's start parameters, then the game. False with a console line
// when the address does not parse, when the connection falls back to "not
// connected", when the host leaves before it starts the game and when the
// time limit passes.
bool ConnectNetworkGame(const char *address, const SNetStartOptions &options, SNetworkGame *game);
// What the console's "connect" does once its join request went out: null
// waits right there, blocking until the game starts or the join fails; a
// program with a window installs a wait that keeps it alive (the join screen).
using TConnectWait = void (*)(CClientJoin *join);
void SetConnectWait(TConnectWait wait);
// The server address argument of the console's "connect": one argument,
// unquoted; false with the usage line otherwise.
bool ReadServerAddressArgument(const nstl::string &commandName, const nstl::vector<nstl::wstring> &args,
	nstl::string *address);
} // namespace NWorld
