#pragma once
// The start of a network game, for host and client alike: the scenario
// set-up builds the world from the start parameters, the command factory is
// bound to it, the replay file is made afresh and the lock-step transceiver
// takes over the connection. The console commands "host" (map 46 and
// difficulty 3 by default) and "connect" (the server's address) wait for the
// other side, polling the network every 10 ms on the main thread, and then
// open the adventure screen for this machine's player. A program that offers
// them links the unit:
//
//     LINK_REGISTRATION_UNIT(NetGameCommands)
#include <cstdint>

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
// else null; other events are dropped.
CObj<NUI::CMPStart> ConnectPollPass(NNet::IMultiplayer *connection);

// "host" without the screen: a host connection, waiting until a pass of the
// network brought at least one client, the start parameters (map,
// difficulty, the player ids) sent to the clients, then the game.
bool HostNetworkGame(int32_t map, int32_t difficulty, const SNetStartOptions &options, SNetworkGame *game);
// "connect" without the screen: a client connection to the address, waiting
// for the host's start parameters, then the game. False with a console line
// when the address does not parse, and when the connection falls back to
// "not connected" or the time limit passes.
bool ConnectNetworkGame(const char *address, const SNetStartOptions &options, SNetworkGame *game);
// The server address argument of the console's "connect": one argument,
// unquoted; false with the usage line otherwise.
bool ReadServerAddressArgument(const nstl::string &commandName, const nstl::vector<nstl::wstring> &args,
	nstl::string *address);
} // namespace NWorld
