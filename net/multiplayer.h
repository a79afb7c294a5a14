#pragma once
// The game's side of a network game: commands become messages and messages
// become commands and events again, and the datagrams go through the network
// driver, which keeps the group, delivers reliably and runs its own worker.
//
// A message stream (one delivered piece of data between the game sides) is
// a sequence of messages, each starting with a kind byte: 1 an object as a
// command record, 0 the end of the sender's current segment, anything else
// ends the stream. Objects are read with the command records' class-id
// allow-list and length bounds, since a peer is outside input.
#include <cstdint>

#include "fileio/data_stream.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "net/net_driver.h"
#include "world/records/db_net_game_consts.h"

class IAICmdsAutoMagic;

namespace NNet
{
// The game's UDP port when no other is given.
constexpr int NET_GAME_PORT = 8888;
// The largest piece of data the connection hands the driver at once: what a
// peer's channel can carry as one message, with room for the framing and the
// group's header. Flush splits the outgoing messages at message boundaries
// to stay below it.
constexpr int MAX_GAME_MESSAGE_BYTES = MAX_FRAMED_MESSAGE_BYTES - 1024;

enum EMultiplayerEvent
{
	MP_EVENT_SEGMENT_DONE = 0,
	MP_EVENT_CLIENT_LEFT = 1,
	MP_EVENT_OBJECT = 2,
	MP_EVENT_NEW_CLIENT = 3,
};

enum EMultiplayerState
{
	MP_STATE_CONNECTING = 0,
	MP_STATE_CONNECTED = 1,
	MP_STATE_NOT_CONNECTED = 2,
};

// One event handed out by Poll.
class CMultiplayerCommand : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CMultiplayerCommand);

public:
	int32_t nKind = 0;
	CObj<CObjectBase> pObject; // only for MP_EVENT_OBJECT
	int32_t nClient = 0;       // the machine the event is about
	// MP_EVENT_OBJECT: the object's command record as it arrived. References
	// to world objects resolve when a record is read, so a receiver that
	// runs the object later reads it again from these bytes then.
	CMemoryStream record;

	CMultiplayerCommand() = default;
	CMultiplayerCommand(int32_t kind, int32_t client, CObjectBase *object = nullptr)
		: nKind(kind), pObject(object), nClient(client)
	{
	}
};

class IMultiplayer : public CObjectBase
{
public:
	// Appends the object's message to the outgoing messages; nothing is sent.
	// The object is held while it is written (a new one nobody holds is freed).
	virtual void QueueCommand(CObjectBase *object) = 0;
	// Sends the object's message to that client alone, with no end mark.
	virtual void SendCommandTo(int32_t client, CObjectBase *object) = 0;
	// The next event, or null.
	virtual CMultiplayerCommand *Poll() = 0;
	// Ends the own segment: the outgoing messages and the end mark go to every member.
	virtual void Flush() = 0;
	virtual int32_t GetOwnId() = 0;
	// EMultiplayerState.
	virtual int32_t GetState() = 0;
	// Average round trip to that client in seconds.
	virtual float GetClientPing(int32_t client) = 0;
	// One pass of the network on the calling thread.
	virtual void Tick() = 0;
};

class CMultiplayerInternal : public IMultiplayer
{
	OBJECT_NOCOPY_METHODS(CMultiplayerInternal);

public:
	static constexpr uint32_t CLASS_ID = 0x300A7540;

	CMultiplayerInternal() = default;
	// Over a driver that is started already (tests give it passes themselves).
	CMultiplayerInternal(IAICmdsAutoMagic *factory, IDriver *driver);

	void QueueCommand(CObjectBase *object) override;
	void SendCommandTo(int32_t client, CObjectBase *object) override;
	CMultiplayerCommand *Poll() override;
	void Flush() override;
	int32_t GetOwnId() override;
	int32_t GetState() override;
	float GetClientPing(int32_t client) override;
	void Tick() override;

	// Host: driver, links on the port (0: a port the system picks), joins admitted.
	bool StartHost(int port, const SNetDriverParams &params = SNetDriverParams());
	// Client: driver, unbound links, a join request to the address ("host" or
	// "host:port", the port defaulting to defaultPort). False when the address
	// does not parse.
	bool StartClient(const char *address, int defaultPort, const SNetDriverParams &params = SNetDriverParams());
	// The UDP port this machine's socket is bound to.
	int GetPort();
	IDriver *GetDriver() const { return pDriver; }
	// Messages refused on reading since the start (damaged or not allowed).
	int GetRefusedCount() const { return nRefused; }
	// The game began: a host admits no one any more, since a machine that
	// came now could not follow the running game.
	void BeginGame();
	// A client that could not read what the group sent before its game began
	// gave up: it is the one that cannot follow, so it leaves (its owner
	// releases it) instead of dropping a member of the running game.
	bool HasGivenUp() const { return bGivenUp; }

	// The optional constants record the connection was made with.
	void SetConstants(NDb::SNetGameConsts *constants) { pConstants = constants; }
	NDb::SNetGameConsts *GetConstants() const { return pConstants.GetPtr(); }

	// Chunk 2 driver, 3 the constants record, 4 the outgoing messages, 5
	// factory. A network game is never restored from a saved game, so the
	// incoming stream is not kept.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<ILinksManager> pLinks;
	CObj<IDriver> pDriver; // released first: its destructor tells the other members
	CMemoryStream outgoing;
	nstl::vector<int> messageStarts; // offset of every queued message in outgoing
	CMemoryStream incoming;
	int32_t nSender = 0;
	CPtr<IAICmdsAutoMagic> pFactory;
	NDb::CRecordRef<NDb::SNetGameConsts> pConstants;
	int nRefused = 0;
	bool bInGame = false;
	bool bGivenUp = false;

	bool WriteMessage(CMemoryStream *stream, CObjectBase *object);
	void SendPart(int from, int to, bool endMark);
	// The next message of the incoming stream; null at its end or when the
	// rest is refused.
	CMultiplayerCommand *ParseMessage();
};

// Whether the text can be a server address: a host of letters, digits, dots
// and dashes, then at most a colon and a port of 1 to 65535.
bool IsAddressTextWellFormed(const char *text);

// The protocol version: the integer part of "NetGameVersion", 1 without it.
int32_t GetNetGameVersion();

// The UDP port of a connection made with these constants (chunk 9 of the
// record; 0 lets the system pick one): NET_GAME_PORT without a record.
int GetNetGamePort(const NDb::SNetGameConsts *constants);

// A host connection on the constants' port; null when the port cannot be bound.
IMultiplayer *CreateHostConnection(IAICmdsAutoMagic *factory, NDb::SNetGameConsts *constants);
// A client connection that asked the server to admit it, the constants' port
// being the default of an address without one; null when the address does
// not parse or no socket can be opened.
IMultiplayer *CreateClientConnection(IAICmdsAutoMagic *factory, NDb::SNetGameConsts *constants, const char *serverAddress);
} // namespace NNet
