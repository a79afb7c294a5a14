#pragma once
// The host side of the multiplayer lobby: a host connection that admits
// clients while the lobby is open, the players it shows (this machine first,
// then each client in order of joining, a client that leaves taken off), and
// the start of the network game with the players there are. The names are
// shown as mark-up, so each is made safe first: a profile name or a peer's
// address must not change the list's look.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "net/multiplayer.h"
#include "net/net_game_start.h"
#include "transport/command_factory.h"

namespace NUI
{
struct SLobbyPlayer
{
	int32_t nClient = 0;
	nstl::wstring szName; // safe to show as mark-up
};

class CLobbyHost : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CLobbyHost);

public:
	// The game a lobby hosts unless told otherwise: the network game's map.
	static constexpr int32_t DEFAULT_MAP = 46;
	static constexpr int32_t DEFAULT_DIFFICULTY = 3;

	CLobbyHost() = default;
	// Over a host connection that runs already; ownName is this machine's player.
	CLobbyHost(NNet::IMultiplayer *connection, NWorld::CAICmds *factory, const nstl::wstring &ownName,
		int32_t map = DEFAULT_MAP, int32_t difficulty = DEFAULT_DIFFICULTY);

	// One pass of the network: clients that joined are added, those that left
	// removed. True when the players changed.
	bool Poll();
	const nstl::vector<SLobbyPlayer> &GetPlayers() const { return players; }
	// Whether a game can start: at least one client is there.
	bool CanStart() const { return players.size() > 1 && !bStarted; }
	bool HasStarted() const { return bStarted; }
	// Sends the start parameters with every player there is to the clients
	// and builds this machine's side of the game. False, with a console line,
	// when no client is there or the world cannot be built.
	bool Start(NWorld::SNetworkGame *game);

	NNet::IMultiplayer *GetConnection() const { return pConnection; }
	// A network game is never restored from a save: nothing is saved.
	int Serialize(IBinSaver &) override { return 0; }

private:
	CObj<NNet::IMultiplayer> pConnection;
	CObj<NWorld::CAICmds> pFactory;
	nstl::vector<SLobbyPlayer> players;
	int32_t nMap = DEFAULT_MAP;
	int32_t nDifficulty = DEFAULT_DIFFICULTY;
	bool bStarted = false;

	nstl::wstring ClientName(int32_t client) const;
};

// A lobby host on the UDP port (0: one the system picks); null, with a
// console line, when the port cannot be bound.
CLobbyHost *CreateLobbyHost(int port, const nstl::wstring &ownName);
} // namespace NUI
