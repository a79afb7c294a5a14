#include "screens/lobby/lobby_host.h"

#include <string>

#include "console/console_buffer.h"
#include "misc/string_utils.h"
#include "ui/ml_parser.h"

namespace NUI
{
namespace
{
// Longer names are cut: the list's line has room for about this many.
constexpr size_t PLAYER_NAME_LENGTH = 40;

// A name as the list shows it: every tag taken out whole, then what could
// still act as mark-up (a stray bracket or quote) removed, and the length cut.
nstl::wstring StripNameMarkup(const nstl::wstring &name)
{
	nstl::wstring plain;
	for (size_t at = 0; at < name.size(); ++at)
	{
		if (name[at] == u'<')
		{
			const size_t close = name.find(u'>', at);
			if (close != nstl::wstring::npos)
				at = close;
			continue;
		}
		plain += name[at];
	}
	return MakeSafeMarkupText(plain, PLAYER_NAME_LENGTH);
}

void WriteConsoleLine(const std::string &text)
{
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, text.c_str(), CONSOLE_RED, false);
}
} // namespace

CLobbyHost::CLobbyHost(NNet::IMultiplayer *connection, NWorld::CAICmds *factory, const nstl::wstring &ownName,
	int32_t map, int32_t difficulty)
	: pConnection(connection), pFactory(factory), nMap(map), nDifficulty(difficulty)
{
	SLobbyPlayer own;
	own.nClient = connection != nullptr ? connection->GetOwnId() : 0;
	own.szName = StripNameMarkup(ownName);
	players.push_back(own);
}

nstl::wstring CLobbyHost::ClientName(int32_t client) const
{
	nstl::wstring name;
	NNet::CMultiplayerInternal *internal = dynamic_cast<NNet::CMultiplayerInternal *>(pConnection.GetPtr());
	if (internal != nullptr && internal->GetDriver() != nullptr)
		NStr::ToWide(name, nstl::string(internal->GetDriver()->GetClientName(client)));
	else
		NStr::ToWide(name, nstl::string(("Player " + std::to_string(client)).c_str()));
	return StripNameMarkup(name);
}

bool CLobbyHost::Poll()
{
	if (!pConnection || bStarted)
		return false;
	pConnection->Tick();
	bool changed = false;
	while (CObj<NNet::CMultiplayerCommand> event = pConnection->Poll())
	{
		if (event->nKind == NNet::MP_EVENT_NEW_CLIENT)
		{
			bool known = false;
			for (const SLobbyPlayer &player : players)
				known = known || player.nClient == event->nClient;
			if (known)
				continue;
			SLobbyPlayer joined;
			joined.nClient = event->nClient;
			joined.szName = ClientName(event->nClient);
			players.push_back(joined);
			changed = true;
		}
		else if (event->nKind == NNet::MP_EVENT_CLIENT_LEFT)
		{
			// This machine's own entry stays: only clients leave the lobby.
			for (size_t i = 1; i < players.size(); ++i)
				if (players[i].nClient == event->nClient)
				{
					players.erase(players.begin() + static_cast<ptrdiff_t>(i));
					changed = true;
					break;
				}
		}
	}
	return changed;
}

bool CLobbyHost::Start(NWorld::SNetworkGame *game)
{
	if (!CanStart())
	{
		WriteConsoleLine(bStarted ? "the game has started already" : "no player has joined yet");
		return false;
	}
	// The start parameters go out ahead of the first segment's commands and
	// name every player there is now, so that all machines build one world.
	CObj<NUI::CMPStart> start = new NUI::CMPStart(nMap, nDifficulty, {});
	for (const SLobbyPlayer &player : players)
		start->playerIds.push_back(player.nClient);
	pConnection->QueueCommand(start);
	bStarted = true;
	return NWorld::CreateNetworkGame(start, pConnection, pFactory, game);
}

CLobbyHost *CreateLobbyHost(int port, const nstl::wstring &ownName)
{
	CObj<NWorld::CAICmds> factory = NWorld::CreateAICmds(nullptr);
	CObj<NNet::CMultiplayerInternal> connection = new NNet::CMultiplayerInternal(factory, nullptr);
	if (!connection->StartHost(port))
	{
		WriteConsoleLine("cannot host: port " + std::to_string(port) + " cannot be bound");
		return nullptr;
	}
	return new CLobbyHost(connection, factory, ownName);
}
} // namespace NUI
