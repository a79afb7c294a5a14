// The multi-player connection: message streams over the network driver.
#include "net/multiplayer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/memory_stream_chunk.h"
#include "misc/class_registry.h"
#include "transport/command_factory.h"
#include "transport/command_records.h"

REGISTER_CLASS(NNet::CMultiplayerInternal::CLASS_ID, NNet::CMultiplayerInternal)

namespace NNet
{
namespace
{
constexpr uint8_t MESSAGE_SEGMENT_END = 0;
constexpr uint8_t MESSAGE_OBJECT = 1;

void WriteConsole(const std::string &text, uint32_t colour)
{
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(CONSOLE_CHANNEL_GENERAL, text.c_str(), colour, false);
}

} // namespace

// Anything else is refused before a name lookup could be asked about it.
bool IsAddressTextWellFormed(const char *text)
{
	if (text == nullptr || text[0] == 0)
		return false;
	const char *colon = std::strchr(text, ':');
	const size_t hostLength = colon != nullptr ? size_t(colon - text) : std::strlen(text);
	if (hostLength == 0 || hostLength > 253)
		return false;
	for (size_t i = 0; i < hostLength; ++i)
	{
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (!std::isalnum(c) && c != '.' && c != '-')
			return false;
	}
	if (colon == nullptr)
		return true;
	const char *port = colon + 1;
	const size_t portLength = std::strlen(port);
	if (portLength == 0 || portLength > 5)
		return false;
	for (size_t i = 0; i < portLength; ++i)
		if (!std::isdigit(static_cast<unsigned char>(port[i])))
			return false;
	const long value = std::strtol(port, nullptr, 10);
	return value >= 1 && value <= 65535;
}

int32_t GetNetGameVersion()
{
	const NGlobal::CValue value = NGlobal::GetVar("NetGameVersion", NGlobal::CValue(1));
	return static_cast<int32_t>(value.GetFloat());
}

CMultiplayerInternal::CMultiplayerInternal(IAICmdsAutoMagic *factory, IDriver *driver)
	: pDriver(driver), pFactory(factory)
{
}

bool CMultiplayerInternal::StartHost(int port, const SNetDriverParams &params)
{
	CNetDriver *driver = CreateNetDriver(params, true);
	pDriver = driver;
	pLinks = port > 0 ? CreateLinksManager(port) : CreateLinksManagerOnFreePort();
	if (!pLinks)
		return false;
	driver->Start(GetNetGameVersion(), GetPort(), false, pLinks);
	driver->Host();
	driver->EnableJoins();
	return true;
}

bool CMultiplayerInternal::StartClient(const char *address, int defaultPort, const SNetDriverParams &params)
{
	// Checked first: a text that is no address must not reach a name lookup.
	SSocketAddress server;
	if (!IsAddressTextWellFormed(address) || !ParseAddress(address, defaultPort, &server))
		return false;
	CNetDriver *driver = CreateNetDriver(params, true);
	pDriver = driver;
	pLinks = CreateLinksManager();
	if (!pLinks)
		return false;
	driver->Start(GetNetGameVersion(), defaultPort, true, pLinks);
	CMemoryStream empty;
	driver->Connect(server, empty);
	WriteConsole("request for connect is sent", CONSOLE_YELLOW);
	return true;
}

int CMultiplayerInternal::GetPort()
{
	SLocalAddresses local;
	if (!pLinks || !pLinks->GetLocalAddresses(&local))
		return 0;
	return local.nPort;
}

bool CMultiplayerInternal::WriteMessage(CMemoryStream *stream, CObjectBase *object)
{
	if (object == nullptr || !pFactory)
		return false;
	const int start = stream->GetPosition();
	stream->WriteUInt8(MESSAGE_OBJECT);
	NWorld::WriteCommand(stream, object, pFactory);
	if (stream->GetPosition() - start + 1 > MAX_GAME_MESSAGE_BYTES)
	{
		// No peer could take it in; the sender must keep its messages smaller.
		WriteConsole("message too large for the network, not sent: " +
				std::to_string(stream->GetPosition() - start) + " bytes",
			CONSOLE_RED);
		stream->SetSizeKeepContents(start);
		stream->Seek(start);
		return false;
	}
	return true;
}

void CMultiplayerInternal::QueueCommand(CObjectBase *object)
{
	// Held while it is written: a new object nobody else holds is freed after.
	const CObj<CObjectBase> held(object);
	outgoing.Seek(outgoing.GetSize());
	const int start = outgoing.GetPosition();
	if (WriteMessage(&outgoing, object))
		messageStarts.push_back(start);
}

void CMultiplayerInternal::SendCommandTo(int32_t client, CObjectBase *object)
{
	const CObj<CObjectBase> held(object);
	CMemoryStream message;
	if (WriteMessage(&message, object) && pDriver)
		pDriver->SendTo(client, message);
}

void CMultiplayerInternal::SendPart(int from, int to, bool endMark)
{
	CMemoryStream part;
	if (to > from)
		part.Write(outgoing.GetBuffer() + from, to - from);
	if (endMark)
		part.WriteUInt8(MESSAGE_SEGMENT_END);
	pDriver->SendToAll(part);
}

void CMultiplayerInternal::Flush()
{
	if (!pDriver)
		return;
	// The messages leave in order in pieces the channel can carry; the end
	// mark rides with the last piece.
	const int size = outgoing.GetSize();
	int from = 0;
	for (size_t i = 0; i < messageStarts.size(); ++i)
	{
		const int next = i + 1 < messageStarts.size() ? messageStarts[i + 1] : size;
		if (next - from + 1 > MAX_GAME_MESSAGE_BYTES && messageStarts[i] > from)
		{
			SendPart(from, messageStarts[i], false);
			from = messageStarts[i];
		}
	}
	SendPart(from, size, true);
	outgoing.SetSize(0);
	messageStarts.clear();
}

int32_t CMultiplayerInternal::GetOwnId() { return pDriver ? pDriver->GetOwnId() : 0; }

void CMultiplayerInternal::BeginGame()
{
	bInGame = true;
	if (pDriver && GetOwnId() == 0)
		pDriver->DisableJoins();
}

int32_t CMultiplayerInternal::GetState()
{
	if (!pDriver || bGivenUp)
		return MP_STATE_NOT_CONNECTED;
	switch (pDriver->GetMode())
	{
	case DRIVER_CONNECTED:
		return MP_STATE_CONNECTED;
	case DRIVER_CONNECTING:
		return MP_STATE_CONNECTING;
	default:
		return MP_STATE_NOT_CONNECTED;
	}
}

float CMultiplayerInternal::GetClientPing(int32_t client) { return pDriver ? pDriver->GetClientPing(client) : -1.0f; }

void CMultiplayerInternal::Tick()
{
	if (pDriver)
		pDriver->Tick();
}

CMultiplayerCommand *CMultiplayerInternal::ParseMessage()
{
	if (incoming.GetPosition() >= incoming.GetSize())
		return nullptr;
	// Taken from the buffer directly: the position is known to be inside it.
	const int position = incoming.GetPosition();
	const uint8_t kind = static_cast<uint8_t>(incoming.GetBuffer()[position]);
	incoming.Seek(position + 1);
	if (kind == MESSAGE_SEGMENT_END)
		return new CMultiplayerCommand(MP_EVENT_SEGMENT_DONE, nSender);
	if (kind == MESSAGE_OBJECT && pFactory)
	{
		try
		{
			const int start = incoming.GetPosition();
			CObj<CObjectBase> object = NWorld::ReadCommand(&incoming, pFactory);
			CMultiplayerCommand *event = new CMultiplayerCommand(MP_EVENT_OBJECT, nSender, object);
			event->record.Write(incoming.GetBuffer() + start, incoming.GetPosition() - start);
			event->record.Seek(0);
			return event;
		}
		catch (const SFileIOError &error)
		{
			++nRefused;
			incoming.Seek(incoming.GetSize());
			if (!bInGame && GetOwnId() != 0)
			{
				// A client still waiting for its game that cannot read the
				// group (a newcomer to a game already running): dropping the
				// sender would be announced to every member and split the
				// running game, so this machine gives up and leaves instead.
				bGivenUp = true;
				WriteConsole("message from client " + std::to_string(nSender) + " not readable: " +
						error.szMessage + "; this machine cannot join the game and leaves",
					CONSOLE_RED);
				return nullptr;
			}
			// A record carries no length: nothing after a bad one can be
			// found, the sender's segment end among it. Waiting on for that
			// sender would count its next segment end for this one and run
			// its commands in the wrong segments, so it is dropped from the
			// game instead, and the game goes on without it.
			WriteConsole("message from client " + std::to_string(nSender) + " refused: " + error.szMessage +
					"; the client is dropped",
				CONSOLE_RED);
			// The driver's own "client left" event for it follows.
			if (pDriver)
				pDriver->DropClient(nSender);
			return nullptr;
		}
	}
	incoming.Seek(incoming.GetSize());
	return nullptr;
}

CMultiplayerCommand *CMultiplayerInternal::Poll()
{
	for (;;)
	{
		if (GetState() == MP_STATE_NOT_CONNECTED)
			return nullptr;
		if (incoming.GetPosition() < incoming.GetSize())
			return ParseMessage();
		int kind = 0;
		int client = 0;
		CMemoryStream data;
		if (!pDriver->ReceiveEvent(&kind, &client, nullptr, &data))
			return nullptr;
		switch (kind)
		{
		case NET_EVENT_JOINED:
			WriteConsole("new client", CONSOLE_YELLOW);
			return new CMultiplayerCommand(MP_EVENT_NEW_CLIENT, client);
		case NET_EVENT_LEFT:
			return new CMultiplayerCommand(MP_EVENT_CLIENT_LEFT, client);
		case NET_EVENT_DIRECT:
		case NET_EVENT_BROADCAST:
			nSender = client;
			incoming = data;
			incoming.Seek(0);
			break;
		default:
			return nullptr;
		}
	}
}

int CMultiplayerInternal::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &pDriver);
	saver.AddRecordRef(3, &pConstants);
	SerializeMemoryStream(saver, 4, &outgoing);
	saver.AddPtr(5, &pFactory);
	return 0;
}

int GetNetGamePort(const NDb::SNetGameConsts *constants)
{
	return constants != nullptr ? constants->nPort : NET_GAME_PORT;
}

IMultiplayer *CreateHostConnection(IAICmdsAutoMagic *factory, NDb::SNetGameConsts *constants)
{
	CMultiplayerInternal *connection = new CMultiplayerInternal(factory, nullptr);
	connection->SetConstants(constants);
	if (!connection->StartHost(GetNetGamePort(constants)))
	{
		CObj<CMultiplayerInternal> discard(connection);
		return nullptr;
	}
	return connection;
}

IMultiplayer *CreateClientConnection(IAICmdsAutoMagic *factory, NDb::SNetGameConsts *constants, const char *serverAddress)
{
	CMultiplayerInternal *connection = new CMultiplayerInternal(factory, nullptr);
	connection->SetConstants(constants);
	if (!connection->StartClient(serverAddress, GetNetGamePort(constants)))
	{
		CObj<CMultiplayerInternal> discard(connection);
		return nullptr;
	}
	return connection;
}
} // namespace NNet
